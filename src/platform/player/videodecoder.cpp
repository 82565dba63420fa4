#include "platform/player/videodecoder.h"

#include "platform/player/containerindex.h"
#include "platform/player/playererror.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace marlo::platform {

namespace {

// Outputs of decodeForwardTo: the first frame after a seek lies past the
// target; the frame to start from could not be placed.
constexpr int kOvershoot = 1001;
constexpr int kUnplaced = 1002;
// The decoder met damage while decoding with frame threads into recycled
// buffers: what it made of it may depend on their timing and on what the
// buffers held, so the request starts again without either.
constexpr int kRestart = 1003;
// A run drained for a seek ended without the frame for sure: it is read
// again without draining.
constexpr int kDrained = 1004;
// A fill gave up its run for a request (see VideoDecoder::fill).
constexpr int kYield = 1005;
// The first picture after a seek by stamp is a damaged key picture: it is
// judged where its packet is known (see VideoDecoder::receive).
constexpr int kDamagedKey = 1006;
// A key frame to replay from shows up within this many packets after its own.
constexpr std::int64_t kSyncWindow = 64;
// Without presentation stamps a key frame's place is only known from its
// decode order, which runs ahead of the presentation by the pictures shown
// before it; looking this many frames earlier avoids most second tries.
constexpr std::int64_t kLeadSlack = 3;
// A damaged stream may hold some undecodable packets; this many in a row
// without a picture mean the rest is not worth trying. Where presentation
// stamps number the frames, a gap of this many frames without a picture is
// refused instead, and the frames after it are still reached.
constexpr int kMaxBadPackets = 8;
// Most packets a picture is sent before the last it is shown after.
constexpr std::int64_t kReorderReach = 32;
// Decoding on is preferred to a seek while it costs at most this many frames
// more than decoding from the key frame.
constexpr std::int64_t kForwardSlack = 24;
// A seek that passes B pictures is drained (see planRun) when a step on
// from it reads at most this many packets again.
constexpr std::int64_t kSparseDrain = 8;
// Runs a fill makes at most after one request (the group of the frame and
// the one before, in short groups).
constexpr int kFillRuns = 3;

bool isKeyFrame(const AVFrame* frame)
{
    return frame->key_frame != 0 || frame->pict_type == AV_PICTURE_TYPE_I;
}

// The decoder found errors in the picture and hid them.
bool isDamaged(const AVFrame* frame)
{
    return frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
}

// How a picture buffer is cleared before the decoder makes the picture in
// it (see VideoDecoder::clearedBuffer): eight-bit YUV to two greys byte by
// byte in turn (by the parity of the byte's address), so what is left
// unmade of a damaged picture shows as neither black nor white, and a
// picture that is itself flat mid grey holds no such stripes; other formats
// to zero.
struct Clearing {
    std::uint8_t even = 0;
    std::uint8_t odd = 0;
    std::uint8_t at(const std::uint8_t* byte) const
    {
        return (reinterpret_cast<std::uintptr_t>(byte) & 1) == 0 ? even : odd;
    }
};

Clearing clearingOf(const AVPixFmtDescriptor* format)
{
    const bool greyable = format != nullptr && (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0
        && format->nb_components >= 3 && format->comp[0].depth == 8;
    return greyable ? Clearing{0x78, 0x88} : Clearing{};
}

void clearBytes(std::uint8_t* data, std::size_t size, const Clearing& clearing)
{
    if (clearing.even == clearing.odd) {
        std::memset(data, clearing.even, size);
        return;
    }
    std::size_t at = 0;
    if (size > 0 && clearing.at(data) != clearing.even)
        data[at++] = clearing.odd;
    // Eight bytes at a time, from an even address on.
    std::uint8_t bytes[8];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = i % 2 == 0 ? clearing.even : clearing.odd;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    for (; at + sizeof word <= size; at += sizeof word)
        std::memcpy(data + at, &word, sizeof word);
    for (; at < size; ++at)
        data[at] = clearing.at(data + at);
}

// Whether a picture made in a cleared buffer has a part its decoder left
// unmade: the H.265 decoder ends a slice whose data a damaged byte turned
// into an early end without a word, and the blocks after it keep what the
// buffer was cleared with. (Its motion vectors there are what an older
// picture left, which the pictures made from this one read, so they come
// out otherwise on another way to them or with other threads.) Looked at
// in the middle of every 16 x 16 block, where the filters at block edges
// reach none of the points; a picture whose points in a block all hold the
// cleared bytes exactly was made so only where it has their stripes.
bool leftUnmade(const AVFrame* frame)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (format == nullptr || (format->flags & (AV_PIX_FMT_FLAG_PLANAR)) == 0 || format->nb_components < 3
        || (format->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0)
        return false;
    const Clearing cleared = clearingOf(format);
    const bool wide = format->comp[0].depth > 8;
    const auto holdsCleared = [&](int plane, int x, int y) {
        const std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
        if (!wide)
            return row[x] == cleared.at(row + x);
        return row[2 * x] == cleared.at(row + 2 * x) && row[2 * x + 1] == cleared.at(row + 2 * x + 1);
    };
    constexpr int kBlock = 16;
    const int chromaX = kBlock / 2 >> format->log2_chroma_w;
    const int chromaY = kBlock / 2 >> format->log2_chroma_h;
    for (int y = 0; y + kBlock <= frame->height; y += kBlock) {
        for (int x = 0; x + kBlock <= frame->width; x += kBlock) {
            if (holdsCleared(0, x + 4, y + 4) && holdsCleared(0, x + 11, y + 4) && holdsCleared(0, x + 4, y + 11)
                && holdsCleared(0, x + 11, y + 11)
                && holdsCleared(1, (x >> format->log2_chroma_w) + chromaX, (y >> format->log2_chroma_h) + chromaY)
                && holdsCleared(2, (x >> format->log2_chroma_w) + chromaX, (y >> format->log2_chroma_h) + chromaY))
                return true;
        }
    }
    return false;
}

// Whether the decoder told of damage in a picture, or (H.265, in a cleared
// buffer) left a part of it unmade.
bool madeDamaged(const AVCodecContext* context, const AVFrame* frame)
{
    return isDamaged(frame) || (context->codec_id == AV_CODEC_ID_HEVC && leftUnmade(frame));
}

// Whether a key picture decodes on its own without errors, on a decoder of
// one thread (which tells of every error it finds).
bool decodesWhole(AVCodecContext* context, const AVPacket* packet)
{
    bool whole = false;
    FramePtr picture(av_frame_alloc());
    if (picture && avcodec_send_packet(context, packet) >= 0 && avcodec_send_packet(context, nullptr) >= 0) {
        const int result = avcodec_receive_frame(context, picture.get());
        whole = result == 0 && !madeDamaged(context, picture.get());
    }
    avcodec_flush_buffers(context);
    return whole;
}

// Whether a sample aspect ratio is one pictures are made with: anamorphic
// pictures stretch or narrow their samples a few times at the most (2:1 is
// the widest in use). One far beyond (a damaged header's 1409:1) would show
// each picture hundreds of thousands of pixels wide, and converting it took
// seconds a frame: its samples are shown square.
bool plausibleSampleAspect(AVRational sar)
{
    constexpr std::int64_t kMostStretch = 4;
    return sar.num > 0 && sar.den > 0 && sar.num <= kMostStretch * sar.den && sar.den <= kMostStretch * sar.num;
}

std::int64_t stampOrNone(std::int64_t value)
{
    return value == AV_NOPTS_VALUE ? FrameIndex::kNoStamp : value;
}

// The stamp of a decoded picture: the presentation stamp of the packet it
// was made from where there is one. (The decoder's best guess switches to
// the decode stamps once it has seen stamps out of order, which depends on
// what it decoded before.)
std::int64_t pictureStamp(const AVFrame* frame)
{
    return stampOrNone(frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp);
}

// What a scan keeps of one video packet.
PacketStamp packetStamp(const AVPacket& packet)
{
    PacketStamp stamp;
    stamp.pts = stampOrNone(packet.pts);
    stamp.dts = stampOrNone(packet.dts);
    stamp.pos = packet.pos;
    stamp.size = packet.size;
    stamp.key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    return stamp;
}

// Finds a key packet again after a jump: its size and first bytes (for
// MPEG pictures they hold the group's time code, so no two groups share one).
std::uint64_t packetPrint(const AVPacket* packet)
{
    std::uint64_t hash = 1469598103934665603ULL;
    const auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    const auto size = static_cast<std::uint32_t>(packet->size);
    for (int shift = 0; shift < 32; shift += 8)
        mix(static_cast<std::uint8_t>(size >> shift));
    const int length = std::min(packet->size, 512);
    for (int i = 0; i < length; ++i)
        mix(packet->data[i]);
    return hash == 0 ? 1 : hash;
}

// The first MPEG-1/2 picture header in a packet (its bytes after the start
// code), or nullptr without one.
const std::uint8_t* pictureHeader(const AVPacket* packet)
{
    const std::uint8_t* data = packet->data;
    for (int i = 0; i + 5 < packet->size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0)
            return data + i + 4;
    }
    return nullptr;
}

// The temporal reference of the first MPEG-1/2 picture header in a packet:
// the picture's place in showing order within its group; -1 without one.
int pictureOrder(const AVPacket* packet)
{
    const std::uint8_t* header = pictureHeader(packet);
    return header == nullptr ? -1 : (header[0] << 2) | (header[1] >> 6);
}

// The coding type of the first MPEG-1/2 picture in a packet as
// PacketStamp::picture gives it (0 I, 1 P, 2 B); -1 without a picture
// header or for another type.
int mpegPictureType(const AVPacket* packet)
{
    const std::uint8_t* header = pictureHeader(packet);
    const int type = header == nullptr ? 0 : (header[1] >> 3) & 7; // 1 I, 2 P, 3 B
    return type >= 1 && type <= 3 ? type - 1 : -1;
}

bool isMpegVideo(int codec) { return codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO; }

// MPEG-4 part 2: the coding type of the first picture (VOP) in a packet,
// 0 I, 1 P, 2 B, 3 S; -1 without one.
int vopType(const AVPacket& packet)
{
    const std::uint8_t* data = packet.data;
    for (int i = 0; i + 4 < packet.size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xb6)
            return data[i + 4] >> 6;
    }
    return -1;
}

} // namespace

VideoDecoder::VideoDecoder() : packet_(av_packet_alloc()) {}

VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::close()
{
    cache_.clear();
    keeper_.clear();
    current_.reset();
    currentIndex_ = -1;
    work_ = Work();
    converters_ = {};
    currentKept_ = false;
    keptPictures_ = {};
    codec_.reset();
    if (keyProbe_.valid())
        keyProbe_.wait();
    keyProbe_ = {};
    keysFoundWhole_.clear();
    probe_.reset();
    format_.reset();
    pipe_.reset();
    index_ = FrameIndex();
    edits_ = MovEdits();
    edited_ = EditedFrames();
    editedFor_ = -1;
    shownFrame_ = -1;
    counted_ = false;
    scanPending_ = false;
    firstStamp_ = FrameIndex::kNoStamp;
    seekable_ = false;
    jumpByDecodeStamp_ = false;
    jumpsTrusted_ = false;
    damageSeen_ = false;
    run_ = Run();
    fillFor_ = -1;
    fillRun_ = -1;
    fillAfter_ = -1;
    complaints_.clear();
    furthestDecoded_ = -1;
    keyPackets_.clear();
    packetPos_.clear();
    packetDts_.clear();
    packetPts_.clear();
    packetPrint_.clear();
    packetPicture_.clear();
    packetFrame_.clear();
    framePacket_.clear();
    stream_ = -1;
    displaySize_ = QSize();
    source_ = MediaSource();
}

