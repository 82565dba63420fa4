// Operations that move pixels: mirrors, turns, resizing, mosaic and underlay.

#include "editor/bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlo::editor {

using namespace detail;

namespace {

// prepare() fills this. Callers check error first; on any error, in is a null QImage and must not
// be read.
struct Prepared {
    const QImage in; // read from several threads: never detached by a row access
    EditError error = EditError::None;
};

// A null picture is reported as NoPicture. A null result from detail::working is reported as
// NotEnoughMemory, so every caller can pass error straight into its EditResult.
Prepared prepare(const QImage& picture)
{
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    QImage in = detail::working(picture);
    if (in.isNull())
        return {QImage(), EditError::NotEnoughMemory};
    return {in, EditError::None};
}

// (a + b + 1) / 2 in each colour byte, alpha from `a`.
MARLO_PIXEL_LOOP void mixRow(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count)
{
    for (int x = 0; x < count; ++x) {
        // Each byte gets the average rounded up, with no unpacking. (a | b) minus half of (a ^ b)
        // equals (a + b + 1) / 2. The 0x7f mask stops the shift from moving a bit into the next
        // byte. Example: bytes 0x10 and 0x13 give 0x13 - 0x01 = 0x12, which is (16 + 19 + 1) / 2 =
        // 18. The alpha byte is computed too but is then replaced.
        const std::uint32_t mixed = (a[x] | b[x]) - (((a[x] ^ b[x]) >> 1) & 0x7f7f7f7fu);
        out[x] = (a[x] & 0xff000000u) | (mixed & 0x00ffffffu);
    }
}

// sums[i] += bytes[i].
MARLO_PIXEL_LOOP void addBytes(const std::uint8_t* bytes, std::uint32_t* sums, int count)
{
    // The sums are 32-bit, so mosaic can add up many rows of bytes without carrying into the next
    // channel.
    for (int i = 0; i < count; ++i)
        sums[i] += bytes[i];
}

// out[x] = row[columns[x]].
MARLO_PIXEL_LOOP void pickColumns(const std::uint32_t* row, const int* columns, std::uint32_t* out, int count)
{
    // Every entry of columns must index inside row. nearest() builds them in the range 0 to the
    // source width minus 1.
    for (int x = 0; x < count; ++x)
        out[x] = row[columns[x]];
}

// The picture turned clockwise by quarter turns (1, 2 or 3), exactly.
EditResult quarterTurn(const QImage& in, int quarters, const Progress& progress)
{
    const int w = in.width();
    const int h = in.height();
    // Quarter turns 1 and 3 swap width and height. The half turn keeps the size.
    const bool sideways = quarters != 2;
    std::optional<QImage> out = newPicture(sideways ? h : w, sideways ? w : h, in.format());
    if (!out)
        return noMemory();
    const int ow = out->width();
    const int oh = out->height();
    ProgressMeter meter(progress, oh);
    const OutRows rows(*out);
    // Source pixel of destination (x, y) = origin + x * stepX + y * stepY, in pixels.
    const auto stride = static_cast<std::ptrdiff_t>(in.bytesPerLine() / 4);
    const auto* source = reinterpret_cast<const std::uint32_t*>(in.constBits());
    std::ptrdiff_t origin = 0;
    std::ptrdiff_t stepX = 0;
    std::ptrdiff_t stepY = 0;
    // The destination column moves up the source rows (stepX is -stride), and the destination row
    // moves right along the source columns. For w = 3 and h = 2, destination (0, 0) reads source
    // row 1, column 0, the bottom left, as a clockwise turn needs.
    if (quarters == 1) { // (x, y) <- (y, h - 1 - x)
        origin = (h - 1) * stride;
        stepX = -stride;
        stepY = 1;
    } else if (quarters == 3) { // (x, y) <- (w - 1 - y, x)
        // Starts at the top right source pixel. The destination column walks down the source rows,
        // and the destination row walks left along the source columns.
        origin = w - 1;
        stepX = stride;
        stepY = -1;
    } else { // (x, y) <- (w - 1 - x, h - 1 - y)
        origin = (h - 1) * stride + w - 1;
        stepX = -1;
        stepY = -stride;
    }
    // Half turns take this path in every build. Destination row y is source row h - 1 - y read
    // backwards, so it is one contiguous copy per row.
    if (quarters == 2) { // each row reversed into its mirror row
        forBands(oh, kMoveRows, [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const std::uint32_t* src = source + (h - 1 - y) * stride;
                std::reverse_copy(src, src + w, rows[y]);
            }
            meter.advance(last - first);
        });
        meter.finish();
        return {*std::move(out), EditError::None};
    }
#if defined(__SSE2__)
    // Quarter turns: blocks of 4 x 4 pixels, four loads, a transposition in
    // registers and four stores; what is left at the edges goes one pixel at
    // a time below.
    const int blockRows = oh / 4 * 4;
    // ow and oh are rounded down to multiples of 4. Only whole 4 x 4 blocks go through the vector
    // path.
    const int blockColumns = ow / 4 * 4;
    // Bands are counted in blocks of four destination rows, so no block is split between threads.
    forBands(blockRows / 4, 8, [&](int firstBlock, int lastBlock) {
        for (int y = 4 * firstBlock; y < 4 * lastBlock; y += 4) {
            std::uint32_t* dst[4] = {rows[y], rows[y + 1], rows[y + 2], rows[y + 3]};
            for (int x = 0; x < blockColumns; x += 4) {
                // The four source rows this block reads, for pixel 0 of each
                // (quarter 1: its column y down from row h-1-x; quarter 3:
                // from column w-4-y of row x).
                __m128i v[4];
                // Each v[k] holds four neighbouring pixels of one source row. For quarter 1 these
                // are columns y to y+3 of row h-1-x-k, which is destination column x+k, rows y to
                // y+3. The loads are unaligned, so any stride works.
                for (int k = 0; k < 4; ++k) {
                    const std::uint32_t* src = quarters == 1 ? source + (h - 1 - x - k) * stride + y
                                                             : source + (x + k) * stride + (w - 4 - y);
                    v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
                }
                // This is the usual 4 x 4 transpose of 32-bit lanes. After the two unpack stages,
                // t[j] holds element j of v[0] to v[3], in that order.
                const __m128i a = _mm_unpacklo_epi32(v[0], v[1]);
                const __m128i b = _mm_unpacklo_epi32(v[2], v[3]);
                const __m128i c = _mm_unpackhi_epi32(v[0], v[1]);
                const __m128i d = _mm_unpackhi_epi32(v[2], v[3]);
                const __m128i t[4] = {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), _mm_unpacklo_epi64(c, d),
                                      _mm_unpackhi_epi64(c, d)};
                // For quarter 3 the source columns run right to left (w-4-y up to w-1-y).
                // Destination row y+j therefore takes element 3-j, and the order of t is reversed.
                for (int j = 0; j < 4; ++j)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[j] + x), t[quarters == 1 ? j : 3 - j]);
            }
            // Progress is counted per destination row. The edge columns finished below for these
            // rows are not counted again.
            meter.advance(4);
        }
    });
    // This is the scalar walk with origin/stepX/stepY for one destination row, from column x0 up
    // to, but not including, x1.
    auto single = [&](int y, int x0, int x1) {
        std::uint32_t* dst = rows[y];
        const std::uint32_t* src = source + origin + y * stepY;
        for (int x = x0; x < x1; ++x)
            dst[x] = src[x * stepX];
    };
    // This covers the columns right of the last whole block in rows already counted by the block
    // loop.
    for (int y = 0; y < blockRows; ++y)
        single(y, blockColumns, ow);
    // These are the last oh % 4 rows, done whole and counted here.
    for (int y = blockRows; y < oh; ++y) {
        single(y, 0, ow);
        meter.advance(1);
    }
    meter.finish();
    // With SSE2 the function returns here. The tiled loop below is reached only in builds without
    // it.
    return {*std::move(out), EditError::None};
