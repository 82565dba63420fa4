/*
 * Shared helpers for the borderless windows: placing controls by twips, painting the title strip,
 * title icon and size grip, fitting titles to a width, dark style sheets and minimising a child
 * window. minimizeWindow and FrameRestorer work as a pair. minimizeWindow gives an MDI sub-window
 * a framed style, minimises it, then attaches a FrameRestorer. The restorer waits for the first
 * state change that leaves the window no longer minimised, puts the frameless flag back, and then
 * removes itself. The other functions hold no state and can be called in any order.
 */
#include "captures/ui/chrome.h"

#include "platform/olecolor.h"
#include "platform/twips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace marlo::captures {

namespace {

// Puts the borderless look back once a minimised child window is restored.
class FrameRestorer : public QObject {
public:
    // Parented to the sub-window, so the restorer is destroyed with it even if the window is never
    // restored.
    explicit FrameRestorer(QMdiSubWindow* sub)
        : QObject(sub)
        , sub_(sub)
    {
        sub->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Any state change that still leaves the window minimised is ignored; the first one that
        // leaves it normal or maximised triggers the restore.
        if (event->type() == QEvent::WindowStateChange && !sub_->isMinimized()) {
            QMdiSubWindow* sub = sub_;
            // The maximised state is read before the flags change, because setWindowFlags hides
            // the widget and the matching show call must come after it.
            const bool maximized = sub->isMaximized();
            // Deferred to the event loop so the flags are not changed while this state-change
            // event is still being delivered; with sub as the context, the call is dropped if the
            // sub-window is deleted first.
            QTimer::singleShot(0, sub, [sub, maximized] {
                sub->setWindowFlags(Qt::FramelessWindowHint);
                if (maximized)
                    sub->showMaximized();
                else
                    sub->showNormal();
            });
            // One-shot: the filter unhooks itself, and deleteLater is used because the object
            // cannot delete itself inside its own eventFilter.
            sub_->removeEventFilter(this);
            deleteLater();
        }
        // The event is passed on, never consumed.
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiSubWindow* sub_;
};

} // namespace

void minimizeWindow(QWidget* window)
{
    QMdiSubWindow* sub = subWindow(window);
    // A window outside an MDI sub-window is minimised as an ordinary top-level window.
    if (sub == nullptr) {
        window->showMinimized();
        return;
    }
    // The flag must be set before showMinimized, so the minimised child appears with a title bar
    // and can be restored.
    sub->setWindowFlags(Qt::SubWindow);
    sub->showMinimized();
    new FrameRestorer(sub);
}

void placeTwips(QWidget* control, const QRect& twips)
{
    // The corner and the size are converted separately, so both come out in pixels.
    control->setGeometry(QRect(platform::twipsToPixels(twips.topLeft()), platform::twipsToPixels(twips.size())));
}

controls::Marlobutton* captionButton(QWidget* parent, const QString& caption, const QRect& twips)
{
    auto* button = new controls::Marlobutton(parent);
    // Only the caption is set; every other stored field keeps its default.
    controls::MarlobuttonStored stored;
    stored.Caption = caption;
    button->load(stored);
    placeTwips(button, twips);
    return button;
}

TitlePanel::TitlePanel(QWidget* parent)
    : QWidget(parent)
{
}

void TitlePanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The gradient runs top to bottom; the light top line and the dark bottom line drawn
    // afterwards give the bevel.
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0.0, QColor(0x6a, 0x6a, 0x6a));
    fill.setColorAt(0.45, QColor(0x48, 0x48, 0x48));
    fill.setColorAt(1.0, QColor(0x30, 0x30, 0x30));
    painter.fillRect(rect(), fill);
    painter.setPen(QColor(0x8a, 0x8a, 0x8a));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

QPixmap titleIcon()
{
    QPixmap icon(17, 17);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // A small camera: body, lens and shutter button.
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    painter.setBrush(QColor(0xb8, 0xb8, 0xb8));
    painter.drawRoundedRect(QRectF(1.5, 4.5, 14, 10), 2, 2);
    painter.setBrush(QColor(0x50, 0x60, 0x80));
    painter.drawEllipse(QPointF(8.5, 9.5), 3.2, 3.2);
    painter.setBrush(QColor(0xe0, 0x60, 0x30));
    painter.drawRect(QRectF(11.5, 2.5, 3, 2));
    return icon;
}

