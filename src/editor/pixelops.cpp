// Operations that change each pixel on its own: exact colour changes and the
// tone curves, most of them through a look-up table per channel.

#include "editor/bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlo::editor {

using namespace detail;

namespace {

using Table = std::uint8_t[256];

// Runs the curve once for each of the 256 channel values and passes every result through clampByte
// before narrowing it to a byte, so a curve may return values outside 0..255.
template <typename F>
void fillTable(Table& table, F curve)
{
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(clampByte(curve(c)));
}

// Rounds halves upward, toward positive infinity, so -0.5 gives 0 and 2.5 gives 3, unlike
// std::lround, which gives -1 for -0.5.
int roundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// XOR with 0x00ffffff flips every bit of the three colour bytes, which equals 255 - c for each of
// them, and leaves the alpha byte as it was.
MARLO_PIXEL_LOOP void invertRow(const std::uint32_t* in, std::uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = in[x] ^ 0x00ffffffu;
}

// (299 R + 587 G + 114 B + 500) / 1000 into every channel. The division is
// a multiplication and a shift, the same quotient for every sum up to 255500.
MARLO_PIXEL_LOOP void greyRow(const std::uint32_t* in, std::uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = in[x];
        const std::uint32_t sum = 299 * ((p >> 16) & 0xff) + 587 * ((p >> 8) & 0xff) + 114 * (p & 0xff) + 500;
        const auto y = static_cast<std::uint32_t>((std::uint64_t{sum} * 67109u) >> 26);
        // Multiplying the grey value by 0x010101 copies it into red, green and blue at once. For
        // pure red, 299 * 255 + 500 = 76745, which gives 76.
        out[x] = (p & 0xff000000u) | (y * 0x010101u);
    }
}

// The hue of one pixel turned by `shift` sixths of the circle; see hue().
inline std::uint32_t turnedHue(std::uint32_t p, double shift)
{
    const int r = static_cast<int>((p >> 16) & 0xff);
    const int g = static_cast<int>((p >> 8) & 0xff);
    const int b = static_cast<int>(p & 0xff);
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    const int chroma = hi - lo;
    // A grey pixel has no hue to turn, so it comes back unchanged; this also keeps the division
    // below from dividing by zero.
    if (chroma == 0)
        return p;
    // Position on the hexagon: red 0, green 2, blue 4 (ties as red, then green).
    double h = hi == r ? static_cast<double>(g - b) / chroma
                       : (hi == g ? 2.0 + static_cast<double>(b - r) / chroma : 4.0 + static_cast<double>(r - g) / chroma);
    // h alone lies in -1..5 and shift in 0..6, so adding 12 keeps fmod's argument positive and its
    // result in 0 up to, but not including, 6.
    h = std::fmod(h + shift + 12.0, 6.0);
    const int sector = static_cast<int>(h);
    // Example: pure red (255, 0, 0) with shift 1 (60 degrees) gives h = 13 mod 6 = 1, so sector 1
    // and step 0, and row {down, hi, lo} yields (255, 255, 0).
    const int step = roundToInt(chroma * (h - sector));
    const int up = lo + step;
    const int down = hi - step;
    // In each sector one channel sits at hi and one at lo, and the third rises from lo (up) or
    // falls from hi (down) as h moves through the sector.
    const int turned[6][3] = {{hi, up, lo}, {down, hi, lo}, {lo, hi, up}, {lo, down, hi}, {up, lo, hi}, {hi, lo, down}};
    return (p & 0xff000000u) | (static_cast<std::uint32_t>(turned[sector][0]) << 16)
        | (static_cast<std::uint32_t>(turned[sector][1]) << 8) | static_cast<std::uint32_t>(turned[sector][2]);
}

using Ints = std::int32_t __attribute__((vector_size(16)));
using Doubles = double __attribute__((vector_size(32)));