#endif
    constexpr int kBlock = 32; // tiles that keep both sides in the cache
    forBands(oh, 32, [&](int first, int last) {
        // Tiles never cross a band's edge, so each destination row is written by one thread only.
        for (int y0 = first; y0 < last; y0 += kBlock) {
            const int y1 = std::min(y0 + kBlock, last);
            for (int x0 = 0; x0 < ow; x0 += kBlock) {
                const int x1 = std::min(x0 + kBlock, ow);
                for (int y = y0; y < y1; ++y) {
                    std::uint32_t* dst = rows[y];
                    const std::uint32_t* src = source + origin + y * stepY;
                    for (int x = x0; x < x1; ++x)
                        dst[x] = src[x * stepX];
                }
            }
            meter.advance(y1 - y0);
        }
    });
    meter.finish();
    return {*std::move(out), EditError::None};
}

// `picture` centred on a canvas of the given size, the rest filled.
EditResult centred(const QImage& picture, int width, int height, QRgb fill)
{
    std::optional<QImage> out = newPicture(width, height, picture.format());
    if (!out)
        return noMemory();
    // These offsets go negative when the picture is larger than the canvas, and the overhang is
    // cropped. Example: a picture 101 wide on an 80-wide canvas gives left = (80 - 101) / 2 = -10
    // (division truncates toward zero), so destination x 0 reads source x 10.
    const int left = (width - picture.width()) / 2;
    const int top = (height - picture.height()) / 2;
    // Fill pixels are always fully opaque, whatever alpha fill carried.
    const std::uint32_t fillPixel = fill | 0xff000000u;
    const OutRows rows(*out);
    forBands(height, 64, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint32_t* dst = rows[y];
            const int sy = y - top;
            for (int x = 0; x < width; ++x) {
                const int sx = x - left;
                // Each pixel is checked against the picture's bounds, so the fill appears on the
                // sides where the picture is smaller.
                dst[x] = (sy >= 0 && sy < picture.height() && sx >= 0 && sx < picture.width())
                    ? rowOf(picture, sy)[sx]
                    : fillPixel;
            }
        }
    });
    return {*std::move(out), EditError::None};
}

inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                               std::uint32_t fx, std::uint32_t fy)
{
    // fx, fy in 0..256; two channels at a time in 32-bit lanes.
    auto mix = [](std::uint32_t p, std::uint32_t q, std::uint32_t f) {
        // Red and blue share one word in bits 0-7 and 16-23. Each product is at most 255 x 256 =
        // 65280, below 65536, so the lanes never carry into each other. The shift truncates.
        // Example: channels 100 and 200 with f = 64 give (100 x 192 + 200 x 64) >> 8 = 125.
        const std::uint32_t rb = ((p & 0x00ff00ffu) * (256 - f) + (q & 0x00ff00ffu) * f) >> 8;
        const std::uint32_t ag = (((p >> 8) & 0x00ff00ffu) * (256 - f) + ((q >> 8) & 0x00ff00ffu) * f) >> 8;
        return (rb & 0x00ff00ffu) | ((ag & 0x00ff00ffu) << 8);
    };
    // The two rows are mixed by fx, then the results are mixed by fy. f = 0 returns the first
    // pixel, and f = 256 returns the second.
    return mix(mix(a, b, fx), mix(c, d, fx), fy);
}

// lerpPixel() of the pixel at `top`, its right neighbour and the two below
// them, all inside the picture: the same sums, four channels at once.
inline std::uint32_t lerpInside(const std::uint32_t* top, std::int64_t stride, std::uint32_t fx, std::uint32_t fy)
{
#if defined(__SSE2__)
    // The bytes of p and q are interleaved and then widened. The 16-bit lanes read p0, q0, p1, q1
    // and so on, ready for _mm_madd_epi16.
    auto pairs = [](std::uint32_t p, std::uint32_t q) { // p and q's channels side by side, 16 bits each
        return _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_cvtsi32_si128(static_cast<int>(q))),
                                 _mm_setzero_si128());
    };
    // Each 32-bit lane holds (256 - fx) in the low half and fx in the high half. madd then yields
    // p x (256 - fx) + q x fx for each channel, as lerpPixel does, and fits in signed 16 bits
    // because fx is at most 255 here.
    const __m128i across = _mm_set1_epi32(static_cast<int>((fx << 16) | (256 - fx)));
    const __m128i upper = _mm_srli_epi32(_mm_madd_epi16(pairs(top[0], top[1]), across), 8);
    const __m128i lower = _mm_srli_epi32(_mm_madd_epi16(pairs(top[stride], top[stride + 1]), across), 8);
    const __m128i down = _mm_set1_epi32(static_cast<int>((fy << 16) | (256 - fy)));
    // Each result is at most 255 after the shift, so upper fits in the low half and lower fits in
    // the high half of the same lane. One more madd mixes them by fy. The two packs then narrow
    // the four channels to bytes, with the same truncation as the scalar path.
    __m128i mixed = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(upper, _mm_slli_epi32(lower, 16)), down), 8);
    mixed = _mm_packs_epi32(mixed, mixed);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
