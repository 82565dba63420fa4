/*
 * Damages or reshapes media files in controlled ways for player tests, covering MP4 sample tables
 * and fragments, AVI video packets and index, and MPEG sequence headers and pictures. Targets are
 * found by scanning the raw bytes: tableEntries for a sample table, mediaData for the sample area,
 * aviVideoPackets for video chunks, and start-code scans for MPEG. The damage functions edit the
 * array in place and return false, or -1, when their target is not found. Random choices come from
 * std::mt19937 seeded by the caller, so a given seed picks the same bytes each time. The with...
 * functions instead return a rewritten copy, or an empty array when the layout does not fit.
 */
#include "filedamage.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

namespace marlo::test {

namespace {

// Reads four bytes at `at` as a big-endian word. The caller must ensure that at + 4 does not pass
// the end.
std::uint32_t be32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Little-endian read. For example, bytes 01 02 03 04 give 0x04030201.
std::uint32_t le32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Writes the low `size` bytes of value, least significant first. Bytes past the eighth are zero,
// which avoids shifting by 64 or more, so le(0, 12) gives twelve zero bytes.
void putLe(QByteArray& bytes, qsizetype at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xff : 0);
}

QByteArray le(std::uint64_t value, int size)
{
    QByteArray bytes(size, '\0');
    putLe(bytes, 0, value, size);
    return bytes;
}

// Most significant byte first. For example, be(0x10000, 4) gives 00 01 00 00.
QByteArray be(std::uint64_t value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[size - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// The boxes in [begin, end) of an MP4 written again, walking into those
// that lead to the tables: a box `change` answers for (by its kind and body)
// becomes the box of that kind and body, its size and its parents' told
// anew. Empty where the boxes do not fit.
using BoxChange = std::function<std::optional<QByteArray>(const QByteArray& kind, const QByteArray& body)>;
QByteArray rewrittenBoxes(const QByteArray& bytes, qsizetype begin, qsizetype end, const BoxChange& change)
{
    // These are the containers on the path from moov down to the sample tables. Only these are
    // rewritten recursively, so a change deep inside stbl resizes each parent above it.
    static const QList<QByteArray> kLeadToTables{"moov", "trak", "edts", "mdia", "minf", "stbl"};
    QByteArray out;
    for (qsizetype at = begin; at + 8 <= end;) {
        const qsizetype size = be32(bytes, at);
        // A box shorter than 8 bytes or running past `end` fails the whole rewrite with an empty
        // result. This includes size 0 (to the end) and size 1 (64-bit).
        if (size < 8 || at + size > end)
            return {};
        QByteArray kind = bytes.mid(at + 4, 4);
        QByteArray body = bytes.mid(at + 8, size - 8);
        if (const std::optional<QByteArray> changed = change(kind, body)) {
            // The changed value carries its own four-byte kind followed by the body, so the size
            // is 4 plus its length. For example, a 20-byte value gets a size of 24.
            out += be(static_cast<std::uint64_t>(8 + changed->size() - 4), 4) + *changed;
        } else if (kLeadToTables.contains(kind)) {
            body = rewrittenBoxes(bytes, at + 8, at + size, change);
            // The container keeps its kind and gets a size of 8 plus its rewritten children.
            out += be(static_cast<std::uint64_t>(8 + body.size()), 4) + kind + body;
        } else {
            // Any other box is copied byte for byte.
            out += bytes.mid(at, size);
        }
        at += size;
    }
    return out;
}

// The MP4 with its movie box written again by `change` (see rewrittenBoxes);
// empty unless the movie box comes last, after the media data, so that its
// growth moves no sample.
QByteArray withMovieRewritten(const QByteArray& mp4, const BoxChange& change)
{
    qsizetype media = -1;
    // Walks the top-level boxes, stopping at a size under 8, and remembers the last mdat seen
    // before moov.
    for (qsizetype at = 0; at + 8 <= mp4.size() && be32(mp4, at) >= 8; at += be32(mp4, at)) {
        const QByteArray kind = mp4.mid(at + 4, 4);
        if (kind == "mdat")
            media = at;
        if (kind != "moov")
            continue;
        // moov must come after an mdat and end exactly at the end of the data. Otherwise the
        // result is empty.
        if (media < 0 || at + be32(mp4, at) != mp4.size())
            return {};
        const QByteArray rewritten = rewrittenBoxes(mp4, at, mp4.size(), change);
        return rewritten.isEmpty() ? QByteArray() : mp4.left(at) + rewritten;
    }
    return {};
}

// A half-open byte range [begin, end). The default Region has size 0, which callers take as not
// found.
struct Region {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

// The entries of the first `tag` box: after its version, flags and the
// `header` bytes that follow them.
Region tableEntries(const QByteArray& bytes, const char* tag, qsizetype header)
{
    // Finds the first occurrence of the tag anywhere in the bytes, not only as a box type. It
    // needs at least four bytes before it for the size.
    const qsizetype type = bytes.indexOf(tag);
    if (type < 4)
        return {};
    // The box ends at its stated size counted from its size field, clipped to the data. For
    // example, a type at 1000 with size 40 ends at 1036.
    const qsizetype end = std::min<qsizetype>(bytes.size(), type - 4 + be32(bytes, type - 4));
    // Entries start after the type, the version and flags, and `header`. For example, stsc at 1000
    // with a header of 4 starts at 1012.
    const qsizetype begin = type + 4 + 4 + header;
    return begin < end ? Region{begin, end} : Region{};
}

// Where the pictures and sound lie: the top-level mdat of an MP4, the movi
// list of an AVI.
Region mediaData(const QByteArray& bytes)
{
    // For an AVI, this finds the first "movi". The list size four bytes before it counts from that
    // type, so the range is the list's body, clipped to the data.
    if (bytes.startsWith("RIFF")) {
        const qsizetype movi = bytes.indexOf("movi");
        if (movi < 4)
            return {};
        return {movi + 4, std::min<qsizetype>(bytes.size(), movi + le32(bytes, movi - 4))};
    }
    // For an MP4, only top-level boxes are walked, and a size under 8 ends the search.
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        const qsizetype size = be32(bytes, at);
        if (size < 8)
            return {};
        if (bytes.mid(at + 4, 4) == "mdat")
            return {at + 8, std::min<qsizetype>(bytes.size(), at + size)};
        at += size;
    }
    return {};
}

// An AVI chunk; lists are walked into.
struct Chunk {
    QByteArray tag;
    QByteArray list; // the list's type; empty for a plain chunk
    qsizetype at = 0;
    qsizetype size = 0;
};

void walkChunks(const QByteArray& bytes, qsizetype begin, qsizetype end, std::vector<Chunk>& out)
{
    for (qsizetype at = begin; at + 8 <= end;) {
        const QByteArray tag = bytes.mid(at, 4);
        const qsizetype size = le32(bytes, at + 4);
        // A RIFF or LIST counts as a list only when its four-byte type fits before `end`.
        const bool list = (tag == "RIFF" || tag == "LIST") && at + 12 <= end;
        out.push_back({tag, list ? bytes.mid(at + 8, 4) : QByteArray(), at, size});
        // Every list except movi is walked into, so movi's packets are not listed. Each child
        // range is clipped to its parent's end.
        if (list && out.back().list != "movi")
            walkChunks(bytes, at + 12, std::min<qsizetype>(end, at + 8 + size), out);
        // Chunks are padded to even length. For example, a 13-byte chunk advances by 8 + 13 + 1 =
        // 22.
        at += 8 + size + (size & 1);
    }
}

} // namespace

bool flipSampleToChunkBit(QByteArray& bytes, std::uint32_t seed)
{
    const Region entries = tableEntries(bytes, "stsc", 4);
    if (entries.size() <= 0)
        return false;
    std::mt19937 random(seed);
    // One random byte among the entries, which start after stsc's entry count, gets one random bit
    // flipped.
    const qsizetype at = entries.begin + static_cast<qsizetype>(random() % static_cast<std::uint32_t>(entries.size()));
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
    return true;
}

bool zeroCompositionOffsets(QByteArray& bytes)
{
    const Region entries = tableEntries(bytes, "ctts", 4);
    // At least one full 8-byte entry is needed.
    if (entries.size() < 8)
        return false;
    // ctts entries are 8-byte pairs of sample count and offset. Starting 4 bytes in zeroes only
    // each pair's offset.
    for (qsizetype at = entries.begin + 4; at + 4 <= entries.end; at += 8)
        std::fill(bytes.begin() + at, bytes.begin() + at + 4, '\0');
    return true;
}

bool writeTableWord(QByteArray& bytes, const char* table, std::uint32_t seed)
{
    // stsz has a shared sample size and a count before its entries, so its header is 8. A nonzero
    // shared size, read 8 bytes before the entries, means there is no per-sample table, and the
    // function returns false.
    const bool sizes = qstrcmp(table, "stsz") == 0;
    const Region entries = tableEntries(bytes, table, sizes ? 8 : 4);
    if (entries.size() < 4 || (sizes && be32(bytes, entries.begin - 8) != 0))
        return false;
    std::mt19937 random(seed);
    // Picks one whole 4-byte entry, ignoring any trailing partial word, and overwrites it
    // big-endian with a random word. For example, a 20-byte table has entries 0 to 4.
    const qsizetype entry = static_cast<qsizetype>(random() % static_cast<std::uint32_t>(entries.size() / 4));
    const std::uint32_t word = random();
    for (int i = 0; i < 4; ++i)
        bytes[entries.begin + 4 * entry + i] = static_cast<char>((word >> (8 * (3 - i))) & 0xff);
    return true;
}

bool zeroMediaData(QByteArray& bytes, qsizetype length, std::uint32_t seed)
{
    const Region media = mediaData(bytes);
    // The media area must be longer than the run. The start is drawn from the first size - length
    // places, so the run always fits inside.
    if (media.size() <= length)
        return false;
    std::mt19937 random(seed);
    const qsizetype at = media.begin + static_cast<qsizetype>(random() % static_cast<std::uint32_t>(media.size() - length));
    std::fill(bytes.begin() + at, bytes.begin() + at + length, '\0');
    return true;
}

namespace {

// The data of every video packet (00dc) of an AVI, in the order of the file.
std::vector<Region> aviVideoPackets(const QByteArray& bytes)
{
    const Region media = mediaData(bytes);
    std::vector<Region> packets;
    // Works only on an AVI. The movi list's chunks are read flat, and each packet's data is
    // clipped to the list's end.
    if (!bytes.startsWith("RIFF") || media.size() <= 0)
        return packets;
    for (qsizetype at = media.begin; at + 8 <= media.end;) {
        const qsizetype size = le32(bytes, at + 4);
        // Only "00dc" chunks count. Other tags are skipped by their size plus padding.
        if (bytes.mid(at, 4) == "00dc")
            packets.push_back({at + 8, std::min(media.end, at + 8 + size)});
        at += 8 + size + (size & 1);
    }
    return packets;
}

} // namespace

bool zeroVideoPackets(QByteArray& bytes, int first, int count)
{
    const std::vector<Region> packets = aviVideoPackets(bytes);
    // The range [first, first + count) must lie within the packets. The sum is taken in size_t,
    // and a count of 0 changes nothing but returns true.
    if (first < 0 || count < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > packets.size())
        return false;
    for (int packet = first; packet < first + count; ++packet)
        std::fill(bytes.begin() + packets[packet].begin, bytes.begin() + packets[packet].end, '\0');
    return true;
}

// `bit` counts from the first byte after the NAL header, most significant bit first. For example,
// bit 10 toggles 0x20 in the second payload byte.
int flipSequenceParameterSetBit(QByteArray& bytes, int bit)
{
    int flipped = 0;
    for (const Region& packet : aviVideoPackets(bytes)) {
        // NAL units behind start codes; a sequence parameter set (type 7)
        // ends where the next start code begins, less its zero bytes.
        const QByteArrayView data(bytes.constData() + packet.begin, packet.size());
        const QByteArrayView startCode("\0\0\1", 3);
        for (qsizetype start = data.indexOf(startCode); start >= 0;) {
            const qsizetype nal = start + 3;
            // The next start code is found first, so `start` is ready for the loop even when this
            // NAL unit is skipped.
            start = data.indexOf(startCode, nal);
            // The NAL type is the low five bits of the byte after the start code.
            if (nal >= data.size() || (data[nal] & 0x1f) != 7)
                continue;
            qsizetype end = start >= 0 ? start : data.size();
            // Trailing zeros before the next start code are left out of the set, but the header
            // byte always stays.
            while (end > nal + 1 && data[end - 1] == 0)
                --end;
            const qsizetype at = nal + 1 + bit / 8;
            // A negative bit, or one past the set's end, returns -1 at once. Sets in earlier
            // packets stay flipped.
            if (bit < 0 || at >= end)
                return -1;
            bytes[packet.begin + at] = static_cast<char>(bytes[packet.begin + at] ^ (0x80 >> (bit % 8)));
            ++flipped;
        }
    }
    // The number of sets flipped, which is 0 when there are none.
    return flipped;
}

bool copyBlock(QByteArray& bytes, qsizetype length, std::uint32_t seed)
{
    if (bytes.size() <= length)
        return false;
    std::mt19937 random(seed);
    // Both places are drawn from the first size - length positions, so the block fits wherever it
    // lands. The two may overlap or coincide, which works because the block is copied out before
    // the replace.
    const auto room = static_cast<std::uint32_t>(bytes.size() - length);
    const qsizetype from = static_cast<qsizetype>(random() % room);
    const qsizetype to = static_cast<qsizetype>(random() % room);
    const QByteArray block = bytes.mid(from, length);
    bytes.replace(to, length, block);
    return true;
}

bool writeRandomBytes(QByteArray& bytes, int count, std::uint32_t seed)
{
    const Region media = mediaData(bytes);
    if (media.size() <= 0)
        return false;
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        // Each write picks a place in the media area independently, so a byte may be hit more than
        // once. A count of 0 or less writes nothing but still returns true.
        const qsizetype at = media.begin + static_cast<qsizetype>(random() % static_cast<std::uint32_t>(media.size()));
        bytes[at] = static_cast<char>(random() & 0xff);
    }
    return true;
}

bool damageFirstFragment(QByteArray& bytes)
{
    // The `skip`th box of this kind among those from `from` to `end`; -1 none.
    const auto child = [&bytes](qsizetype from, qsizetype end, const char* kind, int skip) -> qsizetype {
        // Siblings are walked by their sizes, stopping at a size under 8, at `end`, or at the end
        // of the data.
        for (qsizetype at = from; at + 8 <= std::min(end, bytes.size()) && be32(bytes, at) >= 8; at += be32(bytes, at)) {
            if (bytes.mid(at + 4, 4) == kind && skip-- == 0)
                return at;
        }
        return -1;
    };
    const auto inside = [&](qsizetype box, const char* kind, int skip) {
        // A -1 parent passes through, so a missing box makes every lookup under it -1.
        return box < 0 ? -1 : child(box + 8, box + be32(bytes, box), kind, skip);
    };
    const qsizetype moof = child(0, bytes.size(), "moof", 0);
    // Takes the tfhd of the first traf and the trun of the second traf, both in the first moof.
    const qsizetype tfhd = inside(inside(moof, "traf", 0), "tfhd", 0);
    const qsizetype trun = inside(inside(moof, "traf", 1), "trun", 0);
    // These minimum sizes keep every byte changed below within its box.
    if (tfhd < 0 || trun < 0 || be32(bytes, tfhd) < 16 || be32(bytes, trun) < 116)
        return false;
    // Flips one bit in the last byte of the tfhd's version-and-flags word, which is bytes 8 to 11
    // of the box.
    bytes[tfhd + 11] = static_cast<char>(bytes[tfhd + 11] ^ 0x10);
    // Each pair is an offset from the trun's size field and the bits XORed there.
    for (const auto& [at, bits] : {std::pair{5, 0x20}, {89, 0x20}, {101, 0x02}, {112, 0x20}})
        bytes[trun + at] = static_cast<char>(bytes[trun + at] ^ bits);
    return true;
}

bool zeroMpegPicture(QByteArray& bytes, int group, int picture)
{
    // Start codes: 00 B8 a group, 00 a picture; B9 and above belong to the
    // program stream (packs, PES packets), which stay whole.
    const auto codeAt = [&bytes](qsizetype at) {
        // Returns the byte after 00 00 01, or -1 when there is no start code at `at` or too few
        // bytes follow.
        return at + 3 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1
            ? static_cast<int>(static_cast<unsigned char>(bytes[at + 3]))
            : -1;
    };
    qsizetype at = 0;
    // The counters start at -1, so the first group header makes group 0 and the first picture
    // after it picture 0. For example, group 1, picture 2 is the third picture code after the
    // second group header.
    for (int groups = -1, pictures = -1; at + 3 < bytes.size(); ++at) {
        const int code = codeAt(at);
        if (code == 0xb8) {
            ++groups;
            pictures = -1;
        } else if (code == 0x00 && groups == group && ++pictures == picture) {
            break;
        }
    }
    // Reaching the end means the picture was not found.
    if (at + 3 >= bytes.size())
        return false;
    qsizetype end = at + 4;
    // Codes other than 00, B3 and those from B8 up, such as slice codes, are zeroed along with the
    // picture.
    while (end + 3 < bytes.size() && !(codeAt(end) == 0x00 || codeAt(end) == 0xb3 || codeAt(end) >= 0xb8))
        ++end;
    std::fill(bytes.begin() + at, bytes.begin() + end, '\0');
    return true;
}

bool zeroMpegSequenceSize(QByteArray& bytes, int header, bool width)
{
    // 00 00 01 B3, then twelve bits of width and twelve of height.
    const QByteArray code("\x00\x00\x01\xb3", 4);
    qsizetype at = -1;
    // Finds sequence header number `header`, counting from 0. It needs 7 bytes from the code so
    // that all three size bytes exist.
    for (int found = -1; found < header;) {
        at = bytes.indexOf(code, at + 1);
        if (at < 0 || at + 7 > bytes.size())
            return false;
        ++found;
    }
    auto* size = reinterpret_cast<unsigned char*>(bytes.data() + at + 4);
    if (width) {
        // The width is byte 4 plus the high half of byte 5. The height is the low half of byte 5
        // plus byte 6.
        size[0] = 0;
        size[1] &= 0x0f;
    } else {
        size[1] &= 0xf0;
        size[2] = 0;
    }
    return true;
}

bool widenMpegSequences(QByteArray& bytes)
{
    // 00 00 01 B5, then the extension's kind in the top four bits (1: of the
    // sequence); the horizontal size extension's low bit is the top bit of
    // the extension's third byte.
    const QByteArrayView extension("\x00\x00\x01\xB5", 4);
    int widened = 0;
    // The search resumes past this code, and it stops once the third byte after the kind byte
    // would lie outside the data.
    for (qsizetype at = bytes.indexOf(extension); at >= 0 && at + 6 < bytes.size(); at = bytes.indexOf(extension, at + 4)) {
        if ((static_cast<std::uint8_t>(bytes[at + 4]) >> 4) == 1) {
            bytes[at + 6] = static_cast<char>(bytes[at + 6] | 0x80);
            ++widened;
        }
    }
    // Returns true only if at least one sequence extension was changed.
    return widened > 0;
}

QByteArray withOpenDmlIndex(const QByteArray& avi)
{
    std::vector<Chunk> chunks;
    // A flat list of every chunk, lists included, in file order.
    walkChunks(avi, 0, avi.size(), chunks);
    const auto find = [&chunks](const std::function<bool(const Chunk&)>& wanted) -> const Chunk* {
        const auto it = std::find_if(chunks.begin(), chunks.end(), wanted);
        return it != chunks.end() ? &*it : nullptr;
    };
    const Chunk* movi = find([](const Chunk& c) { return c.list == "movi"; });
    const Chunk* idx1 = find([](const Chunk& c) { return c.tag == "idx1"; });
    // The space kept for the first stream's index: the first JUNK after the
    // first stream header list begins.
    const Chunk* streamList = find([](const Chunk& c) { return c.list == "strl"; });
    const Chunk* space = find([streamList](const Chunk& c) {
        // The JUNK must start inside the first strl list. It must hold at least the 24-byte
        // super-index header plus one 16-byte entry.
        return streamList != nullptr && c.tag == "JUNK" && c.at > streamList->at && c.at < streamList->at + 8 + streamList->size;
    });
    if (movi == nullptr || idx1 == nullptr || space == nullptr || space->size < 24 + 16)
        return {};

    // The video entries of idx1, their places counted from the movi list's
    // type, as file places of their data.
    QByteArray entries;
    quint32 count = 0;
    // idx1 entries are 16 bytes: an id, flags, an offset and a size. Only 00dc and 00db entries
    // are kept.
    for (qsizetype at = idx1->at + 8; at + 16 <= idx1->at + 8 + idx1->size; at += 16) {
        const QByteArray id = avi.mid(at, 4);
        if (id != "00dc" && id != "00db")
            continue;
        const quint32 flags = le32(avi, at + 4);
        // Offsets count from the movi type at movi->at + 8, and the further 8 skip the packet's
        // own header. For example, movi at 2000 with offset 4 gives 2000 + 8 + 4 + 8 = 2020.
        const quint64 data = static_cast<quint64>(movi->at + 8) + le32(avi, at + 8) + 8;
        const quint32 size = le32(avi, at + 12);
        // Entries whose flags lack 0x10 get the top bit of their size set.
        entries += le(data, 4) + le(size | ((flags & 0x10) != 0 ? 0u : 0x80000000u), 4);
        ++count;
    }
    // The standard index: two longs an entry, its places from a base of 0.
    const QByteArray body = le(2, 2) + le(0, 1) + le(1, 1) + le(count, 4) + QByteArray("00dc") + le(0, 8) + le(0, 4) + entries;
    QByteArray out = avi;
    // The ix00 chunk is appended at the end of the file. Its place is recorded for the super index
    // entry.
    const qsizetype standard = out.size();
    out += QByteArray("ix00") + le(static_cast<quint64>(body.size()), 4) + body;
    putLe(out, 4, static_cast<quint64>(out.size() - 8), 4); // the RIFF list's size
    // The super index: four longs an entry, one entry.
    const qsizetype super = space->at;
    // The JUNK chunk is renamed in place and keeps its size, so no other chunk moves.
    out.replace(super, 4, "indx");
    const QByteArray head = le(4, 2) + le(0, 1) + le(0, 1) + le(1, 4) + QByteArray("00dc") + le(0, 12);
    out.replace(super + 8, head.size(), head);
    // The single entry holds the ix00 chunk's file place, its size including the 8-byte header,
    // and its entry count.
    const QByteArray entry = le(static_cast<quint64>(standard), 8) + le(static_cast<quint64>(body.size() + 8), 4) + le(count, 4);
    out.replace(super + 8 + head.size(), entry.size(), entry);
    return out;
}

QByteArray withChunkOffsets64(const QByteArray& mp4)
{
    // Each stco becomes a co64 with the same entries widened to 8 bytes. body.left(8) keeps the
    // version, flags and count. For example, 3 entries grow the box by 12 bytes, which
    // rewrittenBoxes passes up to the parents.
    const QByteArray rewritten = withMovieRewritten(mp4, [](const QByteArray& kind, const QByteArray& body) -> std::optional<QByteArray> {
        if (kind != "stco" || body.size() < 8)
            return std::nullopt;
        const std::uint32_t count = be32(body, 4);
        QByteArray offsets;
        for (std::uint32_t i = 0; i < count && 8 + 4 * static_cast<qsizetype>(i) + 4 <= body.size(); ++i)
            offsets += be(be32(body, 8 + 4 * static_cast<qsizetype>(i)), 8);
        return QByteArray("co64") + body.left(8) + offsets;
    });
    // When the rewrite fails or no stco was found, the result has no co64 and an empty array is
    // returned.
    return rewritten.contains("co64") ? rewritten : QByteArray();
}

QByteArray withEditList(const QByteArray& mp4, const std::vector<EditEntry>& edits)
{
    // Starts in the movie's units, written in the track's (both headers of version 0).
    const qsizetype movie = mp4.indexOf("mvhd");
    const qsizetype track = mp4.indexOf("mdhd");
    if (movie < 4 || track < 4 || mp4.size() < track + 20 || mp4[movie + 4] != 0 || mp4[track + 4] != 0)
        return {};
    // In version-0 headers, the timescale lies 16 bytes after the type, following the version and
    // flags and the two times.
    const std::int64_t movieScale = be32(mp4, movie + 16);
    const std::int64_t trackScale = be32(mp4, track + 16);
    // A zero movie scale would divide by zero. A zero track scale is let through and makes every
    // start equal the first media time.
    if (movieScale == 0)
        return {};
    bool done = false;
    const QByteArray rewritten = withMovieRewritten(mp4, [&](const QByteArray& kind, const QByteArray& body) -> std::optional<QByteArray> {
        // Only the first version-0 elst of at least 20 bytes is replaced.
        if (kind != "elst" || done || body.size() < 20 || body[0] != 0)
            return std::nullopt;
        done = true;
        // The media time of the existing first entry, at body offset 12, is the base that new
        // starts are added to.
        const auto first = static_cast<std::int32_t>(be32(body, 12));
        QByteArray list = QByteArray("elst") + be(0, 4) + be(edits.size(), 4);
        for (const EditEntry& edit : edits) {
            // Negative starts become -1. Other starts move from movie units to track units. For
            // example, a start of 600 with scales of 600 and 90000 and a base of 0 gives 90000.
            const std::int64_t start = edit.start < 0 ? -1 : first + edit.start * trackScale / movieScale;
            // Each entry is the duration as given, the media time, and a rate word of 0x10000.
            list += be(edit.duration, 4) + be(static_cast<std::uint32_t>(start), 4) + be(0x10000, 4);
        }
        return list;
    });
    // Returns empty when no elst was replaced, even if the movie was otherwise rewritten.
    return done ? rewritten : QByteArray();
}

} // namespace marlo::test
