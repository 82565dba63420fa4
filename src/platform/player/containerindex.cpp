#include "platform/player/containerindex.h"

#include "platform/player/ffmpegptr.h"
#include "platform/player/movtables.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <vector>

namespace marlo::platform {

namespace {

// Bytes at the start of each picture that are read from the disk: the
// demuxer's parser takes the picture type and key frame flag from the
// headers there (an MPEG-4 picture header, H.264's parameter sets, SEI and
// first slice header). They decide the presentation stamps of an AVI and
// which packets of an MP4 are key frames, so they must be the file's own.
constexpr std::int64_t kPictureHeadBytes = 4096;
constexpr int kBufferSize = 32768; // as the file protocol's
// Pictures this long on average lie too far apart for the kernel's read-ahead
// to join their starts into one read; the starts of the next few are then
// asked for ahead, so the disk works on several at once.
constexpr std::int64_t kFarApart = std::int64_t{128} << 10;
constexpr std::size_t kHeadsAhead = 32;

struct Span {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// A local file read through positioned reads; once `sparse` is set, the
// bytes inside `skipped` are not read but given as zeros.
struct SparseFile {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t position = 0;
    const std::atomic<bool>* cancel = nullptr;
    std::vector<Span> skipped; // ascending, disjoint
    std::vector<Span> heads; // ascending: picture starts to ask for ahead, if any
    std::size_t advised = 0; // heads before this one were asked for
    bool sparse = false;

    SparseFile() = default;
    SparseFile(const SparseFile&) = delete;
    SparseFile& operator=(const SparseFile&) = delete;
    ~SparseFile()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // Reads [from, from + length) of the file, all of it unless the file
    // ends; FFmpeg's error codes are the negated errno values.
    int readReal(std::uint8_t* out, std::int64_t from, std::int64_t length) const
    {
        return static_cast<int>(readAt(fd, out, from, length));
    }

    void askAhead(std::int64_t from)
    {
        const auto next = std::upper_bound(heads.begin(), heads.end(), from,
                                           [](std::int64_t at, const Span& s) { return at < s.end; });
        const std::size_t first = static_cast<std::size_t>(next - heads.begin());
        advised = std::max(advised, first);
        for (; advised < heads.size() && advised < first + kHeadsAhead; ++advised)
            ::posix_fadvise(fd, heads[advised].begin, heads[advised].end - heads[advised].begin, POSIX_FADV_WILLNEED);
    }

    int read(std::uint8_t* out, int wanted)
    {
        if (cancel->load())
            return AVERROR_EXIT;
        if (position >= size || wanted <= 0)
            return AVERROR_EOF;
        const std::int64_t end = std::min<std::int64_t>(size, position + wanted);
        std::int64_t cursor = position;
        auto span = skipped.end();
        if (sparse && !heads.empty())
            askAhead(cursor);
        if (sparse)
            span = std::upper_bound(skipped.begin(), skipped.end(), cursor,
                                    [](std::int64_t at, const Span& s) { return at < s.end; });
        while (cursor < end) {
            std::uint8_t* const target = out + (cursor - position);
            if (span != skipped.end() && span->begin <= cursor) {
                const std::int64_t stop = std::min(end, span->end);
                std::memset(target, 0, static_cast<std::size_t>(stop - cursor));
                cursor = stop;
                ++span;
                continue;
            }
            const std::int64_t stop = span != skipped.end() ? std::min(end, span->begin) : end;
            const int got = readReal(target, cursor, stop - cursor);
            if (got < 0 && cursor == position)
                return got;
            if (got < 0)
                break; // what was read so far; the error comes with the next read
            cursor += got;
            if (cursor < stop)
                break; // the file is shorter than it was
        }
        const int done = static_cast<int>(cursor - position);
        position = cursor;
        return done > 0 ? done : AVERROR_EOF;
    }

