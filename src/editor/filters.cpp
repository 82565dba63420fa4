// Neighbourhood filters: the 3x3 edge kernels, emboss and the unsharp mask.
// Pixels beyond the border repeat the border pixel.

#include "editor/bands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace marlo::editor {

using namespace detail;

namespace {

using Kernel = std::array<int, 9>; // row by row, top left first

// One source row unpacked into three channel planes, each with one repeated
// border pixel on either side (index x + 1 is pixel x).
struct PlanarRow {
    std::vector<int> channel[3];

    void load(const std::uint32_t* row, int width)
    {
        for (auto& plane : channel)
            plane.resize(static_cast<std::size_t>(width) + 2);
        for (int x = 0; x < width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                channel[ch][static_cast<std::size_t>(x) + 1] = static_cast<int>((row[x] >> (16 - 8 * ch)) & 0xff);
        for (auto& plane : channel) {
            plane[0] = plane[1];
            plane[static_cast<std::size_t>(width) + 1] = plane[static_cast<std::size_t>(width)];
        }
    }
};

// Runs `rowBody(rows, in, out, width)` for every row, with `rows` the planar
// rows above, at and below it.
template <typename RowBody>
EditResult withNeighbourRows(const QImage& picture, const Progress& progress, RowBody rowBody)
{
    Canvas canvas = canvasFor(picture);
    if (canvas.error != EditError::None)
        return canvas.failed();
    const QImage& in = canvas.in;
    const int w = in.width();
    const int h = in.height();
    ProgressMeter meter(progress, h);
    const OutRows out = canvas.outRows();
    forBands(h, 32, [&](int first, int last) {
        std::array<PlanarRow, 3> ring;
        auto load = [&](int y) { ring[static_cast<std::size_t>((y + 3) % 3)].load(rowOf(in, std::clamp(y, 0, h - 1)), w); };
        load(first - 1);
        load(first);
        for (int y = first; y < last; ++y) {
            load(y + 1);
            const PlanarRow* rows[3] = {&ring[static_cast<std::size_t>((y + 2) % 3)],
                                        &ring[static_cast<std::size_t>((y + 3) % 3)],
                                        &ring[static_cast<std::size_t>((y + 4) % 3)]};
            rowBody(rows, rowOf(in, y), out[y], w);
            meter.advance(1);
        }
    });
    meter.finish();
    return canvas.result();
}

inline void convolveRow(const PlanarRow* const rows[3], int ch, const Kernel& k, int width, int* response)
{
    const int* a = rows[0]->channel[ch].data();
    const int* b = rows[1]->channel[ch].data();
    const int* c = rows[2]->channel[ch].data();
    for (int x = 0; x < width; ++x)
        response[x] = k[0] * a[x] + k[1] * a[x + 1] + k[2] * a[x + 2] + k[3] * b[x] + k[4] * b[x + 1]
            + k[5] * b[x + 2] + k[6] * c[x] + k[7] * c[x + 1] + k[8] * c[x + 2];
}

struct EdgeFilter {
    int code;
    Kernel kernel;
    bool absolute; // |response|, else negative responses become 0
};

// Horizontal kernels answer to horizontal edges (a change from row to row).
constexpr EdgeFilter kEdgeFilters[] = {
    {filter::kSobelHorizontal, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, true},
    {filter::kSobelVertical, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, true},
    {filter::kPrewittHorizontal, {-1, -1, -1, 0, 0, 0, 1, 1, 1}, true},
    {filter::kPrewittVertical, {-1, 0, 1, -1, 0, 1, -1, 0, 1}, true},
    {filter::kShiftHorizontal, {0, -1, 0, 0, 1, 0, 0, 0, 0}, true},
    {filter::kShiftVertical, {0, 0, 0, -1, 1, 0, 0, 0, 0}, true},
    // Prewitt compass masks, named by the side they face.
    {filter::kNorth, {1, 1, 1, 1, -2, 1, -1, -1, -1}, false},
    {filter::kEast, {-1, 1, 1, -1, -2, 1, -1, 1, 1}, false},
    {filter::kSouth, {-1, -1, -1, 1, -2, 1, 1, 1, 1}, false},
    {filter::kWest, {1, 1, -1, 1, -2, -1, 1, 1, -1}, false},
};

// Sobel kernels of the emboss directions, positive where the light side is brighter.
constexpr Kernel kEmbossKernels[] = {
    {-1, 0, 1, -2, 0, 2, -1, 0, 1}, // east
    {1, 0, -1, 2, 0, -2, 1, 0, -1}, // west
    {1, 2, 1, 0, 0, 0, -1, -2, -1}, // north
    {-1, -2, -1, 0, 0, 0, 1, 2, 1}, // south
};

// Gaussian of sigma 1 over -3..3 in 1/256, adding up to 256.
std::array<int, 7> gaussianTaps()
{
    std::array<double, 7> raw{};
    double total = 0.0;
    for (int i = 0; i < 7; ++i) {
        raw[static_cast<std::size_t>(i)] = std::exp(-(i - 3) * (i - 3) / 2.0);
        total += raw[static_cast<std::size_t>(i)];
    }
    std::array<int, 7> taps{};
    int sum = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        taps[i] = static_cast<int>(std::lround(raw[i] / total * 256.0));
        sum += taps[i];
    }
    taps[3] += 256 - sum;
    return taps;
}

} // namespace

