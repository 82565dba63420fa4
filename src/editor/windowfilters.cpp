// Filters over an n x n window: median and oil paint. Oil paint and the
// larger medians keep histograms that slide along the row, so their cost does
// not grow with n x n; the small medians go through a selection network
// (kernels.h), far cheaper for a few values. Window
// offsets run from -n/2 to n - 1 - n/2; pixels beyond the border repeat it.

#include "editor/bands.h"
#include "editor/kernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlo::editor {

using namespace detail;

namespace {

// Clamped source indexes for offsets from -pad up to size + pad.
std::vector<int> clampedIndexes(int size, int pad)
{
    std::vector<int> indexes(static_cast<std::size_t>(size + 2 * pad));
    for (int i = -pad; i < size + pad; ++i)
        indexes[static_cast<std::size_t>(i + pad)] = std::clamp(i, 0, size - 1);
    return indexes;
}

// 16 window counts moved by one column: + entering - leaving (byte counts).
inline void moveCounts(std::uint16_t* counts, const std::uint8_t* entering, const std::uint8_t* leaving)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering));
    const __m128i out = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving));
    auto* low = reinterpret_cast<__m128i*>(counts);
    auto* high = reinterpret_cast<__m128i*>(counts + 8);
    _mm_storeu_si128(low, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(in, zero)),
                                        _mm_unpacklo_epi8(out, zero)));
    _mm_storeu_si128(high, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(in, zero)),
                                         _mm_unpackhi_epi8(out, zero)));
#else
    for (std::size_t i = 0; i < 16; ++i)
        counts[i] = static_cast<std::uint16_t>(counts[i] + entering[i] - leaving[i]);
#endif
}

// 16 window counts plus one column's byte counts.
inline void addCounts(std::uint16_t* counts, const std::uint8_t* column)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column));
    auto* low = reinterpret_cast<__m128i*>(counts);
    auto* high = reinterpret_cast<__m128i*>(counts + 8);
    _mm_storeu_si128(low, _mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(in, zero)));
    _mm_storeu_si128(high, _mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(in, zero)));
#else
    for (std::size_t i = 0; i < 16; ++i)
        counts[i] = static_cast<std::uint16_t>(counts[i] + column[i]);
#endif
}

// Of 16 counts (each sum of them below 32768), the first bin whose running
// total passes `rank`; `seen` grows by the counts before it. Without
// branches: which bin it is changes from pixel to pixel in a noisy picture.
inline int binHolding(const std::uint16_t* counts, int rank, int& seen)
{
#if defined(__SSE2__)
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + 8));
    // Running totals within each half, then the first half's total added to the second.
    low = _mm_add_epi16(low, _mm_slli_si128(low, 2));
    low = _mm_add_epi16(low, _mm_slli_si128(low, 4));
    low = _mm_add_epi16(low, _mm_slli_si128(low, 8));
    high = _mm_add_epi16(high, _mm_slli_si128(high, 2));
    high = _mm_add_epi16(high, _mm_slli_si128(high, 4));
    high = _mm_add_epi16(high, _mm_slli_si128(high, 8));
    high = _mm_add_epi16(high, _mm_set1_epi16(static_cast<short>(_mm_extract_epi16(low, 7))));
    const __m128i limit = _mm_set1_epi16(static_cast<short>(rank));
    // The running totals only grow, so these bins are the one sought and all after it.
    const auto passed = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(low, limit),
                                                                               _mm_cmpgt_epi16(high, limit))));
    const int bin = __builtin_ctz(passed | 0x10000u);
    alignas(16) std::uint16_t totals[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(totals), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(totals + 8), high);
    seen += bin > 0 ? totals[bin - 1] : 0;
    return bin;
#else
    int bin = 0;
    int total = 0;
    while (total + counts[bin] <= rank)
        total += counts[bin++];
    seen += total;
    return bin;
#endif
}