    std::int64_t seek(std::int64_t offset, int whence)
    {
        std::int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = position + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (target < 0)
            return AVERROR(EINVAL);
        position = target;
        return target;
    }
};

int readSparse(void* opaque, std::uint8_t* buffer, int size)
{
    return static_cast<SparseFile*>(opaque)->read(buffer, size);
}

std::int64_t seekSparse(void* opaque, std::int64_t offset, int whence)
{
    return static_cast<SparseFile*>(opaque)->seek(offset, whence);
}

struct IoFreer {
    void operator()(AVIOContext* io) const
    {
        if (io != nullptr)
            av_freep(static_cast<void*>(&io->buffer));
        avio_context_free(&io);
    }
};
using IoPtr = std::unique_ptr<AVIOContext, IoFreer>;

// Whether [begin, end) lies inside one of the media data boxes (ascending).
bool insideMediaData(const std::vector<MediaData>& data, std::int64_t begin, std::int64_t end)
{
    const auto after = std::upper_bound(data.begin(), data.end(), begin,
                                        [](std::int64_t at, const MediaData& box) { return at < box.begin; });
    return after != data.begin() && end <= std::prev(after)->end;
}

// A NAL unit header that a stream of this codec may hold.
bool validNalHeader(int codecId, const std::uint8_t* header)
{
    if ((header[0] & 0x80) != 0)
        return false; // the forbidden bit
    if (codecId == AV_CODEC_ID_HEVC)
        return (header[1] & 0x07) != 0; // the temporal layer, plus one
    const int type = header[0] & 0x1f;
    const int reference = header[0] >> 5;
    if (type == 0)
        return false;
    if (type == 5)
        return reference != 0; // an IDR picture is a reference
    if (type == 6 || (type >= 9 && type <= 12))
        return reference == 0; // SEI, delimiters, end marks and filler never are
    return true;
}

struct InputCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;

} // namespace

// The places in decode order of the pictures, in the order the decoder
// shows them, as the pictures tell it: MPEG-1/2 and MPEG-4 part 2 by their
// types (a B picture at once, the others when the next of them comes), H.264
// and H.265 by their order counts. Empty where they do not tell, or tell of
// two pictures shown at once.
std::vector<std::int64_t> shownByDecoder(const std::vector<PacketStamp>& packets)
{
    std::vector<std::int64_t> order;
    order.reserve(packets.size());
    if (std::all_of(packets.begin(), packets.end(), [](const PacketStamp& p) { return p.picture >= 0; })) {
        std::int64_t held = -1;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            if (packets[i].picture == 2) {
                order.push_back(static_cast<std::int64_t>(i));
                continue;
            }
            if (held >= 0)
                order.push_back(held);
            held = static_cast<std::int64_t>(i);
        }
        if (held >= 0)
            order.push_back(held);
        return order;
    }
    if (packets.empty()
        || !std::all_of(packets.begin(), packets.end(), [](const PacketStamp& p) { return p.shown != FrameIndex::kNoStamp; }))
        return order;
    for (std::size_t i = 0; i < packets.size(); ++i)
        order.push_back(static_cast<std::int64_t>(i));
    std::sort(order.begin(), order.end(), [&packets](std::int64_t a, std::int64_t b) {
        return packets[static_cast<std::size_t>(a)].shown < packets[static_cast<std::size_t>(b)].shown;
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (packets[static_cast<std::size_t>(order[i])].shown == packets[static_cast<std::size_t>(order[i - 1])].shown)
            return {};
    }
    return order;
}

std::optional<PacketScan> scanFromContainerIndex(const MediaSource& source, int stream,
                                                 const std::atomic<bool>& cancel)
{
    if (source.isMemory() || source.address.kind != SourceAddressKind::LocalFile || stream < 0)
        return std::nullopt;
    SparseFile file;
    file.cancel = &cancel;
    file.fd = ::open(QFile::encodeName(source.address.text).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    file.size = status.st_size;
    const ByteReader bytes = [&file](std::int64_t at, std::uint8_t* out, std::int64_t length) {
        return readAt(file.fd, out, at, length);
    };
    // A table of sync samples out of order: the full scan decides.
    if (!movTablesFit(bytes, file.size) || !movSyncSamplesInOrder(bytes, file.size))
        return std::nullopt;

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (buffer == nullptr)
        return std::nullopt;
    IoPtr io(avio_alloc_context(buffer, kBufferSize, 0, &file, readSparse, nullptr, seekSparse));
    if (!io) {
        av_free(buffer);
        return std::nullopt;
    }
    PacketPtr packet(av_packet_alloc());
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr || !packet) {
        avformat_free_context(raw);
        return std::nullopt;
    }
    // Opened as the scan opens the file, under the same name and options, so
    // that the demuxer makes the same choices.
    raw->pb = io.get();
    raw->interrupt_callback.callback = [](void* flag) {
        return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
    };
    raw->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&cancel);
    const MediaOpenTarget target = mediaOpenTarget(source.address);
    AVDictionary* options = mediaOpenOptions(target, source.address);
    addVideoOpenOptions(&options, source);
    const int opened = avformat_open_input(&raw, target.url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt; // the context is freed on failure
    InputPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0 || static_cast<unsigned>(stream) >= format->nb_streams)
        return std::nullopt;
    AVStream* const video = format->streams[stream];
    const std::int64_t offset = indexEntryOffset(format->iformat);
    const int entries = avformat_index_get_entries_count(video);
    if (video->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || offset < 0 || entries <= 0 ||
        video->nb_frames != entries)
        return std::nullopt;

