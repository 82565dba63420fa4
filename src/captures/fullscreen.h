#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace marlo::captures {

// Where the full-screen view shows a picture of `picture` pixels in a window
// of `inner` pixels: a picture that fits at its own size, centred; a larger
// one scaled down to the whole width or the whole height, whichever keeps
// all of it visible, keeping its proportions, and centred.
QRect fullScreenPlace(QSize picture, QSize inner);

// Whether a key press closes the view: Escape and every key that types a
// character (Enter, space, letters, digits ...); arrows, function keys and
// modifiers alone do not.
bool fullScreenClosingKey(int key, const QString& text);

// The picture of the full-screen view, scaled once for each window size and
// kept: painting never scales and never reads a file.
class FullScreenPicture {
public:
    explicit FullScreenPicture(QImage picture = {});

    const QImage& original() const { return picture_; }
    // The picture as shown in a window of `inner` pixels (the original
    // itself when it fits), and its place.
    const QImage& shownFor(QSize inner);
    QRect placeFor(QSize inner) const { return fullScreenPlace(picture_.size(), inner); }
    // How many times the picture has been scaled.
    int scalings() const { return scalings_; }

private:
    QImage picture_;
    QImage scaled_;
    QSize scaledFor_;
    int scalings_ = 0;
};

} // namespace marlo::captures
