/*
 * Reduces a picture to an indexed image of at most 256 colours. exactColours first tries to keep
 * the picture's own colours. When there are too many, paletteFor counts pixels into a 32x32x32
 * histogram, cutBoxes splits the occupied bins by median cut, and each box's mean colour becomes a
 * palette entry. Palette maps any colour to an entry through a per-bin cache, used either directly
 * or by diffuse, which spreads each pixel's error onto its neighbours. Sources are converted to
 * Format_RGB32 first, so every loop reads QRgb words.
 */
#include "platform/imaging/picturequantize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace marlo::platform {

namespace {

// Five bits per channel give 32768 bins, the 15-bit histogram.
constexpr int kBinBits = 5;
constexpr int kBinsPerSide = 1 << kBinBits;
constexpr int kBinCount = kBinsPerSide * kBinsPerSide * kBinsPerSide;
// Colour distances weigh green most and blue least, as the eye does.
constexpr std::array<int, 3> kWeight = {3, 4, 2};

int binOf(int r, int g, int b)
{
    constexpr int shift = 8 - kBinBits;
    // Packs the top five bits of each channel with red highest: (255, 0, 8) gives 31 << 10 | 0 <<
    // 5 | 1 = 31745.
    return ((r >> shift) << (2 * kBinBits)) | ((g >> shift) << kBinBits) | (b >> shift);
}

int binChannel(int bin, int channel)
{
    // Inverts binOf for one channel: channel 0 (red) shifts by 10 and channel 2 (blue) by 0, so
    // bin 31745 gives red 31.
    return (bin >> ((2 - channel) * kBinBits)) & (kBinsPerSide - 1);
}

struct Histogram {
    // Pixel count per bin, with per-bin channel sums so that palette entries are exact means
    // rather than bin centres.
    std::vector<std::uint32_t> count = std::vector<std::uint32_t>(kBinCount, 0);
    std::vector<std::array<std::uint64_t, 3>> sum =
        std::vector<std::array<std::uint64_t, 3>>(kBinCount, {0, 0, 0});
};

struct Box {
    std::vector<int> bins;
    std::uint64_t pixels = 0;
    int longestAxis = 0;
    // Measured in bin steps times the channel's weight.
    int longestSide = 0; // weighted length of the longest side
};

void measure(Box& box, const Histogram& histogram)
{
    // low starts above and high below every bin value, so the first bin sets both.
    std::array<int, 3> low = {kBinsPerSide, kBinsPerSide, kBinsPerSide};
    std::array<int, 3> high = {-1, -1, -1};
    box.pixels = 0;
    for (const int bin : box.bins) {
        box.pixels += histogram.count[static_cast<size_t>(bin)];
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], binChannel(bin, c));
            high[c] = std::max(high[c], binChannel(bin, c));
        }
    }
    // Starting at -1 means a box with no extent still gets axis 0 chosen.
    box.longestSide = -1;
    for (int c = 0; c < 3; ++c) {
        const int side = (high[c] - low[c]) * kWeight[c];
        if (side > box.longestSide) {
            box.longestSide = side;
            box.longestAxis = c;
        }
    }
}

