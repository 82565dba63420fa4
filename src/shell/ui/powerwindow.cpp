/*
 * Builds the quick-toggle panel: a dark frameless tool window owned by the main window, with a
 * title strip, a close button, one check box and caption per toggle and a restore button.
 * PowerLogic holds the behaviour; box clicks and the restore click go to it, and it reads and sets
 * the boxes through controlValue and setControlValue. The panel places itself beside the main
 * window when built, shown or resized.
 */
#include "shell/ui/powerwindow.h"

#include "controls/boxcontrols.h"
#include "controls/picturebuttons.h"
#include "controls/windowdrag.h"
#include "controls/windoweffects.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "shell/ui/paintedicon.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace marlo::shell {

using platform::twipsToPixels;

namespace {

constexpr QSize kSizeTwips{1260, 3645};
const QColor kCaptionColor(0xC0, 0xC0, 0xC0);

QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(QPoint(left, top)), twipsToPixels(QSize(width, height))};
}

// The title icon: a small power sign.
void paintPowerSign(QPainter& p, const QRectF& area)
{
    const QRectF r = area.adjusted(3, 3, -3, -3);
    p.setPen(QPen(QColor(0xff, 0xd2, 0x5a), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree: starting at 120° and sweeping 300° leaves a 60°
    // gap centred on the top, where the vertical stroke drops from just above the circle to its
    // centre.
    p.drawArc(r, 120 * 16, 300 * 16);
    p.drawLine(QPointF(r.center().x(), r.top() - 1), QPointF(r.center().x(), r.center().y()));
}

} // namespace

Power::Power(AppState& state, QWidget* mainWindow, QWidget* toolbar)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint)
    , state_(state)
    , main_(mainWindow)
    , toolbar_(toolbar)
    , logic_(state, *this)
{
    setObjectName(QStringLiteral("Power"));
    setWindowTitle(QStringLiteral("Control"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twipsToPixels(kSizeTwips));
    // The drop shadow stays off; the panel does not fade.
    controls::applyWindowEffects(this, controls::WindowKind::Power, state.FadeOuts);

    // An empty widget over the 330-twip title strip that paintEvent draws; it serves as a drag
    // handle.
    VideoSoftElastic221 = new QWidget(this);
    VideoSoftElastic221->setObjectName(QStringLiteral("VideoSoftElastic221"));
    VideoSoftElastic221->setGeometry(twipsRect(0, 0, 1260, 330));

    auto* icon = new PaintedIcon(this, paintPowerSign);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setGeometry(twipsRect(60, 30, 255, 255));

    LblTitle = new QLabel(QStringLiteral("Control"), this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    // Up to the close button: the design's 495 twips fit Tahoma only.
    LblTitle->setGeometry(twipsRect(360, 60, 640, 195));
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(10);
    titleFont.setBold(true);
    LblTitle->setFont(titleFont);
    QPalette captionPalette = LblTitle->palette();
    captionPalette.setColor(QPalette::WindowText, kCaptionColor);
    LblTitle->setPalette(captionPalette);
    platform::setTag(*LblTitle, QStringLiteral(" Temporarily turn on/off options."));

    Cmds0 = new controls::smallXPbuttons(this);
    Cmds0->setObjectName(QStringLiteral("Cmds_0"));
    Cmds0->load({controls::SmallButtonKind::Close, true, false});
    Cmds0->setGeometry(twipsRect(1020, 90, 165, 165));
    platform::setTag(*Cmds0, QStringLiteral("Close Video Window "));
    // Closing deletes the panel through WA_DeleteOnClose; PopupPanels' QPointer then reads null.
    connect(Cmds0, &controls::SkinnedControl::Click, this, [this] { close(); });

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(80, 420, 1095, 3135));

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(9);
    // Each toggle row sits 360 twips below the last, starting at 120 twips inside Picture1; the
    // click passes the row's index to PowerLogic.
    for (int i = 0; i < kToggleCount; ++i) {
        auto* box = new controls::xpcheckbox(Picture1);
        box->setObjectName(QStringLiteral("Control_%1").arg(i));
        controls::xpcheckboxStored stored;
        stored.Caption = PowerLogic::caption(i);
        // The same grey as the panel fill in paintEvent, so the box blends into the panel.
        stored.BackColor = 0x303030;
        box->load(stored);
        box->setGeometry(twipsRect(30, 120 + 360 * i, 255, 255));
        connect(box, &controls::SkinnedControl::Click, this, [this, i] { logic_.Control_Click(i); });
        Control[static_cast<std::size_t>(i)] = box;

        auto* label = new QLabel(PowerLogic::caption(i), Picture1);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label->setFont(font);
        label->setPalette(captionPalette);
        // The label starts at 285 twips, where its 255-twip box ends; its width comes from
        // sizeHint so the whole caption fits, and its height matches the box.
        label->move(twipsToPixels(QPoint(285, 120 + 360 * i)));
        label->resize(label->sizeHint().width(), twipsToPixels(255));
        Label1[static_cast<std::size_t>(i)] = label;
    }

    smallXPbuttons1 = new controls::smallXPbuttons(Picture1);
    smallXPbuttons1->setObjectName(QStringLiteral("smallXPbuttons1"));
    smallXPbuttons1->load({controls::SmallButtonKind::Restore, true, false});
    smallXPbuttons1->setGeometry(twipsRect(880, 2920, 165, 165));
    platform::setTag(*smallXPbuttons1, QStringLiteral("Restore"));
    connect(smallXPbuttons1, &controls::SkinnedControl::Click, this, [this] { logic_.Restore_Click(); });

    // The panel, its title and the title strip all drag the window.
    auto* dragger = new controls::WindowDragger(this);
    dragger->watch(this);
    dragger->watch(LblTitle);
    dragger->watch(VideoSoftElastic221);

    // Load: placed, the stored values, the tooltips; loading shows it.
    placeBesideMain();
    // Placed before Form_Load, so the panel already stands beside the main window if loading shows
    // it.
    logic_.Form_Load();
    platform::applyToolTips(*this, state_.ToolTip);
}

void Power::placeBesideMain()
{
    if (main_ == nullptr)
        return;
    // The toolbar's rectangle is given in global coordinates, or empty without one; with no screen
    // the available area is empty too.
    const QRect toolbar = toolbar_ != nullptr ? QRect(toolbar_->mapToGlobal(QPoint(0, 0)), toolbar_->size()) : QRect();
    QScreen* screen = main_->screen() != nullptr ? main_->screen() : QGuiApplication::primaryScreen();
    move(powerPlace(main_->frameGeometry(), toolbar, size(), screen != nullptr ? screen->availableGeometry() : QRect()));
}

int Power::controlValue(int index) const
{
    // An index out of range reads as 0; setControlValue ignores one.
    return index >= 0 && index < kToggleCount ? Control[static_cast<std::size_t>(index)]->Value() : 0;
}

void Power::setControlValue(int index, int value)
{
    if (index >= 0 && index < kToggleCount)
        Control[static_cast<std::size_t>(index)]->setValue(value);
}

void Power::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    const int strip = twipsToPixels(330);
    QLinearGradient title(0, 0, 0, strip);
    title.setColorAt(0, QColor(0x5c, 0x60, 0x68));
    title.setColorAt(1, QColor(0x2c, 0x2e, 0x34));
    p.fillRect(QRect(0, 0, width(), strip), title);
    p.setPen(QColor(0x14, 0x14, 0x16));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(0x50, 0x52, 0x58));
    // Outlines Picture1 just outside its area.
    p.drawRect(Picture1->geometry().adjusted(-1, -1, 0, 0));
}

void Power::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Placement runs again after each resize and show, so the panel follows its own size.
    placeBesideMain();
}

void Power::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeBesideMain();
}

} // namespace marlo::shell