    // Where each picture is, in decode order; all of them inside the file.
    std::vector<Span> pictures;
    pictures.reserve(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(video, i);
        if (entry == nullptr || entry->pos < 0 || entry->size < 0)
            return std::nullopt;
        const std::int64_t begin = entry->pos + offset;
        const std::int64_t end = begin + entry->size;
        if (end > file.size)
            return std::nullopt;
        pictures.push_back({begin, end});
    }
    std::int64_t total = 0;
    for (const Span& picture : pictures) {
        total += picture.end - picture.begin;
        if (picture.end - picture.begin > kPictureHeadBytes)
            file.skipped.push_back({picture.begin + kPictureHeadBytes, picture.end});
    }
    const auto byStart = [](const Span& a, const Span& b) { return a.begin < b.begin; };
    std::sort(file.skipped.begin(), file.skipped.end(), byStart);
    if (total / entries >= kFarApart) {
        for (const Span& picture : pictures)
            file.heads.push_back({picture.begin, std::min(picture.end, picture.begin + kPictureHeadBytes)});
        std::sort(file.heads.begin(), file.heads.end(), byStart);
    }
    for (std::size_t i = 1; i < file.skipped.size(); ++i) {
        if (file.skipped[i].begin < file.skipped[i - 1].end)
            return std::nullopt; // pictures sharing bytes: not an index to trust
    }
    if (isMovFamily(format->iformat)) {
        // Samples lie in the media data, not in the tables or past the end.
        const std::vector<MediaData> data = movMediaData(bytes, file.size);
        for (const Span& picture : pictures) {
            if (!insideMediaData(data, picture.begin, picture.end))
                return std::nullopt;
        }
    }

    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    file.sparse = true;
    PacketScan scan;
    scan.packets.reserve(pictures.size());
    PacketLister lister(*video->codecpar);
    // Only the start of a picture is in its packet; what the lister looks
    // at further in (the lengths of H.264's units) is read from the disk.
    const ByteReader sample = [&file, &packet](std::int64_t at, std::uint8_t* out, std::int64_t length) -> std::int64_t {
        const std::int64_t read = std::min<std::int64_t>(packet->size, kPictureHeadBytes);
        if (at + length <= read) {
            std::memcpy(out, packet->data + at, static_cast<std::size_t>(length));
            return length;
        }
        return file.readReal(out, packet->pos + at, length);
    };
    while (!cancel.load() && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            // Every packet must be the picture the index names, whole.
            const std::size_t number = scan.packets.size();
            if (number >= pictures.size() || packet->pos != pictures[number].begin ||
                packet->size != pictures[number].end - pictures[number].begin)
                return std::nullopt;
            lister.add(*packet, scan.packets, sample);
            if (scan.packets.back().misplaced)
                return std::nullopt; // the full scan reads it whole and decides
        }
        av_packet_unref(packet.get());
    }
    if (cancel.load() || scan.packets.size() != pictures.size())
        return std::nullopt;
    // Packets that contradict the table (stamps, places or picture starts):
    // the full scan decides what they are.
    if (!packetsAgree(format->iformat, scan.packets))
        return std::nullopt;
    scan.agreed = true;
    return scan;
}