#else
    return lerpPixel(top[0], top[1], top[stride], top[stride + 1], fx, fy);
#endif
}

// Each destination pixel centre is mapped back into the source around both centres and sampled
// bilinearly. Points outside the picture take the fill colour.
EditResult freeRotate(const QImage& in, double radians, bool resize, QRgb fill, const Progress& progress)
{
    const int w = in.width();
    const int h = in.height();
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    int ow = w;
    int oh = h;
    if (resize) {
        // This is the bounding box of the turned rectangle. Subtracting 1e-7 keeps a side that
        // comes out a hair above a whole number from rounding from gaining a pixel.
        const double fw = std::ceil(w * std::abs(c) + h * std::abs(s) - 1e-7);
        const double fh = std::ceil(w * std::abs(s) + h * std::abs(c) - 1e-7);
        // A box larger than kMaxEditSide is refused, and the refusal is reported as a memory
        // failure.
        if (fw > kMaxEditSide || fh > kMaxEditSide)
            return noMemory();
        ow = std::max(1, static_cast<int>(fw));
        oh = std::max(1, static_cast<int>(fh));
    }
    std::optional<QImage> out = newPicture(ow, oh, in.format());
    if (!out)
        return noMemory();
    const std::uint32_t fillPixel = fill | 0xff000000u;
    const auto* source = reinterpret_cast<const std::uint32_t*>(in.constBits());
    const auto stride = static_cast<std::int64_t>(in.bytesPerLine() / 4);
    constexpr double kOne = 65536.0;
    // One destination pixel to the right moves the source point by (cos, -sin), held in 16.16
    // fixed point. The rounding of each step adds up along a row, by at most ow / 131072 pixel.
    const auto stepX = static_cast<std::int64_t>(std::llround(c * kOne));
    const auto stepY = static_cast<std::int64_t>(std::llround(-s * kOne));
    ProgressMeter meter(progress, oh);
    const OutRows rows(*out);
    forBands(oh, 32, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const double dy = y + 0.5 - oh / 2.0;
            const double dx0 = 0.5 - ow / 2.0;
            // These are the source coordinates of destination pixel 0 of row y. The -0.5 turns a
            // centre-based position into a pixel index.
            const double px = w / 2.0 + dx0 * c + dy * s - 0.5;
            const double py = h / 2.0 - dx0 * s + dy * c - 0.5;
            std::int64_t fxp = std::llround(px * kOne);
            std::int64_t fyp = std::llround(py * kOne);
            std::uint32_t* dst = rows[y];
            for (int x = 0; x < ow; ++x, fxp += stepX, fyp += stepY) {
                // The arithmetic shift floors, so points just left of or above the picture get -1
                // and not 0.
                const std::int64_t x0 = fxp >> 16;
                const std::int64_t y0 = fyp >> 16;
                // Only the top 8 bits of the fraction are kept, giving a weight of 0 to 255.
                const auto fx = static_cast<std::uint32_t>((fxp & 0xffff) >> 8);
                const auto fy = static_cast<std::uint32_t>((fyp & 0xffff) >> 8);
                // Casting to unsigned makes a negative x0 huge, so one compare tests 0 <= x0 < w -
                // 1. That limit also keeps x0 + 1 inside. A picture one pixel wide or high never
                // takes this path.
                if (static_cast<std::uint64_t>(x0) < static_cast<std::uint64_t>(w - 1)
                    && static_cast<std::uint64_t>(y0) < static_cast<std::uint64_t>(h - 1)) {
                    // All four neighbours inside: the common case, without checks.
                    const std::uint32_t* top = source + y0 * stride + x0;
                    dst[x] = lerpInside(top, stride, fx, fy);
                    continue;
                }
                // No neighbour touches the picture. Otherwise the edge pixels below blend the
                // source with the fill colour.
                if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h) {
                    dst[x] = fillPixel;
                    continue;
                }
                auto at = [&](std::int64_t sx, std::int64_t sy) {
                    return (sx < 0 || sy < 0 || sx >= w || sy >= h) ? fillPixel : source[sy * stride + sx];
                };
                dst[x] = lerpPixel(at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx, fy);
            }
            meter.advance(1);
        }
    });
    meter.finish();
    return {*std::move(out), EditError::None};
}