namespace {
std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

int VideoDecoder::interruptCallback(void* opaque)
{
    auto* decoder = static_cast<VideoDecoder*>(opaque);
    const std::int64_t deadline = decoder->deadline_.load();
    const bool stop = decoder->interrupted_.load() || (deadline != 0 && steadyNow() > deadline);
    if (stop)
        decoder->readStopped_.store(true);
    return stop ? 1 : 0;
}

void VideoDecoder::armDeadline()
{
    readStopped_.store(false);
    deadline_.store(steadyNow() + timeoutMs_.load() * 1000000);
}

int VideoDecoder::readPacket()
{
    if (interrupted_.load())
        return AVERROR_EXIT; // rather than a read begun only to be cut short
    armDeadline();
    const int result = av_read_frame(format_.get(), packet_.get());
    if (!readStopped_.load() || (result >= 0 && (packet_->flags & AV_PKT_FLAG_CORRUPT) == 0))
        return result;
    // Stopped here. In the middle of a packet, after part of it was at
    // hand, the demuxer hands out what it had as a packet cut short; on
    // the way to a packet it may call the file broken. Neither is damage
    // in the file, nor a picture.
    av_packet_unref(packet_.get());
    return AVERROR_EXIT;
}

int VideoDecoder::inputResult(int result) const
{
    // Given up by the time-out rather than by a caller.
    if ((result == AVERROR_EXIT && !interrupted_.load()) || result == AVERROR(ETIMEDOUT))
        return PlayerErrorTimeout;
    return result;
}

int VideoDecoder::openInput(FormatContextPtr& format)
{
    format.reset();
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        return AVERROR(ENOMEM);
    raw->interrupt_callback.callback = &VideoDecoder::interruptCallback;
    raw->interrupt_callback.opaque = this;
    const bool localPath = !source_.isMemory() && source_.address.kind == SourceAddressKind::LocalFile;
    int result = 0;
    if (&format == &format_ && localPath && PipeInput::wanted(source_.address.text)) {
        // A FIFO or a device: read through polls that time out.
        format_.reset();
        pipe_ = std::make_unique<PipeInput>();
        const int opened = pipe_->open(source_.address.text, [this] { return interrupted_.load(); }, timeout());
        if (opened < 0) {
            avformat_free_context(raw);
            return opened;
        }
        raw->pb = pipe_->context();
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        const QByteArray name = source_.address.text.toUtf8();
        armDeadline();
        result = avformat_open_input(&raw, name.constData(), nullptr, nullptr);
    } else {
        armDeadline();
        result = openMediaSource(&raw, source_, true);
    }
    if (result < 0)
        return inputResult(result); // the context is freed on failure
    format.reset(raw);
    if (&format == &format_) {
        // An MP4 or MOV states its duration in its movie header, which
        // FFmpeg drops when the movie goes on in fragments.
        fragmentedMovie_ = raw->duration == AV_NOPTS_VALUE && raw->iformat != nullptr &&
                           std::strncmp(raw->iformat->name, "mov,", 4) == 0;
    }
    armDeadline();
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0)
        return inputResult(result);
    if (format->nb_streams == 0)
        return AVERROR_INVALIDDATA;
    if (stream_ >= 0) {
        if (static_cast<unsigned>(stream_) >= format->nb_streams)
            return AVERROR_INVALIDDATA;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    return 0;
}

int VideoDecoder::openCodec()
{
    AVStream* stream = format_->streams[stream_];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr)
        return AVERROR_DECODER_NOT_FOUND;
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_)
        return AVERROR(ENOMEM);
    int result = avcodec_parameters_to_context(codec_.get(), stream->codecpar);
    if (result < 0)
        return result;
    codec_->pkt_timebase = stream->time_base;
    if (decoder->id == AV_CODEC_ID_MPEG4)
        complaints_.attach(codec_.get(), DecoderComplaints::Heard::ErrorsAndPatches);
    else if (decoder->id == AV_CODEC_ID_HEVC || isMpegVideo(decoder->id))
        complaints_.attach(codec_.get()); // they tell of some damage only in their log
    else if (decoder->id == AV_CODEC_ID_H264)
        complaints_.attach(codec_.get(), DecoderComplaints::Heard::Patches);
    codec_->thread_count = 0;
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (decodesSteadily()) {
        // A damaged file: what the decoder makes of broken pictures must not
        // depend on the timing of its threads (slices of a damaged picture
        // may overlap) or on what a recycled picture buffer held before (the
        // parts of a picture it leaves unmade show it).
        codec_->thread_count = 1;
        codec_->thread_type = 0;
        codec_->get_buffer2 = &VideoDecoder::clearedBuffer;
    } else if (strictDecoder_) {
        codec_->err_recognition |= AV_EF_EXPLODE; // see chooseStrictness
    } else if (decoder->id == AV_CODEC_ID_HEVC) {
        // The H.265 decoder patches nothing up and tells of no damage: the
        // parts of a damaged picture it leaves unmade must not show an older
        // one, so its buffers are always cleared; what it left as cleared
        // tells of the damage (see leftUnmade). (Clearing costs a tenth or
        // more of the decoding time; the decoders that patch damaged parts
        // up need it only once they have told of damage.)
        codec_->get_buffer2 = &VideoDecoder::clearedBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        codec_->thread_safe_callbacks = 1; // it only clears the buffer it is given
#pragma GCC diagnostic pop
#endif
    }
    result = avcodec_open2(codec_.get(), decoder, nullptr);
    if (result < 0)
        codec_.reset();
    return result;
}

int VideoDecoder::clearedBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    const int result = avcodec_default_get_buffer2(context, frame, flags);
    if (result < 0)
        return result;
    const Clearing clearing = clearingOf(av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format)));
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane] != nullptr; ++plane)
        clearBytes(frame->buf[plane]->data, frame->buf[plane]->size, clearing);
    return 0;
}

int VideoDecoder::open(const QString& path) { return open(MediaSource{classifySourceAddress(path), {}}); }

int VideoDecoder::open(const MediaSource& source)
{
    close();
    clearInterrupt();
    source_ = source;
    if (source.isEmpty())
        return PlayerErrorNoSource;
    int result = openInput(format_);
    if (result != 0) {
        close();
        return result;
    }
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        // Sound only: open, but without pictures.
        stream_ = -1;
        return 0;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        format_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* stream = format_->streams[stream_];
    timeBase_ = stream->time_base;
    if (isMovFamily(format_->iformat))
        edits_ = splicingVideoEdits(source_); // as openInput opened the demuxer for them
    nalLengthSize_ = nalLengthSize(*stream->codecpar);
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0) {
        close();
        return PlayerErrorNoVideo;
    }
    // A local file is counted (completeScan); a stream is played as it comes.
    scanPending_ = format_->pb != nullptr && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
    // As most files begin with an IDR picture (see chooseStrictness).
    strictDecoder_ = stream->codecpar->codec_id == AV_CODEC_ID_H264 && damageMayDiffer();
    result = openCodec();
    if (result < 0) {
        close();
        return result;
    }

    const AVRational sar = av_guess_sample_aspect_ratio(format_.get(), stream, nullptr);
    int width = stream->codecpar->width;
    if (plausibleSampleAspect(sar) && sar.num != sar.den)
        width = static_cast<int>(std::lround(width * av_q2d(sar)));
    displaySize_ = QSize(std::max(1, width), stream->codecpar->height);

    // The AVI demuxer picks its packets by their decode stamps, not by their
    // place in the file: it is jumped by stamp through its own index.
    jumpByDecodeStamp_ = std::strcmp(format_->iformat->name, "avi") == 0;
    resetDecoder(false);
    run_.packetNumber = 0;
    run_.atStreamStart = true;

    FramePtr first;
    std::int64_t index = -1;
    result = receive(first, index);
    if (result == kRestart) {
        // Damage before the first picture: it is made again by a decoder
        // set up for it.
        result = reopen();
        if (result == 0)
            result = receive(first, index);
    }
    if (result != 0) {
        close();
        return result == AVERROR_EOF || result > 0 ? PlayerErrorNoFrames : result;
    }
    firstStamp_ = pictureStamp(first.get());
    remember(0, first.get());
    current_ = std::move(first);
    currentKept_ = false;
    currentIndex_ = 0;
    return 0;
}

// Whether a packet begins as the pictures of this codec do; packets of a
// few bytes (placeholders for a dropped frame) and other codecs pass.
bool beginsAsPicture(int codec, const AVPacket& packet)
{
    if (packet.size < 8 || packet.data == nullptr)
        return true;
    const std::uint8_t* data = packet.data;
    switch (codec) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
        return data[0] == 0 && data[1] == 0 && data[2] == 1;
    case AV_CODEC_ID_MJPEG:
        return data[0] == 0xff && data[1] == 0xd8;
    default:
        return true;
    }
}

bool VideoDecoder::holdsStrayBytes(const AVPacket& packet) const
{
    // Pictures behind start codes (MPEG-1/2 and MPEG-4 part 2, and H.264
    // and H.265 where the units are not prefixed by their lengths) never
    // hold three zero bytes but where they lead into a start code, or a few
    // at their end: such a run is damage (zeroed data) that the decoder
    // patches up, and with frame threads does not always tell of. Each
    // picture begins with a start code, as does no part of another packet
    // copied over it where it begins. One pass over the packet's zero bytes
    // finds the runs and the start codes.
    const int codec = codec_->codec_id;
    const bool units = (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) && nalLengthSize_ == 0;
    const bool mpeg = isMpegVideo(codec);
    if (!(mpeg || codec == AV_CODEC_ID_MPEG4 || units) || packet.data == nullptr || packet.size < 4)
        return false;
    const std::uint8_t* const data = packet.data;
    const std::uint8_t* const end = data + packet.size;
    if (units ? !(data[0] == 0 && data[1] == 0 && (data[2] == 1 || (data[2] == 0 && data[3] == 1)))
              : !beginsAsPicture(codec, packet))
        return true;
    // B pictures of MPEG-4 part 2 with packets of their own (see adoptScan):
    // a packet holds one picture, and a second is a piece of another packet.
    const bool onePicture = codec == AV_CODEC_ID_MPEG4 && !packetPicture_.empty();
    int pictures = 0;
    // The slices of an MPEG-1/2 picture follow its rows of macroblocks down
    // from the first; an MPEG-2 one begins a slice in every row (in every
    // row of the field in a field picture). A program stream whose packs
    // were lost joins what is left of a picture to what follows.
    const int rows = mpeg ? (codec_->coded_height + 15) / 16 : 0;
    const bool rowsCounted = rows > 0 && rows <= 175; // taller pictures number their rows further on
    const bool everyRow = codec == AV_CODEC_ID_MPEG2VIDEO;
    int highest = 0; // row of the last slice of the picture being read
    int counted = 0; // rows that begin a slice in it
    const auto pictureLacksRows = [&] {
        return highest > 0 && everyRow && (counted != highest || (highest != rows && highest != (rows + 1) / 2));
    };
    constexpr std::ptrdiff_t kMostTrailingZeros = 256; // stuffing before the next picture's start code
    for (const std::uint8_t* at = data; at < end;) {
        const auto* run = static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (run == nullptr)
            break;
        const std::uint8_t* past = run;
        while (past < end && *past == 0)
            ++past;
        const std::ptrdiff_t zeros = past - run;
        at = past;
        if (past == end) {
            if (zeros >= kMostTrailingZeros)
                return true;
            break;
        }
        if (*past != 1 || zeros < 2) {
            if (zeros >= 3)
                return true;
            continue;
        }
        if (past + 1 >= end)
            break;
        const int code = past[1]; // a start code
        if (onePicture && code == 0xb6 && ++pictures > 1)
            return true;
        if (!rowsCounted)
            continue;
        if (code == 0) { // a picture begins (the second field of a pair)
            if (pictureLacksRows())
                return true;
            highest = 0;
            counted = 0;
        } else if (code <= 0xaf) {
            if (code > rows || code < highest || (highest == 0 && code != 1))
                return true;
            counted += code > highest ? 1 : 0;
            highest = code;
        }
    }
    return rowsCounted && pictureLacksRows();
}

bool VideoDecoder::comesFromElsewhere(const AVPacket& packet)
{
    // An H.264 picture numbers itself on from the reference pictures
    // before it. One that does not is a whole picture from elsewhere in the
    // file (a block copied over others, read by a demuxer that finds its
    // way back to whole packets), which the decoder takes without a word
    // and makes of what its buffers hold. Counted anew from each key frame
    // (and from the first packet a run sends), so that every way to a
    // picture judges it alike.
    if (codec_->codec_id != AV_CODEC_ID_H264)
        return false;
    if (!run_.frameNumbers || run_.sentPackets == 0 || (packet.flags & AV_PKT_FLAG_KEY) != 0)
        run_.frameNumbers.emplace(*format_->streams[stream_]->codecpar);
    run_.frameNumbers->next(packet.data, packet.size);
    return !run_.frameNumbers->followsOn();
}

PacketLister::PacketLister(const AVCodecParameters& codec)
    : codecId_(codec.codec_id), nalLengthSize_(nalLengthSize(codec)), showOrder_(codec)
{
}

