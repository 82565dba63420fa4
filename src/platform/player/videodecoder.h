#pragma once

#include "platform/player/decodercomplaints.h"
#include "platform/player/ffmpegptr.h"
#include "platform/player/frameindex.h"
#include "platform/player/framekeeper.h"
#include "platform/player/movtables.h"
#include "platform/player/pipeinput.h"
#include "platform/player/showorder.h"
#include "platform/player/sourceaddress.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <memory>

namespace marlo::platform {

// The video packets of a file, read once by a demuxer of its own; any
// thread. result: 0, or why the reading stopped.
struct PacketScan {
    int result = 0;
    std::vector<PacketStamp> packets;
    // The demuxer gave another number of pictures than the container's
    // table of samples counts (MP4/MOV): the table is wrong.
    bool countDisagrees = false;
    // The container's table of sync samples names them out of order or
    // past its samples (MP4/MOV, see movSyncSamplesInOrder): the demuxer's
    // key frames are not the file's.
    bool keysDisagree = false;
    // The list was checked with packetsAgree and passed.
    bool agreed = false;
};
PacketScan scanVideoPackets(const MediaSource& source, int stream, const std::atomic<bool>& cancel);

// Adds the video packets of one stream, in decode order, to a packet list,
// with what the pictures themselves tell about key frames: for MPEG-1/2 a
// fingerprint and the key picture's place in its group; for MPEG-4 part 2
// the number of B pictures right after a key picture, which are shown
// before it; for H.264 and H.265 in MP4 where each picture is shown; and
// whether each packet is a picture where its table puts it (see PacketStamp).
class PacketLister {
public:
    explicit PacketLister(const AVCodecParameters& codec);
    // `sample` reads the packet's bytes where its data holds only their
    // start; without it the data is taken to be whole.
    void add(const AVPacket& packet, std::vector<PacketStamp>& packets, const ByteReader& sample = {});

private:
    int codecId_;
    int nalLengthSize_; // see nalLengthSize
    ShowOrder showOrder_;
    std::int64_t lastKey_ = -1; // MPEG-4: the key packet whose B pictures are being counted
};

// Opens one media file and presents its video frames by number, exactly:
// frame N is the Nth frame the decoder presents. Not thread-safe; the player
// keeps it on its worker thread. Recently decoded frames are kept so that
// stepping back does not cost a seek each time.
class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the file and decodes frame 0. Returns 0 or an error code
    // (PlayerError or FFmpeg's). A file without video opens with hasVideo()
    // false.
    int open(const QString& path);
    // The same for a source already sorted (an address or a memory block).
    int open(const MediaSource& source);
    // Counts the frames of a local file (reads all its packets once); frame
    // operations do it themselves when it has not been done.
    int completeScan();
    // Takes a scan made elsewhere (listVideoPackets on this file's path and
    // video stream) as the frame count.
    int adoptScan(PacketScan scan);
    bool scanPending() const { return scanPending_; }
    const MediaSource& source() const { return source_; }
    int videoStream() const { return stream_; }
    void close();

    // May be called from any thread: makes a scan or a read in progress
    // give up soon (the next open clears it).
    void interrupt() { interrupted_.store(true); }
    void clearInterrupt() { interrupted_.store(false); }
    // How long an open or a single read may wait for its source (a network
    // address, a FIFO) before it fails with PlayerErrorTimeout. Any thread.
    void setTimeout(std::chrono::milliseconds timeout) { timeoutMs_.store(timeout.count()); }
    std::chrono::milliseconds timeout() const { return std::chrono::milliseconds(timeoutMs_.load()); }

    bool isOpen() const { return static_cast<bool>(format_); }
    bool hasVideo() const { return static_cast<bool>(codec_); }
    // Frames are counted (a local file); a stream is only played forward.
    bool isCounted() const { return counted_; }
    bool canSeek() const { return isCounted(); }