// turnedHue() on four pixels at a time, step for step the same arithmetic
// (the same divisions and sums of doubles, fmod as a subtraction that is
// exact here, with the quotient's rounding put right).
MARLO_PIXEL_LOOP void hueRow(const std::uint32_t* in, std::uint32_t* out, int width, double shift)
{
    int x = 0;
    // Four pixels per pass; the pixels left over at the end go through turnedHue() in the loop
    // below.
    for (; x + 4 <= width; x += 4) {
        Ints p;
        std::memcpy(&p, in + x, sizeof p);
        const Ints r = (p >> 16) & 0xff;
        const Ints g = (p >> 8) & 0xff;
        const Ints b = p & 0xff;
        const Ints hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const Ints lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const Ints chroma = hi - lo;
        const Ints none = Ints{} + 0;
        const Ints isRed = hi == r;
        const Ints isGreen = hi == g;
        // Vector comparisons give -1 in lanes where they hold, and the conditional operator on
        // vectors picks per lane, which reproduces turnedHue()'s three-way choice of base and
        // numerator.
        const Ints base = isRed ? none : (isGreen ? none + 2 : none + 4);
        const Ints along = isRed ? g - b : (isGreen ? b - r : r - g);
        // Grey lanes divide by 1 only so that no lane divides by zero; their result is thrown away
        // when p is chosen for them further down.
        const Ints divisor = chroma == none ? none + 1 : chroma;
        Doubles h = (__builtin_convertvector(base, Doubles) + __builtin_convertvector(along, Doubles) / __builtin_convertvector(divisor, Doubles))
            + shift + 12.0;
        // Subtracts 6 times the truncated quotient in place of fmod. The quotient h * (1/6) can
        // round across a whole number, so the next line moves any h that lands below 0 or at 6 or
        // above back into 0..6.
        h -= 6.0 * __builtin_convertvector(__builtin_convertvector(h * (1.0 / 6.0), Ints), Doubles);
        h = h < 0.0 ? h + 6.0 : (h >= 6.0 ? h - 6.0 : h);
        const Ints sector = __builtin_convertvector(h, Ints);
        const Doubles f = h - __builtin_convertvector(sector, Doubles);
        // chroma * f is never negative, so adding 0.5 and truncating gives the same floor(v + 0.5)
        // as roundToInt().
        const Ints step = __builtin_convertvector(__builtin_convertvector(chroma, Doubles) * f + 0.5, Ints);
        const Ints up = lo + step;
        const Ints down = hi - step;
        // Each of these three selections is one column of turnedHue()'s table: for example, red is
        // hi in sectors 0 and 5, down in 1, up in 4, and lo in 2 and 3.
        const Ints nr = (sector == 0) | (sector == 5) ? hi : (sector == 1 ? down : (sector == 4 ? up : lo));
        const Ints ng = (sector == 1) | (sector == 2) ? hi : (sector == 0 ? up : (sector == 3 ? down : lo));
        const Ints nb = (sector == 3) | (sector == 4) ? hi : (sector == 2 ? up : (sector == 5 ? down : lo));
        const Ints turned = (p & static_cast<std::int32_t>(0xff000000u)) | (nr << 16) | (ng << 8) | nb;
        const Ints result = chroma == none ? p : turned;
        std::memcpy(out + x, &result, sizeof result);
    }
    for (; x < width; ++x)
        out[x] = turnedHue(in[x], shift);
}

} // namespace

EditResult invert(const QImage& picture, const Progress& progress)
{
    const int width = picture.width();
    // The third argument of the row function, the row number, is not needed by a per-pixel change.
    return mapRows(picture, progress, [width](const std::uint32_t* in, std::uint32_t* out, int) {
        invertRow(in, out, width);
    }, kMoveRows);
}

EditResult grayscale(const QImage& picture, const Progress& progress)
{
    const int width = picture.width();
    return mapRows(picture, progress, [width](const std::uint32_t* in, std::uint32_t* out, int) { greyRow(in, out, width); });
}

