#pragma once

// What the operations share inside the editor library: the memory guard's
// allocation, the working pixel format, row bands over the cores, and the
// progress meter that the bands report through.

#include "editor/operations.h"

#include <QImage>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace marlo::editor::detail {

// A new picture of this size and format, or nothing when the guard refuses
// it or it cannot be allocated. The pixels are not initialised.
std::optional<QImage> newPicture(std::int64_t width, std::int64_t height, QImage::Format format);

// The picture as 32-bit pixels: Format_ARGB32 when it carries alpha,
// otherwise Format_RGB32 (a shared copy when it already is one). Empty when
// the conversion could not allocate.
QImage working(const QImage& picture);

// Reports rising percentages of work done, from any thread: 0 at the start,
// then each whole percent reached once, in order.
class ProgressMeter {
public:
    ProgressMeter(const Progress& progress, std::int64_t total);
    // `units` more of the total are done.
    void advance(std::int64_t units);
    void finish();

private:
    void report(int percent);

    const Progress& progress_;
    std::int64_t total_;
    std::atomic<std::int64_t> done_{0};
    std::mutex mutex_;
    int last_ = -1;
};

// How many bands of at least `minRows` rows `rows` splits into, at most one
// per core.
int bandCount(int rows, int minRows);

// Runs body(first, last) over [0, rows) split into row bands, each on its own
// thread (the calling thread takes the first). Bands hold at least `minRows`
// rows; small jobs run on the calling thread alone.
void forBands(int rows, int minRows, const std::function<void(int first, int last)>& body);

// Marks a pixel loop to be built twice, for the plain x86-64 instruction set
// and for AVX2, the processor's own choice taken when the program loads. Not
// under ThreadSanitizer, whose checks in the choosing code would run before
// it has started.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define MARLO_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define MARLO_PIXEL_LOOP
#endif

inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A row to read. There is no writing twin: a non-const row access detaches
// the picture, which on another thread's shared picture frees what that
// thread still reads (bands write through OutRows).
inline const std::uint32_t* rowOf(const QImage& image, int y)
{
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// The rows of a new picture that bands write. The picture is detached once,
// here, on the calling thread before the bands start; a band then only works
// out row addresses and never detaches a picture other bands use.
class OutRows {
public:
    explicit OutRows(QImage& picture) : first_(picture.bits()), bytesPerLine_(picture.bytesPerLine()) {}

    std::uint8_t* bytes(int y) const { return first_ + static_cast<std::ptrdiff_t>(y) * bytesPerLine_; }
    std::uint32_t* operator[](int y) const { return reinterpret_cast<std::uint32_t*>(bytes(y)); }

private:
    std::uint8_t* first_;
    std::ptrdiff_t bytesPerLine_;
};

// Applies one table per channel (R, G, B) to every pixel; alpha is kept.
EditResult mapChannels(const QImage& picture, const std::uint8_t (&red)[256],
                       const std::uint8_t (&green)[256], const std::uint8_t (&blue)[256],
                       const Progress& progress);
// The same table for all three channels.
EditResult mapChannels(const QImage& picture, const std::uint8_t (&table)[256], const Progress& progress);

// Band sizes for work that costs little per pixel (memory moves, table
// look-ups): bands small enough that every core takes a share of the memory
// traffic, large enough that handing them out costs nothing in comparison.
inline constexpr int kMoveRows = 32;
inline constexpr int kTableRows = 32;

// Applies body(source row, destination row, y) to every row of a new picture of
// the same size and format, in bands of at least `minRows` rows.
EditResult mapRows(const QImage& picture, const Progress& progress,
                   const std::function<void(const std::uint32_t* in, std::uint32_t* out, int y)>& body,
                   int minRows = 64);

// The error result for a refused allocation.
inline EditResult noMemory() { return {QImage(), EditError::NotEnoughMemory}; }

// The working copy of a picture and a new picture of its size and format to
// write into; `error` tells why there are none.
struct Canvas {
    // Read from several threads at once: const, so that a row access never
    // detaches a picture the caller still shares.
    const QImage in;
    QImage out;
    EditError error = EditError::None;

    EditResult failed() const { return {QImage(), error}; }
    EditResult result() { return {std::move(out), EditError::None}; }
    // The rows of `out` for the bands to write; taken before they start.
    OutRows outRows() { return OutRows(out); }
};
Canvas canvasFor(const QImage& picture);

} // namespace marlo::editor::detail