bool isMovFamily(const AVInputFormat* format)
{
    return format != nullptr && std::strcmp(format->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

std::int64_t indexEntryOffset(const AVInputFormat* format)
{
    if (format == nullptr)
        return -1;
    if (std::strcmp(format->name, "avi") == 0)
        return 8; // the entry points at the chunk header
    if (isMovFamily(format))
        return 0;
    return -1;
}

int nalLengthSize(const AVCodecParameters& codec)
{
    const std::uint8_t* extra = codec.extradata;
    const int size = codec.extradata_size;
    if (extra == nullptr)
        return 0;
    // A decoder configuration record, not parameter sets behind start codes.
    if (codec.codec_id == AV_CODEC_ID_H264 && size >= 7 && extra[0] == 1)
        return (extra[4] & 0x03) + 1;
    if (codec.codec_id == AV_CODEC_ID_HEVC && size >= 23 && (extra[0] != 0 || extra[1] != 0 || extra[2] > 1))
        return (extra[21] & 0x03) + 1;
    return 0;
}

bool nalUnitsChain(int codecId, int lengthSize, std::int64_t size, const ByteReader& read)
{
    // More units than this in one picture are damage, not slices.
    constexpr int kMostUnits = 4096;
    const int header = codecId == AV_CODEC_ID_HEVC ? 2 : 1;
    const int wanted = lengthSize + header;
    std::int64_t at = 0;
    for (int units = 0; at < size; ++units) {
        std::array<std::uint8_t, 8> field{};
        if (units == kMostUnits || at + wanted > size || read(at, field.data(), wanted) < wanted)
            return false;
        std::uint64_t length = 0;
        for (int i = 0; i < lengthSize; ++i)
            length = (length << 8) | field[static_cast<std::size_t>(i)];
        if (length < static_cast<std::uint64_t>(header) || length > static_cast<std::uint64_t>(size - at - lengthSize)
            || !validNalHeader(codecId, field.data() + lengthSize))
            return false;
        at += lengthSize + static_cast<std::int64_t>(length);
    }
    return true;
}

void markOutsideMediaData(const AVInputFormat* format, const MediaSource& source, std::vector<PacketStamp>& packets)
{
    if (!isMovFamily(format))
        return;
    withSourceBytes(source, [&packets](const ByteReader& read, std::int64_t size) {
        const std::vector<MediaData> data = movMediaData(read, size);
        for (PacketStamp& packet : packets) {
            if (packet.pos >= 0 && !insideMediaData(data, packet.pos, packet.pos + packet.size))
                packet.misplaced = true;
        }
    });
}

bool presentationStampsAgree(const std::vector<PacketStamp>& packets)
{
    // One frame each, every picture shown within the decoder's reorder
    // window of its place in decode order.
    constexpr std::int64_t kMaxReorder = 16;
    std::vector<std::pair<std::int64_t, std::int64_t>> shown; // stamp, place in decode order
    shown.reserve(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].pts == FrameIndex::kNoStamp)
            return false;
        shown.emplace_back(packets[i].pts, static_cast<std::int64_t>(i));
    }
    std::sort(shown.begin(), shown.end());
    // Closer than half the usual distance, a stamp names two frames.
    std::vector<std::int64_t> gaps;
    gaps.reserve(shown.size());
    for (std::size_t rank = 1; rank < shown.size(); ++rank)
        gaps.push_back(shown[rank].first - shown[rank - 1].first);
    const std::int64_t least = gaps.empty() ? 0 : *std::min_element(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
        if (2 * least < gaps[gaps.size() / 2])
            return false;
    }
    for (std::size_t rank = 0; rank < shown.size(); ++rank) {
        if (std::llabs(static_cast<std::int64_t>(rank) - shown[rank].second) > kMaxReorder)
            return false;
    }
    // Where the pictures themselves tell the order the decoder shows them
    // in, the stamps must give that order.
    const std::vector<std::int64_t> decoderOrder = shownByDecoder(packets);
    if (decoderOrder.empty()) {
        // Some pictures' types not known (a damaged picture header): each B
        // picture still comes before the anchor sent before it, where that
        // one's type is known. (Stamps in decode order, from a time table
        // that the demuxer dropped, put it after.)
        std::optional<std::size_t> anchor;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            if (packets[i].picture == 2 && anchor && packets[i].pts >= packets[*anchor].pts)
                return false;
            if (packets[i].picture != 2)
                anchor = packets[i].picture >= 0 ? std::optional<std::size_t>(i) : std::nullopt;
        }
        return true;
    }
    for (std::size_t rank = 0; rank < shown.size(); ++rank) {
        if (shown[rank].second != decoderOrder[rank])
            return false;
    }
    return true;
}