// Lanczos-3 weights for one axis: for each new position the first source
// index and its weights in 1/16384, adding up to exactly 16384.
struct Axis {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int16_t> weights; // count[i] entries from offset[i]
    std::vector<int> offset;
};

// This is sinc(x) x sinc(x / 3) written out: sin(pi x) sin(pi x / 3) / (pi x)^2 times 3. Near zero
// it returns the limit 1 and so avoids 0 / 0.
double lanczos3(double x)
{
    x = std::abs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// When reducing, the kernel is stretched by source / target so that every source pixel
// contributes. Example: 300 to 100 gives widen 3 and support 9. For target 0 the centre is 1.5,
// and source pixels 0 to 11 are used.
Axis lanczosAxis(int source, int target)
{
    Axis axis;
    const double scale = static_cast<double>(target) / source;
    const double widen = scale < 1.0 ? 1.0 / scale : 1.0; // wider support when reducing
    const double support = 3.0 * widen;
    axis.first.resize(static_cast<std::size_t>(target));
    axis.count.resize(axis.first.size());
    axis.offset.resize(axis.first.size());
    std::vector<double> raw;
    for (int i = 0; i < target; ++i) {
        // The centre of target pixel i is measured in source pixel units.
        const double centre = (i + 0.5) / scale;
        // The window is clipped at both ends of the source. The division by total below still
        // makes the clipped weights add up to one.
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(source - 1, static_cast<int>(std::ceil(centre + support)));
        raw.assign(static_cast<std::size_t>(hi - lo + 1), 0.0);
        double total = 0.0;
        for (int j = lo; j <= hi; ++j) {
            const double wgt = lanczos3((j + 0.5 - centre) / widen);
            raw[static_cast<std::size_t>(j - lo)] = wgt;
            total += wgt;
        }
        axis.first[static_cast<std::size_t>(i)] = lo;
        axis.count[static_cast<std::size_t>(i)] = hi - lo + 1;
        axis.offset[static_cast<std::size_t>(i)] = static_cast<int>(axis.weights.size());
        int sum = 0;
        std::size_t largest = axis.weights.size();
        for (std::size_t k = 0; k < raw.size(); ++k) {
            // Weights go to 1/16384 in int16. The negative lobes stay signed, and 16384 fits.
            const auto q = static_cast<std::int16_t>(std::lround(raw[k] / total * 16384.0));
            // This tracks the largest weight, the first one on a tie. The rounding residue is then
            // added there, so each pixel's weights add up to exactly 16384 and a flat area stays
            // flat.
            if (largest == axis.weights.size() || q > axis.weights[largest])
                largest = axis.weights.size();
            axis.weights.push_back(q);
            sum += q;
        }
        axis.weights[largest] = static_cast<std::int16_t>(axis.weights[largest] + 16384 - sum);
    }
    return axis;
}

inline std::uint32_t packRounded(const int* acc)
{
    std::uint32_t p = 0;
    // Adding 8192 rounds half up before the shift. The clamp is needed because negative lobes can
    // push a sum below 0 or above 255. Byte ch of the result holds the sum of source byte ch.
    for (int ch = 0; ch < 4; ++ch)
        p |= static_cast<std::uint32_t>(detail::clampByte((acc[ch] + 8192) >> 14)) << (8 * ch);
    return p;
}

// One row resampled across: each new pixel the weighted sum of its source
// pixels, four channels at once.
MARLO_PIXEL_LOOP void resampleRow(const std::uint8_t* src, const Axis& across, std::uint32_t* dst, int width)
{
    for (int x = 0; x < width; ++x) {
        const auto i = static_cast<std::size_t>(x);
        const std::int16_t* wgt = across.weights.data() + across.offset[i];
        const std::uint8_t* p = src + std::size_t{4} * static_cast<std::size_t>(across.first[i]);
        int acc[4] = {0, 0, 0, 0};
        // All four bytes, alpha included, are filtered with the same weights.
        for (int k = 0; k < across.count[i]; ++k, p += 4)
            for (int ch = 0; ch < 4; ++ch)
                acc[ch] += wgt[k] * p[ch];
        dst[x] = packRounded(acc);
    }
}

// acc[j] += weight * src[j].
MARLO_PIXEL_LOOP void accumulate(const std::uint8_t* src, int weight, int* acc, int count)
{
    for (int j = 0; j < count; ++j)
        acc[j] += weight * src[j];
}

MARLO_PIXEL_LOOP void packRow(const int* acc, std::uint32_t* dst, int width)
{
    for (int x = 0; x < width; ++x)
        dst[x] = packRounded(acc + std::size_t{4} * static_cast<std::size_t>(x));
}

// One pass of the separable filter: the rows resampled to a new width.
std::optional<QImage> resampleRows(const QImage& in, int width, ProgressMeter& meter)
{
    // Computed once and shared read-only by every band.
    const Axis across = lanczosAxis(in.width(), width);
    std::optional<QImage> out = newPicture(width, in.height(), in.format());
    if (!out)
        return out;
    const OutRows rows(*out);
    forBands(in.height(), 16, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            resampleRow(reinterpret_cast<const std::uint8_t*>(in.constScanLine(y)), across, rows[y], width);
            meter.advance(1);
        }
    });
    return out;
}