    // Picture size with the sample aspect ratio applied.
    QSize displaySize() const { return displaySize_; }
    double duration() const;
    // The source tells its duration: a file or a block in memory (read at
    // its end too), or a stream whose container states it. Otherwise
    // duration() is only a guess: from its first packets (a server that gives
    // no length, a live stream), or from its size and the bit rate its
    // pictures declare (a server that gives the length but no ranges).
    bool lengthKnown() const;
    // Frames per second the video stream declares; 0 when it declares none.
    double nominalFrameRate() const;
    // Where the file's edit list splices its track (see editsSplice), the
    // frames are those the list shows, the same picture as often as it is
    // listed (see EditedFrames); otherwise the track's own.
    std::int64_t frameCount() const;
    std::int64_t currentFrame() const;
    // Seconds from frame 0 to this frame.
    double framePosition(std::int64_t frame) const;
    // The frame on screen at this many seconds.
    std::int64_t frameAtPosition(double seconds) const;

    // Makes frame `frame` the current one. Returns 0 or an error code.
    int showFrame(std::int64_t frame);
    // Makes the next frame current; AVERROR_EOF after the last one.
    int advance();

    // The current frame, converted for display; null without one.
    QImage currentImage();

    // What frame commands have cost since the file was opened: pictures
    // decoded, packets given to the decoder (those whose pictures were not
    // taken were decoded for nothing), jumps into the file, reads again
    // from its start, and key pictures looked at on their own.
    struct Work {
        std::int64_t decoded = 0;
        std::int64_t sent = 0;
        std::int64_t jumps = 0;
        std::int64_t rereads = 0;
        std::int64_t looks = 0;
    };
    Work work() const { return work_; }
    // Whether damage was met: from then on the file decodes steadily, on
    // one thread (see metDamage), which a sound file never should.
    bool damageMet() const { return damageSeen_; }
    // Whether the file decodes steadily: on one thread, into cleared
    // buffers, by a fresh decoder from every key frame on (a damaged file,
    // or one whose packets contradict their table).
    bool decodesSteadily() const;
    // Whether the decoder was opened to take as many threads as the machine
    // gives it (one where there is one processor), as a sound file is.
    bool decodesOnThreads() const;

    // A seek that passed B pictures leaves the frames before it that the
    // cache holds to be made afterwards, while nothing else is asked for
    // (see PlayerWorker): whether some are still to be made, and making
    // them, which gives up as soon as `stop` answers true. A step back goes
    // on with a run given up; any other request drops it.
    bool fillWanted() const { return fillTarget() >= 0; }
    void fill(const std::function<bool()>& stop);

