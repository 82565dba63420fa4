#include "platform/player/movtables.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace marlo::platform {

namespace {

constexpr std::uint32_t tag(const char (&name)[5])
{
    return (std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24) | (std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16)
        | (std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8) | std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

// Boxes that hold other boxes on the way to the sample tables.
bool isContainer(std::uint32_t type)
{
    switch (type) {
    case tag("moov"):
    case tag("trak"):
    case tag("mdia"):
    case tag("minf"):
    case tag("stbl"):
    case tag("edts"):
    case tag("moof"):
    case tag("traf"):
        return true;
    default:
        return false;
    }
}

// Boxes a file of this family starts with.
bool isTopLevel(std::uint32_t type)
{
    switch (type) {
    case tag("ftyp"):
    case tag("moov"):
    case tag("mdat"):
    case tag("free"):
    case tag("skip"):
    case tag("wide"):
    case tag("pnot"):
    case tag("styp"):
    case tag("sidx"):
    case tag("moof"):
        return true;
    default:
        return false;
    }
}

std::uint32_t be32(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

std::uint64_t be64(const std::uint8_t* at) { return (std::uint64_t{be32(at)} << 32) | be32(at + 4); }

struct Box {
    std::uint32_t type = 0;
    std::int64_t body = 0; // where its body begins
    std::int64_t end = 0;
};

// The box at `at` of the boxes in [at, end); nothing where they end, or
// where the demuxer stops reading them too. What a box holds is what lies
// in the file, whatever it claims.
std::optional<Box> readBox(const ByteReader& read, std::int64_t at, std::int64_t end)
{
    if (at + 8 > end)
        return std::nullopt;
    std::array<std::uint8_t, 16> head{};
    if (read(at, head.data(), 16) < 8)
        return std::nullopt;
    std::uint64_t length = be32(head.data());
    std::int64_t header = 8;
    if (length == 1) {
        length = be64(head.data() + 8);
        header = 16;
    } else if (length == 0) {
        length = static_cast<std::uint64_t>(end - at);
    }
    if (length < static_cast<std::uint64_t>(header))
        return std::nullopt;
    const std::int64_t boxEnd = length > static_cast<std::uint64_t>(end - at) ? end : at + static_cast<std::int64_t>(length);
    if (at + header > boxEnd)
        return std::nullopt;
    return Box{be32(head.data() + 4), at + header, boxEnd};
}

// Bytes a table that claims more entries than its box holds may read on
// past the box at the top (the movie or fragment box) into what follows.
constexpr std::int64_t kMostReadOn = std::int64_t{16} << 20;

// Where the entries of a table inside the box at the top that ends at
// `topEnd` may reach in a file of `size` bytes. The demuxer reads a table
// that claims more than its own box on into the boxes after it, warns, and
// goes on at its box's end; one that runs into the end of the file it
// fails on. Past the box at the top lie fragments or the media data: read
// on into them, a table costs the demuxer as much memory as it reads, and
// a table's count is kept to a few megabytes of them (a changed byte of
// it adds at most that many), not to gigabytes.
std::int64_t tableReach(std::int64_t topEnd, std::int64_t size)
{
    return std::max(topEnd, std::min(size, topEnd + kMostReadOn));
}

class TableCheck {
public:
    TableCheck(const ByteReader& read, std::int64_t size) : read_(read), size_(size) {}

    // Walks the boxes in [begin, end); false when a table claims more than it can hold.
    bool walk(std::int64_t begin, std::int64_t end, int depth)
    {
        if (depth > 16)
            return true; // nesting this deep is nothing FFmpeg follows to a table
        std::int64_t at = begin;
        while (const std::optional<Box> box = readBox(read_, at, end)) {
            if (depth == 0)
                topEnd_ = box->end;
            if (isContainer(box->type)) {
                if (!walk(box->body, box->end, depth + 1))
                    return false;
            } else if (!tableFits(box->type, box->body, box->end)) {
                return false;
            }
            at = box->end;
        }
        return true;
    }

private:
    // The first bytes of a table box's body, zero-filled where the file ends.
    bool body(std::int64_t begin, std::int64_t end, std::uint8_t* out, std::int64_t length)
    {
        std::memset(out, 0, static_cast<std::size_t>(length));
        const std::int64_t wanted = std::min(length, end - begin);
        return wanted < 8 || read_(begin, out, wanted) >= std::min<std::int64_t>(wanted, 8);
    }

    // Count entries of `entryBytes` each after a body header of `headerBytes`
    // in `room` bytes: those from the table's body on that the demuxer reads
    // (see tableReach).
    static bool holds(std::uint64_t count, std::uint64_t entryBytes, std::int64_t headerBytes, std::int64_t room)
    {
        const std::int64_t tableRoom = room - headerBytes;
        if (tableRoom < 0)
            return count == 0;
        return count <= static_cast<std::uint64_t>(tableRoom) / entryBytes;
    }

    // Samples: every one takes at least a byte of the file.
    bool samplesFit(std::uint64_t count) const { return count <= static_cast<std::uint64_t>(size_); }

    bool tableFits(std::uint32_t type, std::int64_t begin, std::int64_t end)
    {
        std::array<std::uint8_t, 24> b{};
        if (!body(begin, end, b.data(), static_cast<std::int64_t>(b.size())))
            return true;
        const std::int64_t room = end - begin;
        const std::int64_t reach = tableReach(topEnd_, size_) - begin;
        const std::uint8_t version = b[0];
        const std::uint32_t flags = be32(b.data()) & 0xffffff;
        switch (type) {
        case tag("stts"):
        case tag("ctts"):
            return room < 8 || holds(be32(b.data() + 4), 8, 8, reach);
        case tag("stco"):
        case tag("stss"):
        case tag("stps"):
            return room < 8 || holds(be32(b.data() + 4), 4, 8, reach);
        case tag("co64"):
            return room < 8 || holds(be32(b.data() + 4), 8, 8, reach);
        case tag("sbgp"): {
            // Version 1 carries a parameter before the count.
            const std::int64_t header = version == 1 ? 16 : 12;
            return room < header || holds(be32(b.data() + header - 4), 8, header, reach);
        }
        case tag("stsc"):
            return room < 8 || holds(be32(b.data() + 4), 12, 8, reach);
        // (An edit list is read as far as its own box holds, whatever count
        // it claims.)
        case tag("stsz"): {
            if (room < 12)
                return true;
            const std::uint32_t each = be32(b.data() + 4);
            const std::uint32_t count = be32(b.data() + 8);
            if (each != 0)
                return samplesFit(count) && std::uint64_t{count} * each <= static_cast<std::uint64_t>(size_);
            return holds(count, 4, 12, reach);
        }
        case tag("stz2"): {
            if (room < 12)
                return true;
            const std::uint64_t bits = std::uint64_t{be32(b.data() + 8)} * std::max<std::uint8_t>(b[7], 4);
            return (bits + 7) / 8 <= static_cast<std::uint64_t>(reach - 12);
        }
        case tag("trun"): {
            if (room < 8)
                return true;
            const std::uint64_t count = be32(b.data() + 4);
            const std::int64_t header = 8 + ((flags & 0x1) != 0 ? 4 : 0) + ((flags & 0x4) != 0 ? 4 : 0);
            std::uint64_t each = 0;
            for (std::uint32_t field : {0x100u, 0x200u, 0x400u, 0x800u})
                each += (flags & field) != 0 ? 4 : 0;
            // A fragment's run costs the demuxer an index entry a sample
            // besides what it reads: kept to its fragment box.
            return samplesFit(count) && (each == 0 || holds(count, each, header, topEnd_ - begin));
        }
        default:
            return true;
        }
    }

    const ByteReader& read_;
    std::int64_t size_;
    std::int64_t topEnd_ = 0; // the end of the box at the top being walked
};

// Whether the sync samples of each sample table box in [begin, end) are
// named in rising order, from 1 up to its count of samples. The demuxer
// takes them in turn as the samples pass, so one out of order leaves the
// key frames after it unmarked, and the samples it names may be no key
// pictures at all. `topEnd` is the end of the box at the top, `fileSize`
// the size of the file.
bool syncSamplesInOrder(const ByteReader& read, std::int64_t begin, std::int64_t end, std::int64_t topEnd,
                        std::int64_t fileSize, int depth)
{
    if (depth > 16)
        return true;
    std::optional<std::uint64_t> samples;
    std::optional<Box> sync;
    std::array<std::uint8_t, 12> head{};
    std::int64_t at = begin;
    while (const std::optional<Box> box = readBox(read, at, end)) {
        if (depth == 0)
            topEnd = box->end;
        if (isContainer(box->type) && !syncSamplesInOrder(read, box->body, box->end, topEnd, fileSize, depth + 1))
            return false;
        if ((box->type == tag("stsz") || box->type == tag("stz2")) && read(box->body, head.data(), 12) == 12)
            samples = be32(head.data() + 8);
        if (box->type == tag("stss"))
            sync = box;
        at = box->end;
    }
    if (!sync || read(sync->body, head.data(), 8) < 8)
        return true;
    // As many entries as the table claims, read on past its box as the
    // demuxer does (movTablesFit keeps that within tableReach).
    const std::int64_t first = sync->body + 8;
    const std::int64_t reach = tableReach(topEnd, fileSize);
    const std::int64_t count = std::min<std::int64_t>(be32(head.data() + 4), std::max<std::int64_t>(0, reach - first) / 4);
    std::array<std::uint8_t, 4096> chunk{};
    std::uint64_t previous = 0;
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t wanted = std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()) / 4, count - done);
        const std::int64_t got = read(first + done * 4, chunk.data(), wanted * 4) / 4;
        if (got <= 0)
            break;
        for (std::int64_t i = 0; i < got; ++i) {
            const std::uint64_t sample = be32(chunk.data() + i * 4);
            if (sample <= previous || (samples && sample > *samples))
                return false;
            previous = sample;
        }
        done += got;
    }
    return true;
}