EditResult stretchIntensity(const QImage& picture, const Progress& progress)
{
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    const QImage in = detail::working(picture);
    if (in.isNull())
        return detail::noMemory();
    // Each band finds its own lowest and highest channel value, then merges them into these shared
    // values.
    std::atomic<int> low{255};
    std::atomic<int> high{0};
    detail::forBands(in.height(), 64, [&](int first, int last) {
        int lo = 255;
        int hi = 0;
        for (int y = first; y < last; ++y) {
            const std::uint32_t* row = detail::rowOf(in, y);
            int x = 0;
#if defined(__SSE2__)
            // Sixteen bytes at a time; the alpha byte is raised for the
            // minimum and cleared for the maximum so that it never counts.
            const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
            // Starts the lanes at 255 for the minimum and 0 for the maximum. If the row has fewer
            // than four pixels, these starting values leave lo and hi unchanged when they are
            // folded in below.
            __m128i lowest = _mm_set1_epi8(-1);
            __m128i highest = _mm_setzero_si128();
            for (; x + 4 <= in.width(); x += 4) {
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                lowest = _mm_min_epu8(lowest, _mm_or_si128(p, alpha));
                highest = _mm_max_epu8(highest, _mm_andnot_si128(alpha, p));
            }
            alignas(16) std::uint8_t lows[16];
            alignas(16) std::uint8_t highs[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(lows), lowest);
            _mm_store_si128(reinterpret_cast<__m128i*>(highs), highest);
            // Folds the sixteen byte lanes, that is four pixels' worth of channels with alpha
            // neutralised, into the band's running lo and hi.
            for (int i = 0; i < 16; ++i) {
                lo = std::min(lo, static_cast<int>(lows[i]));
                hi = std::max(hi, static_cast<int>(highs[i]));
            }
#endif
            for (; x < in.width(); ++x) {
                const int r = static_cast<int>((row[x] >> 16) & 0xff);
                const int g = static_cast<int>((row[x] >> 8) & 0xff);
                const int b = static_cast<int>(row[x] & 0xff);
                lo = std::min({lo, r, g, b});
                hi = std::max({hi, r, g, b});
            }
        }
        int seen = low.load();
        // compare_exchange_weak reloads seen whenever it fails, so the loop stops once the store
        // succeeds or another band has already stored a lower value; the loop for high works the
        // same way.
        while (lo < seen && !low.compare_exchange_weak(seen, lo)) {}
        seen = high.load();
        while (hi > seen && !high.compare_exchange_weak(seen, hi)) {}
    });
    const int lo = low.load();
    const int hi = high.load();
    Table table;
    // When every channel value is the same, the identity table is used, which also avoids a
    // division by zero.
    if (hi <= lo)
        fillTable(table, [](int c) { return c; });
    else
        fillTable(table, [lo, hi](int c) { return ((c - lo) * 255 + (hi - lo) / 2) / (hi - lo); });
    return mapChannels(in, table, progress);
}

EditResult solarize(const QImage& picture, int threshold, const Progress& progress)
{
    Table table;
    // threshold is not range-checked: at 255 or above nothing changes, and below 0 every value is
    // inverted. With 128, the value 200 becomes 55 and 128 stays.
    fillTable(table, [threshold](int c) { return c > threshold ? 255 - c : c; });
    return mapChannels(picture, table, progress);
}

EditResult posterize(const QImage& picture, int levels, const Progress& progress)
{
    // Accepts 2..256 levels; outside that range it reports NoPicture for an empty picture and
    // BadArgument otherwise.
    if (levels < 2 || levels > 256)
        return {QImage(), picture.isNull() ? EditError::NoPicture : EditError::BadArgument};
    Table table;
    const int steps = levels - 1;
    fillTable(table, [steps](int c) {
        const int level = (c * steps * 2 + 255) / 510; // nearest level, halves up
        // Maps the level back onto 0..255, rounded. With 4 levels (steps 3), c = 100 gives level
        // 1, which becomes 85, and c = 128 gives level 2, which becomes 170.
        return (level * 255 * 2 + steps) / (2 * steps);
    });
    return mapChannels(picture, table, progress);
}