// Perreault and Hebert's constant-time median for one channel of one tile (a
// band of rows across a stripe of columns, so that the histograms stay in
// the processor's cache): a 256-bin histogram per column over the window's
// rows, and the window's histogram moved along the row by adding the column
// that enters and taking away the one that leaves. The window keeps a 16-bin
// coarse level up to date at every step and its 256 fine bins only where the
// median falls.
class ChannelMedian {
public:
    // Output columns [x0, x1).
    ChannelMedian(const QImage& in, const OutRows& out, int size, int x0, int x1)
        : in_(in), out_(out), h_(in.height()), size_(size), x0_(x0), width_(x1 - x0),
          lo_(-(size / 2)), hi_(size - 1 - size / 2), rank_((size * size - 1) / 2),
          columns_(static_cast<std::size_t>(width_ + size - 1)),
          fine_(columns_.size() * 256), coarse_(columns_.size() * 16)
    {
        // Histogram column i holds picture column x0 + lo + i, repeated at the borders.
        for (std::size_t i = 0; i < columns_.size(); ++i)
            columns_[i] = std::clamp(x0 + lo_ + static_cast<int>(i), 0, in.width() - 1);
    }

    void run(int channel, int first, int last, ProgressMeter& meter)
    {
        std::fill(fine_.begin(), fine_.end(), 0);
        std::fill(coarse_.begin(), coarse_.end(), 0);
        for (int dy = lo_; dy <= hi_; ++dy)
            addRow(channel, std::clamp(first + dy, 0, h_ - 1), 1);
        for (int y = first; y < last; ++y) {
            if (y > first) {
                addRow(channel, std::clamp(y - 1 + lo_, 0, h_ - 1), -1);
                addRow(channel, std::clamp(y + hi_, 0, h_ - 1), 1);
            }
            filterRow(channel, y);
            meter.advance(1);
        }
    }

private:
    void addRow(int channel, int y, int sign)
    {
        const auto* row = in_.constScanLine(y);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const auto v = static_cast<std::size_t>(row[4 * columns_[i] + channel]);
            fine_[i * 256 + v] = static_cast<std::uint8_t>(fine_[i * 256 + v] + sign);
            coarse_[i * 16 + (v >> 4)] = static_cast<std::uint8_t>(coarse_[i * 16 + (v >> 4)] + sign);
        }
    }

    // Brings the fine counts of one coarse bin up to the window at t (the
    // window over histogram columns t .. t + size - 1): the moves since it
    // was last brought up when there were fewer than the window is wide,
    // else a fresh sum of the window's columns. Only the bins that the
    // median falls into are ever brought up to date.
    void refreshSegment(std::array<std::uint16_t, 256>& fine, std::array<int, 16>& lastUpdate, int bin, int t) const
    {
        std::uint16_t* segment = fine.data() + bin * 16;
        const int since = lastUpdate[static_cast<std::size_t>(bin)];
        const auto offset = static_cast<std::size_t>(bin * 16);
        if (t - since < size_) {
            for (int j = since; j < t; ++j)
                moveCounts(segment, fine_.data() + static_cast<std::size_t>(j + size_) * 256 + offset,
                           fine_.data() + static_cast<std::size_t>(j) * 256 + offset);
        } else {
            std::fill(segment, segment + 16, std::uint16_t{0});
            for (int c = t; c < t + size_; ++c)
                addCounts(segment, fine_.data() + static_cast<std::size_t>(c) * 256 + offset);
        }
        lastUpdate[static_cast<std::size_t>(bin)] = t;
    }

    void filterRow(int channel, int y)
    {
        std::array<std::uint16_t, 256> fine{};
        std::array<std::uint16_t, 16> coarse{};
        std::array<int, 16> lastUpdate;
        lastUpdate.fill(-2 * size_); // never: the first use sums the window
        for (int c = 0; c < size_; ++c)
            addCounts(coarse.data(), coarse_.data() + static_cast<std::size_t>(c) * 16);
        std::uint8_t* row = out_.bytes(y) + std::size_t{4} * static_cast<std::size_t>(x0_);
        for (int t = 0; t < width_; ++t) {
            int seen = 0;
            const int bin = binHolding(coarse.data(), rank_, seen);
            refreshSegment(fine, lastUpdate, bin, t);
            const int value = bin * 16 + binHolding(fine.data() + bin * 16, rank_ - seen, seen);
            row[4 * t + channel] = static_cast<std::uint8_t>(value);
            if (t + 1 < width_)
                moveCounts(coarse.data(), coarse_.data() + static_cast<std::size_t>(t + size_) * 16,
                           coarse_.data() + static_cast<std::size_t>(t) * 16);
        }
    }

    const QImage& in_;
    const OutRows& out_;
    int h_;
    int size_;
    int x0_;
    int width_;
    int lo_;
    int hi_;
    int rank_;
    std::vector<int> columns_;
    std::vector<std::uint8_t> fine_;   // per column, counts of up to `size` rows
    std::vector<std::uint8_t> coarse_; // per column, 16 bins of 16 values
};