// The other pass: the columns resampled to a new height, a whole row at a time.
std::optional<QImage> resampleColumns(const QImage& in, int height, ProgressMeter& meter)
{
    const Axis down = lanczosAxis(in.height(), height);
    const int width = in.width();
    std::optional<QImage> out = newPicture(width, height, in.format());
    if (!out)
        return out;
    const OutRows rows(*out);
    forBands(height, 16, [&](int first, int last) {
        // One accumulator per band, reused for each of its rows. Each row reads whole source rows
        // one after another.
        std::vector<int> acc(static_cast<std::size_t>(width) * 4);
        for (int y = first; y < last; ++y) {
            const auto i = static_cast<std::size_t>(y);
            std::fill(acc.begin(), acc.end(), 0);
            const std::int16_t* wgt = down.weights.data() + down.offset[i];
            for (int k = 0; k < down.count[i]; ++k)
                accumulate(reinterpret_cast<const std::uint8_t*>(in.constScanLine(down.first[i] + k)), wgt[k], acc.data(),
                           static_cast<int>(acc.size()));
            packRow(acc.data(), rows[y], width);
            meter.advance(1);
        }
    });
    return out;
}

EditResult lanczos(const QImage& in, int width, int height, const Progress& progress)
{
    // The column pass runs on whole rows and is the cheaper one, so when the
    // height shrinks it goes first and the row pass has fewer rows to do.
    const bool columnsFirst = height < in.height();
    // The rows pass advances once per row of its input, and the columns pass once per output row.
    // This total therefore matches the sum of both passes in either order.
    ProgressMeter meter(progress, columnsFirst ? std::int64_t{height} * 2 : std::int64_t{in.height()} + height);
    std::optional<QImage> middle = columnsFirst ? resampleColumns(in, height, meter) : resampleRows(in, width, meter);
    if (!middle)
        return noMemory();
    std::optional<QImage> out = columnsFirst ? resampleRows(*middle, width, meter) : resampleColumns(*middle, height, meter);
    if (!out)
        return noMemory();
    meter.finish();
    return {*std::move(out), EditError::None};
}