void PacketLister::add(const AVPacket& packet, std::vector<PacketStamp>& packets, const ByteReader& sample)
{
    PacketStamp stamp = packetStamp(packet);
    stamp.contradicted = !beginsAsPicture(codecId_, packet);
    bool sliceRead = false;
    if (nalLengthSize_ > 0) {
        const ByteReader whole = memoryReader(packet.data, packet.size);
        const ByteReader& read = sample ? sample : whole;
        stamp.misplaced = !nalUnitsChain(codecId_, nalLengthSize_, packet.size, read);
        if (!stamp.misplaced)
            stamp.shown = showOrder_.next(read, packet.size).value_or(FrameIndex::kNoStamp);
        sliceRead = stamp.shown != FrameIndex::kNoStamp;
    } else if (codecId_ == AV_CODEC_ID_H264 || codecId_ == AV_CODEC_ID_HEVC) {
        sliceRead = showOrder_.next(packet.data, packet.size).has_value(); // up to the first slice
    }
    // An H.265 picture that is no random access point needs pictures before
    // it, whatever a damaged table of sync samples says; the decoder makes
    // it of stand-ins after a jump. So does an H.264 picture of P slices
    // called a key frame: a recovery point of a stream refreshed a column at
    // a time (intra refresh), which the decoder shows only once it has
    // recovered.
    const bool needsEarlier = codecId_ == AV_CODEC_ID_HEVC
        ? !showOrder_.randomAccess()
        : codecId_ == AV_CODEC_ID_H264 && !showOrder_.randomAccess() && !showOrder_.intra();
    if (stamp.key && sliceRead && needsEarlier)
        stamp.key = false;
    if (isMpegVideo(codecId_)) {
        stamp.picture = mpegPictureType(&packet);
        if (stamp.key) {
            // MPEG pictures are parsed out of system packets: after a jump
            // the places of the packets alone do not find them.
            stamp.print = packetPrint(&packet);
            stamp.order = pictureOrder(&packet);
        }
    } else if (codecId_ == AV_CODEC_ID_MPEG4) {
        const int type = vopType(packet);
        stamp.picture = type;
        // A P or B picture that a damaged table of sync samples calls a key
        // frame needs the pictures before it, as above.
        if (type == 1 || type == 2)
            stamp.key = false;
        if (lastKey_ >= 0 && type == 2) {
            ++packets[static_cast<std::size_t>(lastKey_)].order;
        } else if (lastKey_ >= 0 && type < 0) {
            packets[static_cast<std::size_t>(lastKey_)].order = -1; // cannot tell
            lastKey_ = -1;
        } else {
            lastKey_ = -1;
        }
        if (stamp.key && type == 0) {
            stamp.order = 0;
            lastKey_ = static_cast<std::int64_t>(packets.size());
        }
    }
    packets.push_back(stamp);
}

PacketScan scanVideoPackets(const MediaSource& source, int stream, const std::atomic<bool>& cancel)
{
    PacketScan scan;
    AVFormatContext* raw = avformat_alloc_context();
    PacketPtr packet(av_packet_alloc());
    if (raw == nullptr || !packet) {
        avformat_free_context(raw);
        scan.result = AVERROR(ENOMEM);
        return scan;
    }
    raw->interrupt_callback.callback = [](void* flag) {
        return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
    };
    raw->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&cancel);
    int result = openMediaSource(&raw, source, true);
    if (result < 0) {
        scan.result = result; // the context is freed on failure
        return scan;
    }
    FormatContextPtr format(raw);
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0 || stream < 0 || static_cast<unsigned>(stream) >= format->nb_streams) {
        scan.result = result < 0 ? result : AVERROR_INVALIDDATA;
        return scan;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    PacketLister lister(*format->streams[stream]->codecpar);
    while (!cancel.load() && av_read_frame(format.get(), packet.get()) >= 0) {
        // Up to the end of the file, or up to where the rest is unreadable.
        if (packet->stream_index == stream)
            lister.add(*packet, scan.packets);
        av_packet_unref(packet.get());
    }
    if (cancel.load())
        scan.result = AVERROR_EXIT;
    markOutsideMediaData(format->iformat, source, scan.packets);
    const std::int64_t samples = format->streams[stream]->nb_frames;
    scan.countDisagrees = isMovFamily(format->iformat) && samples > 0
        && samples != static_cast<std::int64_t>(scan.packets.size());
    if (isMovFamily(format->iformat)) {
        withSourceBytes(source, [&scan](const ByteReader& read, std::int64_t size) {
            scan.keysDisagree = !movSyncSamplesInOrder(read, size);
        });
    }
    return scan;
}

int VideoDecoder::completeScan()
{
    if (!scanPending_)
        return 0;
    return adoptScan(listVideoPackets(source_, stream_, interrupted_));
}

int VideoDecoder::adoptScan(PacketScan scan)
{
    if (!scanPending_)
        return 0;
    scanPending_ = false;
    // The frames decoded meanwhile were numbered from the start, as the
    // index is.
    if (scan.result != 0)
        return scan.result;
    if (scan.packets.empty())
        return PlayerErrorNoFrames;
    packetPos_.clear();
    packetDts_.clear();
    packetPts_.clear();
    packetPrint_.clear();
    packetPicture_.clear();
    packetFrame_.clear();
    framePacket_.clear();
    packetPos_.reserve(scan.packets.size());
    packetDts_.reserve(scan.packets.size());
    packetPts_.reserve(scan.packets.size());
    packetPrint_.reserve(scan.packets.size());
    packetPicture_.reserve(scan.packets.size());
    for (const PacketStamp& stamp : scan.packets) {
        packetPos_.push_back(stamp.pos);
        packetDts_.push_back(stamp.dts);
        packetPts_.push_back(stamp.pts);
        packetPrint_.push_back(stamp.print);
        packetPicture_.push_back(static_cast<std::int8_t>(stamp.picture));
    }
    // Packed B pictures (each in the packet of the anchor shown after it,
    // followed by a packet with an empty picture) are shown otherwise than
    // the types of the packets tell: the types are kept only where B
    // pictures have packets of their own.
    if (std::find(packetPicture_.begin(), packetPicture_.end(), 2) == packetPicture_.end())
        packetPicture_.clear();
    index_ = FrameIndex(scan.packets);
    if (!packetPicture_.empty() && !index_.hasPresentationStamps()
        && std::all_of(packetPicture_.begin(), packetPicture_.end(), [](std::int8_t type) { return type >= 0; })) {
        // The frame each packet's picture is shown as. Every run numbers its
        // frames by them: a picture the decoder cannot make leaves its own
        // frame to a stand-in, however the frame is reached, seeks that pass
        // B pictures too.
        framePacket_ = shownByDecoder(scan.packets);
        if (framePacket_.size() == packetPicture_.size()) {
            packetFrame_.assign(framePacket_.size(), -1);
            for (std::size_t frame = 0; frame < framePacket_.size(); ++frame)
                packetFrame_[static_cast<std::size_t>(framePacket_[frame])] = static_cast<std::int64_t>(frame);
        }
        // A key picture's own place in its group must agree: where it does
        // not, pictures are missing from the file (damaged data), and the
        // types would place the frames after them one off; the pictures are
        // then counted, on every way to them.
        const std::vector<SeekPoint>& keys = index_.keyFrames();
        const bool keysAgree = !packetFrame_.empty() && std::none_of(keys.begin(), keys.end(), [this](const SeekPoint& key) {
            return key.placed && packetFrame_[static_cast<std::size_t>(key.packet)] != key.frame;
        });
        if (!keysAgree) {
            packetFrame_.clear();
            framePacket_.clear();
        }
    }
    index_.alignToFirstFrame(firstStamp_);
    jumpsTrusted_ = true;
    keyPacketNumbers_.clear();
    keyStamps_.clear();
    for (const SeekPoint& key : index_.keyFrames()) {
        keyPacketNumbers_.push_back(key.packet);
        keyStamps_.push_back(key.pts);
    }
    std::sort(keyPacketNumbers_.begin(), keyPacketNumbers_.end());
    std::sort(keyStamps_.begin(), keyStamps_.end());
    // The demuxer's own jumps go through its index: only where the index
    // names each picture where the scan found it do they land where asked.
    seekable_ = index_.hasKeyFrames() && demuxerIndexAgrees(*format_, stream_, scan.packets);
    counted_ = true;
    if (scan.countDisagrees || scan.keysDisagree || (!scan.agreed && !packetsAgree(format_->iformat, scan.packets)))
        countFromStart();
    else if (damageSeen_ && run_.keyBeforeScan)
        showAgain(); // the run read on through a key frame where no fresh decoder took over
    // What was decoded before the count is the track's first frame; the
    // edit list may begin elsewhere.
    if (const EditedFrames* list = edited(); list != nullptr && !list->empty() && shownFrame_ < 0 && currentIndex_ >= 0)
        showFrame(0);
    return 0;
}

void VideoDecoder::showAgain()
{
    // Nothing decoded so far is kept: the frame on screen is made again by
    // a run of its own, as any way to it makes it.
    cache_.clear();
    run_ = Run();
    const std::int64_t shown = currentIndex_;
    current_.reset();
    currentIndex_ = -1;
    if (shown >= 0 && showTrackFrame(shown) != 0) {
        current_.reset();
        currentIndex_ = -1;
    }
}

void VideoDecoder::countFromStart()
{
    // Packets that contradict their table (a damaged one) are placed as the
    // decoder shows them, and every frame is reached by reading from the
    // start: the one way that always gives a frame the same picture. Where
    // the presentation stamps agree they still number the frames, so a
    // picture the decoder cannot make shifts no other; otherwise the
    // pictures are counted.
    jumpsTrusted_ = false;
    seekable_ = false;
    std::vector<PacketStamp> counted(packetDts_.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        counted[i].dts = packetDts_[i];
        counted[i].pts = packetPts_[i];
    }
    if (!presentationStampsAgree(counted)) {
        for (PacketStamp& packet : counted)
            packet.pts = FrameIndex::kNoStamp;
    }
    index_ = FrameIndex(counted);
    index_.alignToFirstFrame(firstStamp_);
    packetFrame_.clear();
    framePacket_.clear();
    keyPackets_.clear();
    // Frames are read from the start by a decoder set up for damaged
    // pictures (reopen), the one on screen too.
    showAgain();
}

int VideoDecoder::reopen()
{
    // Back to the start: reading again from a fresh demuxer works for every
    // container, including those that cannot seek.
    int result = openInput(format_);
    if (result != 0)
        return result;
    result = resetDecoder(false);
    if (result != 0)
        return result;
    run_.packetNumber = 0;
    run_.atStreamStart = true;
    return 0;
}

bool VideoDecoder::decodesSteadily() const
{
    return (counted_ && !jumpsTrusted_) || damageSeen_;
}

bool VideoDecoder::decodesOnThreads() const
{
    return codec_ && codec_->thread_type != 0;
}

int VideoDecoder::resetDecoder(bool needKey)
{
    // A key picture still looked at gave nothing that was taken: the run
    // it was sent in is over (what the look found is kept).
    keyProbeFoundDamage();
    keyProbe_ = {};
    run_ = Run();
    run_.needKey = needKey;
    fillRun_ = -1;
    if (!codec_)
        return 0;
    if (!decodesSteadily()) {
        avcodec_flush_buffers(codec_.get());
        complaints_.clear();
        return 0;
    }
    // A flushed decoder still carries traces of the damaged pictures it
    // made (what it conceals them with): a fresh one decodes alike each time.
    codec_.reset();
    complaints_.clear();
    const int result = openCodec();
    if (result < 0)
        codec_.reset();
    return result < 0 ? result : 0;
}

bool VideoDecoder::packetGapsEndTheRead() const
{
    // Without stamps, the frames after a long gap could not be placed.
    return !counted_ || !index_.hasPresentationStamps();
}

bool VideoDecoder::toldOfDamage(const AVFrame* frame) const
{
    // Marked on the picture (or left unmade: see madeDamaged), or named in
    // the decoder's log for its packet or one sent before it, which it may
    // be made from.
    return madeDamaged(codec_.get(), frame) || complaints_.complainedUpTo(sequenceOf(frame));
}

bool VideoDecoder::damageMayDiffer() const
{
    // Only where frames are reached by number (a local file) must every
    // way to them show the same.
    return !decodesSteadily() && (counted_ || scanPending_);
}

int VideoDecoder::metDamage()
{
    // From now on the damage decodes alike on every way to a frame. A
    // picture shown before may have been made from a damaged one that the
    // decoder told of only when it gave that one out (it reorders). A
    // decoder with frame threads tells of a damaged picture when it failed
    // on it or lost it, or when the demuxer found its packet cut short, and
    // of a damaged key picture (decodeRaw looks at each on its own); one it
    // patched up otherwise it marks only by chance. What such pictures look
    // like may differ in their patched parts on another way to them, not
    // which pictures they are.
    damageSeen_ = true;
    return kRestart;
}

int VideoDecoder::restartSteadily(std::int64_t target)
{
    // Frames decoded with frame threads may hold what they made of the
    // damage: only the current picture is kept.
    cache_.clear();
    int result = resetDecoder(false);
    if (result == 0)
        result = seekExact(target, false);
    return result == kRestart ? AVERROR_BUG : result;
}

void VideoDecoder::startKeyProbe(const AVPacket& packet, std::int64_t number)
{
    // A key picture found whole before is whole again: the same bytes on a
    // fresh decoder of one thread (a step back or a seek reads a group the
    // steps or seeks before it read).
    probed_ = {number, packet.pos, packet.size};
    if (number >= 0 && keysFoundWhole_.count(probed_) > 0)
        return;
    if (!probe_) {
        const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        CodecContextPtr probe(decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr);
        if (!probe || avcodec_parameters_to_context(probe.get(), parameters) < 0)
            return; // nothing to look with: taken as whole
        probe->thread_count = 1;
        probe->thread_type = 0;
        probe->pkt_timebase = format_->streams[stream_]->time_base;
        if (decoder->id == AV_CODEC_ID_HEVC)
            probe->get_buffer2 = &VideoDecoder::clearedBuffer; // what it leaves unmade shows (see leftUnmade)
        if (avcodec_open2(probe.get(), decoder, nullptr) < 0)
            return;
        probe_ = std::move(probe);
    }
    std::shared_ptr<AVPacket> copy(av_packet_clone(&packet), [](AVPacket* gone) { av_packet_free(&gone); });
    if (!copy)
        return;
    run_.probedSequence = run_.sentPackets; // the packet goes in next
    ++work_.looks;
    // The picture is made a second time beside the decoder's threads, which
    // make it meanwhile: a seek waits for the look only as long as it takes
    // longer than the pictures the seek decodes.
    try {
        keyProbe_ = std::async(std::launch::async,
                               [context = probe_.get(), copy] { return decodesWhole(context, copy.get()); });
    } catch (const std::system_error&) {
        std::promise<bool> look; // no thread to spare: looked at here
        look.set_value(decodesWhole(probe_.get(), copy.get()));
        keyProbe_ = look.get_future();
    }
}

