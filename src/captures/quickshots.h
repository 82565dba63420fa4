#pragma once

#include "platform/olecolor.h"
#include "shell/appstate.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace marlo::captures {

// Places and sizes of the gallery, in twips.
namespace gallery {
inline constexpr QSize kDesignSize{7860, 4335};
inline constexpr QRect kPicOuter{90, 405, 7470, 3855};
inline constexpr QRect kVbar{7560, 405, 225, 3855};
inline constexpr QRect kFirstThumb{120, 120, 1695, 1695};
inline constexpr QRect kDecoration{5640, 2400, 1605, 1275};
inline constexpr int kGap = 10;         // between thumbnails
inline constexpr int kMargin = 30;      // kept free at the panel's right and bottom
inline constexpr int kRowLeft = 8;      // left of the first thumbnail of a later row
inline constexpr int kRowGrowth = 60;   // added to a thumbnail's height when the panel grows
inline constexpr int kScrollLargeStep = 250;
inline constexpr int kScrollSmallStep = 120;
inline constexpr platform::OleColor kPlainFrame = 0x5C5C5C;
inline constexpr platform::OleColor kHighlightFrame = 0x40;
} // namespace gallery

// One thumbnail: its place in the inner panel (twips), its own full copy of
// the picture and its frame colour.
struct Thumb {
    QRect place;
    QImage picture;
    platform::OleColor frame = gallery::kPlainFrame;
};

// The gallery's work: laying out thumbnails in rows, the scroll range, the
// highlight and the picture hand-off. The window (`QuickShots`) shows it.
class QuickShotsLogic {
public:
    explicit QuickShotsLogic(shell::AppState& state);

    // Load (`InitThumbsWindow`).
    void Load();
    // Adds the newest capture as a thumbnail (`mnuControlsAdd2`); returns
    // its index. The caller hands the picture (ThumbHold's with OpThumb 0,
    // the active capture window's copy otherwise; null leaves it empty).
    int mnuControlsAdd2(const QImage& picture);
    // Recomputes the scroll range; returns the scroll maximum.
    int Resize();

    // A press or click on a thumbnail makes it the highlighted one and its
    // picture the one handed on (ThumbBitmap).
    void highlight(int index);
    // "Open Highlighted Capture": true (and OpenFromThumb set) when there is
    // a highlighted picture to open.
    bool openHighlighted();
    // The highlighted thumbnail's picture; none when no thumbnail is
    // highlighted (none pressed yet, or its highlight went with an add).
    const QImage* highlightedPicture() const;
    // Every close.
    void QueryUnload();

    const std::vector<Thumb>& thumbs() const { return thumbs_; }
    QSize innerSize() const { return innerSize_; }
    int scrollMaximum() const { return scrollMaximum_; }
    std::int16_t LastThumb = 0;
    std::int16_t ThumbRows = 0;
    bool ThumbsStarted = false;
    QString GalleryTitle = QStringLiteral("Captured Thumbnails");

private:
    shell::AppState& state_;
    std::vector<Thumb> thumbs_;
    QSize innerSize_ = gallery::kPicOuter.size();
    int scrollMaximum_ = 0;
};

} // namespace marlo::captures