EditResult nearest(const QImage& in, int width, int height, const Progress& progress)
{
    std::optional<QImage> out = newPicture(width, height, in.format());
    if (!out)
        return noMemory();
    std::vector<int> columns(static_cast<std::size_t>(width));
    // The source column whose span holds the centre of destination column x, (2x + 1) W / (2
    // width), is computed in 64 bits. Example: W = 3 and width = 2 give columns 0 and 2. At the
    // same size it gives x itself.
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>((std::int64_t{2} * x + 1) * in.width() / (std::int64_t{2} * width));
    ProgressMeter meter(progress, height);
    const OutRows rows(*out);
    // Bands of a quarter megapixel at least: a smaller picture is made
    // sooner than helper threads wake up to share it.
    forBands(height, std::max(kMoveRows, (1 << 18) / width), [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const auto sy = static_cast<int>((std::int64_t{2} * y + 1) * in.height() / (std::int64_t{2} * height));
            std::uint32_t* dst = rows[y];
            // When enlarging, neighbouring rows share a source row, and the earlier one is copied.
            // This is done only inside the band, because a row of another band may not be written
            // yet.
            if (y > first && sy == static_cast<int>((std::int64_t{2} * (y - 1) + 1) * in.height() / (std::int64_t{2} * height))) {
                std::memcpy(dst, rows[y - 1], static_cast<std::size_t>(width) * 4); // the same source row
            } else {
                pickColumns(rowOf(in, sy), columns.data(), dst, width);
            }
            meter.advance(1);
        }
    });
    meter.finish();
    return {*std::move(out), EditError::None};
}

} // namespace

EditResult flip(const QImage& picture, const Progress& progress)
{
    const Prepared p = prepare(picture);
    if (p.error != EditError::None)
        return {QImage(), p.error};
    const int h = p.in.height();
    const std::size_t bytes = static_cast<std::size_t>(p.in.width()) * 4;
    // The row handed in is ignored. Row y is filled from row h - 1 - y of the working copy.
    return detail::mapRows(p.in, progress, [&](const std::uint32_t*, std::uint32_t* out, int y) {
        std::memcpy(out, rowOf(p.in, h - 1 - y), bytes);
    }, detail::kMoveRows);
}

EditResult reverse(const QImage& picture, const Progress& progress)
{
    const int w = picture.width();
    return detail::mapRows(picture, progress, [w](const std::uint32_t* in, std::uint32_t* out, int) {
        std::reverse_copy(in, in + w, out);
    }, detail::kMoveRows);
}

EditResult rotate(const QImage& picture, int angle, bool resize, QRgb fill, const Progress& progress)
{
    const Prepared p = prepare(picture);
    if (p.error != EditError::None)
        return {QImage(), p.error};
    // The angle is in hundredths of a degree, brought into 0 to 35999. Example: -9000 becomes
    // 27000, three clockwise quarters.
    const int turn = ((angle % 36000) + 36000) % 36000;
    // The working copy is returned unturned, and progress is still finished.
    if (turn == 0) {
        ProgressMeter(progress, 1).finish();
        return {p.in, EditError::None};
    }
    if (turn % 9000 == 0) {
        EditResult turned = quarterTurn(p.in, turn / 9000, progress);
        // A failure, a half turn and a resize request all return the turned picture as it is.
        if (!turned.ok() || resize || turned.picture.size() == p.in.size())
            return turned;
        // Without resize, the swapped picture is centred on the original size, cropped on one axis
        // and filled on the other. centred() reports no progress of its own.
        return centred(turned.picture, p.in.width(), p.in.height(), fill);
    }
    return freeRotate(p.in, turn / 100.0 * std::numbers::pi / 180.0, resize, fill, progress);
}

EditResult resizeBitmap(const QImage& picture, int width, int height, bool resample, const Progress& progress)
{
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    if (width < 1 || height < 1)
        return {QImage(), EditError::BadArgument};
    if (!sizeAllowed(width, height))
        return noMemory();
    const Prepared p = prepare(picture);
    if (p.error != EditError::None)
        return {QImage(), p.error};
    // Resampling at the same size falls through to nearest(), whose column and row maps are the
    // identity.
    if (resample && !(width == p.in.width() && height == p.in.height()))
        return lanczos(p.in, width, height, progress);
    return nearest(p.in, width, height, progress);
}