SizeGrip::SizeGrip(QWidget* window)
    : QWidget(window)
{
    setCursor(Qt::SizeFDiagCursor);
    setFixedSize(13, 13);
}

void SizeGrip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Three ridges, each a light line with a dark line one pixel below it. Each runs from the
    // right edge at y = offset to the bottom edge at x = offset. With offsets 3, 7 and 11 on the
    // 13 px grip, the first goes from (12,3) to (3,12).
    for (int i = 0; i < 3; ++i) {
        const int offset = 3 + i * 4;
        painter.setPen(QColor(0xa0, 0xa0, 0xa0));
        painter.drawLine(width() - 1, offset, offset, height() - 1);
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.drawLine(width() - 1, offset + 1, offset + 1, height() - 1);
    }
}

QLabel* makeTitleLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, platform::oleToColor(0xC0C0C0));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    return label;
}

void fitTitleFont(QLabel* label)
{
    QFont font = label->font();
    // Steps down one pixel at a time until the text fits, stopping at 8 px. Starting from 11 px
    // bold: if 10 px does not fit, bold is dropped and 9 px and 8 px are tried regular. If nothing
    // fits, the font stays at 8 px. A font with no pixel size (pixelSize() -1) is left unchanged.
    for (int size = font.pixelSize(); size >= 8; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= label->width())
            break;
        if (size == 10)
            font.setBold(false);
    }
    label->setFont(font);
}

QString fittedTitle(const QString& title, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(title) <= width)
        return title;
    // Walks back over the trailing digits. For "Capture 12", split goes from 10 to 8, title[7] is
    // the blank, and number becomes " 12".
    qsizetype split = title.size();
    while (split > 0 && title[split - 1].isDigit())
        --split;
    // Plain right elision applies when there is no trailing number, when the title is all digits,
    // or when the digits are not preceded by a blank.
    if (split == title.size() || split == 0 || title[split - 1] != QLatin1Char(' '))
        return metrics.elidedText(title, Qt::ElideRight, width);
    const QString number = title.mid(split - 1); // with its blank
    // The words get the width left after the number, so the number always shows whole.
    const QString words = metrics.elidedText(title.left(split - 1), Qt::ElideRight,
                                             width - metrics.horizontalAdvance(number));
    // An ellipsis alone tells nothing: then the number by itself.
    if (words.size() > 1)
        return words + number;
    return number.mid(1);
}

QString darkMenuStyle()
{
    return QStringLiteral(
        "QMenu { background: #3c3c3c; color: #c0c0c0; border: 1px solid #202020; padding: 2px; }"
        "QMenu::item { padding: 3px 22px 3px 8px; }"
        "QMenu::item:selected { background: #5c5c5c; color: #ffffff; }"
        "QMenu::item:disabled { color: #707070; }"
        "QMenu::separator { height: 1px; background: #505050; margin: 3px 4px; }");
}

QString darkScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical { background: #3c3c3c; width: 15px; margin: 15px 0 15px 0; border: 1px solid #303030; }"
        "QScrollBar::handle:vertical { background: #7a7a7a; min-height: 20px; border: 1px solid #2a2a2a; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { background: #4a4a4a; height: 15px;"
        " subcontrol-origin: margin; border: 1px solid #303030; }"
        "QScrollBar::add-line:vertical { subcontrol-position: bottom; }"
        "QScrollBar::sub-line:vertical { subcontrol-position: top; }"
        "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { width: 5px; height: 5px; background: #c0c0c0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

void setBackColor(QWidget* widget, unsigned int oleColor)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, platform::oleToColor(oleColor));
    widget->setPalette(palette);
    // Without auto-fill the Window palette colour is never painted.
    widget->setAutoFillBackground(true);
}

} // namespace marlo::captures
