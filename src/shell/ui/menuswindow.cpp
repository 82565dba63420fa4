/*
 * Shows the popup menu panel as a borderless rounded window with one caption label and one painted
 * tick per row, placed in twips. MenusLogic drives it through the MenusView methods: it sets
 * captions, ticks and the lit row. The panel's event filter turns pointer moves and presses on a
 * row into the logic's hover and press calls. unload reports once through the unloaded signal and
 * then closes the window, which deletes itself.
 */
#include "shell/ui/menuswindow.h"

#include "platform/olecolor.h"
#include "platform/twips.h"
#include "shell/ui/paintedicon.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace marlo::shell {

using platform::twipsToPixels;

namespace {

// All rows share one back colour; paintRow swaps only the text colour when a row is lit.
constexpr platform::OleColor kRowBack = 0x8000000C;   // application workspace
constexpr platform::OleColor kRowFore = 0x80000012;   // button text
constexpr platform::OleColor kRowLitFore = 0x80000005; // window

// The check mark: a tick in a 16 x 16 pixel box.
void paintTick(QPainter& p, const QRectF& area)
{
    // The tick keeps to the left of its box: the box reaches under the row's
    // two leading blanks, and the caption begins right after them.
    const qreal s = std::min(area.width(), area.height());
    // The pen width and the path points are fractions of the shorter side, measured from the box's
    // top-left corner; for the 16 x 16 box s is 16, the pen is about 2.3 pixels and the stroke
    // runs (1.9, 8.3), (4.8, 11.8), (9.9, 4.2).
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), s / 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(s * 0.12, s * 0.52);
    tick.lineTo(s * 0.3, s * 0.74);
    tick.lineTo(s * 0.62, s * 0.26);
    p.drawPath(tick);
}

void paintRow(QLabel* label, bool lit)
{
    // The back colour is always set but only filled while lit, so an unlit row shows the panel's
    // gradient through it.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, platform::oleToColor(kRowBack));
    palette.setColor(QPalette::WindowText, platform::oleToColor(lit ? kRowLitFore : kRowFore));
    label->setPalette(palette);
    label->setAutoFillBackground(lit);
}

} // namespace

bool Menus::placedAsPopup()
{
    // Decides the window flags in the constructor: Qt::Popup on Wayland, Qt::Tool elsewhere.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

Menus::Menus(AppState& state, MenuActions& actions, QWidget* owner)
    : QWidget(owner, (placedAsPopup() ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint)
    , logic_(state, actions, *this)
{
    setObjectName(QStringLiteral("Menus"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFixedSize(twipsToPixels(kMenusSizeTwips));
    // Rounded corners of a 20 x 20 pixel ellipse.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 10, 10);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(10);
    // Row i's label top is 120 + 360 * i twips and its height 255, so row 3 spans 1200 to 1455 and
    // row 4 starts at 1560. Mouse tracking on the labels lets moves reach the event filter with no
    // button held.
    for (int i = 0; i < kMenuRows; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        const int left = (i == 1 || i == 4) ? 225 : 240;
        // 40 twips wider than the design's 1460, so that "  Normal Video Size"
        // keeps its last letter in our font.
        label->setGeometry(QRect(twipsToPixels(QPoint(left, 120 + 360 * i)), twipsToPixels(QSize(1500, 255))));
        label->setFont(font);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        paintRow(label, false);
        Label1[static_cast<std::size_t>(i)] = label;

        // The tick's box starts at 120 twips, left of the caption, on the caption's top line; it
        // stays hidden until setCheckVisible shows it.
        auto* mark = new PaintedIcon(this, paintTick);
        mark->setObjectName(QStringLiteral("Check_%1").arg(i));
        mark->setGeometry(QRect(twipsToPixels(QPoint(120, 120 + 360 * i)), QSize(16, 16)));
        mark->hide();
        Check[static_cast<std::size_t>(i)] = mark;
    }
}

void Menus::moveToTwips(QPoint twips)
{
    const QPoint wanted = twipsToPixels(twips);
    QScreen* screen = QGuiApplication::screenAt(wanted);
    // Screen fallback: the one under the wanted point, else the owner's, else the primary; with
    // none at all the panel goes to the raw point unclamped.
    if (screen == nullptr && parentWidget() != nullptr)
        screen = parentWidget()->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    move(screen != nullptr ? keepOnScreen(wanted, size(), screen->availableGeometry()) : wanted);
}

void Menus::setRowCaption(int row, const QString& text)
{
    if (row >= 0 && row < kMenuRows)
        Label1[static_cast<std::size_t>(row)]->setText(text);
}

void Menus::setCheckVisible(int row, bool visible)
{
    if (row >= 0 && row < kMenuRows)
        Check[static_cast<std::size_t>(row)]->setVisible(visible);
}

bool Menus::checkVisible(int row) const
{
    // isVisibleTo(this) answers from the tick's own state, so the answer holds while the panel
    // itself is hidden; out-of-range rows give false.
    return row >= 0 && row < kMenuRows && Check[static_cast<std::size_t>(row)]->isVisibleTo(this);
}

void Menus::setRowHighlighted(int row, bool highlighted)
{
    if (row >= 0 && row < kMenuRows)
        paintRow(Label1[static_cast<std::size_t>(row)], highlighted);
}

void Menus::hidePanel() { hide(); }

void Menus::unload()
{
    // The flag makes the unloaded signal go out only once, before close() hands the window to
    // WA_DeleteOnClose.
    if (unloaded_)
        return;
    unloaded_ = true;
    emit unloaded();
    close();
}

void Menus::paintEvent(QPaintEvent*)
{
    // The panel's picture: a light bevelled plate with a two-tone separator
    // between rows 3 and 4.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient plate(0, 0, 0, height());
    plate.setColorAt(0, QColor(0xf4, 0xf4, 0xf2));
    plate.setColorAt(1, QColor(0xcf, 0xd0, 0xcc));
    p.setPen(QPen(QColor(0x60, 0x62, 0x66), 1));
    p.setBrush(plate);
    // Inset by half a pixel so the one-pixel antialiased edge falls on pixel centres inside the
    // mask.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // At 1470 and 1485 twips both lines fall between row 3's bottom (1455) and row 4's top (1560);
    // antialiasing is off so they stay one pixel sharp.
    p.drawLine(twipsToPixels(QPoint(240, 1470)), twipsToPixels(QPoint(1680, 1470)));
    p.setPen(QColor(0xc0, 0xc0, 0xc0));
    p.drawLine(twipsToPixels(QPoint(240, 1485)), twipsToPixels(QPoint(1680, 1485)));
}

void Menus::mouseMoveEvent(QMouseEvent* event)
{
    // Reached only for moves off the rows, because the filter takes the labels' moves; hover(-1)
    // unlights any row.
    logic_.hover(-1);
    QWidget::mouseMoveEvent(event);
}

bool Menus::eventFilter(QObject* watched, QEvent* event)
{
    // Finds which row label the event is for; a row event of any other type stops the search and
    // goes to the base filter.
    for (int i = 0; i < kMenuRows; ++i) {
        if (watched != Label1[static_cast<std::size_t>(i)])
            continue;
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            if (logic_.highlighted() != i)
                logic_.hover(i);
            // Taken here: the panel's own move handling would light no row.
            return event->type() == QEvent::MouseMove;
        } else if (event->type() == QEvent::MouseButtonPress) {
            logic_.press(i);
            return true;
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace marlo::shell