EditResult mosaic(const QImage& picture, int size, const Progress& progress)
{
    Canvas canvas = canvasFor(picture);
    if (canvas.error != EditError::None)
        return canvas.failed();
    // Tiles of one pixel change nothing, so the canvas input is returned.
    if (size <= 1) {
        ProgressMeter(progress, 1).finish();
        return {canvas.in, EditError::None};
    }
    const QImage& in = canvas.in;
    const OutRows out = canvas.outRows();
    const int w = in.width();
    const int h = in.height();
    // Both counts round up. The last tile row and column may be partial, and they are averaged
    // over their real pixel count.
    const int tileRows = (h + size - 1) / size;
    const int tileColumns = (w + size - 1) / size;
    ProgressMeter meter(progress, tileRows);
    // One band step is one whole tile row, so the destination rows of a tile are written by one
    // thread only.
    forBands(tileRows, 1, [&](int first, int last) {
        std::vector<std::uint32_t> columnSums(static_cast<std::size_t>(w) * 4); // per byte, down the tile
        for (int tile = first; tile < last; ++tile) {
            const int y0 = tile * size;
            const int y1 = std::min(h, y0 + size);
            std::fill(columnSums.begin(), columnSums.end(), 0);
            for (int y = y0; y < y1; ++y)
                addBytes(reinterpret_cast<const std::uint8_t*>(rowOf(in, y)), columnSums.data(), 4 * w);
            std::uint32_t* top = out[y0];
            for (int t = 0; t < tileColumns; ++t) {
                const int x0 = t * size;
                const int x1 = std::min(w, x0 + size);
                const auto count = static_cast<std::uint32_t>(x1 - x0) * static_cast<std::uint32_t>(y1 - y0);
                std::uint32_t mean = 0;
                for (int ch = 0; ch < 4; ++ch) {
                    std::uint32_t sum = 0; // at most 1000 x 1000 x 255
                    for (int x = x0; x < x1; ++x)
                        sum += columnSums[4 * static_cast<std::size_t>(x) + static_cast<std::size_t>(ch)];
                    // Each channel, alpha included, gets its mean rounded to the nearest value.
                    mean |= ((sum + count / 2) / count) << (8 * ch);
                }
                std::fill(top + x0, top + x1, mean);
            }
            // The remaining rows of the tile repeat its first destination row.
            for (int y = y0 + 1; y < y1; ++y)
                std::memcpy(out[y], top, static_cast<std::size_t>(w) * 4);
            meter.advance(1);
        }
    });
    meter.finish();
    return canvas.result();
}

EditResult underlay(const QImage& picture, const QImage& under, int mode, const Progress& progress)
{
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    if (under.isNull() || (mode != 0 && mode != 1))
        return {QImage(), EditError::BadArgument};
    // Stretch resamples under to the picture's size. The other mode keeps under at its own size
    // and tiles it.
    const EditResult stretched = mode == static_cast<int>(UnderlayMode::Stretch)
        ? resizeBitmap(under, picture.width(), picture.height(), true)
        : EditResult{detail::working(under), EditError::None};
    if (!stretched.ok())
        return stretched;
    // Read by every band at once; a tile is usually still the caller's
    // picture too. Const: no row access detaches it under another band.
    const QImage& laid = stretched.picture;
    // The tile path does not check its working copy, so a null one is caught here as a memory
    // failure.
    if (laid.isNull())
        return noMemory();
    const int uw = laid.width();
    const int uh = laid.height();
    const int w = picture.width();
    return detail::mapRows(picture, progress, [&](const std::uint32_t* in, std::uint32_t* out, int y) {
        // Rows of the tile repeat every uh rows.
        const std::uint32_t* below = rowOf(laid, y % uh);
        // Each run covers at most one tile width, and the last run is cut to the picture's edge.
        // Alpha comes from the picture, not the tile.
        for (int x = 0; x < w; x += uw) // one run a repetition of the tile
            mixRow(in + x, below, out + x, std::min(uw, w - x));
    });
}

} // namespace marlo::editor
