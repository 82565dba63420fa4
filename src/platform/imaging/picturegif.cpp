#include "platform/imaging/picturegif.h"

#include "platform/imaging/picture.h"
#include "platform/imaging/picturebytes.h"

#include <algorithm>
#include <array>

namespace marlo::platform {

using filebytes::byteAt;
using filebytes::le16;

namespace {

// The pixels the LZW data of a GIF frame gives, from the code-size byte at
// `at` up to its end code, its end or `wanted` pixels; leaves `at` after the
// frame's data sub-blocks. -1 for a code no encoder writes or a file that
// ends inside the data. With kDraw, `sink(run, length)` is handed the colour
// indexes in order, no more than `wanted` of them; without, only the string
// lengths are followed, which is about as fast as the file is read. The
// sub-blocks are gathered first.
template <bool kDraw, typename Sink>
std::int64_t lzwPixels(const QByteArray& bytes, qsizetype& at, std::int64_t wanted, Sink&& sink)
{
    const qsizetype size = bytes.size();
    if (at >= size)
        return -1;
    const int minCodeSize = static_cast<int>(byteAt(bytes, at++));
    if (minCodeSize < 1 || minCodeSize > 11)
        return -1;
    QByteArray data;
    data.reserve(size - at); // no more than the rest of the file
    for (;;) {
        if (at >= size)
            return -1;
        const qsizetype length = byteAt(bytes, at++);
        if (length == 0)
            break;
        if (at + length > size)
            return -1;
        data.append(bytes.constData() + at, length);
        at += length;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype inSize = data.size();
    qsizetype next = 0; // next byte of `data`
    const int clear = 1 << minCodeSize;
    std::array<std::uint16_t, 4096> lengths{}; // of each code's string
    // Each code's string is the string of its prefix code and one index.
    std::array<std::uint16_t, 4096> prefix{};
    std::array<std::uint8_t, 4096> last{};
    std::array<std::uint8_t, 4096> first{};
    std::array<std::uint8_t, 4096> run{};
    if constexpr (kDraw)
        for (int code = 0; code < clear; ++code)
            first[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
    int codeSize = minCodeSize + 1;
    int free = clear + 2; // the next code to be defined
    int previous = 0;     // length of the last string, 0 right after a clear
    int previousCode = 0;
    std::uint64_t accumulator = 0;
    int bits = 0;
    std::int64_t pixels = 0;
    while (pixels < wanted) {
        if (bits < codeSize) {
            while (bits <= 56 && next < inSize) {
                accumulator |= std::uint64_t{in[next++]} << bits;
                bits += 8;
            }
            if (bits < codeSize)
                break; // the data ran out
        }
        const int code = static_cast<int>(accumulator & ((1u << codeSize) - 1));
        accumulator >>= codeSize;
        bits -= codeSize;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            free = clear + 2;
            previous = 0;
            continue;
        }
        if (code == clear + 1) // end of information
            break;
        int length = 1;
        if (code > clear + 1 && code < free && previous > 0)
            length = lengths[static_cast<std::size_t>(code)];
        else if (code == free && previous > 0)
            length = previous + 1;
        else if (code > clear)
            return -1; // a code not yet defined
        if (previous > 0 && free < 4096) {
            const auto added = static_cast<std::size_t>(free++);
            lengths[added] = static_cast<std::uint16_t>(previous + 1);
            if constexpr (kDraw) {
                // The string before, and the first index of this one (of
                // the string before when this is the code just defined).
                prefix[added] = static_cast<std::uint16_t>(previousCode);
                first[added] = first[static_cast<std::size_t>(previousCode)];
                last[added] = code == static_cast<int>(added) ? first[static_cast<std::size_t>(previousCode)]
                                                              : first[static_cast<std::size_t>(code)];
            }
            if (free == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        if constexpr (kDraw) {
            int c = code;
            for (int i = length - 1; i > 0; --i) {
                run[static_cast<std::size_t>(i)] = last[static_cast<std::size_t>(c)];
                c = prefix[static_cast<std::size_t>(c)];
            }
            run[0] = static_cast<std::uint8_t>(c);
            sink(run.data(), static_cast<int>(std::min<std::int64_t>(length, wanted - pixels)));
        }
        pixels += length;
        previous = length;
        previousCode = code;
    }
    return pixels;
}

// Rows of an interlaced frame in the order they are stored: every eighth
// from 0, every eighth from 4, every fourth from 2, every second from 1.
std::vector<std::int64_t> storedRows(std::int64_t height, bool interlaced)
{
    std::vector<std::int64_t> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (std::int64_t row = 0; row < height; ++row)
            rows.push_back(row);
        return rows;
    }
    constexpr std::int64_t kStart[] = {0, 4, 2, 1};
    constexpr std::int64_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (std::int64_t row = kStart[pass]; row < height; row += kStep[pass])
            rows.push_back(row);
    return rows;
}

// The frame's colours: its own table or the file's, opaque; indexes past
// the table take its first colour; without any table the indexes are greys.
std::array<QRgb, 256> frameColours(const QByteArray& bytes, const GifFrame& frame)
{
    const qsizetype at = frame.tableAt;
    const int colours = frame.tableColours;
    std::array<QRgb, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const int entry = colours == 0 ? -1 : i < colours ? i : 0;
        const qsizetype from = at + 3 * qsizetype{entry};
        table[static_cast<std::size_t>(i)] =
            entry < 0 ? qRgb(i, i, i)
                      : qRgb(int(byteAt(bytes, from)), int(byteAt(bytes, from + 1)), int(byteAt(bytes, from + 2)));
    }
    return table;
}

// The part of the screen a frame covers.
QRect onScreen(const GifFrame& frame, QSize screen)
{
    const std::int64_t right = std::min<std::int64_t>(frame.left + frame.width, screen.width());
    const std::int64_t bottom = std::min<std::int64_t>(frame.top + frame.height, screen.height());
    if (frame.left >= right || frame.top >= bottom)
        return {};
    return {int(frame.left), int(frame.top), int(right - frame.left), int(bottom - frame.top)};
}

void fill(QImage& picture, const QRect& area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(line + area.left(), line + area.left() + area.width(), colour);
    }
}

} // namespace

bool walkGif(const QByteArray& bytes, GifLayout* layout)
{
    *layout = GifLayout();
    const qsizetype size = bytes.size();
    if (size < 13 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return false;
    const std::int64_t screenWidth = le16(bytes, 6);
    const std::int64_t screenHeight = le16(bytes, 8);
    layout->background = static_cast<int>(byteAt(bytes, 11));
    qsizetype at = 6;
    // The file's colour table, after its screen descriptor; the frames that
    // have none of their own take it.
    qsizetype tableAt = 0;
    int tableColours = 0;
    const auto readScreen = [&]() {
        if (at + 7 > size)
            return false;
        const std::uint32_t flags = byteAt(bytes, at + 4);
        at += 7;
        tableAt = 0;
        tableColours = 0;
        if ((flags & 0x80) != 0) {
            tableAt = at;
            tableColours = 2 << (flags & 7);
            at += 3 * qsizetype{tableColours};
        }
        return true;
    };
    readScreen();
    // Skips a run of data sub-blocks; false when the file ends inside it.
    const auto skipSubBlocks = [&]() {
        while (at < size) {
            const std::uint32_t length = byteAt(bytes, at);
            ++at;
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    // The screen a frame leaves uncovered shows the background, as in files
    // that ordinary tools write (a trimmed picture keeps its page, an
    // optimised animation stores what changes); a frame that lies wholly
    // outside the screen is not a picture of it.
    GifFrame frame; // the graphic control extension before a frame tells of it
    while (at < size) {
        const std::uint32_t introducer = byteAt(bytes, at);
        ++at;
        if (introducer == 0x3B) { // trailer
            if (layout->frames.empty())
                return false;
            const GifFrame& first = layout->frames.front();
            layout->screen = QSize(int(screenWidth > 0 ? screenWidth : first.left + first.width),
                                   int(screenHeight > 0 ? screenHeight : first.top + first.height));
            return !layout->screen.isEmpty();
        }
        if (introducer == 0x21) { // extension: label, then sub-blocks
            if (at + 6 <= size && byteAt(bytes, at) == 0xF9 && byteAt(bytes, at + 1) >= 4) {
                const std::uint32_t flags = byteAt(bytes, at + 2);
                frame.disposal = static_cast<int>((flags >> 2) & 7);
                frame.delayMs = static_cast<int>(le16(bytes, at + 3)) * 10;
                frame.transparent = (flags & 1) != 0 ? static_cast<int>(byteAt(bytes, at + 5)) : -1;
            }
            ++at;
            if (!skipSubBlocks())
                return false;
        } else if (introducer == 'G' && at + 5 <= size &&
                   (bytes.mid(at, 5) == "IF87a" || bytes.mid(at, 5) == "IF89a")) {
            // A second file appended to the first, its trailer left out (as
            // `cat` splices them): its frames follow on the first screen, with
            // its own colour table.
            at += 5;
            if (!readScreen())
                return false;
        } else if (introducer == 0x2C) { // image: descriptor, colour table, LZW data
            if (at + 9 > size)
                return false;
            frame.left = le16(bytes, at);
            frame.top = le16(bytes, at + 2);
            frame.width = le16(bytes, at + 4);
            frame.height = le16(bytes, at + 6);
            // A frame no picture can hold; its data could only fill a sliver.
            if (frame.width > kMaxPictureSide || frame.height > kMaxPictureSide)
                return false;
            const std::uint32_t imageFlags = byteAt(bytes, at + 8);
            frame.interlaced = (imageFlags & 0x40) != 0;
            at += 9;
            frame.tableAt = tableAt;
            frame.tableColours = tableColours;
            if ((imageFlags & 0x80) != 0) {
                frame.tableAt = at;
                frame.tableColours = 2 << (imageFlags & 7);
                at += 3 * qsizetype{frame.tableColours};
            }
            frame.dataAt = at;
            // The data must give every pixel of the frame.
            const std::int64_t wanted = frame.width * frame.height;
            if (lzwPixels<false>(bytes, at, wanted, [](const std::uint8_t*, int) {}) < wanted)
                return false;
            // A screen of no width or height takes the first frame's.
            if ((screenWidth > 0 && frame.left >= screenWidth) || (screenHeight > 0 && frame.top >= screenHeight))
                return false;
            layout->frames.push_back(frame);
            frame = GifFrame();
        } else {
            return false;
        }
    }
    return false;
}

GifFrames::GifFrames(const QByteArray& bytes, const GifLayout& layout) : bytes_(bytes), layout_(layout) {}

QImage GifFrames::next()
{
    if (index_ >= layout_.frames.size())
        return {};
    const GifFrame& frame = layout_.frames[index_];
    const bool alpha = layout_.frames.front().transparent >= 0;
    if (index_ == 0) {
        screen_ = QImage(layout_.screen, QImage::Format_ARGB32);
        if (screen_.isNull())
            return {};
        screen_.fill(alpha ? QRgb(0) : frameColours(bytes_, frame)[0]);
    } else {
        const GifFrame& before = layout_.frames[index_ - 1];
        const QRect area = onScreen(before, layout_.screen);
        if (before.disposal == 2) {
            const std::array<QRgb, 256> colours = frameColours(bytes_, before);
            const int index = before.transparent >= 0 ? before.transparent : layout_.background;
            fill(screen_, area, alpha && before.transparent >= 0 ? QRgb(0) : colours[static_cast<std::size_t>(index)]);
        } else if (before.disposal == 3 && !restore_.isNull()) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(restore_.constScanLine(y)) + area.left(), area.width(),
                            reinterpret_cast<QRgb*>(screen_.scanLine(y)) + area.left());
        }
    }
    // What "restore previous" puts back. Before the first frame there is
    // nothing to put back but the cleared screen of a transparent frame.
    restore_ = QImage();
    if (frame.disposal == 3 && (index_ > 0 || frame.transparent >= 0)) {
        restore_ = screen_.copy();
        if (restore_.isNull())
            return {};
    }
    ++index_;

    const std::array<QRgb, 256> colours = frameColours(bytes_, frame);
    const std::vector<std::int64_t> rows = storedRows(frame.height, frame.interlaced);
    const std::int64_t screenWidth = layout_.screen.width();
    const std::int64_t screenHeight = layout_.screen.height();
    std::size_t row = 0; // of the frame, in stored order
    std::int64_t column = 0;
    QRgb* line = nullptr;
    const auto draw = [&](const std::uint8_t* indexes, int count) {
        for (int i = 0; i < count; ++i) {
            if (column == 0) {
                const std::int64_t y = frame.top + rows[row];
                line = y < screenHeight ? reinterpret_cast<QRgb*>(screen_.scanLine(int(y))) : nullptr;
            }
            const std::int64_t x = frame.left + column;
            if (line != nullptr && x < screenWidth && indexes[i] != frame.transparent)
                line[x] = colours[indexes[i]];
            if (++column == frame.width) {
                column = 0;
                ++row;
            }
        }
    };
    qsizetype at = frame.dataAt;
    lzwPixels<true>(bytes_, at, frame.width * frame.height, draw);

    for (int y = 0; y < screen_.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(screen_.constScanLine(y));
        if (std::any_of(pixels, pixels + screen_.width(), [](QRgb pixel) { return qAlpha(pixel) != 255; }))
            return screen_.copy();
    }
    return screen_.convertToFormat(QImage::Format_RGB32);
}

} // namespace marlo::platform