// Output columns a histogram tile spans: its fine histograms, 256 bytes a
// column, then fit in the processor's second-level cache.
inline constexpr int kMedianStripe = 384;

// Oil paint's sums of blue, green and red and the count, for one level.
using Tally = std::int32_t __attribute__((vector_size(16)));
using Shorts = std::int16_t __attribute__((vector_size(16)));

// The lowest level with the largest count, eight counts at a time.
inline std::size_t commonestLevel(const std::array<std::int16_t, 64>& count)
{
    Shorts part[8];
    std::memcpy(part, count.data(), sizeof part);
    Shorts most = part[0];
    for (int i = 1; i < 8; ++i)
        most = most > part[i] ? most : part[i];
    std::int16_t n = most[0];
    for (int k = 1; k < 8; ++k)
        n = std::max(n, static_cast<std::int16_t>(most[k]));
    for (std::size_t i = 0; i < 8; ++i) {
        const Shorts found = part[i] == n;
        std::uint64_t halves[2];
        std::memcpy(halves, &found, sizeof halves);
        if (halves[0] != 0)
            return 8 * i + static_cast<std::size_t>(__builtin_ctzll(halves[0]) / 16);
        if (halves[1] != 0)
            return 8 * i + 4 + static_cast<std::size_t>(__builtin_ctzll(halves[1]) / 16);
    }
    return 0;
}

template <typename BandBody>
EditResult windowFilter(const QImage& picture, int size, int minSize, int maxSize, const Progress& progress,
                        std::int64_t work, BandBody body)
{
    if (!picture.isNull() && (size < minSize || size > maxSize))
        return {QImage(), EditError::BadArgument};
    Canvas canvas = canvasFor(picture);
    if (canvas.error != EditError::None)
        return canvas.failed();
    ProgressMeter meter(progress, work);
    body(canvas.in, canvas.outRows(), meter);
    meter.finish();
    return canvas.result();
}

} // namespace

namespace detail {

EditResult histogramMedian(const QImage& picture, int size, const Progress& progress)
{
    const int h = picture.height();
    const int w = picture.width();
    const int stripes = std::max(1, (w + kMedianStripe - 1) / kMedianStripe);
    // Progress in row-stripe-channels; each band sets up its histograms over
    // `size` rows first, so bands are kept a good deal taller than that.
    return windowFilter(picture, size, 2, 25, progress, std::int64_t{3} * h * stripes,
                        [size, w, stripes](const QImage& in, const OutRows& out, ProgressMeter& meter) {
        forBands(in.height(), std::max(16, 2 * size), [&](int first, int last) {
            for (int stripe = 0; stripe < stripes; ++stripe) {
                ChannelMedian filter(in, out, size, static_cast<int>(std::int64_t{w} * stripe / stripes),
                                     static_cast<int>(std::int64_t{w} * (stripe + 1) / stripes));
                for (int channel = 0; channel < 3; ++channel) // bytes B, G, R
                    filter.run(channel, first, last, meter);
            }
            for (int y = first; y < last; ++y) {
                const std::uint32_t* src = rowOf(in, y);
                std::uint32_t* dst = out[y];
                for (int x = 0; x < in.width(); ++x)
                    dst[x] = (dst[x] & 0x00ffffffu) | (src[x] & 0xff000000u);
            }
        });
    });
}

} // namespace detail