bool VideoDecoder::keyProbeFoundDamage()
{
    if (!keyProbe_.valid())
        return false;
    const bool whole = keyProbe_.get();
    if (whole && probed_[0] >= 0)
        keysFoundWhole_.insert(probed_);
    return !whole;
}

bool VideoDecoder::pictureLost(std::int64_t sequence)
{
    // At most as many pictures made before one are shown after it as the
    // decoder reorders: more of them still to come means some never will.
    // After a jump the decoder passes over the pictures that need what came
    // before: those sent before the run's first picture (the key frame) and
    // those between it and the second one it shows (B pictures shown before
    // the key frame) are not counted. Those sent after them are, however
    // many the decoder took in before it gave the first picture (with frame
    // threads, about one a thread): a picture lost among them is damage on
    // every way to it.
    if (run_.picturesSeen < 2) {
        ++run_.picturesSeen;
        const std::int64_t passed =
            std::clamp<std::int64_t>(sequence - run_.firstPending + (run_.picturesSeen == 1 ? 1 : 0), 0,
                                     static_cast<std::int64_t>(run_.given.size()));
        run_.given.erase(run_.given.begin(), run_.given.begin() + static_cast<std::ptrdiff_t>(passed));
        run_.firstPending += passed;
        if (run_.picturesSeen == 1)
            return false;
    }
    const std::int64_t at = sequence - run_.firstPending;
    if (at < 0 || at >= static_cast<std::int64_t>(run_.given.size()))
        return false;
    run_.given[static_cast<std::size_t>(at)] = true;
    const auto waiting = std::count(run_.given.begin(), run_.given.begin() + static_cast<std::ptrdiff_t>(at), false);
    while (!run_.given.empty() && run_.given.front()) {
        run_.given.pop_front();
        ++run_.firstPending;
    }
    return waiting > std::max(0, codec_->has_b_frames);
}

int VideoDecoder::decodeRaw(AVFrame* frame)
{
    // A key picture sent is judged before anything the decoder gave after
    // it is taken (see decodePackets); once damage was met, no more. A
    // picture sent before it is not made from it: it is taken without
    // waiting for the look, and the decoder's threads go on meanwhile.
    const int result = decodePackets(frame);
    if (result == 0 && keyProbe_.valid() && sequenceOf(frame) < run_.probedSequence)
        return result;
    const bool damaged = keyProbeFoundDamage();
    if (damaged && result != kRestart && damageMayDiffer()) {
        av_frame_unref(frame);
        return metDamage();
    }
    return result;
}

int VideoDecoder::tookPicture(AVFrame* frame)
{
    // Packets that gave no picture show as a gap in the sequence numbers of
    // the pictures, the same whether the decoder reported the damage when
    // the packet went in (one thread) or when a picture was due (decoder
    // threads), or not at all.
    const std::int64_t sequence = sequenceOf(frame);
    if (pictureLost(sequence) && damageMayDiffer())
        return metDamage();
    if (packetGapsEndTheRead() && run_.lastSequence >= 0
        && sequence - run_.lastSequence - 1 - codec_->has_b_frames > kMaxBadPackets)
        return PlayerErrorDamaged;
    run_.lastSequence = std::max(run_.lastSequence, sequence);
    ++work_.decoded;
    return 0;
}

bool VideoDecoder::shownBeforeKey(const AVFrame* frame) const
{
    // What was sent before the key frame is shown before it; of what was
    // sent after it, the pictures whose frames come before its own, as the
    // picture types or the stamps tell.
    const Run::Handover& handover = run_.handover;
    const std::int64_t sequence = sequenceOf(frame);
    if (sequence == handover.keySequence)
        return false;
    if (sequence < handover.keySequence)
        return true;
    const std::int64_t number = static_cast<std::int64_t>(frame->reordered_opaque & 0xffffffff) - 1;
    const auto frames = static_cast<std::int64_t>(packetFrame_.size());
    if (number >= 0 && number < frames && handover.keyNumber >= 0 && handover.keyNumber < frames)
        return packetFrame_[static_cast<std::size_t>(number)] < packetFrame_[static_cast<std::size_t>(handover.keyNumber)];
    if (handover.typesKnown) // the B pictures right after the key picture
        return std::find(handover.leading.begin(), handover.leading.end(), sequence) != handover.leading.end();
    const std::int64_t stamp = pictureStamp(frame);
    if (index_.hasPresentationStamps() && stamp != FrameIndex::kNoStamp && handover.keyStamp != FrameIndex::kNoStamp)
        return stamp < handover.keyStamp;
    return true; // nothing tells: up to the key picture
}

std::int64_t VideoDecoder::sequenceOf(const AVFrame* frame)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(frame->reordered_opaque) >> 32);
}

