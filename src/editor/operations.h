#pragma once

// The image editor's picture operations, as pure functions on picture values.
//
// Every operation takes a picture (a QImage, 8 bits per channel) and its
// parameters and returns a new picture or an error; the input is never
// changed, so a failed operation leaves the caller's picture as it was, and
// the caller keeps its own copy for undo simply by keeping the old value.
//
//   Exact:     flip, reverse, invert, rotate by 9000/18000/27000 (any multiple
//              of 9000), solarize, posterize, grayscale (Rec. 601 luma),
//              stretchIntensity.
//   Tone:      contrast, brightness, hue, saturation, gamma.
//   Filters:   sharpen, emboss, spatialFilter (the edge codes below), median,
//              oilPaint, mosaic.
//   Geometry:  rotate (any angle, bilinear), resizeBitmap (nearest or
//              Lanczos-3), underlay (tile or stretch, then an even mix).
//   Colours:   setColorResolution (1/4/8/16/24/32 bits, fixed / optimized /
//              identity palettes, error diffusion or ordered dithering) and
//              bitmapBits, the depth a picture has.
//
// Every allocation of a new picture passes the memory guard: more than
// kMaxEditSide pixels a side or kMaxEditPixels pixels, or a picture that
// cannot be allocated, gives EditError::NotEnoughMemory (kNotEnoughMemoryText)
// and allocates nothing. Working buffers (a row of sums, histograms) are far
// smaller; should one still fail, std::bad_alloc leaves the operation, and the
// runner turns it into NotEnoughMemory as well. No operation holds more than
// three pictures' worth of memory at once.
//
// Progress: long operations call `progress` with 0 at their start and then a
// rising percentage, up to 100. It may be called from worker threads (one call
// at a time); the windows post it to the screen. An empty function is fine.
//
// The windows do not call these on the user-interface thread: they hand an
// operation to the EditRunner (runner.h), which runs one at a time on a worker
// thread and delivers the result, and the progress, on the user-interface
// thread. The operations spread row bands (with a halo of source rows) over
// as many threads as Qt's shared thread pool may run (by default the
// processors the program may run on).

#include <QImage>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <functional>

namespace marlo::editor {

using Progress = std::function<void(int percent)>;

enum class EditError {
    None,
    NoPicture,       // the input picture is empty
    BadArgument,     // a parameter outside what the operation can take
    NotEnoughMemory, // the memory guard refused the new picture
};

inline constexpr char kNotEnoughMemoryText[] = "Not enough memory available.  Try a smaller size.";

// The guard's limits.
inline constexpr int kMaxEditSide = 32767;
inline constexpr std::int64_t kMaxEditPixels = std::int64_t{256} * 1024 * 1024;

struct EditResult {
    QImage picture;
    EditError error = EditError::None;