bool packetsAgree(const AVInputFormat* format, const std::vector<PacketStamp>& packets)
{
    // One picture that does not begin as a picture is damage to that
    // picture; more are a table that names the wrong bytes.
    int contradicted = 0;
    bool stamped = true;
    for (const PacketStamp& packet : packets) {
        contradicted += packet.contradicted ? 1 : 0;
        if (contradicted > 1 || packet.misplaced)
            return false;
        stamped = stamped && packet.pts != FrameIndex::kNoStamp;
    }
    if (stamped && !presentationStampsAgree(packets))
        return false;
    // Places, where the container keeps a table of pictures: no two share
    // bytes, and AVI's follow the file.
    if (indexEntryOffset(format) < 0)
        return true;
    const bool inFileOrder = std::strcmp(format->name, "avi") == 0;
    std::vector<Span> places;
    places.reserve(packets.size());
    for (const PacketStamp& packet : packets) {
        if (packet.pos < 0 || packet.size <= 0)
            continue;
        if (inFileOrder && !places.empty() && packet.pos < places.back().end)
            return false;
        places.push_back({packet.pos, packet.pos + packet.size});
    }
    const auto byStart = [](const Span& a, const Span& b) { return a.begin < b.begin; };
    if (!std::is_sorted(places.begin(), places.end(), byStart))
        std::sort(places.begin(), places.end(), byStart);
    for (std::size_t i = 1; i < places.size(); ++i) {
        if (places[i].begin < places[i - 1].end)
            return false;
    }
    return true;
}

bool demuxerIndexAgrees(const AVFormatContext& format, int stream, const std::vector<PacketStamp>& packets)
{
    if (stream < 0 || static_cast<unsigned>(stream) >= format.nb_streams)
        return false;
    const std::int64_t offset = indexEntryOffset(format.iformat);
    if (offset < 0)
        return true; // not a table of pictures
    // Where the packets of each decode stamp lie; a stamp given twice is
    // not one a jump by stamp can find.
    std::vector<std::pair<std::int64_t, std::int64_t>> byStamp;
    byStamp.reserve(packets.size());
    for (const PacketStamp& packet : packets)
        byStamp.emplace_back(packet.dts, packet.pos);
    if (!std::is_sorted(byStamp.begin(), byStamp.end()))
        std::sort(byStamp.begin(), byStamp.end());
    AVStream* const video = format.streams[stream];
    const int entries = avformat_index_get_entries_count(video);
    // The entries come in stamp order: each is looked for from where the
    // one before was found.
    auto from = byStamp.begin();
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(video, i);
        if (entry == nullptr || (entry->flags & AVINDEX_DISCARD_FRAME) != 0)
            continue;
        const std::pair<std::int64_t, std::int64_t> wanted(entry->timestamp, INT64_MIN);
        if (from != byStamp.begin() && !(*std::prev(from) < wanted))
            from = byStamp.begin();
        auto at = from;
        for (int step = 0; step < 4 && at != byStamp.end() && *at < wanted; ++step)
            ++at;
        if (at != byStamp.end() && *at < wanted)
            at = std::lower_bound(at, byStamp.end(), wanted);
        from = at;
        if (at == byStamp.end() || at->first != entry->timestamp)
            return false;
        if (std::next(at) != byStamp.end() && std::next(at)->first == entry->timestamp)
            return false;
        if (at->second >= 0 && entry->pos >= 0 && at->second != entry->pos + offset)
            return false;
    }
    return true;
}

PacketScan listVideoPackets(const MediaSource& source, int stream, const std::atomic<bool>& cancel)
{
    std::optional<PacketScan> indexed = scanFromContainerIndex(source, stream, cancel);
    if (indexed)
        return std::move(*indexed);
    return scanVideoPackets(source, stream, cancel);
}

} // namespace marlo::platform