// Median cut: split the box that holds the most pixels times its length
// until there are `colours` boxes or nothing left to split.
std::vector<Box> cutBoxes(const Histogram& histogram, int colours)
{
    std::vector<Box> boxes(1);
    for (int bin = 0; bin < kBinCount; ++bin)
        if (histogram.count[static_cast<size_t>(bin)] != 0)
            boxes[0].bins.push_back(bin);
    measure(boxes[0], histogram);
    while (static_cast<int>(boxes.size()) < colours) {
        auto chosen = boxes.end();
        std::uint64_t best = 0;
        for (auto it = boxes.begin(); it != boxes.end(); ++it) {
            // Only boxes of more than one bin may be split, and a score of 0 never beats the
            // starting best.
            const std::uint64_t score = it->pixels * static_cast<std::uint64_t>(it->longestSide);
            if (it->bins.size() > 1 && score > best) {
                best = score;
                chosen = it;
            }
        }
        // Nothing left to split, so the palette ends with fewer entries than asked.
        if (chosen == boxes.end())
            break;
        const int axis = chosen->longestAxis;
        std::sort(chosen->bins.begin(), chosen->bins.end(), [axis](int a, int b) {
            return binChannel(a, axis) < binChannel(b, axis);
        });
        // Counts the bins before the split until they hold at least half the box's pixels. With
        // counts 1, 1, 8 (10 pixels), the loop ends at 3 and is pulled back to 2, leaving {1, 1}
        // and {8}.
        std::uint64_t seen = 0;
        size_t split = 1;
        for (; split < chosen->bins.size(); ++split) {
            seen += histogram.count[static_cast<size_t>(chosen->bins[split - 1])];
            if (seen * 2 >= chosen->pixels)
                break;
        }
        // Keeps at least one bin on each side of the split.
        split = std::min(split, chosen->bins.size() - 1);
        Box upper;
        upper.bins.assign(chosen->bins.begin() + static_cast<std::ptrdiff_t>(split),
                          chosen->bins.end());
        chosen->bins.resize(split);
        // Both halves are measured before push_back, which may reallocate and invalidate `chosen`.
        measure(*chosen, histogram);
        measure(upper, histogram);
        boxes.push_back(std::move(upper));
    }
    return boxes;
}

class Palette {
public:
    // -1 marks a bin whose nearest entry has not been searched yet.
    explicit Palette(QList<QRgb> colours) : colours_(std::move(colours)), nearest_(kBinCount, -1) {}

    const QList<QRgb>& colours() const { return colours_; }

    // The palette entry nearest to a colour, looked up once per histogram bin.
    int nearest(int r, int g, int b)
    {
        const int bin = binOf(r, g, b);
        int& cached = nearest_[static_cast<size_t>(bin)];
        if (cached < 0)
            cached = search(r | 4, g | 4, b | 4);
        return cached;
    }

private:
    int search(int r, int g, int b) const
    {
        int best = 0;
        int bestDistance = INT32_MAX;
        for (int i = 0; i < colours_.size(); ++i) {
            const QRgb c = colours_[i];
            const int dr = qRed(c) - r, dg = qGreen(c) - g, db = qBlue(c) - b;
            const int distance = kWeight[0] * dr * dr + kWeight[1] * dg * dg + kWeight[2] * db * db;
            // A strict comparison keeps the lowest index on ties.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }

    QList<QRgb> colours_;
    std::vector<int> nearest_;
};

// The picture's own colours when there are no more than `colours` of them.
bool exactColours(const QImage& source, int colours, QImage* result)
{
    std::unordered_map<QRgb, int> index;
    QList<QRgb> table;
    QImage out(source.size(), QImage::Format_Indexed8);
    // Remembers the last colour's index so runs of one colour skip the map; lastIndex < 0 forces
    // the first lookup.
    QRgb last = 0;
    int lastIndex = -1;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            // Alpha is forced opaque, so colours that differ only in alpha share one entry.
            const QRgb colour = line[x] | 0xFF000000u;
            if (colour != last || lastIndex < 0) {
                auto [it, added] = index.try_emplace(colour, static_cast<int>(table.size()));
                if (added) {
                    // A new colour arriving when the table is already full means there are too
                    // many, and the partial image is dropped.
                    if (table.size() == colours)
                        return false;
                    table.push_back(colour);
                }
                last = colour;
                lastIndex = it->second;
            }
            target[x] = static_cast<uchar>(lastIndex);
        }
    }
    out.setColorTable(table);
    *result = std::move(out);
    return true;
}

