#pragma once

#include "captures/fullscreen.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace marlo::captures {

// The full-screen view `FullS`: one picture alone on a black screen, at its
// own size when it fits, else scaled down and centred. A click or a key that
// types a character (Escape included) closes it.
class FullS : public QWidget {
    Q_OBJECT
public:
    explicit FullS(const QImage& picture, QWidget* parent = nullptr);

    FullScreenPicture& picture() { return picture_; }
    // The picture's place in the window, in pixels of the screen.
    QRect picturePlace() const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSize innerPixels() const;

    FullScreenPicture picture_;
    // The shown picture in the screen's own form, made once per size.
    QPixmap shown_;
    qint64 shownKey_ = 0;
    bool closed_ = false;
};

// Opens the full-screen view of `picture` over the whole screen that shows
// `over` (the primary screen without one), modal to the program; `closed`
// runs once it has closed. The gallery opens it for a pressed thumbnail and
// the image editor for its picture.
FullS* openFullScreen(const QImage& picture, QWidget* over, std::function<void()> closed = {});

} // namespace marlo::captures