EditResult spatialFilter(const QImage& picture, int code, const Progress& progress)
{
    const auto* found = std::find_if(std::begin(kEdgeFilters), std::end(kEdgeFilters),
                                     [code](const EdgeFilter& f) { return f.code == code; });
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    if (found == std::end(kEdgeFilters))
        return {QImage(), EditError::BadArgument};
    const EdgeFilter f = *found;
    return withNeighbourRows(picture, progress,
                             [f](const PlanarRow* const rows[3], const std::uint32_t* in, std::uint32_t* out, int w) {
        thread_local std::vector<int> response;
        response.resize(static_cast<std::size_t>(w) * 3);
        for (int ch = 0; ch < 3; ++ch)
            convolveRow(rows, ch, f.kernel, w, response.data() + static_cast<std::size_t>(ch) * static_cast<std::size_t>(w));
        const int* r = response.data();
        const int* g = r + w;
        const int* b = g + w;
        for (int x = 0; x < w; ++x) {
            auto shape = [&f](int v) { return clampByte(f.absolute ? std::abs(v) : v); };
            out[x] = (in[x] & 0xff000000u) | (static_cast<std::uint32_t>(shape(r[x])) << 16)
                | (static_cast<std::uint32_t>(shape(g[x])) << 8) | static_cast<std::uint32_t>(shape(b[x]));
        }
    });
}

namespace {

// 299 R + 587 G + 114 B (luma in 1/1000) of a row, with the border pixel
// repeated once on either side.
MARLO_PIXEL_LOOP void lumaRow(const std::uint32_t* row, int* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        out[x + 1] = 299 * static_cast<int>((p >> 16) & 0xff) + 587 * static_cast<int>((p >> 8) & 0xff)
            + 114 * static_cast<int>(p & 0xff);
    }
    out[0] = out[1];
    out[width + 1] = out[width];
}

// Grey 128 plus the kernel's response on luma times gain / 100, rounded half
// away from zero (in a double: (|v| + 50000) / 100000 is exact there, see
// unsharpRow), into every channel; alpha from the source.
MARLO_PIXEL_LOOP void embossRow(const int* a, const int* b, const int* c, const Kernel& k, int gain,
                                const std::uint32_t* source, std::uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const int luma = k[0] * a[x] + k[1] * a[x + 1] + k[2] * a[x + 2] + k[3] * b[x] + k[4] * b[x + 1]
            + k[5] * b[x + 2] + k[6] * c[x] + k[7] * c[x + 1] + k[8] * c[x + 2]; // in 1/1000
        const int scaled = luma * gain;                                            // in 1/100000
        const int magnitude = static_cast<int>((std::abs(scaled) + 50000) * 1e-5);
        int v = 128 + (scaled < 0 ? -magnitude : magnitude);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out[x] = (source[x] & 0xff000000u) | (static_cast<std::uint32_t>(v) * 0x010101u);
    }
}

} // namespace

EditResult emboss(const QImage& picture, int direction, int depth, const Progress& progress)
{
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    if (direction < 0 || direction > 3)
        return {QImage(), EditError::BadArgument};
    Canvas canvas = canvasFor(picture);
    if (canvas.error != EditError::None)
        return canvas.failed();
    // The kernel is linear, so its response on luma is the luma of the
    // channel responses: one convolution of the luma rows does.
    const Kernel kernel = kEmbossKernels[direction];
    const int gain = std::clamp(depth, 0, 1000); // in 1/100
    const QImage& in = canvas.in;
    const int w = in.width();
    const int h = in.height();
    ProgressMeter meter(progress, h);
    const OutRows out = canvas.outRows();
    forBands(h, 32, [&](int first, int last) {
        const auto padded = static_cast<std::size_t>(w) + 2;
        std::vector<int> ring(3 * padded);
        auto luma = [&](int y) {
            lumaRow(rowOf(in, std::clamp(y, 0, h - 1)), ring.data() + static_cast<std::size_t>((y + 3) % 3) * padded, w);
        };
        luma(first - 1);
        luma(first);
        for (int y = first; y < last; ++y) {
            luma(y + 1);
            embossRow(ring.data() + static_cast<std::size_t>((y + 2) % 3) * padded,
                      ring.data() + static_cast<std::size_t>((y + 3) % 3) * padded,
                      ring.data() + static_cast<std::size_t>((y + 4) % 3) * padded, kernel, gain, rowOf(in, y),
                      out[y], w);
            meter.advance(1);
        }
    });
    meter.finish();
    return canvas.result();
}