QList<QRgb> paletteFor(const QImage& source, int colours)
{
    Histogram histogram;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            const auto bin = static_cast<size_t>(binOf(r, g, b));
            ++histogram.count[bin];
            histogram.sum[bin][0] += static_cast<std::uint64_t>(r);
            histogram.sum[bin][1] += static_cast<std::uint64_t>(g);
            histogram.sum[bin][2] += static_cast<std::uint64_t>(b);
        }
    }
    QList<QRgb> table;
    for (const Box& box : cutBoxes(histogram, colours)) {
        std::array<std::uint64_t, 3> sum = {0, 0, 0};
        for (const int bin : box.bins)
            for (int c = 0; c < 3; ++c)
                sum[c] += histogram.sum[static_cast<size_t>(bin)][c];
        // Keeps the division defined for a box with no pixels.
        const std::uint64_t n = std::max<std::uint64_t>(box.pixels, 1);
        // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3.
        table.push_back(qRgb(static_cast<int>((sum[0] + n / 2) / n),
                             static_cast<int>((sum[1] + n / 2) / n),
                             static_cast<int>((sum[2] + n / 2) / n)));
    }
    return table;
}

int clampChannel(int value)
{
    return std::clamp(value, 0, 255);
}

// Floyd-Steinberg error diffusion, scanning each row in the other direction
// from the one before so that the error does not drift one way.
void diffuse(const QImage& source, Palette& palette, QImage& out)
{
    const int width = source.width();
    // Errors in sixteenths, with a spare column on each side.
    std::vector<int> current(static_cast<size_t>(width + 2) * 3, 0);
    std::vector<int> next(current.size(), 0);
    const QList<QRgb>& table = palette.colours();
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* target = out.scanLine(y);
        // Even rows run left to right and odd rows right to left.
        const bool forward = (y % 2) == 0;
        const int step = forward ? 1 : -1;
        std::fill(next.begin(), next.end(), 0);
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            const auto at = static_cast<size_t>(x + 1) * 3;
            // Carried error is stored in sixteenths and divided back here; the division truncates
            // toward zero.
            const int r = clampChannel(qRed(line[x]) + current[at] / 16);
            const int g = clampChannel(qGreen(line[x]) + current[at + 1] / 16);
            const int b = clampChannel(qBlue(line[x]) + current[at + 2] / 16);
            const int chosen = palette.nearest(r, g, b);
            target[x] = static_cast<uchar>(chosen);
            const QRgb c = table[chosen];
            const int error[3] = {r - qRed(c), g - qGreen(c), b - qBlue(c)};
            // Ahead and behind follow the scan direction; the weights 7, 3, 5 and 1 share out the
            // whole error over sixteenths.
            const auto ahead = static_cast<size_t>(x + 1 + step) * 3;
            const auto behind = static_cast<size_t>(x + 1 - step) * 3;
            for (size_t k = 0; k < 3; ++k) {
                current[ahead + k] += error[k] * 7;
                next[behind + k] += error[k] * 3;
                next[at + k] += error[k] * 5;
                next[ahead + k] += error[k];
            }
        }
        // The next row's errors become current; the old buffer is cleared at the top of the
        // following row.
        std::swap(current, next);
    }
}

} // namespace

QImage exactPalettePicture(const QImage& picture, int colours)
{
    QImage out;
    if (picture.isNull() ||
        !exactColours(picture.convertToFormat(QImage::Format_RGB32), std::clamp(colours, 1, 256),
                      &out))
        return {};
    return out;
}

QImage quantizePicture(const QImage& picture, int colours, bool dither)
{
    if (picture.isNull())
        return {};
    colours = std::clamp(colours, 2, 256);
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage out;
    // A picture that already fits keeps its exact colours, and no palette is built.
    if (exactColours(source, colours, &out))
        return out;
    Palette palette(paletteFor(source, colours));
    out = QImage(source.size(), QImage::Format_Indexed8);
    out.setColorTable(palette.colours());
    if (dither) {
        diffuse(source, palette, out);
    } else {
        for (int y = 0; y < source.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            uchar* target = out.scanLine(y);
            for (int x = 0; x < source.width(); ++x)
                target[x] = static_cast<uchar>(
                    palette.nearest(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
        }
    }
    return out;
}

} // namespace marlo::platform