// The first box of `type` in [begin, end), nothing without one.
std::optional<Box> childBox(const ByteReader& read, std::int64_t begin, std::int64_t end, std::uint32_t type)
{
    std::int64_t at = begin;
    while (const std::optional<Box> box = readBox(read, at, end)) {
        if (box->type == type)
            return box;
        at = box->end;
    }
    return std::nullopt;
}

// A track whose media handler is video.
bool isVideoTrack(const ByteReader& read, const Box& track)
{
    const std::optional<Box> media = childBox(read, track.body, track.end, tag("mdia"));
    const std::optional<Box> handler = media ? childBox(read, media->body, media->end, tag("hdlr")) : std::nullopt;
    std::array<std::uint8_t, 12> head{};
    return handler && handler->end - handler->body >= 12 && read(handler->body, head.data(), 12) == 12
        && be32(head.data() + 8) == tag("vide");
}

// The entries of an edit list box; nothing where the demuxer is left to
// play it as it does (a version or rate it does not take as written).
std::optional<std::vector<MovEdit>> editEntries(const ByteReader& read, const Box& list)
{
    std::array<std::uint8_t, 8> head{};
    if (list.end - list.body < 8 || read(list.body, head.data(), 8) < 8)
        return std::nullopt;
    const std::uint8_t version = head[0];
    if (version > 1)
        return std::nullopt;
    const std::int64_t each = version == 1 ? 20 : 12;
    // As many entries as its box holds, whatever it claims.
    const std::int64_t count = std::min<std::int64_t>(be32(head.data() + 4), (list.end - list.body - 8) / each);
    std::vector<MovEdit> entries;
    std::array<std::uint8_t, 20> entry{};
    for (std::int64_t i = 0; i < count; ++i) {
        if (read(list.body + 8 + i * each, entry.data(), each) < each)
            return std::nullopt;
        MovEdit edit;
        if (version == 1) {
            edit.duration = static_cast<std::int64_t>(be64(entry.data()));
            edit.mediaTime = static_cast<std::int64_t>(be64(entry.data() + 8));
        } else {
            edit.duration = be32(entry.data());
            edit.mediaTime = static_cast<std::int32_t>(be32(entry.data() + 4));
        }
        if (be32(entry.data() + each - 4) != 0x10000 || edit.duration < 0 || edit.mediaTime < -1)
            return std::nullopt;
        entries.push_back(edit);
    }
    return entries;
}

} // namespace

