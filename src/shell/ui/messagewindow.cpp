#include "shell/ui/messagewindow.h"

#include "controls/boxcontrols.h"
#include "controls/windowdrag.h"
#include "controls/windoweffects.h"
#include "platform/twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace marlo::shell {

using platform::twipsToPixels;

namespace {

constexpr QSize kClientTwips(7500, 2910);
const QColor kPanelTop(0xe4, 0xe4, 0xe4);
const QColor kPanelBottom(0xbc, 0xbc, 0xbc);
const QColor kPanelEdge(0x40, 0x40, 0x40);
// The check box sits on the lower part of the panel; its own back colour
// matches the panel there.
constexpr platform::OleColor kCheckBackColor = 0xC4C4C4;

QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(QPoint(left, top)), twipsToPixels(QSize(width, height))};
}

QLabel* makeLabel(QWidget* parent, QRect place, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The window a message stays with: the owner's window, or while that is
// hidden (the popup panel hides while its About message is up) the nearest
// shown window below it. A window manager keeps a window above its owner
// only while the owner is on screen; owned by a hidden one, a modal message
// would go behind the window it blocks.
QWidget* shownOwner(QWidget* owner)
{
    QWidget* window = owner != nullptr ? owner->window() : nullptr;
    while (window != nullptr && !window->isVisible() && window->parentWidget() != nullptr)
        window = window->parentWidget()->window();
    return window;
}

} // namespace

ErrFrm::ErrFrm(AppState& state, QWidget* owner)
    : controls::FadingDialog(shownOwner(owner), Qt::Dialog | Qt::FramelessWindowHint)
    , state_(state)
    , form_(state)
{
    setObjectName(QStringLiteral("ErrFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(kClientTwips));
    setMouseTracking(true);
    // The window has no caption: dragging its panel moves it.
    (new controls::WindowDragger(this))->watch(this);

    // The drop shadow and the fades (fade-in off when FadeOuts is off).
    Shadow = controls::applyWindowEffects(this, controls::WindowKind::ErrFrm, state_.FadeOuts);

    QFont base(QStringLiteral("Tahoma"));
    base.setPointSizeF(9);
    QFont bold = base;
    bold.setBold(true);
    bold.setPointSizeF(10);

    ErrTitle = makeLabel(this, twipsRect(360, 480, 6765, 300), bold, QColor(0x10, 0x10, 0x10));
    ErrTitle->setObjectName(QStringLiteral("ErrTitle"));

    Label1 = makeLabel(this, twipsRect(480, 960, 6495, 1455), base, QColor(0x20, 0x20, 0x20));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QFont markFont = bold;
    markFont.setPointSizeF(11);
    LblEnd = new QLabel(QStringLiteral("x"), this);
    LblEnd->setObjectName(QStringLiteral("LblEnd"));
    LblEnd->setGeometry(twipsRect(7200, 360, 255, 360));
    LblEnd->setFont(markFont);
    LblEnd->setAlignment(Qt::AlignCenter);
    LblEnd->setCursor(Qt::PointingHandCursor);
    LblEnd->setMouseTracking(true);
    LblEnd->installEventFilter(this);
    showCloseMark();

    check1 = new controls::xpcheckbox(this);
    check1->setObjectName(QStringLiteral("check1"));
    controls::xpcheckboxStored stored;
    stored.Caption = QString();
    stored.BackColor = kCheckBackColor;
    check1->load(stored);
    check1->setGeometry(twipsRect(360, 2520, 255, 255));

    // The design's 4065 x 195 twips hold the text in a smaller font than ours:
    // it runs on to the message's right edge, a pixel taller.
    Label2 = makeLabel(this, twipsRect(720, 2550, 6255, 225), base, QColor(0x30, 0x30, 0x30));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("Don't Show This window again for the rest of this session."));

    check1->setVisible(form_.checkBoxVisible());
    Label2->setVisible(form_.checkBoxVisible());
}

void ErrFrm::setMessage(const QString& title, const QString& text)
{
    form_.setTitle(title);
    ErrTitle->setText(form_.title());
    form_.setText(text);
    // The text keeps its CR LF pairs; the label breaks the line at each.
    Label1->setText(QString(form_.text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    setWindowTitle(form_.title());
}

void ErrFrm::showMessage(bool modal)
{
    if (modal)
        setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    if (modal)
        open();
    else
        show();
    raise();
    activateWindow();
}

void ErrFrm::clickCloseMark()
{
    close();
}

void ErrFrm::done(int result)
{
    // Every way out (close mark, Escape, the window manager) takes the answer.
    form_.close(check1->Value());
    FadingDialog::done(result);
}

void ErrFrm::showCloseMark()
{
    QPalette palette = LblEnd->palette();
    palette.setColor(QPalette::WindowText, form_.closeMarkHot() ? QColor(255, 255, 0) : QColor(0, 0, 0));
    LblEnd->setPalette(palette);
    update(LblEnd->geometry());
}

bool ErrFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LblEnd) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            form_.pointerOverCloseMark();
            showCloseMark();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && LblEnd->rect().contains(mouse->position().toPoint())) {
                clickCloseMark();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ErrFrm::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over the close mark reach the window too (the label passes them on).
    if (form_.closeMarkHot() && !LblEnd->geometry().contains(event->position().toPoint())) {
        form_.pointerOverBackground();
        showCloseMark();
    }
    QDialog::mouseMoveEvent(event);
}

void ErrFrm::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kPanelTop);
    gradient.setColorAt(1, kPanelBottom);
    painter.fillRect(rect(), gradient);

    // A dark band above the title, like the title areas of the other windows.
    const int band = twipsToPixels(300);
    QLinearGradient bandGradient(0, 0, 0, band);
    bandGradient.setColorAt(0, QColor(0x58, 0x58, 0x58));
    bandGradient.setColorAt(1, QColor(0x30, 0x30, 0x30));
    painter.fillRect(QRect(0, 0, width(), band), bandGradient);
    QFont bandFont(QStringLiteral("Tahoma"));
    bandFont.setPixelSize(11);
    bandFont.setBold(true);
    painter.setFont(bandFont);
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    painter.drawText(QRect(twipsToPixels(360), 0, width(), band), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Marlo v2.1"));

    painter.setPen(QColor(0x9a, 0x9a, 0x9a));
    const int ruleY = twipsToPixels(840);
    painter.drawLine(twipsToPixels(360), ruleY, width() - twipsToPixels(360), ruleY);

    // The lit close mark sits on a dark plate so that its yellow shows.
    if (form_.closeMarkHot()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x30, 0x30, 0x30));
        painter.drawRoundedRect(QRectF(LblEnd->geometry()).adjusted(0, 3, 0, -3), 3, 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    painter.setPen(kPanelEdge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void showInformationBox(QWidget* owner, const QString& title, const QString& text, std::function<void()> closed)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, shownOwner(owner));
    box->setTextFormat(Qt::PlainText);  // the blanks around the text stay
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
    box->open();
    // Shown in the foreground.
    box->raise();
    box->activateWindow();
}

void MessageWindows::show(const Message& message, std::function<void()> closed)
{
    if (message.style == MessageStyle::Information) {
        showInformationBox(message.owner, message.title, message.text, std::move(closed));
        return;
    }
    auto* window = new ErrFrm(state_, message.owner);
    window->setMessage(message.title, message.text);
    QObject::connect(window, &QDialog::finished, window, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
    window->showMessage(message.modal);
}

} // namespace marlo::shell