    // Memory that decoded frames kept for stepping may take.
    void setCacheBudget(std::size_t bytes) { cacheBudget_ = bytes; }
    std::size_t cachedFrameCount() const { return cache_.size(); }

private:
    static int interruptCallback(void* opaque);
    static int clearedBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    void armDeadline();
    // The next packet of the file into packet_ (av_read_frame); a read
    // stopped by an interrupt or the time-out is AVERROR_EXIT.
    int readPacket();
    int inputResult(int result) const;
    int openInput(FormatContextPtr& format);
    int openCodec();
    int reopen();
    // The frames the edit list shows; null where it splices nothing or the
    // frames are not counted yet.
    const EditedFrames* edited() const;
    int showTrackFrame(std::int64_t frame);
    // The decoder has no threads of its own (see remember and currentImage).
    bool decodesOnThisThread() const { return codec_ && codec_->active_thread_type == 0; }
    int resetDecoder(bool needKey);
    void countFromStart();
    void showAgain();
    int decodeRaw(AVFrame* frame);
    int decodePackets(AVFrame* frame);
    int tookPicture(AVFrame* frame);
    static std::int64_t sequenceOf(const AVFrame* frame);
    bool shownBeforeKey(const AVFrame* frame) const;
    // Whether the decoder took the packet (not: it failed on it).
    bool sendPacket(std::int64_t number);
    bool startsAfresh(std::int64_t number, std::int64_t pts) const;
    bool scanFoundKey(std::int64_t number, std::int64_t pts) const;
    bool keyInPlace(std::int64_t number) const;
    bool packetGapsEndTheRead() const;
    bool pictureLost(std::int64_t sequence);
    bool holdsStrayBytes(const AVPacket& packet) const;
    bool comesFromElsewhere(const AVPacket& packet);
    int chooseStrictness();
    void startKeyProbe(const AVPacket& packet, std::int64_t number);
    bool keyProbeFoundDamage();
    bool damageMayDiffer() const;
    bool toldOfDamage(const AVFrame* frame) const;
    int metDamage();
    int restartSteadily(std::int64_t target);
    int receive(FramePtr& frame, std::int64_t& index);
    bool anchorMayFollow(std::int64_t sequence) const;
    int decodeForwardTo(std::int64_t target);
    // Decodes on to the frame, or seeks it where the run cannot get there.
    int goOnTo(std::int64_t target);
    int seekExact(std::int64_t target, bool drain);
    // fromOwnKey: from the index's key frame of the target, without the lead.
    int replayTo(std::int64_t target, bool drain, bool fromOwnKey = false);
    void planRun(std::int64_t target, std::int64_t keyPacket, bool drain);
    std::int64_t lastPacketUpTo(std::int64_t target, std::int64_t keyPacket) const;
    std::int64_t planSparse(std::int64_t target, std::int64_t keyPacket);
    bool seeksPassBPictures() const;
    bool sparseSkips(std::int64_t packet) const;
    int jumpToPacket(std::int64_t packet);
    void remember(std::int64_t index, const AVFrame* frame);
    QImage* pictureToFill(int width, int height);
    std::size_t cacheCapacity() const;
    void armFill();
    std::int64_t fillTarget() const;
    void dropFill();

    MediaSource source_;
    std::unique_ptr<PipeInput> pipe_; // outlives the demuxer that reads it
    FormatContextPtr format_;
    DecoderComplaints complaints_; // outlives the decoders that tell it (see openCodec)
    CodecContextPtr codec_;
    CodecContextPtr probe_; // one thread: looks at a key picture on its own (startKeyProbe)
    std::future<bool> keyProbe_; // whether the key picture it looks at is whole
    // The key picture it looks at: its number, place and size (see
    // startKeyProbe), and those of the key pictures it found whole.
    std::array<std::int64_t, 3> probed_{-1, -1, -1};
    std::set<std::array<std::int64_t, 3>> keysFoundWhole_;
    PacketPtr packet_;
    // A conversion to RGB for the picture on screen (see currentImage).
    struct Converter {
        SwsContextPtr context;
        std::array<int, 5> shape{}; // picture size and format, and size shown, it was set up for
        int colours = -1; // colour details it was set up with
        // Set up for this shape, in slices on every processor or on the
        // calling thread alone; null on failure.
        SwsContext* set(const std::array<int, 5>& wanted, bool sliced);
    };
    std::array<Converter, 2> converters_; // on the calling thread, and in slices
    int stream_ = -1;
    int nalLengthSize_ = 0; // see nalLengthSize
    AVRational timeBase_{1, 1};
    QSize displaySize_;