MovEdits movVideoEdits(const ByteReader& read, std::int64_t size)
{
    MovEdits edits;
    std::array<std::uint8_t, 32> head{};
    if (size < 8 || read(0, head.data(), 8) < 8 || !isTopLevel(be32(head.data() + 4)))
        return edits;
    const std::optional<Box> movie = childBox(read, 0, size, tag("moov"));
    const std::optional<Box> header = movie ? childBox(read, movie->body, movie->end, tag("mvhd")) : std::nullopt;
    if (!header || read(header->body, head.data(), 32) < 24)
        return edits;
    edits.movieScale = be32(head.data() + (head[0] == 1 ? 20 : 12));
    std::int64_t at = movie->body;
    while (const std::optional<Box> track = readBox(read, at, movie->end)) {
        at = track->end;
        if (track->type != tag("trak") || !isVideoTrack(read, *track))
            continue;
        const std::optional<Box> box = childBox(read, track->body, track->end, tag("edts"));
        const std::optional<Box> list = box ? childBox(read, box->body, box->end, tag("elst")) : std::nullopt;
        if (list) {
            if (std::optional<std::vector<MovEdit>> entries = editEntries(read, *list))
                edits.entries = std::move(*entries);
        }
        break;
    }
    return edits;
}

bool editShowsTrack(const MovEdits& edits, std::size_t entry)
{
    for (std::size_t i = 0; i <= entry && i < edits.entries.size(); ++i) {
        if (edits.entries[i].mediaTime >= 0)
            return true;
    }
    return false;
}

