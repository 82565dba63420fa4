#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

// GIF files: one walk over the file's blocks tells whether it is whole, the
// size of its screen and its frames, and the same walk's frames are what the
// decoding draws. The file check, the file query and every way of loading
// read a GIF through this, so that they cannot differ on its size, its frame
// count or whether it is taken at all. Only the picture file functions use
// this.
//
// The screen is cleared before the first frame is drawn: transparent when
// that frame has a transparent colour, else opaque in the first of its
// colours. Only then can the screen show transparent pixels. Frames are
// clipped to the screen, and each frame's disposal is done before the next
// one is drawn: "background" clears the frame's area (transparent where the
// frame has a transparent colour and the screen can show it, else opaque in
// that colour or the background colour of the frame's colours), "restore
// previous" puts back what the area showed before the frame; the first
// frame has nothing before it, so an opaque first frame stays.

namespace marlo::platform {

struct GifFrame {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool interlaced = false;
    int disposal = 0;     // 0 none given, 1 keep, 2 background, 3 restore previous
    int transparent = -1; // the transparent colour index; -1 for none
    int delayMs = 0;
    qsizetype tableAt = 0; // its colour table, its own or the file's; 0 for none
    int tableColours = 0;
    qsizetype dataAt = 0; // its LZW code size byte
};

struct GifLayout {
    QSize screen; // the picture every frame is shown on
    int background = 0; // colour index
    std::vector<GifFrame> frames;
};

// Walks a GIF file's blocks: true when it is whole (every frame's data gives
// all of its pixels, with codes an encoder writes), it ends with its trailer
// and at least one frame shows on its screen. A screen of no width or height
// takes the first frame's.
bool walkGif(const QByteArray& bytes, GifLayout* layout);

// Draws a walked file's frames one after the other, each as it is shown.
class GifFrames {
public:
    GifFrames(const QByteArray& bytes, const GifLayout& layout);
    // The next frame as shown: 32-bit, with alpha where the screen shows
    // transparent pixels. Null when there is no memory for it.
    QImage next();

private:
    const QByteArray& bytes_;
    const GifLayout& layout_;
    std::size_t index_ = 0;
    QImage screen_; // ARGB32, what is shown after the frames drawn so far
    QImage restore_; // for "restore previous": the screen before the last frame
};

} // namespace marlo::platform