    FrameIndex index_;
    MovEdits edits_; // the edit list where it splices the track (splicingVideoEdits)
    mutable EditedFrames edited_; // made from index_ when it held this many frames:
    mutable std::int64_t editedFor_ = -1;
    std::int64_t shownFrame_ = -1; // the frame of the list on screen (see currentFrame)
    bool counted_ = false;
    // An MP4 or MOV in fragments, which states no duration of the whole.
    bool fragmentedMovie_ = false;
    bool scanPending_ = false;
    std::int64_t firstStamp_ = FrameIndex::kNoStamp; // stamp of frame 0
    std::atomic<bool> interrupted_{false};
    std::atomic<std::int64_t> timeoutMs_{10000};
    std::atomic<std::int64_t> deadline_{0}; // steady clock, nanoseconds; 0 none
    std::atomic<bool> readStopped_{false}; // the interrupt callback stopped a read since armDeadline
    bool seekable_ = false;     // the demuxer's own seek works
    bool jumpByDecodeStamp_ = false; // jumps go by decode stamp instead of by place
    bool jumpsTrusted_ = false; // the scan's packets agree: frames may be reached by jumps
    // The decoder met damaged pictures in this file: from then on it decodes
    // without frame threads and into cleared buffers (see openCodec).
    bool damageSeen_ = false;
    std::int64_t furthestDecoded_ = -1; // the furthest frame any run gave
    std::map<std::int64_t, std::int64_t> keyPackets_; // key frame -> its packet number
    // The packet numbers and presentation stamps of the scan's key frames,
    // each sorted (see startsAfresh).
    std::vector<std::int64_t> keyPacketNumbers_;
    std::vector<std::int64_t> keyStamps_;
    std::vector<std::int64_t> packetPos_; // byte position of each packet in the scan, -1 unknown
    std::vector<std::int64_t> packetDts_; // decode stamp of each packet in the scan
    std::vector<std::int64_t> packetPts_; // presentation stamp of each packet in the scan
    std::vector<std::uint64_t> packetPrint_; // fingerprint of each key packet in the scan, 0 others
    std::vector<std::int8_t> packetPicture_; // coding type of each MPEG picture (PacketStamp::picture)
    // Without presentation stamps, where the picture types tell the order
    // the decoder shows them in: the frame of each packet, and the packet of
    // each frame; empty otherwise (and where the key pictures' own places in
    // their groups disagree).
    std::vector<std::int64_t> packetFrame_;
    std::vector<std::int64_t> framePacket_;
    // The frame asked for may be reached without the B pictures that only
    // other frames need (not a step back: see showFrame).
    bool seekSparsely_ = false;
    // The H.264 decoder is opened to fail on pictures it would patch up
    // (see chooseStrictness); a steady one never is.
    bool strictDecoder_ = false;
    // The frame whose cache the fill makes (-1 none); the fill's run that
    // was given up, towards this frame (-1 none: the run is a request's);
    // and what the request's run had given when the fill took over.
    std::int64_t fillFor_ = -1;
    std::int64_t fillRun_ = -1;
    std::int64_t fillAfter_ = -1;
    int fillRunsLeft_ = 0;
    const std::function<bool()>* fillStop_ = nullptr; // while a fill runs