EditResult median(const QImage& picture, int size, const Progress& progress)
{
    if (size > kSmallMedianLimit)
        return histogramMedian(picture, size, progress);
    return windowFilter(picture, size, 2, 25, progress, picture.height(),
                        [size](const QImage& in, const OutRows& out, ProgressMeter& meter) {
        forBands(in.height(), 16, [&](int first, int last) { smallMedianBand(in, out, size, first, last, meter); });
    });
}

EditResult oilPaint(const QImage& picture, int size, const Progress& progress)
{
    return windowFilter(picture, size, 2, 20, progress, picture.height(),
                        [size](const QImage& in, const OutRows& out, ProgressMeter& meter) {
        const int w = in.width();
        const int h = in.height();
        const int lo = -(size / 2);
        const int hi = size - 1 - size / 2;
        // 64 luma levels, one byte a pixel.
        std::vector<std::uint8_t> levels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        forBands(h, 64, [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const std::uint32_t* row = rowOf(in, y);
                std::uint8_t* level = levels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = row[x];
                    const int luma = (299 * static_cast<int>((p >> 16) & 0xff) + 587 * static_cast<int>((p >> 8) & 0xff)
                                      + 114 * static_cast<int>(p & 0xff) + 500) / 1000;
                    level[x] = static_cast<std::uint8_t>(luma >> 2);
                }
            }
        });
        const std::vector<int> columns = clampedIndexes(w, size);
        forBands(h, 8, [&](int first, int last) {
            std::vector<const std::uint32_t*> rows(static_cast<std::size_t>(size));
            std::vector<const std::uint8_t*> levelRows(rows.size());
            for (int y = first; y < last; ++y) {
                for (int dy = lo; dy <= hi; ++dy) {
                    const int sy = std::clamp(y + dy, 0, h - 1);
                    rows[static_cast<std::size_t>(dy - lo)] = rowOf(in, sy);
                    levelRows[static_cast<std::size_t>(dy - lo)] = levels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(w);
                }
                // Per level: the count of pixels (kept twice: as the fourth lane of
                // the sums, and on its own for the search of the largest) and the
                // sums of blue, green and red.
                alignas(16) std::array<std::int16_t, 64> count{};
                std::array<Tally, 64> sums{};
                auto column = [&](int x, int sign) {
                    for (std::size_t r = 0; r < rows.size(); ++r) {
                        const std::size_t l = levelRows[r][x];
                        const std::uint32_t p = rows[r][x];
                        const Tally t = {static_cast<int>(p & 0xff), static_cast<int>((p >> 8) & 0xff),
                                         static_cast<int>((p >> 16) & 0xff), 1};
                        sums[l] = sign > 0 ? sums[l] + t : sums[l] - t;
                        count[l] = static_cast<std::int16_t>(count[l] + sign);
                    }
                };
                for (int dx = lo; dx <= hi; ++dx)
                    column(columns[static_cast<std::size_t>(dx + size)], 1);
                const std::uint32_t* src = rowOf(in, y);
                std::uint32_t* dst = out[y];
                for (int x = 0; x < w; ++x) {
                    const std::size_t best = commonestLevel(count); // the lowest level of the most pixels
                    const Tally t = sums[best];
                    const int n = t[3];
                    dst[x] = (src[x] & 0xff000000u) | (static_cast<std::uint32_t>((t[2] + n / 2) / n) << 16)
                        | (static_cast<std::uint32_t>((t[1] + n / 2) / n) << 8) | static_cast<std::uint32_t>((t[0] + n / 2) / n);
                    if (x + 1 < w) {
                        column(columns[static_cast<std::size_t>(x + lo + size)], -1);
                        column(columns[static_cast<std::size_t>(x + 1 + hi + size)], 1);
                    }
                }
                meter.advance(1);
            }
        });
    });
}

} // namespace marlo::editor
