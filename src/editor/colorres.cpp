// Colour resolution: fixed palettes, Wu's colour quantizer, error diffusion
// and ordered dithering, and the 16/24/32-bit depths.

#include "editor/bands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace marlo::editor {

using namespace detail;

namespace {

using Palette = std::vector<QRgb>;

// The palette used when none is optimized: 1 bit gives black and white, 4 bits the sixteen colours
// listed, and any other depth a 6x6x6 cube in steps of 51 followed by 40 greys, 256 entries in
// all.
Palette fixedPalette(int bits)
{
    if (bits == 1)
        return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (bits == 4) {
        return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    }
    Palette palette;
    palette.reserve(256);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(qRgb(r * 51, g * 51, b * 51));
    // The greys lie strictly between black and white, which the cube already holds: i = 1 gives
    // (255 + 20) / 41 = 6 and i = 40 gives 10220 / 41 = 249.
    for (int i = 1; i <= 40; ++i) {
        const int v = (i * 255 + 20) / 41;
        palette.push_back(qRgb(v, v, v));
    }
    return palette;
}

// Xiaolin Wu's colour quantizer ("Efficient Statistical Computations for
// Optimal Color Quantization", Graphics Gems II): cumulative moments over a
// 32x32x32 histogram, and boxes cut where the variance drops most.
class WuQuantizer {
public:
    // Each of the five moment tables takes one entry per pixel. The constructor reads every pixel
    // once and then turns the tables into prefix sums, so that palette() can get any box's totals
    // from eight look-ups.
    explicit WuQuantizer(const QImage& in) : wt_(kCells), mr_(kCells), mg_(kCells), mb_(kCells), m2_(kCells)
    {
        for (int y = 0; y < in.height(); ++y) {
            const std::uint32_t* row = rowOf(in, y);
            for (int x = 0; x < in.width(); ++x) {
                const int r = qRed(row[x]);
                const int g = qGreen(row[x]);
                const int b = qBlue(row[x]);
                // The top five bits of each channel pick a cell, shifted by one so that plane 0 of
                // every axis stays zero for the prefix sums; 255 goes to cell 32 and 0 to cell 1.
                const std::size_t i = index((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
                wt_[i] += 1;
                mr_[i] += r;
                mg_[i] += g;
                mb_[i] += b;
                // The squared terms are summed as double, while the weight and channel sums stay
                // in 64-bit integers.
                m2_[i] += static_cast<double>(r * r + g * g + b * b);
            }
        }
        cumulate();
    }

    // Splits the whole cube into at most `colours` boxes, each time cutting the box with the
    // largest variance, and returns one mean colour per box. It needs a colours value of at least
    // 1, and it may return fewer entries when no box can be cut further.
    Palette palette(int colours)
    {
        std::vector<Box> boxes(static_cast<std::size_t>(colours));
        std::vector<double> variance(boxes.size(), 0.0);
        // Bounds are exclusive below and inclusive above, so (0, 32] covers cells 1 to 32, the
        // whole histogram.
        boxes[0] = {0, 32, 0, 32, 0, 32};
        int count = 1;
        std::size_t next = 0;
        // The first pass always tries box 0, since next starts at 0 whatever its variance.
        while (count < colours) {
            Box& source = boxes[next];
            Box& made = boxes[static_cast<std::size_t>(count)];
            if (cut(source, made)) {
                // A box one cell wide cannot be cut again, so its variance is set to zero and it
                // is never picked; a failed cut does the same to its box.
                variance[next] = volume(source) > 1 ? spread(source) : 0.0;
                variance[static_cast<std::size_t>(count)] = volume(made) > 1 ? spread(made) : 0.0;
                ++count;
            } else {
                variance[next] = 0.0;
            }
            next = 0;
            double most = variance[0];
            for (std::size_t k = 1; k < static_cast<std::size_t>(count); ++k) {
                if (variance[k] > most) {
                    most = variance[k];
                    next = k;
                }
            }
            // No box is left with variance to remove. For example, a picture whose pixels all fall
            // in one cell fails the first cut and ends with one entry.
            if (most <= 0.0)
                break;
        }
        Palette palette;
        for (int k = 0; k < count; ++k) {
            const Box& box = boxes[static_cast<std::size_t>(k)];
            const std::int64_t weight = sum(box, wt_);
            if (weight <= 0)
                continue;
            // Rounds the mean to the nearest value: a red total of 10 over a weight of 4 gives (10
            // + 2) / 4 = 3.
            auto mean = [weight](std::int64_t total) { return static_cast<int>((total + weight / 2) / weight); };
            palette.push_back(qRgb(mean(sum(box, mr_)), mean(sum(box, mg_)), mean(sum(box, mb_))));
        }
        return palette;
    }

private:
    static constexpr std::size_t kSide = 33;
    static constexpr std::size_t kCells = kSide * kSide * kSide;
    enum Axis { Red, Green, Blue };
    struct Box {
        int r0, r1, g0, g1, b0, b1; // lower bounds exclusive, upper inclusive
    };

    static std::size_t index(int r, int g, int b)
    {
        // Cells run red-major in a cube 33 wide, 35937 cells in all.
        return (static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(g)) * kSide + static_cast<std::size_t>(b);
    }

    template <typename T>
    static void cumulateOne(std::vector<T>& m)
    {
        // Three running sums make each cell the total of every cell at or below it on all three
        // axes: line runs along blue, area adds lines over green, and the plane below in red is
        // added last.
        for (int r = 1; r <= 32; ++r) {
            std::array<T, kSide> area{};
            for (int g = 1; g <= 32; ++g) {
                T line{};
                for (int b = 1; b <= 32; ++b) {
                    const std::size_t i = index(r, g, b);
                    line += m[i];
                    area[static_cast<std::size_t>(b)] += line;
                    m[i] = m[index(r - 1, g, b)] + area[static_cast<std::size_t>(b)];
                }
            }
        }
    }

    void cumulate()
    {
        cumulateOne(wt_);
        cumulateOne(mr_);
        cumulateOne(mg_);
        cumulateOne(mb_);
        cumulateOne(m2_);
    }

    template <typename T>
    static T sum(const Box& c, const std::vector<T>& m)
    {
        // Inclusion and exclusion over the box's eight corners leaves only the cells inside it.
        return m[index(c.r1, c.g1, c.b1)] - m[index(c.r1, c.g1, c.b0)] - m[index(c.r1, c.g0, c.b1)]
            + m[index(c.r1, c.g0, c.b0)] - m[index(c.r0, c.g1, c.b1)] + m[index(c.r0, c.g1, c.b0)]
            + m[index(c.r0, c.g0, c.b1)] - m[index(c.r0, c.g0, c.b0)];
    }

    // The part of sum() that does not depend on the cut position.
    static std::int64_t bottom(const Box& c, Axis axis, const std::vector<std::int64_t>& m)
    {
        switch (axis) {
        case Red:
            return -m[index(c.r0, c.g1, c.b1)] + m[index(c.r0, c.g1, c.b0)] + m[index(c.r0, c.g0, c.b1)]
                - m[index(c.r0, c.g0, c.b0)];
        case Green:
            return -m[index(c.r1, c.g0, c.b1)] + m[index(c.r1, c.g0, c.b0)] + m[index(c.r0, c.g0, c.b1)]
                - m[index(c.r0, c.g0, c.b0)];
        case Blue:
            return -m[index(c.r1, c.g1, c.b0)] + m[index(c.r1, c.g0, c.b0)] + m[index(c.r0, c.g1, c.b0)]
                - m[index(c.r0, c.g0, c.b0)];
        }
        return 0;
    }

    // Added to bottom(), gives the total of the box's lower part when the cut axis is bounded
    // above at pos instead of at its own upper bound.
    static std::int64_t top(const Box& c, Axis axis, int pos, const std::vector<std::int64_t>& m)
    {
        switch (axis) {
        case Red:
            return m[index(pos, c.g1, c.b1)] - m[index(pos, c.g1, c.b0)] - m[index(pos, c.g0, c.b1)]
                + m[index(pos, c.g0, c.b0)];
        case Green:
            return m[index(c.r1, pos, c.b1)] - m[index(c.r1, pos, c.b0)] - m[index(c.r0, pos, c.b1)]
                + m[index(c.r0, pos, c.b0)];
        case Blue:
            return m[index(c.r1, c.g1, pos)] - m[index(c.r1, c.g0, pos)] - m[index(c.r0, c.g1, pos)]
                + m[index(c.r0, c.g0, pos)];
        }
        return 0;
    }

    static int volume(const Box& c) { return (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0); }

    // The sum of squared distances from the box's mean: the sum of squares less the squared
    // channel sums over the weight. cut() never leaves an empty half, so w is not zero here.
    double spread(const Box& c) const
    {
        const auto dr = static_cast<double>(sum(c, mr_));
        const auto dg = static_cast<double>(sum(c, mg_));
        const auto db = static_cast<double>(sum(c, mb_));
        const auto w = static_cast<double>(sum(c, wt_));
        return sum(c, m2_) - (dr * dr + dg * dg + db * db) / w;
    }

    // Tries every cut from first to last - 1 on one axis and scores each by the sum, over both
    // halves, of the squared channel totals divided by the weight; the highest score leaves the
    // least variance. Positions with an empty half are skipped, and cutAt stays -1 when no
    // position scores above zero.
    double maximize(const Box& c, Axis axis, int first, int last, int* cutAt, const std::array<std::int64_t, 4>& whole) const
    {
        const std::int64_t baseR = bottom(c, axis, mr_);
        const std::int64_t baseG = bottom(c, axis, mg_);
        const std::int64_t baseB = bottom(c, axis, mb_);
        const std::int64_t baseW = bottom(c, axis, wt_);
        double best = 0.0;
        *cutAt = -1;
        for (int i = first; i < last; ++i) {
            auto halfR = static_cast<double>(baseR + top(c, axis, i, mr_));
            auto halfG = static_cast<double>(baseG + top(c, axis, i, mg_));
            auto halfB = static_cast<double>(baseB + top(c, axis, i, mb_));
            auto halfW = static_cast<double>(baseW + top(c, axis, i, wt_));
            if (halfW == 0.0)
                continue;
            double score = (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
            halfR = static_cast<double>(whole[0]) - halfR;
            halfG = static_cast<double>(whole[1]) - halfG;
            halfB = static_cast<double>(whole[2]) - halfB;
            halfW = static_cast<double>(whole[3]) - halfW;
            if (halfW == 0.0)
                continue;
            score += (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
            if (score > best) {
                best = score;
                *cutAt = i;
            }
        }
        return best;
    }

    bool cut(Box& one, Box& two) const
    {
        // The box's totals, from which maximize derives each upper half by subtraction.
        const std::array<std::int64_t, 4> whole = {sum(one, mr_), sum(one, mg_), sum(one, mb_), sum(one, wt_)};
        int cutR = -1;
        int cutG = -1;
        int cutB = -1;
        const double maxR = maximize(one, Red, one.r0 + 1, one.r1, &cutR, whole);
        const double maxG = maximize(one, Green, one.g0 + 1, one.g1, &cutG, whole);
        const double maxB = maximize(one, Blue, one.b0 + 1, one.b1, &cutB, whole);
        two = one;
        // The axis with the highest score wins, with red before green before blue on ties. Both
        // boxes then share the cut plane: one keeps (lower, cut] and two takes (cut, upper].
        if (maxR >= maxG && maxR >= maxB) {
            // The winning axis had no usable cut, so the box stays whole and the caller stops
            // picking it.
            if (cutR < 0)
                return false;
            two.r0 = one.r1 = cutR;
        } else if (maxG >= maxR && maxG >= maxB) {
            if (cutG < 0)
                return false;
            two.g0 = one.g1 = cutG;
        } else {
            if (cutB < 0)
                return false;
            two.b0 = one.b1 = cutB;
        }
        return true;
    }

    std::vector<std::int64_t> wt_, mr_, mg_, mb_;
    std::vector<double> m2_;
};

// The nearest palette entry of a colour, remembered per 6-bit cell; threads
// may share it (two threads filling one cell write the same answer). A cell
// is searched among the entries that can be nearest anywhere in its 32x32x32
// block: those no farther from the block than the best entry's farthest
// corner (Heckbert's locally sorted search).
class NearestColour {
public:
    // Builds the candidate list of each of the 512 blocks (8 per axis, 32 levels each) and empties
    // all 2^18 cells, with -1 marking a cell not yet searched.
    explicit NearestColour(const Palette& palette) : cells_(std::size_t{1} << 18)
    {
        for (auto& cell : cells_)
            cell.store(-1, std::memory_order_relaxed);
        // On one axis of a block spanning lo to lo + 31, axisFar is the squared distance to its
        // farther end and axisNear the squared distance to its nearest point, zero inside.
        auto axisFar = [](int v, int lo) { return std::max((v - lo) * (v - lo), (v - lo - 31) * (v - lo - 31)); };
        auto axisNear = [](int v, int lo) { return v < lo ? (lo - v) * (lo - v) : (v > lo + 31 ? (v - lo - 31) * (v - lo - 31) : 0); };
        for (int block = 0; block < 512; ++block) {
            const int lr = (block >> 6) * 32;
            const int lg = ((block >> 3) & 7) * 32;
            const int lb = (block & 7) * 32;
            // An entry whose nearest distance to the block exceeds threshold is farther from every
            // point of the block than the entry that sets threshold, so it is left out.
            int threshold = 1 << 30;
            for (QRgb c : palette)
                threshold = std::min(threshold, axisFar(qRed(c), lr) + axisFar(qGreen(c), lg) + axisFar(qBlue(c), lb));
            first_[static_cast<std::size_t>(block)] = static_cast<int>(candidates_.size());
            for (std::size_t i = 0; i < palette.size(); ++i) {
                const QRgb c = palette[i];
                if (axisNear(qRed(c), lr) + axisNear(qGreen(c), lg) + axisNear(qBlue(c), lb) <= threshold)
                    candidates_.push_back({qRed(c), qGreen(c), qBlue(c), static_cast<int>(i)});
            }
        }
        // The end marker of the last block's candidates.
        first_[512] = static_cast<int>(candidates_.size());
    }

    int operator()(int r, int g, int b)
    {
        // Six bits per channel make an 18-bit key. The four levels of each channel in a cell share
        // the answer found for the cell's centre, so 200 to 203 all search from 202.
        const std::size_t key = (static_cast<std::size_t>(r >> 2) << 12) | (static_cast<std::size_t>(g >> 2) << 6)
            | static_cast<std::size_t>(b >> 2);
        int found = cells_[key].load(std::memory_order_relaxed);
        if (found < 0) {
            found = search((r & ~3) + 2, (g & ~3) + 2, (b & ~3) + 2);
            // Stored in 16 bits, which holds any index of a palette of up to 256 entries.
            cells_[key].store(static_cast<std::int16_t>(found), std::memory_order_relaxed);
        }
        return found;
    }

private:
    struct Candidate {
        int r, g, b, index;
    };

    int search(int r, int g, int b) const
    {
        // The centre stays in the block of the colour it stands for: the largest centre, 254, is
        // in block 7, like 252 to 255.
        const auto block = static_cast<std::size_t>(((r >> 5) << 6) | ((g >> 5) << 3) | (b >> 5));
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = first_[block]; i < first_[block + 1]; ++i) {
            const Candidate& c = candidates_[static_cast<std::size_t>(i)];
            const int d = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
            // The strict comparison keeps the lowest palette index on ties.
            if (d < bestDistance) {
                bestDistance = d;
                best = c.index;
            }
        }
        return best;
    }

    std::vector<Candidate> candidates_;
    std::array<int, 513> first_{};
    std::vector<std::atomic<std::int16_t>> cells_;
};

struct Tap {
    int dx;
    int dy;
    int weight;
};

struct Diffusion {
    int divisor;
    std::vector<Tap> taps;
};

// The published error-diffusion kernels, by dithering code 1..6.
Diffusion diffusion(int code)
{
    // Each tap sends weight / divisor of a pixel's error to the pixel dx to the right and dy down.
    // The weights of each kernel sum to its divisor, for example 7 + 3 + 5 + 1 = 16 for
    // Floyd-Steinberg.
    switch (code) {
    case dither::kFloydSteinberg:
        return {16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    case dither::kStucki:
        return {42, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                     {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
    case dither::kBurkes:
        return {32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
    case dither::kSierra:
        return {32, {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                     {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
    case dither::kStevensonArce:
        return {200, {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16}, {-2, 2, 12},
                      {0, 2, 26}, {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};
    // Any code not listed above gets this kernel, not only Jarvis; mapToPalette passes in only
    // codes in the diffusion range.
    default: // Jarvis, Judice and Ninke
        return {48, {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                     {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
    }
}

// Palette indexes of every pixel, one byte each, row by row.
std::vector<std::uint8_t> mapToPalette(const QImage& in, const Palette& palette, int ditherCode, ProgressMeter& meter)
{
    const int w = in.width();
    const int h = in.height();
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    NearestColour nearest(palette);
    auto at = [&](int x, int y) { return indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };

    // Error diffusion feeds each pixel's error into the pixels after it, so it runs on this thread
    // alone, left to right and top to bottom.
    if (ditherCode >= dither::kFloydSteinberg && ditherCode <= dither::kJarvis) {
        const Diffusion kernel = diffusion(ditherCode);
        // The kernels reach at most three pixels sideways and three rows down, hence three padding
        // columns on each side and a ring of four rows, each pixel holding three channel errors.
        constexpr int kPad = 3;
        constexpr int kRows = 4;
        const std::size_t stride = static_cast<std::size_t>(w + 2 * kPad) * 3;
        std::vector<int> errors(stride * kRows, 0); // in 1/divisor
        for (int y = 0; y < h; ++y) {
            // Row y uses ring slot y mod 4; errors aimed past the last row land in slots that are
            // never read.
            int* current = errors.data() + static_cast<std::size_t>(y % kRows) * stride;
            const std::uint32_t* row = rowOf(in, y);
            for (int x = 0; x < w; ++x) {
                int* e = current + static_cast<std::size_t>(x + kPad) * 3;
                // Errors are kept scaled by the divisor and divided on use, truncating toward
                // zero. The wanted colour is clamped, so the error passed on is measured from a
                // colour inside 0..255.
                const int want[3] = {detail::clampByte(qRed(row[x]) + e[0] / kernel.divisor),
                                     detail::clampByte(qGreen(row[x]) + e[1] / kernel.divisor),
                                     detail::clampByte(qBlue(row[x]) + e[2] / kernel.divisor)};
                const int chosen = nearest(want[0], want[1], want[2]);
                *at(x, y) = static_cast<std::uint8_t>(chosen);
                const QRgb c = palette[static_cast<std::size_t>(chosen)];
                const int error[3] = {want[0] - qRed(c), want[1] - qGreen(c), want[2] - qBlue(c)};
                for (const Tap& tap : kernel.taps) {
                    int* target = errors.data() + static_cast<std::size_t>((y + tap.dy) % kRows) * stride
                        + static_cast<std::size_t>(x + tap.dx + kPad) * 3;
                    for (int ch = 0; ch < 3; ++ch)
                        target[ch] += error[ch] * tap.weight;
                }
            }
            // The slot is emptied once its row is done, ready for row y + 4.
            std::fill(current, current + stride, 0);
            meter.advance(1);
        }
        return indexes;
    }

    int spread = 0;
    if (ditherCode == dither::kOrdered) {
        // The spread is about one step of a colour cube of the palette's size: 256 entries give
        // 255 / (6.35 - 1), which rounds to 48; 16 entries give 168; and 2 entries give 255, since
        // the step is held at 1 or more.
        const double perChannel = std::max(std::cbrt(static_cast<double>(palette.size())) - 1.0, 1.0);
        spread = static_cast<int>(std::lround(255.0 / perChannel));
    }
    // Without diffusion, each pixel depends only on its own value and position, so the rows go out
    // in bands. With kNone the spread stays 0 and every pixel takes its plain nearest entry.
    forBands(h, 32, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint32_t* row = rowOf(in, y);
            for (int x = 0; x < w; ++x) {
                int offset = 0;
                if (spread) {
                    // 8x8 Bayer threshold, from bit-interleaving x ^ y and y.
                    const int a = x ^ y;
                    const int t = ((a & 1) << 5) | ((y & 1) << 4) | ((a & 2) << 2) | ((y & 2) << 1) | ((a & 4) >> 1)
                        | ((y & 4) >> 2);
                    // The threshold t, in 0..63, becomes an offset of about half the spread either
                    // way: with a spread of 48, t = 0 gives 0 - 24 = -24 and t = 63 gives 127 * 48
                    // / 128 - 24 = 23.
                    offset = ((2 * t + 1) * spread) / 128 - spread / 2;
                }
                *at(x, y) = static_cast<std::uint8_t>(nearest(detail::clampByte(qRed(row[x]) + offset),
                                                              detail::clampByte(qGreen(row[x]) + offset),
                                                              detail::clampByte(qBlue(row[x]) + offset)));
            }
            // Each row counts as one unit of the height given to the meter.
            meter.advance(1);
        }
    });
    return indexes;
}

// The output picture is allocated before any mapping, so a refused allocation costs no work.
EditResult indexedPicture(const QImage& in, int bits, Palette palette, int ditherCode, const Progress& progress)
{
    const int w = in.width();
    const int h = in.height();
    std::optional<QImage> out = newPicture(w, h, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (!out)
        return noMemory();
    ProgressMeter meter(progress, h);
    const std::vector<std::uint8_t> indexes = mapToPalette(in, palette, ditherCode, meter);
    // Our 8-bit pictures keep 256 palette entries and 4-bit ones at most 16,
    // which is how their depth is told apart.
    if (bits == 8)
        palette.resize(256, qRgb(0, 0, 0));
    else if (bits == 1)
        palette.resize(2, qRgb(255, 255, 255));
    out->setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint8_t* dst = out->scanLine(y);
        // Mono packs eight pixels into a byte, the leftmost in the high bit. The row is zeroed
        // first because the bits are ORed in, and each index here is 0 or 1, since the mapped
        // palette had at most two entries.
        if (bits == 1) {
            std::fill(dst, dst + (w + 7) / 8, 0);
            for (int x = 0; x < w; ++x)
                dst[x >> 3] = static_cast<std::uint8_t>(dst[x >> 3] | (src[x] << (7 - (x & 7))));
        } else {
            std::copy(src, src + w, dst);
        }
    }
    meter.finish();
    return {*std::move(out), EditError::None};
}

// Builds the 16-, 24- and 32-bit results. RGB555 keeps the top five bits of each channel, so 255
// becomes 31; 24 bits use RGB32 with alpha forced opaque; and 32 bits keep alpha only when the
// source has an alpha channel.
EditResult directColour(const QImage& in, int bits, const Progress& progress)
{
    const int w = in.width();
    const int h = in.height();
    const QImage::Format format = bits == 16 ? QImage::Format_RGB555
        : bits == 24                         ? QImage::Format_RGB32
                                             : QImage::Format_ARGB32;
    std::optional<QImage> out = newPicture(w, h, format);
    if (!out)
        return noMemory();
    const bool keepAlpha = bits == 32 && in.hasAlphaChannel();
    ProgressMeter meter(progress, h);
    const OutRows rows(*out);
    forBands(h, 64, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint32_t* src = rowOf(in, y);
            if (bits == 16) {
                auto* dst = reinterpret_cast<std::uint16_t*>(rows.bytes(y));
                for (int x = 0; x < w; ++x)
                    dst[x] = static_cast<std::uint16_t>(((qRed(src[x]) >> 3) << 10) | ((qGreen(src[x]) >> 3) << 5)
                                                        | (qBlue(src[x]) >> 3));
            } else {
                std::uint32_t* dst = rows[y];
                for (int x = 0; x < w; ++x)
                    dst[x] = keepAlpha ? src[x] : (src[x] | 0xff000000u);
            }
            meter.advance(1);
        }
    });
    meter.finish();
    return {*std::move(out), EditError::None};
}

} // namespace

// The checks run in order: no picture, then an unsupported depth, then the working copy's
// allocation. Depths above 8 return before the dither code is checked, so it is never used for
// them.
EditResult setColorResolution(const QImage& picture, int bits, int palette, int dither, int colours,
                              const Progress& progress)
{
    if (picture.isNull())
        return {QImage(), EditError::NoPicture};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {QImage(), EditError::BadArgument};
    const QImage in = detail::working(picture);
    if (in.isNull())
        return noMemory();
    if (bits > 8)
        return directColour(in, bits, progress);
    if (dither < dither::kNone || dither > dither::kOrdered)
        return {QImage(), EditError::BadArgument};
    // At most 2, 16 or 256 entries. A colour count of zero or less asks for the most, and a larger
    // count is held to it, so 300 at 8 bits gives 256.
    const int most = 1 << bits;
    if (palette == palette::kOptimized) {
        const int wanted = colours <= 0 ? most : std::min(colours, most);
        return indexedPicture(in, bits, WuQuantizer(in).palette(std::max(wanted, 1)), dither, progress);
    }
    // Any palette value other than kOptimized takes the fixed palette of the depth.
    return indexedPicture(in, bits, fixedPalette(bits), dither, progress);
}

} // namespace marlo::editor