    // Where the current run of decoding stands, from the last open, jump or
    // read from the start; all of it starts over at once (resetDecoder).
    struct Run {
        bool inputEnded = false;   // the demuxer is drained
        bool needKey = false;      // drop output until a key frame
        bool atStreamStart = false; // the next output is frame 0
        std::int64_t lastDecoded = -1; // index of the decoder's last output
        std::int64_t lastGiven = -1;   // ... and of the last one handed on (others may be held)
        std::int64_t sentPackets = 0;   // packets sent to the decoder in this run
        std::int64_t firstPending = 0;  // the first of them that has not given a picture yet
        std::deque<bool> given;         // for it and those sent after it: whether they have
        int picturesSeen = 0;           // pictures the decoder gave in this run, up to two
        std::int64_t lastSequence = -1; // highest of those that gave a picture
        std::set<std::int64_t> gaveAPicture; // of those, the ones sent lately (see receive)
        std::int64_t probedSequence = -1; // the key picture looked at on its own (see decodeRaw)
        // A key packet after the first was sent, with damage met, before the
        // frames were counted: no fresh decoder took over there (see
        // startsAfresh), as one does on every way to it once they are.
        bool keyBeforeScan = false;
        std::int64_t packetNumber = -1;   // number of the next video packet, -1 unknown
        std::int64_t skipUntilPacket = 0; // packets below this number are not decoded
        std::int64_t syncPacket = -1;     // drop output until this packet's frame
        std::int64_t syncFrame = -1;      // ... which is this frame
        std::int64_t awaitPacket = -1;    // after a jump: the number of the packet looked for
        std::uint64_t awaitPrint = 0;     // ... its fingerprint, 0 none
        std::int64_t awaitLimit = 0;      // ... within this many packets
        std::int64_t awaitPos = -1;       // ... its place
        std::int64_t awaitDts = FrameIndex::kNoStamp; // ... and its decode stamp
        std::int64_t awaitSkipped = 0;
        std::int64_t keyStamp = FrameIndex::kNoStamp; // after a seek: packets stamped earlier are passed
        // A seek drains the decoder once this packet (by number, or by
        // presentation stamp) is in; drained, the run ends at its frame.
        std::int64_t drainPacket = -1;
        std::int64_t drainStamp = FrameIndex::kNoStamp;
        bool drainSure = false; // the picture drained last is the frame (see planRun)
        // A sparse seek: of the packets after sparseFrom up to sparseUntil,
        // B pictures shown before sparseKeepFrom are not sent (see
        // planSparse); sparseTarget is the frame's own packet.
        std::int64_t sparseFrom = -1;
        std::int64_t sparseTarget = -1;
        std::int64_t sparseKeepFrom = -1;
        std::int64_t sparseUntil = -1;
        bool drained = false;
        // A fresh decoder taking over at a key frame (see startsAfresh):
        // the decoder before it, until it gives out a picture shown from
        // the key frame on; the key packet's sequence number, number and
        // stamp; the sequence numbers of the pictures the decoder before
        // gave out since; and what the fresh one made meanwhile.
        struct Handover {
            CodecContextPtr outgoing;
            std::int64_t keySequence = -1;
            std::int64_t keyNumber = -1; // its number in the file, -1 unknown
            std::int64_t keyStamp = FrameIndex::kNoStamp;
            // MPEG-1/2 and MPEG-4 part 2: the B pictures sent right after
            // the key picture, which are shown before it.
            bool typesKnown = false;
            bool leadingOpen = false;
            // MPEG-1/2: the outgoing decoder was sent the end of its input
            // at the first anchor after the key picture (see sendPacket).
            bool outgoingEnded = false;
            std::vector<std::int64_t> leading;
            std::vector<std::int64_t> shownBefore;
            std::deque<FramePtr> made;
            // A decoder before the fresh one gave out this picture.
            bool gave(std::int64_t sequence) const
            {
                return std::find(shownBefore.begin(), shownBefore.end(), sequence) != shownBefore.end();
            }
        };
        Handover handover;
        // Pictures decoded, with their frames, that wait for those sent
        // before them to come out (see receive).
        std::deque<std::pair<FramePtr, std::int64_t>> held;
        // H.264 frame numbers since the last key frame (see comesFromElsewhere).
        std::optional<ShowOrder> frameNumbers;
        // What a fresh decoder made before a handover cut short: given out
        // before anything else.
        std::deque<FramePtr> waiting;
    };
    Run run_;

    Work work_;
    FramePtr current_;
    bool currentKept_ = false; // the current picture came from the cache, not from the decoder just now
    std::int64_t currentIndex_ = -1;
    std::map<std::int64_t, FramePtr> cache_;
    FrameKeeper keeper_; // the cache's copies of the decoder's pictures (see remember)
    // Kept small: holding many decoded pictures by reference slows the
    // decoder down, and stepping back needs only the frames just before the
    // current one.
    std::size_t cacheBudget_ = std::size_t{32} << 20;
    // Pictures given out by currentImage, filled again once nobody holds
    // them (two: the one on screen and the next).
    static constexpr std::size_t kKeptPictureBytes = std::size_t{16} << 20;
    std::array<QImage, 2> keptPictures_;
    std::size_t nextKeptPicture_ = 0;
};

} // namespace marlo::platform