int VideoDecoder::decodePackets(AVFrame* frame)
{
    for (;;) {
        int result = AVERROR(EAGAIN);
        Run::Handover& handover = run_.handover;
        if (!run_.waiting.empty()) {
            av_frame_move_ref(frame, run_.waiting.front().get());
            run_.waiting.pop_front();
            return tookPicture(frame);
        }
        if (handover.outgoing) {
            // A fresh decoder takes over at a key frame (see startsAfresh):
            // the one before it gives out the pictures shown before the key
            // frame, then retires; what the fresh one made meanwhile waits.
            result = avcodec_receive_frame(handover.outgoing.get(), frame);
            if (result == 0 && handover.gave(sequenceOf(frame))) {
                av_frame_unref(frame); // an older decoder gave it out
                continue;
            }
            if (result == 0 && shownBeforeKey(frame)) {
                handover.shownBefore.push_back(sequenceOf(frame));
                return tookPicture(frame);
            }
            if (result == 0 || result == AVERROR_EOF
                || handover.made.size() > static_cast<std::size_t>(kMaxBadPackets)) {
                av_frame_unref(frame);
                handover.outgoing.reset(); // the key picture is the fresh decoder's
                continue;
            }
            for (;;) {
                FramePtr made(av_frame_alloc());
                if (!made)
                    return AVERROR(ENOMEM);
                if (avcodec_receive_frame(codec_.get(), made.get()) != 0)
                    break;
                handover.made.push_back(std::move(made));
            }
            if (result != AVERROR(EAGAIN))
                continue; // a picture it could not make: the gap tells
        } else if (!handover.made.empty() || handover.keySequence >= 0) {
            // The fresh decoder's own make of the pictures the one before it
            // gave out is not shown.
            if (!handover.made.empty()) {
                av_frame_move_ref(frame, handover.made.front().get());
                handover.made.pop_front();
                result = 0;
            } else {
                result = avcodec_receive_frame(codec_.get(), frame);
            }
            if (result == 0) {
                const std::int64_t sequence = sequenceOf(frame);
                if (handover.gave(sequence)) {
                    av_frame_unref(frame);
                    continue;
                }
                if (sequence == handover.keySequence)
                    handover = {}; // the key picture: the rest is the fresh decoder's alone
                return tookPicture(frame);
            }
        } else {
            result = avcodec_receive_frame(codec_.get(), frame);
            if (result == 0)
                return tookPicture(frame);
        }
        if (result == AVERROR_EOF && run_.drained)
            return kDrained; // not the end of the stream: the end of what the seek sent
        if (result == AVERROR_EOF && packetGapsEndTheRead() && run_.lastSequence >= 0
            && run_.sentPackets - 1 - run_.lastSequence > kMaxBadPackets)
            return PlayerErrorDamaged; // the stream ended in packets that give no picture
        if (result == AVERROR_EOF || result == AVERROR(ENOMEM) || result == AVERROR_EXIT)
            return result;
        if (result != AVERROR(EAGAIN)) {
            if (damageMayDiffer())
                return metDamage();
            continue; // a picture the decoder could not make: the gap tells
        }
        if (run_.inputEnded)
            return run_.drained ? kDrained : AVERROR_EOF;
        result = readPacket();
        if (result < 0 && interrupted_.load())
            return AVERROR_EXIT; // not the end: someone wants the decoder
        if (result < 0 && inputResult(result) == PlayerErrorTimeout)
            return PlayerErrorTimeout;
        if (result < 0) {
            run_.inputEnded = true;
            avcodec_send_packet(codec_.get(), nullptr);
            if (run_.handover.outgoing)
                avcodec_send_packet(run_.handover.outgoing.get(), nullptr);
            continue;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (run_.keyStamp != FrameIndex::kNoStamp) {
            const std::int64_t pts = stampOrNone(packet_->pts);
            if (pts != FrameIndex::kNoStamp && pts > run_.keyStamp && (packet_->flags & AV_PKT_FLAG_KEY) == 0) {
                // Past the key frame on a picture that needs others: the
                // demuxer did not land where asked (a damaged table of
                // another stream can lead it astray).
                av_packet_unref(packet_.get());
                run_.keyStamp = FrameIndex::kNoStamp;
                return kUnplaced;
            }
            if (pts == FrameIndex::kNoStamp || pts >= run_.keyStamp) {
                run_.keyStamp = FrameIndex::kNoStamp; // there (or at a key frame past it: decode from here)
            } else {
                av_packet_unref(packet_.get());
                continue;
            }
        }
        if (run_.awaitPacket >= 0) {
            // After a jump: the packets are numbered from the one looked for,
            // known by its fingerprint (a demuxer that parses the pictures out
            // of larger pieces may first hand out the tail of one begun
            // before the place jumped to), or else by its place.
            const std::int64_t pos = packet_->pos;
            const bool found = run_.awaitPrint != 0
                ? (packet_->flags & AV_PKT_FLAG_KEY) != 0 && (run_.awaitPos < 0 || pos < 0 || pos == run_.awaitPos)
                    && packetPrint(packet_.get()) == run_.awaitPrint
                : pos == run_.awaitPos;
            if (found) {
                run_.packetNumber = run_.awaitPacket;
                run_.awaitPacket = -1;
                run_.awaitPrint = 0;
            } else {
                av_packet_unref(packet_.get());
                const bool passed = run_.awaitPos >= 0 && pos > run_.awaitPos;
                if (passed && run_.awaitDts != FrameIndex::kNoStamp) {
                    // Passed it: some demuxers (AVI) only find their way
                    // again through their own index, by the decode stamp.
                    const std::int64_t dts = run_.awaitDts;
                    run_.awaitDts = FrameIndex::kNoStamp;
                    run_.awaitSkipped = 0;
                    if (av_seek_frame(format_.get(), stream_, dts, AVSEEK_FLAG_BACKWARD) >= 0)
                        continue;
                }
                if (passed || ++run_.awaitSkipped > run_.awaitLimit) {
                    run_.awaitPacket = -1;
                    run_.awaitPrint = 0;
                    return kUnplaced;
                }
                continue;
            }
        }
        const std::int64_t number = run_.packetNumber >= 0 ? run_.packetNumber++ : -1;
        if (number >= 0 && (number < run_.skipUntilPacket || sparseSkips(number))) {
            // A B picture a seek passes is still looked at for damage, as
            // on the way that decodes it (see holdsStrayBytes).
            const bool damaged = number >= run_.skipUntilPacket && damageMayDiffer() && holdsStrayBytes(*packet_);
            av_packet_unref(packet_.get());
            if (damaged)
                return metDamage();
            continue;
        }
        if (number >= 0 && number < static_cast<std::int64_t>(packetDts_.size())) {
            // A known packet carries the stamps the scan saw, as it does when
            // the file is read from its start: after a jump through a damaged
            // index the demuxer may stamp the pictures as others.
            const auto at = static_cast<std::size_t>(number);
            packet_->dts = packetDts_[at] == FrameIndex::kNoStamp ? AV_NOPTS_VALUE : packetDts_[at];
            packet_->pts = packetPts_[at] == FrameIndex::kNoStamp ? AV_NOPTS_VALUE : packetPts_[at];
        }
        if (damageMayDiffer() && (holdsStrayBytes(*packet_) || comesFromElsewhere(*packet_))) {
            // Not even a decoder of one thread tells of every picture with
            // zeroed parts (the parts it leaves unmade show what its buffers
            // held before), nor of a picture from elsewhere in the file.
            av_packet_unref(packet_.get());
            return metDamage();
        }
        // The first picture of the file, with slice threads (MPEG-1/2): the
        // decoder with no picture before it to patch from can make a damaged
        // one into something else on several threads than on one, unmarked
        // and untold of (and the file decodes on one thread once damage was
        // met). A later picture whose first slice is lost comes out alike
        // and marked.
        const bool firstOnSlices = codec_->active_thread_type == FF_THREAD_SLICE && run_.atStreamStart;
        if (damageMayDiffer() && ((codec_->active_thread_type & FF_THREAD_FRAME) != 0 || firstOnSlices)) {
            // A decoder with frame threads does not tell reliably whether a
            // picture was damaged (see metDamage): a packet the demuxer
            // found cut short is damage, and a key picture, which decides
            // all that follows it and which a jump starts from, is looked
            // at on its own, on one thread.
            // (Not a picture the demuxer calls a key frame where the scan
            // found that it needs earlier ones: see PacketLister::add.)
            const std::int64_t pts = stampOrNone(packet_->pts);
            const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0
                && (!jumpsTrusted_ || (number < 0 && pts == FrameIndex::kNoStamp) || scanFoundKey(number, pts));
            if ((packet_->flags & AV_PKT_FLAG_CORRUPT) != 0 || (key && keyProbeFoundDamage())) {
                av_packet_unref(packet_.get());
                return metDamage();
            }
            if (key)
                startKeyProbe(*packet_, number);
        }
        if (run_.sentPackets > 0 && !jumpsTrusted_ && damageSeen_ && (packet_->flags & AV_PKT_FLAG_KEY) != 0)
            run_.keyBeforeScan = true; // (see adoptScan)
        if (run_.sentPackets > 0 && startsAfresh(number, stampOrNone(packet_->pts))) {
            // A key frame before the last handover is over (a damaged file
            // may place two close together), as on the way from an earlier
            // one: the decoder before the last fresh one retires at once,
            // what the fresh one made waits its turn, and the pictures
            // given out stay given out.
            Run::Handover& last = run_.handover;
            if (last.outgoing) {
                // What it holds that is shown before its key frame comes out
                // first: a B picture sent right before two key frames in a
                // row was lost otherwise, on the ways that met the damage.
                if (!last.outgoingEnded)
                    avcodec_send_packet(last.outgoing.get(), nullptr);
                for (;;) {
                    FramePtr held(av_frame_alloc());
                    if (!held) {
                        av_packet_unref(packet_.get());
                        return AVERROR(ENOMEM);
                    }
                    if (avcodec_receive_frame(last.outgoing.get(), held.get()) != 0)
                        break;
                    const std::int64_t sequence = sequenceOf(held.get());
                    if (!last.gave(sequence) && shownBeforeKey(held.get())) {
                        last.shownBefore.push_back(sequence);
                        run_.waiting.push_back(std::move(held));
                    }
                }
            }
            for (FramePtr& made : last.made) {
                if (!last.gave(sequenceOf(made.get())))
                    run_.waiting.push_back(std::move(made));
            }
            std::vector<std::int64_t> shown = std::move(last.shownBefore);
            run_.handover = {};
            run_.handover.shownBefore = std::move(shown);
            run_.handover.outgoing = std::move(codec_);
            if (const int opened = openCodec(); opened < 0) {
                av_packet_unref(packet_.get());
                return opened;
            }
            run_.handover.keySequence = run_.sentPackets;
            run_.handover.keyNumber = number;
            run_.handover.keyStamp = stampOrNone(packet_->pts);
        }
        if (run_.sentPackets == 0) {
            if (const int reopened = chooseStrictness(); reopened < 0) {
                av_packet_unref(packet_.get());
                return reopened;
            }
        }
        if (!sendPacket(number) && strictDecoder_ && damageMayDiffer())
            return metDamage();
    }
}

int VideoDecoder::chooseStrictness()
{
    // The H.264 decoder with frame threads does not mark a picture it
    // patched up (with one thread it does). Failing on it instead, it
    // tells in the order the packets went in, before any picture made from
    // it comes out. Not from a key frame that is no IDR picture: the
    // pictures after it may name those before it, which the decoder lacks
    // after a jump. Only a decoder opened so takes it on.
    if (codec_->codec_id != AV_CODEC_ID_H264 || decodesSteadily())
        return 0;
    const bool strict = damageMayDiffer() && run_.frameNumbers && run_.frameNumbers->randomAccess();
    if (strict == strictDecoder_)
        return 0;
    strictDecoder_ = strict;
    codec_.reset();
    const int result = openCodec();
    if (result < 0)
        codec_.reset();
    return result;
}

bool VideoDecoder::sendPacket(std::int64_t number)
{
    // The picture carries the packet's sequence number in this run (high
    // half) and its number in the file when known (low half, plus one).
    run_.given.push_back(false);
    codec_->reordered_opaque = static_cast<std::int64_t>((static_cast<std::uint64_t>(run_.sentPackets++) << 32)
                                                         | static_cast<std::uint32_t>(number + 1));
    if (run_.handover.outgoing) { // until it has given out what is shown before the key frame
        Run::Handover& handover = run_.handover;
        const int type = number >= 0 && number < static_cast<std::int64_t>(packetPicture_.size())
            ? packetPicture_[static_cast<std::size_t>(number)]
            : -1;
        const std::int64_t sequence = run_.sentPackets - 1;
        if (sequence == handover.keySequence) {
            handover.typesKnown = type >= 0;
            handover.leadingOpen = true;
        } else if (handover.leadingOpen && type == 2) {
            handover.leading.push_back(sequence);
        } else if (handover.leadingOpen) {
            handover.typesKnown = handover.typesKnown && type >= 0;
            handover.leadingOpen = false; // an anchor: the pictures after it are shown after the key frame
            // All that is shown before the key frame is in. The MPEG-1/2
            // decoder gives out an anchor only once it has made the next
            // one: where it could not make the key picture (a damaged
            // sequence header refuses the whole group), the last anchor
            // before the key frame would stay inside it. Ended here, it
            // gives that anchor out, as it does at the end of a stream and
            // after a jump drained for it.
            handover.outgoingEnded = handover.typesKnown && type >= 0 && isMpegVideo(codec_->codec_id);
            if (handover.outgoingEnded)
                avcodec_send_packet(handover.outgoing.get(), nullptr);
        }
        if (!handover.outgoingEnded) {
            handover.outgoing->reordered_opaque = codec_->reordered_opaque;
            avcodec_send_packet(handover.outgoing.get(), packet_.get());
        }
    }
    // A damaged packet shows as a gap, or the decoder fails on it (see
    // chooseStrictness).
    const int sent = avcodec_send_packet(codec_.get(), packet_.get());
    ++work_.sent;
    const bool last = (run_.drainPacket >= 0 && number >= run_.drainPacket)
        || (run_.drainStamp != FrameIndex::kNoStamp && stampOrNone(packet_->pts) == run_.drainStamp);
    av_packet_unref(packet_.get());
    if (last) {
        // All that the frame sought needs is in: the decoder hands out
        // what it holds instead of waiting for more packets.
        run_.inputEnded = true;
        run_.drained = true;
        avcodec_send_packet(codec_.get(), nullptr);
        if (run_.handover.outgoing)
            avcodec_send_packet(run_.handover.outgoing.get(), nullptr);
    }
    return sent >= 0 || sent == AVERROR(EAGAIN) || sent == AVERROR_EOF;
}

bool VideoDecoder::startsAfresh(std::int64_t number, std::int64_t pts) const
{
    // In a damaged file a fresh decoder takes over at every key frame of
    // the scan, on every way through the file, as after a jump. What a
    // decoder makes of a damaged picture depends on more than the pictures
    // it is made from: on tables it kept from pictures long before. Started
    // afresh, a group decodes alike however it is reached. The pictures
    // shown before the key frame need the group before: the decoder that
    // made it gives them out (see decodePackets), alike too.
    return damageSeen_ && jumpsTrusted_ && scanFoundKey(number, pts);
}

bool VideoDecoder::keyInPlace(std::int64_t number) const
{
    // Every picture sent before the key picture is shown before it: the
    // way from the start, which leaves out a picture shown where one made
    // after it was shown already, shows the key picture at its frame, as
    // a replay from it does. (A key picture copied into a later group by
    // damage carries the stamp of a frame long passed.)
    // By the stamps, or without them by the frames the picture types give
    // (-1 unknown).
    const bool byFrame = !index_.hasPresentationStamps();
    const std::vector<std::int64_t>& places = byFrame ? packetFrame_ : packetPts_;
    const std::int64_t unknown = byFrame ? -1 : FrameIndex::kNoStamp;
    if (number < 0 || number >= static_cast<std::int64_t>(places.size()))
        return false;
    const auto at = static_cast<std::size_t>(number);
    return places[at] != unknown
        && std::none_of(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(at),
                        [&](std::int64_t shown) { return shown == unknown || shown >= places[at]; });
}

bool VideoDecoder::scanFoundKey(std::int64_t number, std::int64_t pts) const
{
    // By the packet's number where it is known, else by its stamp.
    if (number >= 0)
        return std::binary_search(keyPacketNumbers_.begin(), keyPacketNumbers_.end(), number);
    return pts != FrameIndex::kNoStamp && std::binary_search(keyStamps_.begin(), keyStamps_.end(), pts);
}

int VideoDecoder::receive(FramePtr& frame, std::int64_t& index)
{
    for (;;) {
        if (!run_.held.empty() && !anchorMayFollow(sequenceOf(run_.held.front().first.get()))) {
            frame = std::move(run_.held.front().first);
            index = run_.held.front().second;
            run_.held.pop_front();
            run_.lastGiven = index;
            return 0;
        }
        FramePtr next(av_frame_alloc());
        if (!next)
            return AVERROR(ENOMEM);
        const int result = decodeRaw(next.get());
        if ((result == AVERROR_EOF || result == kDrained) && !run_.held.empty()) {
            // All that was sent is out: a packet that gave nothing will not.
            run_.given.clear();
            run_.firstPending = run_.sentPackets;
            continue;
        }
        if (result != 0) { // an error, the end, or a stream too damaged to go on
            // The decoder ran dry: frames the scan counted beyond the last
            // one decoded do not exist. (A run from a key frame of a damaged
            // file may run dry before frames another run gave: they do.)
            if (result == AVERROR_EOF && counted_ && run_.lastDecoded >= 0)
                index_.truncate(std::max(run_.lastDecoded, furthestDecoded_) + 1);
            return result;
        }
        // One packet, one picture. Of a packet that holds more (a chunk
        // whose damaged size takes in the chunks after it) the first picture
        // is its frame and the others are none: counted, they numbered the
        // frames at its end otherwise on the way through it than from the
        // key frame learned inside it.
        const std::int64_t sequence = sequenceOf(next.get());
        if (!run_.gaveAPicture.insert(sequence).second)
            continue;
        while (*run_.gaveAPicture.begin() < run_.lastSequence - 4 * kReorderReach)
            run_.gaveAPicture.erase(run_.gaveAPicture.begin());
        if (run_.needKey && !isKeyFrame(next.get()))
            continue;
        run_.needKey = false;

        const std::int64_t packet =
            run_.packetNumber >= 0 ? static_cast<std::int64_t>(next->reordered_opaque & 0xffffffff) - 1 : -1;
        // A known packet's stamp is the scan's, as it went to the decoder.
        const std::int64_t stamp = packet >= 0 && packet < static_cast<std::int64_t>(packetPts_.size())
                && packetPts_[static_cast<std::size_t>(packet)] != FrameIndex::kNoStamp
            ? packetPts_[static_cast<std::size_t>(packet)]
            : pictureStamp(next.get());
        std::int64_t at = -1;
        if (run_.syncPacket >= 0) {
            // Replaying from a key frame: what the decoder shows before it
            // is dropped. Read from the start, the stamps are those of the
            // scan, so they place the key frame when its number is not known.
            if (packet != run_.syncPacket) {
                if (packet > run_.syncPacket + kSyncWindow)
                    return kUnplaced;
                continue;
            }
            run_.syncPacket = -1;
            // A picture that needs others, or one the decoder had to patch
            // up (what it patches it with depends on what came before): the
            // index called it a key frame, but the frames from it are only
            // found from an earlier one. Not where a fresh decoder takes
            // over at the key frame on every way through it (see
            // startsAfresh) and the walk shows it too (see keyInPlace):
            // made from nothing but its own packet, the picture is patched
            // up alike on every way, and the damage is the file's own
            // (where every picture of a file is damaged, an earlier key
            // frame would be no better).
            if (damageMayDiffer() && toldOfDamage(next.get()))
                return metDamage();
            if (!isKeyFrame(next.get()) || (isDamaged(next.get()) && !(startsAfresh(packet, stamp) && keyInPlace(packet))))
                return kUnplaced;
            at = run_.syncFrame >= 0 ? run_.syncFrame : index_.frameOfStamp(stamp);
            if (at < 0)
                return kUnplaced;
        } else if (run_.atStreamStart) {
            // The first picture made of nothing (a P or B picture: the key
            // picture before it was lost) is damage, however it is reached.
            if (damageMayDiffer() && !isKeyFrame(next.get()))
                return metDamage();
            at = 0;
            run_.atStreamStart = false;
        } else if (!counted_) {
            at = run_.lastDecoded + 1;
        } else if (run_.lastDecoded < 0) {
            // The first picture after a seek: likewise, it must be whole.
            // The demuxer's seek does not number the packets: a damaged
            // key picture may be a stray copy, or the file's own where a
            // fresh decoder takes over (see above), which a replay from its
            // packet tells apart.
            if (damageMayDiffer() && toldOfDamage(next.get()))
                return metDamage();
            if (isDamaged(next.get()))
                return isKeyFrame(next.get()) && damageSeen_ && jumpsTrusted_ ? kDamagedKey : kUnplaced;
            at = index_.frameOfStamp(stamp);
        } else if (index_.hasPresentationStamps()) {
            // The stamp tells when the decoder skipped a picture; a frame
            // without a usable stamp is the next one. A picture stamped
            // for a frame already passed is one the decoder made up out of
            // damaged data (or one a damaged table stamps wrongly): it is
            // left out, on every way to the frames alike.
            at = index_.frameOfStamp(stamp);
            if (at >= 0 && at <= run_.lastDecoded)
                continue;
            if (at < 0)
                at = run_.lastDecoded + 1;
        } else if (packet >= 0 && packet < static_cast<std::int64_t>(packetFrame_.size())) {
            // The picture types place the packets' frames: a picture the
            // decoder cannot make leaves its own frame to a stand-in and
            // moves no other (a picture given for a frame already passed is
            // one the decoder made up).
            at = packetFrame_[static_cast<std::size_t>(packet)];
            if (at <= run_.lastDecoded)
                continue;
        } else {
            // Without presentation stamps the pictures are counted, from the
            // key frames whose place the index knows (as a replay from them
            // places them), and never into the next one: a picture the
            // decoder drops or makes up shifts the numbers up to the next
            // key frame only, alike whichever way the frames are reached.
            at = run_.lastDecoded + 1;
            const std::optional<SeekPoint> key =
                packet >= 0 && isKeyFrame(next.get()) ? index_.keyOfPacket(packet) : std::nullopt;
            if (key) {
                const std::int64_t placed =
                    key->placed ? key->frame : index_.frameOfStamp(stamp);
                if (placed > run_.lastDecoded)
                    at = placed;
            } else if (at >= index_.nextKeyFrame(run_.lastDecoded)) {
                continue;
            }
        }
        if (at < 0) {
            run_.needKey = true; // cannot be placed: wait for the next key frame
            continue;
        }
        if (counted_ && at >= index_.count())
            return AVERROR_EOF;
        // (Pictures left out above may be damaged alike on every way to
        // them: those that would lead others are passed after a jump.)
        if (damageMayDiffer() && toldOfDamage(next.get()))
            return metDamage();
        run_.lastDecoded = at;
        furthestDecoded_ = std::max(furthestDecoded_, at);
        // A place to replay from later: a picture the decoder calls a key
        // frame. (An H.264 I picture that is not one may be followed by
        // pictures made from those before it.)
        if (packet >= 0 && next->key_frame != 0)
            keyPackets_[at] = packet;
        if (damageMayDiffer() && (!run_.held.empty() || anchorMayFollow(sequenceOf(next.get())))) {
            // A picture sent before this one is not out yet: an anchor it
            // may be made from. Whether the decoder patched that one up it
            // tells only when it gives it out, and then the pictures made
            // from it must not have been shown.
            run_.held.emplace_back(std::move(next), at);
            continue;
        }
        index = at;
        frame = std::move(next);
        run_.lastGiven = index;
        return 0;
    }
}

bool VideoDecoder::anchorMayFollow(std::int64_t sequence) const
{
    // Whether a packet sent shortly before this one has given no picture
    // yet, and still may: the decoder gives out an anchor after the B
    // pictures made from it. One passed by many later pictures gave none.
    const std::int64_t from = std::max(run_.firstPending, run_.lastSequence - kReorderReach);
    for (std::int64_t p = from; p < sequence; ++p) {
        const std::int64_t at = p - run_.firstPending;
        if (at >= 0 && at < static_cast<std::int64_t>(run_.given.size()) && !run_.given[static_cast<std::size_t>(at)])
            return true;
    }
    return false;
}

std::size_t VideoDecoder::cacheCapacity() const
{
    const int width = codec_ ? std::max(1, codec_->width) : 1;
    const int height = codec_ ? std::max(1, codec_->height) : 1;
    int bytes = codec_ ? av_image_get_buffer_size(codec_->pix_fmt, width, height, 1) : -1;
    if (bytes <= 0)
        bytes = width * height * 4;
    // The budget holds for any picture size: at 4K it keeps two frames.
    const std::size_t frames = cacheBudget_ / static_cast<std::size_t>(bytes);
    return std::clamp<std::size_t>(frames, 1, 48);
}

void VideoDecoder::remember(std::int64_t index, const AVFrame* frame)
{
    // A copy where the decoder runs on this thread alone: it keeps writing
    // into its few buffers (see FrameKeeper). A decoder with threads of its
    // own spreads the cost of fresh buffers over its processors, and the
    // copy, made here, cost its seeks more than it saved.
    FramePtr copy = decodesOnThisThread() ? keeper_.keep(frame) : cloneFrame(frame);
    if (!copy)
        return;
    cache_[index] = std::move(copy);
    const std::size_t capacity = cacheCapacity();
    while (cache_.size() > capacity) {
        // Keep the frames around the newest one.
        const std::int64_t low = cache_.begin()->first;
        const std::int64_t high = std::prev(cache_.end())->first;
        if (index - low >= high - index)
            cache_.erase(cache_.begin());
        else
            cache_.erase(std::prev(cache_.end()));
    }
}

int VideoDecoder::decodeForwardTo(std::int64_t target)
{
    // A frame the decoder could not make (a damaged picture) shows the last
    // picture before it, as playback would; so every counted frame has one
    // picture, whichever way it is reached. Only the picture the decoder
    // made last in this run can stand in.
    FramePtr before;
    std::int64_t beforeIndex = -1;
    if (run_.lastGiven >= 0 && run_.lastGiven < target) {
        const auto cached = cache_.find(run_.lastGiven);
        if (cached != cache_.end()) {
            before = cloneFrame(cached->second.get());
            beforeIndex = before ? run_.lastGiven : -1;
        }
    }
    for (;;) {
        // A fill gives way to a request where the run can be gone on with
        // as it stands: the picture before is the run's last, at hand.
        if (fillStop_ != nullptr && (beforeIndex < 0 ? run_.lastGiven < 0 : beforeIndex == run_.lastGiven && cache_.count(beforeIndex) != 0)
            && (*fillStop_)())
            return kYield;
        FramePtr frame;
        std::int64_t index = -1;
        const int result = receive(frame, index);
        if (result != 0)
            return result;
        if (run_.sparseFrom >= 0 && index > target) {
            // The frame gave no picture: its stand-in is judged on the way
            // through every picture before it.
            seekSparsely_ = false;
            return kDrained;
        }
        if (run_.drained && index > target)
            return kDrained; // the frame gave no picture: judged as without a drain
        if (run_.drained && index == target && !index_.hasPresentationStamps() && codec_->has_b_frames > 0
            && !run_.drainSure) {
            // Frames placed by counting: the picture a drain hands out last
            // may be an anchor whose B pictures were not sent, counted in
            // their place; the frame is sure once another picture follows.
            FramePtr next(av_frame_alloc());
            if (!next || decodeRaw(next.get()) != 0)
                return kDrained;
        }
        if (beforeIndex < 0 && index > target)
            return kOvershoot; // the run started after the frame
        // Too many frames in a row without a picture to stand in for: the
        // frame is refused, on every way to it. (A sparse seek passes frames
        // on purpose: those have no stand-in.)
        const bool sparse = run_.sparseFrom >= 0;
        const bool longGap = !sparse && beforeIndex >= 0 && index - beforeIndex - 1 > kMaxBadPackets;
        if (longGap && index > target) {
            remember(index, frame.get());
            return PlayerErrorDamaged;
        }
        // Frames further before the target than the cache holds would only
        // be dropped again on the way; kept meanwhile, they cost a copy or
        // made the decoder write each new picture into memory it had not
        // touched for long.
        const std::int64_t keepFrom = target - static_cast<std::int64_t>(cacheCapacity()) + 1;
        if (index >= keepFrom)
            remember(index, frame.get());
        for (std::int64_t missing = std::max(beforeIndex + 1, keepFrom);
             beforeIndex >= 0 && !longGap && !sparse && missing < index; ++missing)
            remember(missing, before.get());
        if (index >= target) {
            // There before the drain: steps on from here read on.
            run_.drainPacket = -1;
            run_.drainStamp = FrameIndex::kNoStamp;
            run_.sparseFrom = -1;
            current_ = index == target ? std::move(frame) : std::move(before);
            currentKept_ = false;
            currentIndex_ = target;
            return current_ ? 0 : AVERROR(ENOMEM);
        }
        before = std::move(frame);
        beforeIndex = index;
    }
}

int VideoDecoder::seekExact(std::int64_t target, bool drain)
{
    // With presentation stamps the demuxer's seek is trusted: the stamps
    // place the frames that follow it.
    int back = 0;
    while (seekable_ && index_.hasPresentationStamps()) {
        const auto point = index_.seekPoint(target, back);
        if (!point)
            break;
        // The demuxers of these containers seek by presentation time: by the
        // decode stamp they would land a whole key frame interval early.
        if (av_seek_frame(format_.get(), stream_, point->pts, AVSEEK_FLAG_BACKWARD) < 0) {
            seekable_ = false;
            break;
        }
        ++work_.jumps;
        if (const int reset = resetDecoder(true); reset != 0)
            return reset;
        // Some demuxers (ASF) land at an earlier key frame than asked for:
        // the packets in front of the wanted one are passed without decoding.
        run_.keyStamp = point->pts;
        planRun(target, point->packet, drain);
        const int result = decodeForwardTo(target);
        if (result == 0)
            return 0;
        if (result == kDrained) {
            drain = false; // the same key frame again, read on past the frame
            continue;
        }
        if (result == kDamagedKey)
            break; // judged by a replay from its packet, not by one further back
        if (result != kOvershoot && result != kUnplaced && result != AVERROR_EOF)
            return result;
        if (point->frame == index_.seekPoint(target, INT_MAX / 2)->frame)
            break; // even the first key frame lands too late
        back = back == 0 ? 1 : back * 2;
    }
    return replayTo(target, drain);
}

int VideoDecoder::jumpToPacket(std::int64_t packet)
{
    // The scan saw where each packet starts: jump to the last place at or
    // before this packet that starts a packet of its own, and number the
    // packets from there once the first one read is found at that place.
    // A key packet is looked for by its fingerprint instead, from a place
    // before its own: a demuxer that parses pictures out of its system
    // packets may hand out a garbled first picture right after a jump.
    // Where the demuxer cannot jump, or the place is not found, the file is
    // read again from its start.
    const bool printed = packet >= 0 && packet < static_cast<std::int64_t>(packetPrint_.size())
        && packetPrint_[static_cast<std::size_t>(packet)] != 0;
    std::int64_t from = std::min<std::int64_t>(packet - (printed ? 1 : 0), static_cast<std::int64_t>(packetPos_.size()) - 1);
    while (from > 0 && (packetPos_[static_cast<std::size_t>(from)] < 0
                        || packetPos_[static_cast<std::size_t>(from)] == packetPos_[static_cast<std::size_t>(from - 1)]))
        --from;
    const auto fromAt = static_cast<std::size_t>(std::max<std::int64_t>(0, from));
    const bool byStamp = jumpByDecodeStamp_ && !printed && packetDts_[fromAt] != FrameIndex::kNoStamp;
    if (from > 0 && packetPos_[fromAt] > 0
        && (byStamp ? av_seek_frame(format_.get(), stream_, packetDts_[fromAt], AVSEEK_FLAG_BACKWARD)
                    : av_seek_frame(format_.get(), -1, packetPos_[fromAt], AVSEEK_FLAG_BYTE))
            >= 0) {
        ++work_.jumps;
        if (const int reset = resetDecoder(false); reset != 0)
            return reset;
        const auto at = static_cast<std::size_t>(packet);
        if (printed) {
            run_.awaitPacket = packet;
            run_.awaitPrint = packetPrint_[at];
            run_.awaitPos = packetPos_[at];
            run_.awaitDts = packetDts_[at];
            run_.awaitLimit = packet - from + kSyncWindow;
        } else {
            run_.awaitPacket = from;
            run_.awaitPos = packetPos_[fromAt];
            // After a jump by place, a demuxer that lands past it is asked
            // once more by stamp.
            run_.awaitDts = byStamp ? FrameIndex::kNoStamp : packetDts_[fromAt];
            run_.awaitLimit = kSyncWindow;
        }
        return 0;
    }
    if (from > 0)
        ++work_.rereads; // the demuxer could not jump
    return reopen();
}

void VideoDecoder::planRun(std::int64_t target, std::int64_t keyPacket, bool drain)
{
    // A decoder with frame threads hands out a picture only once as many
    // packets as it has threads are in (and a reordering one once the next
    // anchor is): run on, a seek would decode that many packets past the
    // frame for nothing. Drained once the frame's packets are in, it hands
    // out what it holds; but it cannot go on, so a step on from there reads
    // the group again, and only seeks that read fewer packets than twice the
    // decoder's lead are drained. Frames of a damaged file are only ever read
    // as they always were (see decodesSteadily).
    run_.drainPacket = -1;
    run_.drainStamp = FrameIndex::kNoStamp;
    run_.drainSure = false;
    run_.sparseFrom = -1;
    run_.sparseTarget = -1;
    run_.sparseKeepFrom = -1;
    run_.sparseUntil = -1;
    const auto packets = static_cast<std::int64_t>(packetPts_.size());
    if (decodesSteadily() || keyPacket < 0 || keyPacket >= packets || target < 0 || target >= index_.count())
        return;
    std::int64_t lead = codec_->has_b_frames;
    if ((codec_->active_thread_type & FF_THREAD_FRAME) != 0)
        lead += std::max(0, codec_->thread_count - 1);
    // A step back is drained however many packets it reads: the steps after
    // it go on back through the cache, and a step on finds its frame there.
    const std::int64_t reach = seekSparsely_ ? keyPacket + 2 * lead : packets;
    if (index_.hasPresentationStamps()) {
        if (!drain)
            return;
        // The last packet in decode order shown at or before the frame: with
        // it every frame up to this one is in.
        const std::int64_t stamp = index_.stamp(target);
        std::int64_t last = -1;
        bool found = false;
        for (std::int64_t i = keyPacket; i < packets; ++i) {
            const std::int64_t pts = packetPts_[static_cast<std::size_t>(i)];
            if (pts != FrameIndex::kNoStamp && pts <= stamp) {
                last = i;
                found = found || pts == stamp;
            }
        }
        if (found && last <= reach)
            run_.drainStamp = packetPts_[static_cast<std::size_t>(last)];
        return;
    }
    // Counted frames, one a packet: in MPEG-1/2 and MPEG-4 part 2 a picture
    // follows its place in decode order by at most one (a B picture comes
    // right after the anchor shown after it).
    const int codecId = codec_->codec_id;
    if (!(isMpegVideo(codecId) || codecId == AV_CODEC_ID_MPEG4) || codec_->has_b_frames > 1)
        return;
    if (!framePacket_.empty()) {
        const std::int64_t sent = seekSparsely_ ? planSparse(target, keyPacket) : -1;
        if (!drain)
            return;
        if (sent >= 0) {
            // Few packets to read again for a step on: the decoder hands out
            // the frame without the next anchor.
            if (sent <= std::max(2 * lead, kSparseDrain)) {
                run_.drainPacket = run_.sparseUntil;
                run_.drainSure = true;
            }
            return;
        }
        // Numbered by their packets: every frame from the key frame's up to
        // this one is in with the last of their packets.
        const std::int64_t last = lastPacketUpTo(target, keyPacket);
        if (last >= keyPacket && last <= reach) {
            run_.drainPacket = last;
            run_.drainSure = true;
        }
        return;
    }
    if (!drain)
        return;
    std::int64_t last = target + codec_->has_b_frames;
    if (codec_->has_b_frames == 1 && target + 1 < static_cast<std::int64_t>(packetPicture_.size())
        && packetPicture_[static_cast<std::size_t>(target + 1)] != 2) {
        // Where the packet after the frame's number holds an I or P picture,
        // no frame up to this one is shown from a later packet (a B picture
        // is shown one place early at most, an anchor no earlier than its
        // place): the frame is in with the packet of its own number, and the
        // picture drained last is the frame, once every packet from the key
        // frame on is known to hold a picture.
        bool known = true;
        for (std::int64_t i = keyPacket; known && i <= target + 1; ++i)
            known = packetPicture_[static_cast<std::size_t>(i)] >= 0;
        if (known) {
            last = target;
            run_.drainSure = true;
        }
    }
    if (last >= keyPacket && last <= reach && last < packets)
        run_.drainPacket = last;
    else
        run_.drainSure = false;
}

std::int64_t VideoDecoder::lastPacketUpTo(std::int64_t target, std::int64_t keyPacket) const
{
    const auto frames = static_cast<std::int64_t>(framePacket_.size());
    if (target < 0 || target >= frames || keyPacket < 0 || keyPacket >= frames)
        return -1;
    std::int64_t last = -1;
    for (std::int64_t frame = std::max<std::int64_t>(0, packetFrame_[static_cast<std::size_t>(keyPacket)]);
         frame <= target; ++frame)
        last = std::max(last, framePacket_[static_cast<std::size_t>(frame)]);
    return last;
}

std::int64_t VideoDecoder::planSparse(std::int64_t target, std::int64_t keyPacket)
{
    // B pictures are made from the anchors around them and make nothing
    // themselves: a frame is reached with the anchors from the key frame on
    // and its own picture. The B pictures shown before it that a step back
    // would find in the cache are made too; but where the frame lies at
    // most kForwardSlack frames after its key frame, only a B picture shown
    // right before a B frame is (it comes before the frame's own), and the
    // others are made once the frame is shown (see fill). Frames stepped
    // back to that are not at hand are made by decoding the group whole
    // (see showFrame). Returns how many packets go to the decoder, -1 when
    // the frame is not reached so.
    const std::int64_t keyFrame = packetFrame_[static_cast<std::size_t>(keyPacket)];
    const std::int64_t own = framePacket_[static_cast<std::size_t>(target)];
    if (keyFrame > target || own < keyPacket)
        return -1;
    const bool shortRun = target - keyFrame <= kForwardSlack;
    run_.sparseFrom = keyPacket;
    run_.sparseTarget = own;
    run_.sparseKeepFrom = shortRun ? target - 1 : target - static_cast<std::int64_t>(cacheCapacity()) + 1;
    run_.sparseUntil = shortRun ? own : lastPacketUpTo(target, keyPacket);
    std::int64_t sent = 0;
    for (std::int64_t packet = keyPacket; packet <= run_.sparseUntil; ++packet)
        sent += sparseSkips(packet) ? 0 : 1;
    return sent;
}

bool VideoDecoder::sparseSkips(std::int64_t packet) const
{
    if (run_.sparseFrom < 0 || packet <= run_.sparseFrom || packet > run_.sparseUntil || packet == run_.sparseTarget
        || packet >= static_cast<std::int64_t>(packetPicture_.size()))
        return false;
    const auto at = static_cast<std::size_t>(packet);
    return packetPicture_[at] == 2 && packetFrame_[at] < run_.sparseKeepFrom;
}

int VideoDecoder::replayTo(std::int64_t target, bool drain, bool fromOwnKey)
{
    // Read the file again from its start; packets in front of a key frame
    // are skipped without decoding. The packets come in the same order and
    // with the same stamps as in the scan, so frames are placed exactly even
    // where a seeking demuxer would guess their stamps.
    int back = 0;
    for (int attempt = 0; jumpsTrusted_ && attempt < 8; ++attempt) {
        std::int64_t packet = 0;
        std::int64_t frame = -1;
        const auto learned = keyPackets_.upper_bound(target);
        if (learned != keyPackets_.begin()) {
            packet = std::prev(learned)->second;
            frame = std::prev(learned)->first;
        }
        std::int64_t before = target;
        if (!index_.hasPresentationStamps() && !fromOwnKey) {
            const auto key = index_.seekPoint(target);
            if (!key || !key->placed)
                before = target - kLeadSlack;
        }
        const auto point = index_.seekPoint(std::max<std::int64_t>(0, before), back);
        if (point && point->frame > frame && point->packet > packet) {
            packet = point->packet;
            frame = point->placed ? point->frame : -1; // else placed by its stamp
        }
        if (packet <= 0)
            break;
        int result = jumpToPacket(packet);
        if (result != 0)
            return result;
        run_.skipUntilPacket = packet;
        run_.syncPacket = packet;
        run_.syncFrame = frame;
        run_.atStreamStart = false;
        planRun(target, packet, drain);
        result = decodeForwardTo(target);
        if (result == kDrained) {
            drain = false;
            continue;
        }
        if (result == kOvershoot) {
            if (fromOwnKey)
                return PlayerErrorDamaged; // the frame lies in the gap before its key frame
            back = back == 0 ? 1 : back * 2;
            continue;
        }
        // The key picture never came out: the stream ended, or gave too few
        // pictures to go on, before it (a key picture that needs the
        // parameter sets of an earlier group gives none).
        const bool keyGaveNone = run_.syncPacket >= 0 && (result == AVERROR_EOF || result == PlayerErrorDamaged);
        if (result == kUnplaced || keyGaveNone) {
            // Not a place to start from: never tried again; the key frame
            // before it is.
            index_.dropKeyAtPacket(packet);
            for (auto it = keyPackets_.begin(); it != keyPackets_.end(); ++it) {
                if (it->second == packet) {
                    keyPackets_.erase(it);
                    break;
                }
            }
            continue;
        }
        if (result == PlayerErrorDamaged && !fromOwnKey && back == 0) {
            // Too many frames in a row without a picture on the way from a
            // key frame before the target's own: whether the frame is shown
            // is decided from its own key frame, alike however the decoding
            // got there (through the gap or not).
            const auto own = index_.seekPoint(target);
            if (own && own->packet > packet) {
                fromOwnKey = true;
                continue;
            }
        }
        return result;
    }
    // From the start: the way to the first group, the last resort for others.
    const auto key = index_.seekPoint(target);
    if (key && key->packet > 0)
        ++work_.rereads;
    int result = 0;
    do {
        result = reopen();
        if (result != 0)
            return result;
        planRun(target, 0, drain);
        result = decodeForwardTo(target);
        drain = drain && result != kDrained;
    } while (result == kDrained);
    if (result == PlayerErrorDamaged && !fromOwnKey && jumpsTrusted_ && key && key->packet > 0) {
        // A gap too long on the way from the start, the key frames between
        // it and the target's own being of no use: decided from the
        // target's own, as above.
        return replayTo(target, drain, true);
    }
    return result == kOvershoot || result == kUnplaced ? PlayerErrorFrameRange : result;
}

const EditedFrames* VideoDecoder::edited() const
{
    if (edits_.entries.empty() || !counted_)
        return nullptr;
    if (editedFor_ != index_.count()) {
        std::vector<TrackEdit> spans;
        spans.reserve(edits_.entries.size());
        const AVRational movie{1, static_cast<int>(std::min<std::int64_t>(edits_.movieScale, INT32_MAX))};
        for (std::size_t i = 0; i < edits_.entries.size(); ++i) {
            const MovEdit& edit = edits_.entries[i];
            spans.push_back({edit.mediaTime, av_rescale_q(edit.duration, movie, timeBase_), editShowsTrack(edits_, i)});
        }
        edited_ = EditedFrames(index_, spans);
        editedFor_ = index_.count();
    }
    return &edited_;
}

std::int64_t VideoDecoder::frameCount() const
{
    const EditedFrames* list = edited();
    return list != nullptr ? list->count() : index_.count();
}

std::int64_t VideoDecoder::currentFrame() const
{
    const EditedFrames* list = edited();
    if (list == nullptr || currentIndex_ < 0)
        return currentIndex_;
    if (shownFrame_ >= 0 && shownFrame_ < list->count() && list->trackFrame(shownFrame_) == currentIndex_)
        return shownFrame_;
    return list->firstShowing(currentIndex_);
}

int VideoDecoder::showFrame(std::int64_t frame)
{
    completeScan();
    const EditedFrames* list = edited();
    if (list == nullptr)
        return showTrackFrame(frame);
    if (frame < 0 || frame >= list->count())
        return PlayerErrorFrameRange;
    const int result = showTrackFrame(list->trackFrame(frame));
    if (result == 0)
        shownFrame_ = frame;
    return result;
}

int VideoDecoder::showTrackFrame(std::int64_t frame)
{
    if (!isOpen())
        return PlayerErrorNoSource;
    if (!hasVideo())
        return PlayerErrorNoVideo;
    completeScan();
    if (!counted_)
        return PlayerErrorNotCounted;
    if (frame < 0 || frame >= index_.count())
        return PlayerErrorFrameRange;
    if (frame == currentIndex_)
        return 0;
    fillFor_ = -1;
    // A fill's run is gone on with towards the frames it makes; for any
    // other, the request's run stands as the fill found it (drained).
    if (fillRun_ >= 0 && frame > fillRun_)
        dropFill();
    const auto cached = cache_.find(frame);
    if (cached != cache_.end()) {
        current_ = cloneFrame(cached->second.get());
        currentKept_ = true;
        currentIndex_ = frame;
        if (!current_)
            return AVERROR(ENOMEM);
        armFill();
        return 0;
    }
    // (A fill's run drained already still gives the frames up to its own.)
    const bool fillGoesOn = fillRun_ >= 0 && frame <= fillRun_;
    fillRun_ = -1;
    // A step back decodes the group up to the frame whole: the steps after
    // it find their frames at hand.
    seekSparsely_ = !(currentIndex_ >= 0 && frame == currentIndex_ - 1);
    int result = 0;
    // (Pictures the run has made but holds back are on its way.)
    // Where a seek passes B pictures (see planSparse), a frame in a later
    // group is sought from its own key frame: decoding on would make every
    // B picture left in this group for nothing. A step on decodes on.
    const bool passesB = seeksPassBPictures() && !decodesSteadily();
    const std::int64_t slack = passesB && frame != run_.lastGiven + 1 ? 0 : kForwardSlack;
    const bool onward = run_.lastGiven >= 0 && frame > run_.lastGiven
        && frame - run_.lastGiven <= index_.distanceFromKey(frame) + slack;
    if (onward && (!run_.drained || fillGoesOn)) { // (read to the end, it still gives what it holds)
        result = goOnTo(frame);
    } else {
        // A drained run cannot go on: a step on from it reads its group
        // again without draining, so that the steps after it go on decoding.
        result = seekExact(frame, !(onward && run_.drained));
    }
    if (result == kRestart)
        result = restartSteadily(frame);
    if (result == PlayerErrorDamaged)
        resetDecoder(false); // a run that gave up is not gone on with
    if (result == AVERROR_EOF)
        return PlayerErrorFrameRange;
    if (result == 0)
        armFill();
    return result;
}

int VideoDecoder::goOnTo(std::int64_t target)
{
    const int result = decodeForwardTo(target);
    // A run refused on its way is judged again as a jump would; a drained
    // run (a fill's) without the frame for sure, without a drain.
    if (result == kOvershoot || result == AVERROR_EOF || result == PlayerErrorDamaged)
        return seekExact(target, true);
    if (result == kDrained)
        return seekExact(target, false);
    return result;
}

bool VideoDecoder::seeksPassBPictures() const
{
    // MPEG-1/2 and MPEG-4 part 2 numbered by their packets, a B picture
    // at most between anchors (see planRun and planSparse).
    const int codecId = codec_ ? codec_->codec_id : AV_CODEC_ID_NONE;
    return !framePacket_.empty() && (isMpegVideo(codecId) || codecId == AV_CODEC_ID_MPEG4) && codec_->has_b_frames <= 1;
}

void VideoDecoder::armFill()
{
    // Only where seeks pass B pictures (see planSparse): elsewhere a seek
    // makes what the cache holds of its group itself. Only a drained run,
    // which nothing reads on from, is left to a fill (a fill's own run
    // given up counts as the drained one it took over); frames of a
    // damaged file are read as they always were.
    if (!seeksPassBPictures() || decodesSteadily() || !(run_.drained || fillRun_ >= 0))
        return;
    if (fillRun_ < 0)
        fillAfter_ = run_.lastGiven;
    fillFor_ = currentIndex_;
    fillRunsLeft_ = kFillRuns;
}

std::int64_t VideoDecoder::fillTarget() const
{
    // The frames before the current one that the cache holds with it and
    // the frames after it at hand, in short groups: the last one missing.
    if (fillFor_ < 0 || fillFor_ != currentIndex_ || fillRunsLeft_ <= 0)
        return -1;
    // (Frames kept from elsewhere go first when the cache is full.)
    const auto capacity = static_cast<std::int64_t>(cacheCapacity());
    const auto above = static_cast<std::int64_t>(
        std::distance(cache_.upper_bound(currentIndex_), cache_.lower_bound(currentIndex_ + capacity)));
    const std::int64_t low = currentIndex_ - capacity + 2 + above;
    for (std::int64_t frame = currentIndex_ - 1; frame >= std::max<std::int64_t>(0, low); --frame) {
        if (cache_.count(frame) != 0)
            continue;
        const auto key = index_.seekPoint(frame);
        const std::int64_t keyFrame = key ? key->frame : 0;
        return keyFrame >= low && frame - keyFrame <= kForwardSlack ? frame : -1;
    }
    return -1;
}

void VideoDecoder::fill(const std::function<bool()>& stop)
{
    const std::int64_t target = fillTarget();
    if (target < 0)
        return;
    // The frames are made as a step back to the last of them makes them,
    // on the same run (see showFrame); the current frame stays.
    FramePtr shown = std::move(current_);
    const std::int64_t shownIndex = currentIndex_;
    const bool shownKept = currentKept_;
    fillStop_ = &stop;
    seekSparsely_ = false;
    int result = 0;
    if (fillRun_ == target && run_.lastGiven >= 0 && run_.lastGiven < target)
        result = goOnTo(target);
    else
        result = seekExact(target, true);
    fillStop_ = nullptr;
    current_ = std::move(shown);
    currentIndex_ = shownIndex;
    currentKept_ = shownKept;
    if (result == kYield) {
        fillRun_ = target;
        return;
    }
    fillRun_ = -1;
    --fillRunsLeft_;
    if (result == 0 && cache_.count(target) != 0)
        return;
    // Damage met on the way is judged again by the request that reaches
    // the frames (made steadily from now on: nothing kept is trusted).
    if (result == kRestart)
        cache_.clear();
    fillFor_ = -1;
    dropFill();
}

void VideoDecoder::dropFill()
{
    resetDecoder(false);
    run_.lastGiven = fillAfter_;
    run_.drained = true;
}

int VideoDecoder::advance()
{
    if (!isOpen())
        return PlayerErrorNoSource;
    if (!hasVideo())
        return PlayerErrorNoVideo;
    if (const EditedFrames* list = edited()) {
        const std::int64_t next = currentFrame() + 1;
        if (next >= list->count())
            return AVERROR_EOF;
        return showFrame(next);
    }
    if (counted_) {
        if (currentIndex_ + 1 >= index_.count())
            return AVERROR_EOF;
        const int result = showTrackFrame(currentIndex_ + 1);
        if (result == PlayerErrorFrameRange && currentIndex_ + 1 >= index_.count())
            return AVERROR_EOF; // the count shrank at the real end
        return result;
    }
    FramePtr frame;
    std::int64_t index = -1;
    const int result = receive(frame, index);
    if (result != 0)
        return result;
    current_ = std::move(frame);
    currentKept_ = false;
    currentIndex_ = index;
    return 0;
}

double VideoDecoder::duration() const
{
    if (const EditedFrames* list = edited(); list != nullptr && !list->empty()) {
        const std::int64_t span = list->stamp(list->count() - 1) - list->stamp(0) + index_.step();
        return static_cast<double>(span) * av_q2d(timeBase_);
    }
    if (counted_ && !index_.empty()) {
        const std::int64_t span = index_.stamp(index_.count() - 1) - index_.stamp(0) + index_.step();
        return static_cast<double>(span) * av_q2d(timeBase_);
    }
    if (format_ && format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        return static_cast<double>(format_->duration) / AV_TIME_BASE;
    return 0.0;
}

bool VideoDecoder::lengthKnown() const
{
    if (counted_)
        return true;
    if (!format_ || format_->pb == nullptr)
        return static_cast<bool>(format_);
    if ((format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0)
        return true;
    // Read once from start to end. A fragmented MP4 tells only the duration
    // of its first fragment until it has been read to its end: a key frame
    // every 10 seconds made it 10 seconds long. A size is not a duration:
    // with pictures, the bit rate the size is divided by is what the video
    // declares (for a variable rate, its ceiling), and an MPEG program stream
    // of 30 seconds came out at a quarter of one. Sound alone keeps the
    // estimate: its bit rate is that of its frames, and the sound clock has
    // no other end.
    if (avio_size(format_->pb) <= 0 || fragmentedMovie_)
        return false;
    return format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE || !hasVideo();
}

double VideoDecoder::nominalFrameRate() const
{
    if (!format_ || stream_ < 0)
        return 0.0;
    const AVStream* stream = format_->streams[stream_];
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0)
            return av_q2d(rate);
    }
    return 0.0;
}

double VideoDecoder::framePosition(std::int64_t frame) const
{
    if (const EditedFrames* list = edited()) {
        if (frame < 0 || frame >= list->count())
            return 0.0;
        return static_cast<double>(list->stamp(frame) - list->stamp(0)) * av_q2d(timeBase_);
    }
    if (counted_ && frame >= 0 && frame < index_.count())
        return static_cast<double>(index_.stamp(frame) - index_.stamp(0)) * av_q2d(timeBase_);
    if (!current_ || stream_ < 0)
        return 0.0;
    const std::int64_t stamp = current_->best_effort_timestamp;
    const std::int64_t start = format_->streams[stream_]->start_time;
    if (stamp == AV_NOPTS_VALUE)
        return 0.0;
    return static_cast<double>(stamp - (start == AV_NOPTS_VALUE ? 0 : start)) * av_q2d(timeBase_);
}

std::int64_t VideoDecoder::frameAtPosition(double seconds) const
{
    if (!counted_ || index_.empty())
        return -1;
    const double base = av_q2d(timeBase_);
    if (base <= 0.0)
        return 0;
    const auto offset = static_cast<std::int64_t>(std::floor(std::max(0.0, seconds) / base + 1e-6));
    if (const EditedFrames* list = edited())
        return list->empty() ? -1 : list->frameAtStamp(list->stamp(0) + offset);
    return index_.frameAtOffset(offset);
}

SwsContext* VideoDecoder::Converter::set(const std::array<int, 5>& wanted, bool sliced)
{
    if (context && shape == wanted)
        return context.get();
    colours = -1;
    shape = {};
    context.reset(sws_alloc_context());
    if (!context)
        return nullptr;
    SwsContext* sws = context.get();
    av_opt_set_int(sws, "srcw", wanted[0], 0);
    av_opt_set_int(sws, "srch", wanted[1], 0);
    av_opt_set_int(sws, "src_format", wanted[2], 0);
    av_opt_set_int(sws, "dstw", wanted[3], 0);
    av_opt_set_int(sws, "dsth", wanted[4], 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_RGB32, 0);
    av_opt_set_int(sws, "sws_flags", SWS_BICUBIC, 0);
    // (The count is given: left to the converter on a single processor, it
    // leaks the pictures it sets up.)
    av_opt_set_int(sws, "threads", sliced ? std::max(1, av_cpu_count()) : 1, 0);
    if (sws_init_context(sws, nullptr, nullptr) < 0) {
        context.reset();
        return nullptr;
    }
    shape = wanted;
    return sws;
}

QImage VideoDecoder::currentImage()
{
    const AVFrame* frame = current_.get();
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0)
        return {};
    const int width = displaySize_.width();
    const int height = displaySize_.height() > 0 ? displaySize_.height() : frame->height;
    const std::array<int, 5> shape{frame->width, frame->height, frame->format, width, height};
    // The first picture of a size is converted on this thread: setting the
    // slices up takes a few milliseconds, which the first picture after
    // opening a file does not wait for. Later ones are converted in slices on
    // every processor (a picture shown after a seek waits for it), except a
    // picture just made by a decoder that runs on this thread alone: it is
    // still in this processor's cache, and the slices (which fetch it from
    // there) cost more than they gain and slowed that decoder's next pictures
    // down by a quarter.
    const bool known = converters_[0].context && converters_[0].shape == shape;
    const bool madeHere = !currentKept_ && decodesOnThisThread();
    const bool sliced = known && !madeHere;
    Converter& converter = converters_[sliced ? 1 : 0];
    SwsContext* sws = converter.set(shape, sliced);
    if (sws == nullptr)
        return {};
    // HD pictures use other colour coefficients; JPEG-style ones the full range.
    const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    const int colours = space * 2 + fullRange;
    if (colours != converter.colours) {
        sws_setColorspaceDetails(sws, sws_getCoefficients(space), fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 0, 1 << 16, 1 << 16);
        converter.colours = colours;
    }
    QImage* target = pictureToFill(width, height);
    QImage image;
    if (target == nullptr) {
        image = QImage(width, height, QImage::Format_RGB32);
        target = &image;
    }
    if (target->isNull())
        return {};
    // The picture's own pixels, lent to the converter.
    FramePtr out(av_frame_alloc());
    if (!out)
        return {};
    out->width = width;
    out->height = height;
    out->format = AV_PIX_FMT_RGB32;
    out->data[0] = target->bits();
    out->linesize[0] = static_cast<int>(target->bytesPerLine());
    out->buf[0] = av_buffer_create(out->data[0], static_cast<std::size_t>(target->sizeInBytes()),
                                   [](void*, std::uint8_t*) {}, nullptr, 0);
    if (out->buf[0] == nullptr || sws_scale_frame(sws, out.get(), frame) < 0)
        return {};
    return *target; // shares the pixels
}

QImage* VideoDecoder::pictureToFill(int width, int height)
{
    // A picture given out earlier that nobody holds any more is filled
    // again: a new one's memory comes fresh from the system page by page,
    // which costs more than the conversion itself. Pictures larger than the
    // budget are not kept.
    const qsizetype bytes = static_cast<qsizetype>(width) * height * 4;
    if (bytes > static_cast<qsizetype>(kKeptPictureBytes))
        return nullptr;
    for (QImage& kept : keptPictures_) {
        if (kept.width() == width && kept.height() == height && kept.isDetached())
            return &kept;
    }
    // None free: a new one takes the place of the one given out longest ago.
    QImage& slot = keptPictures_[nextKeptPicture_];
    nextKeptPicture_ = (nextKeptPicture_ + 1) % keptPictures_.size();
    slot = QImage(width, height, QImage::Format_RGB32);
    return &slot;
}

} // namespace marlo::platform