bool editsSplice(const MovEdits& edits)
{
    if (edits.movieScale <= 0)
        return false;
    int spans = 0;
    for (std::size_t i = 0; i < edits.entries.size(); ++i)
        spans += editShowsTrack(edits, i) && edits.entries[i].duration > 0 ? 1 : 0;
    return spans > 1;
}

ByteReader memoryReader(const std::uint8_t* data, std::int64_t size)
{
    return [data, size](std::int64_t at, std::uint8_t* out, std::int64_t length) -> std::int64_t {
        const std::int64_t count = std::clamp<std::int64_t>(size - at, 0, length);
        if (count > 0)
            std::memcpy(out, data + at, static_cast<std::size_t>(count));
        return count;
    };
}

bool movTablesFit(const ByteReader& read, std::int64_t size)
{
    std::array<std::uint8_t, 8> head{};
    if (size < 8 || read(0, head.data(), 8) < 8)
        return true;
    // Only a file that begins with a box of this family is looked at.
    if (!isTopLevel(be32(head.data() + 4)))
        return true;
    return TableCheck(read, size).walk(0, size, 0);
}

bool movSyncSamplesInOrder(const ByteReader& read, std::int64_t size)
{
    std::array<std::uint8_t, 8> head{};
    if (size < 8 || read(0, head.data(), 8) < 8 || !isTopLevel(be32(head.data() + 4)))
        return true;
    return syncSamplesInOrder(read, 0, size, size, size, 0);
}

std::vector<MediaData> movMediaData(const ByteReader& read, std::int64_t size)
{
    std::vector<MediaData> spans;
    std::array<std::uint8_t, 8> head{};
    if (size < 8 || read(0, head.data(), 8) < 8 || !isTopLevel(be32(head.data() + 4)))
        return spans;
    std::int64_t at = 0;
    while (const std::optional<Box> box = readBox(read, at, size)) {
        if (box->type == tag("mdat"))
            spans.push_back({box->body, box->end});
        at = box->end;
    }
    return spans;
}

std::int64_t readAt(int fd, std::uint8_t* out, std::int64_t from, std::int64_t length)
{
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, out + done, static_cast<std::size_t>(length - done), from + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -errno;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace marlo::platform