EditResult contrast(const QImage& picture, int value, const Progress& progress)
{
    value = std::clamp(value, -1000, 1000);
    Table table;
    // At 1000 the slope, tan of pi/2, would be infinite, so the curve becomes a hard threshold at
    // 128 instead.
    if (value == 1000) {
        fillTable(table, [](int c) { return c >= 128 ? 255 : 0; });
    } else {
        // The slope is 1 at value 0, which is the identity, and 0 at -1000, where every value
        // becomes round(127.5) = 128. The line pivots on 127.5.
        const double slope = std::tan((value / 1000.0 + 1.0) * std::numbers::pi / 4.0);
        fillTable(table, [slope](int c) { return roundToInt((c - 127.5) * slope + 127.5); });
    }
    return mapChannels(picture, table, progress);
}

EditResult brightness(const QImage& picture, int value, const Progress& progress)
{
    const double b = std::clamp(value, -1000, 1000) / 1000.0;
    Table table;
    // A negative b scales toward black; a positive b moves each value that fraction of the way to
    // 255. For example, b = 0.5 and c = 100 give 177.5, which rounds to 178.
    fillTable(table, [b](int c) { return roundToInt(b < 0 ? c * (1.0 + b) : c + (255 - c) * b); });
    return mapChannels(picture, table, progress);
}

EditResult gamma(const QImage& picture, int value, const Progress& progress)
{
    // Values above 100 give an exponent below 1 and brighten the picture: 200 gives 0.5, so 64
    // becomes 128. The values 0 and 255 never move.
    const double exponent = 100.0 / std::clamp(value, 1, 500);
    Table table;
    fillTable(table, [exponent](int c) { return roundToInt(255.0 * std::pow(c / 255.0, exponent)); });
    return mapChannels(picture, table, progress);
}

EditResult saturation(const QImage& picture, int value, const Progress& progress)
{
    // s runs from 0 to 2. At 1 the matrix below is the identity; at 0 every row becomes the luma
    // weights, so the picture turns grey.
    const double s = 1.0 + std::clamp(value, -1000, 1000) / 1000.0;
    // The W3C "saturate" matrix, in 16.16 fixed point, one table per entry.
    const double matrix[3][3] = {
        {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s},
        {0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s},
        {0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s},
    };
    // Nine tables, one per matrix entry, each holding weight * c in 16.16, so that each output
    // channel costs three look-ups and two additions.
    std::vector<int> tables(9 * 256);
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 256; ++c)
            tables[static_cast<std::size_t>(i * 256 + c)] =
                static_cast<int>(std::lround(matrix[i / 3][i % 3] * c * 65536.0));
    const int* t = tables.data();
    const int width = picture.width();
    return mapRows(picture, progress, [t, width](const std::uint32_t* in, std::uint32_t* out, int) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            const int r = static_cast<int>((p >> 16) & 0xff);
            const int g = static_cast<int>((p >> 8) & 0xff);
            const int b = static_cast<int>(p & 0xff);
            // Adding 32768 rounds before the shift. For s above 1 some weights are negative, so
            // sums can fall outside 0..255, and clampByte catches that.
            const int nr = clampByte((t[r] + t[256 + g] + t[512 + b] + 32768) >> 16);
            const int ng = clampByte((t[768 + r] + t[1024 + g] + t[1280 + b] + 32768) >> 16);
            const int nb = clampByte((t[1536 + r] + t[1792 + g] + t[2048 + b] + 32768) >> 16);
            out[x] = (p & 0xff000000u) | (static_cast<std::uint32_t>(nr) << 16)
                | (static_cast<std::uint32_t>(ng) << 8) | static_cast<std::uint32_t>(nb);
        }
    });
}

EditResult hue(const QImage& picture, int degrees, const Progress& progress)
{
    // A turn of the hue keeps each pixel's largest and smallest channel; only
    // the position on the colour hexagon moves, by degrees / 60 sectors.
    const double shift = (((degrees % 360) + 360) % 360) / 60.0;
    const int width = picture.width();
    return mapRows(picture, progress, [shift, width](const std::uint32_t* in, std::uint32_t* out, int) {
        hueRow(in, out, width, shift);
    });
}

} // namespace marlo::editor