    bool ok() const { return error == EditError::None; }
};

// The text the windows show for an error ("" for None).
QString errorText(EditError error);

// True when a picture of this size passes the guard's limits.
bool sizeAllowed(std::int64_t width, std::int64_t height);

// --- Exact operations --------------------------------------------------------

EditResult flip(const QImage& picture, const Progress& progress = {});    // top to bottom
EditResult reverse(const QImage& picture, const Progress& progress = {}); // left to right
EditResult invert(const QImage& picture, const Progress& progress = {});  // 255 - c
// Rec. 601 luma, (299 R + 587 G + 114 B + 500) / 1000, into every channel.
EditResult grayscale(const QImage& picture, const Progress& progress = {});
// The lowest and highest of R, G and B over the picture stretched to 0..255.
EditResult stretchIntensity(const QImage& picture, const Progress& progress = {});
// threshold 0..255: c > threshold becomes 255 - c.
EditResult solarize(const QImage& picture, int threshold, const Progress& progress = {});
// levels 2..64, evenly spaced over 0..255, each value to the nearest level.
EditResult posterize(const QImage& picture, int levels, const Progress& progress = {});

// --- Tone ----------------------------------------------------------------------

EditResult contrast(const QImage& picture, int value, const Progress& progress = {});   // -1000..1000
EditResult brightness(const QImage& picture, int value, const Progress& progress = {}); // -1000..1000
EditResult hue(const QImage& picture, int degrees, const Progress& progress = {});      // -180..180
EditResult saturation(const QImage& picture, int value, const Progress& progress = {}); // -1000..1000
// value 1..500, 100 leaves the picture as it is; below 1 counts as 1.
EditResult gamma(const QImage& picture, int value, const Progress& progress = {});

// --- Filters -------------------------------------------------------------------

// -1000..1000: unsharp mask with a Gaussian of sigma 1; negative values soften
// (-1000 gives the blurred picture).
EditResult sharpen(const QImage& picture, int value, const Progress& progress = {});
EditResult oilPaint(const QImage& picture, int size, const Progress& progress = {}); // 2..20
EditResult median(const QImage& picture, int size, const Progress& progress = {});   // 2..25
EditResult mosaic(const QImage& picture, int size, const Progress& progress = {});   // 0..1000

enum class EmbossDirection { East = 0, West = 1, North = 2, South = 3 };
// depth 0..1000: grey 128 plus depth/100 times the directional response.
EditResult emboss(const QImage& picture, int direction, int depth, const Progress& progress = {});

// The edge filter codes the editor passes.
namespace filter {
inline constexpr int kNorth = 8;           // compass gradient, negative responses clamped to 0
inline constexpr int kEast = 10;
inline constexpr int kSouth = 12;
inline constexpr int kWest = 14;
inline constexpr int kSobelHorizontal = 22; // horizontal edges (absolute response)
inline constexpr int kSobelVertical = 23;
inline constexpr int kPrewittHorizontal = 24;
inline constexpr int kPrewittVertical = 25;
inline constexpr int kShiftHorizontal = 27; // shift and difference
inline constexpr int kShiftVertical = 28;
} // namespace filter
// An unknown code gives BadArgument.
EditResult spatialFilter(const QImage& picture, int code, const Progress& progress = {});

// --- Geometry --------------------------------------------------------------------

// angle in 1/100 degree, clockwise, -36000..36000, about the centre. With
// resize the canvas grows to hold the turned picture, otherwise it keeps its
// size; `fill` covers what no source pixel reaches. Multiples of 9000 are
// exact transpositions.
EditResult rotate(const QImage& picture, int angle, bool resize, QRgb fill,
                  const Progress& progress = {});

// width and height in pixels. Without resampling each new pixel takes the
// source pixel under its centre; with it, separable Lanczos-3.
EditResult resizeBitmap(const QImage& picture, int width, int height, bool resample,
                        const Progress& progress = {});

enum class UnderlayMode { Tile = 0, Stretch = 1 };
// `under` tiled from the top-left or stretched to the picture's size, then
// mixed evenly with the picture, (a + b + 1) / 2.
EditResult underlay(const QImage& picture, const QImage& under, int mode,
                    const Progress& progress = {});

// --- Colour resolution -----------------------------------------------------------

namespace palette {
inline constexpr int kRgbOrder = 0;  // above 8 bits: byte order only
inline constexpr int kFixed = 1;     // black and white, the 16 VGA colours, or 6x6x6 + 40 greys
inline constexpr int kOptimized = 2; // Wu's colour quantizer
inline constexpr int kBgrOrder = 4;
inline constexpr int kIdentity = 8;  // the fixed palette of the depth, as it is
} // namespace palette

namespace dither {
inline constexpr int kNone = 0;
inline constexpr int kFloydSteinberg = 1;
inline constexpr int kStucki = 2;
inline constexpr int kBurkes = 3;
inline constexpr int kSierra = 4;
inline constexpr int kStevensonArce = 5;
inline constexpr int kJarvis = 6;
inline constexpr int kOrdered = 7; // 8x8 Bayer matrix
} // namespace dither

// bits 1, 4, 8, 16 (5-5-5), 24 or 32. `colours` caps an optimized palette
// (0: 2^bits). Dithering applies at 8 bits or fewer.
EditResult setColorResolution(const QImage& picture, int bits, int palette, int dither,
                              int colours, const Progress& progress = {});

// The bits per pixel the picture now has: 1, 4, 8, 16, 24 or 32 (0 when empty).
int bitmapBits(const QImage& picture);

} // namespace marlo::editor