namespace {

// One row of the blur across: out[i] = sum of taps[k] * padded[i + 4k] for
// every byte (channel) i, in 1/256; the padded row has three repeated border
// pixels on either side.
MARLO_PIXEL_LOOP void blurAcross(const std::uint8_t* padded, std::uint16_t* out, int bytes, const std::array<int, 7>& taps)
{
    const auto t0 = static_cast<std::uint16_t>(taps[0]);
    const auto t1 = static_cast<std::uint16_t>(taps[1]);
    const auto t2 = static_cast<std::uint16_t>(taps[2]);
    const auto t3 = static_cast<std::uint16_t>(taps[3]);
    for (int i = 0; i < bytes; ++i) // the taps are symmetric
        out[i] = static_cast<std::uint16_t>(t0 * (padded[i] + padded[i + 24]) + t1 * (padded[i + 4] + padded[i + 20])
                                            + t2 * (padded[i + 8] + padded[i + 16]) + t3 * padded[i + 12]);
}

// The blur down the seven rows around one row, in 1/65536.
MARLO_PIXEL_LOOP void blurDown(const std::uint16_t* const rows[7], std::uint32_t* out, int bytes, const std::array<int, 7>& taps)
{
    const auto t0 = static_cast<std::uint32_t>(taps[0]);
    const auto t1 = static_cast<std::uint32_t>(taps[1]);
    const auto t2 = static_cast<std::uint32_t>(taps[2]);
    const auto t3 = static_cast<std::uint32_t>(taps[3]);
    for (int i = 0; i < bytes; ++i)
        out[i] = t0 * (std::uint32_t{rows[0][i]} + rows[6][i]) + t1 * (std::uint32_t{rows[1][i]} + rows[5][i])
            + t2 * (std::uint32_t{rows[2][i]} + rows[4][i]) + t3 * rows[3][i];
}

// c + (c - blur) * amount / 1000 for every byte, the product truncated
// toward zero as whole numbers would: it is near exact in a double, and a
// millionth towards the product's own sign (not the detail's: a negative
// amount turns it) keeps a whole quotient whole.
MARLO_PIXEL_LOOP void unsharpRow(const std::uint8_t* source, const std::uint32_t* blurred, std::uint8_t* out, int bytes, double gain)
{
    for (int i = 0; i < bytes; ++i) {
        const int c = source[i] << 16;
        const int detail = c - static_cast<int>(blurred[i]);
        const double product = detail * gain;
        const int added = static_cast<int>(product + (product < 0 ? -1e-6 : 1e-6));
        const int v = (c + added + 32768) >> 16;
        out[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

} // namespace

EditResult sharpen(const QImage& picture, int value, const Progress& progress)
{
    Canvas canvas = canvasFor(picture);
    if (canvas.error != EditError::None)
        return canvas.failed();
    const QImage& in = canvas.in;
    value = std::clamp(value, -1000, 1000);
    // Amount of (picture - blur) added back, in 1/1000: up to 2 when
    // sharpening, down to -1 (the blurred picture) when softening.
    const int amount = value > 0 ? 2 * value : value;
    const double gain = amount / 1000.0;
    const std::array<int, 7> taps = gaussianTaps();
    const int w = in.width();
    const int h = in.height();
    const int bytes = 4 * w;
    const auto plane = static_cast<std::size_t>(bytes);
    ProgressMeter meter(progress, h);
    const OutRows out = canvas.outRows();
    forBands(h, 32, [&](int first, int last) {
        // Seven rows blurred across (all four channels, in 1/256), and the
        // source row with its border pixels repeated.
        std::vector<std::uint16_t> ring(7 * plane);
        std::vector<std::uint32_t> padded(static_cast<std::size_t>(w) + 6);
        std::vector<std::uint32_t> blurred(plane);
        auto across = [&](int y) {
            const std::uint32_t* src = rowOf(in, std::clamp(y, 0, h - 1));
            std::fill(padded.begin(), padded.begin() + 3, src[0]);
            std::copy(src, src + w, padded.begin() + 3);
            std::fill(padded.end() - 3, padded.end(), src[w - 1]);
            blurAcross(reinterpret_cast<const std::uint8_t*>(padded.data()),
                       ring.data() + static_cast<std::size_t>((y + 7) % 7) * plane, bytes, taps);
        };
        for (int y = first - 3; y < first + 3; ++y)
            across(y);
        for (int y = first; y < last; ++y) {
            across(y + 3);
            const std::uint16_t* rows[7];
            for (int k = 0; k < 7; ++k)
                rows[k] = ring.data() + static_cast<std::size_t>((y - 3 + k + 7) % 7) * plane;
            blurDown(rows, blurred.data(), bytes, taps);
            const std::uint32_t* src = rowOf(in, y);
            std::uint32_t* dst = out[y];
            unsharpRow(reinterpret_cast<const std::uint8_t*>(src), blurred.data(), reinterpret_cast<std::uint8_t*>(dst),
                       bytes, gain);
            for (int x = 0; x < w; ++x) // alpha as it was
                dst[x] = (dst[x] & 0x00ffffffu) | (src[x] & 0xff000000u);
            meter.advance(1);
        }
    });
    meter.finish();
    return canvas.result();
}

} // namespace marlo::editor
