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
            rowBody(rows, rowOf(in, y), rowOf(canvas.out, y), w);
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

EditResult emboss(const QImage& picture, int direction, int depth, const Progress& progress)
{
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    if (direction < 0 || direction > 3)
        return {QImage(), EditError::BadArgument};
    const Kernel kernel = kEmbossKernels[direction];
    const int gain = std::clamp(depth, 0, 1000); // in 1/100
    return withNeighbourRows(picture, progress,
                             [kernel, gain](const PlanarRow* const rows[3], const std::uint32_t* in, std::uint32_t* out, int w) {
        // The response on luma is the luma of the channel responses (the
        // kernel is linear), so each channel is convolved and then weighed.
        thread_local std::vector<int> response;
        response.resize(static_cast<std::size_t>(w) * 3);
        for (int ch = 0; ch < 3; ++ch)
            convolveRow(rows, ch, kernel, w, response.data() + static_cast<std::size_t>(ch) * static_cast<std::size_t>(w));
        const int* r = response.data();
        const int* g = r + w;
        const int* b = g + w;
        for (int x = 0; x < w; ++x) {
            const long luma = 299L * r[x] + 587L * g[x] + 114L * b[x]; // in 1/1000
            const long scaled = luma * gain;                           // in 1/100000
            const long rounded = scaled >= 0 ? (scaled + 50000) / 100000 : -((-scaled + 50000) / 100000);
            const auto v = static_cast<std::uint32_t>(clampByte(static_cast<int>(128 + std::clamp(rounded, -1000L, 1000L))));
            out[x] = (in[x] & 0xff000000u) | (v << 16) | (v << 8) | v;
        }
    });
}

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
    const std::array<int, 7> taps = gaussianTaps();
    const int w = in.width();
    const int h = in.height();
    const auto plane = static_cast<std::size_t>(w);
    ProgressMeter meter(progress, h);
    forBands(h, 32, [&](int first, int last) {
        // Seven horizontally blurred rows (in 1/256), three channels each.
        std::vector<std::uint16_t> ring(7 * 3 * plane);
        std::vector<int> clampedX(plane + 6);
        for (int x = -3; x < w + 3; ++x)
            clampedX[static_cast<std::size_t>(x + 3)] = std::clamp(x, 0, w - 1);
        auto blurRow = [&](int y) {
            const std::uint32_t* src = rowOf(in, std::clamp(y, 0, h - 1));
            std::uint16_t* dst = ring.data() + static_cast<std::size_t>((y + 7) % 7) * 3 * plane;
            for (int x = 0; x < w; ++x) {
                int sum[3] = {0, 0, 0};
                for (int k = 0; k < 7; ++k) {
                    const std::uint32_t p = src[clampedX[static_cast<std::size_t>(x + k)]];
                    sum[0] += taps[static_cast<std::size_t>(k)] * static_cast<int>((p >> 16) & 0xff);
                    sum[1] += taps[static_cast<std::size_t>(k)] * static_cast<int>((p >> 8) & 0xff);
                    sum[2] += taps[static_cast<std::size_t>(k)] * static_cast<int>(p & 0xff);
                }
                for (std::size_t ch = 0; ch < 3; ++ch)
                    dst[ch * plane + static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(sum[ch]);
            }
        };
        for (int y = first - 3; y < first + 3; ++y)
            blurRow(y);
        std::vector<int> blurred(3 * plane);
        for (int y = first; y < last; ++y) {
            blurRow(y + 3);
            std::fill(blurred.begin(), blurred.end(), 0);
            for (int k = 0; k < 7; ++k) {
                const std::uint16_t* src = ring.data() + static_cast<std::size_t>((y - 3 + k + 7) % 7) * 3 * plane;
                const int t = taps[static_cast<std::size_t>(k)];
                for (std::size_t i = 0; i < 3 * plane; ++i)
                    blurred[i] += t * src[i];
            }
            const std::uint32_t* src = rowOf(in, y);
            std::uint32_t* dst = rowOf(canvas.out, y);
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = src[x] & 0xff000000u;
                for (int ch = 0; ch < 3; ++ch) {
                    const int shift = 16 - 8 * ch;
                    const int c = static_cast<int>((src[x] >> shift) & 0xff);
                    const int blur = blurred[static_cast<std::size_t>(ch) * plane + static_cast<std::size_t>(x)]; // 1/65536
                    const long detail = (static_cast<long>(c) << 16) - blur;
                    const long v = (static_cast<long>(c) << 16) + detail * amount / 1000;
                    p |= static_cast<std::uint32_t>(clampByte(static_cast<int>((v + 32768) >> 16))) << shift;
                }
                dst[x] = p;
            }
            meter.advance(1);
        }
    });
    meter.finish();
    return canvas.result();
}

} // namespace marlo::editor
