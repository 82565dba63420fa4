#pragma once

#include "controls/marlobutton.h"
#include "controls/windowdrag.h"

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>

// The look and handling shared by the borderless capture windows, the
// gallery and the watermark dialog: the skinned title panel, the title icon,
// dragging by the background and the size grip.

namespace marlo::captures {

using controls::hostWindow;
using controls::subWindow;
using controls::WindowDragger;

// Minimises a borderless window. A child window takes a title bar while it
// is minimised, so that it can be seen and restored, and drops it again when
// it is restored.
void minimizeWindow(QWidget* window);

// Places a control at a rectangle given in twips.
void placeTwips(QWidget* control, const QRect& twips);

// A skinned caption button with its caption, placed at a rectangle in twips.
controls::Marlobutton* captionButton(QWidget* parent, const QString& caption, const QRect& twips);

// The skinned title panel: a dark bevelled strip.
class TitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit TitlePanel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The 17 x 17 title icon.
QPixmap titleIcon();

// The size grip in the lower right corner, with the diagonal sizing
// pointer; the window's dragger sizes the window by it (watchGrip).
class SizeGrip : public QWidget {
    Q_OBJECT
public:
    explicit SizeGrip(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A title label: the window's caption in light grey on the title panel.
QLabel* makeTitleLabel(QWidget* parent, const QString& text);

// Makes a title label's font smaller, if need be, until its text fits its width.
void fitTitleFont(QLabel* label);

// A title shortened to `width` pixels in `font`: whole when it fits; else
// the words before the number that ends it cut short with an ellipsis
// ("Capture W… 12"), so that the number, which tells the windows apart,
// stays; else the number alone. A title without a number loses its end.
QString fittedTitle(const QString& title, const QFont& font, int width);

// Style sheets that give a popup menu and a scroll bar the windows' dark look.
QString darkMenuStyle();
QString darkScrollBarStyle();

// Sets a widget's background to an OLE colour.
void setBackColor(QWidget* widget, unsigned int oleColor);

} // namespace marlo::captures
