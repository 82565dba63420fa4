#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace marlo::platform {

// What the demuxer tells about one video packet, in decode order.
struct PacketStamp {
    std::int64_t pts = INT64_MIN; // INT64_MIN: none
    std::int64_t dts = INT64_MIN;
    std::int64_t pos = -1; // byte position, -1 unknown
    std::int64_t size = 0; // bytes
    // The packet does not begin as a picture of its codec does: the table
    // that named it is wrong.
    bool contradicted = false;
    // The table puts the sample where no whole picture is: its NAL units do
    // not chain to its size (H.264/H.265 in MP4), or it lies outside the
    // file's media data. One such sample makes the whole table suspect.
    bool misplaced = false;
    bool key = false;
    // Key MPEG-1/2 pictures only: a fingerprint of the packet's bytes that
    // finds it again after a jump (0 none).
    std::uint64_t print = 0;
    // Key pictures of MPEG-1/2 and MPEG-4 part 2: how many of the pictures
    // that follow it in decode order are shown before it (-1 unknown).
    int order = -1;
    // MPEG-1/2 and MPEG-4 part 2: the coding type of its picture (0 I, 1 P,
    // 2 B, 3 S), which tells where it is shown; -1 unknown or another codec.
    int picture = -1;
    // H.264 and H.265 in MP4: a number that sorts the pictures as the
    // decoder shows them, from their slice headers (see ShowOrder);
    // INT64_MIN unknown.
    std::int64_t shown = INT64_MIN;
};

// A place to restart decoding from.
struct SeekPoint {
    std::int64_t frame = 0; // the first frame this key frame is expected to present
    std::int64_t dts = 0;   // its decode stamp
    std::int64_t pts = 0;   // its presentation stamp (the decode stamp where there is none)
    std::int64_t pos = -1;
    std::int64_t packet = 0; // its number among the video packets, in decode order
    std::uint64_t print = 0; // see PacketStamp
    // Without presentation stamps: `frame` is known from the picture's own
    // place in its group, not estimated from its decode order.
    bool placed = false;
    // Decoding may start here (see dropKeyAtPacket).
    bool start = true;
};

// The frames of a video in presentation order, built from a scan of its
// packets: frame N is the Nth frame the decoder presents. Decoded frames are
// told apart by their presentation stamps.
class FrameIndex {
public:
    static constexpr std::int64_t kNoStamp = INT64_MIN;

    FrameIndex() = default;
    explicit FrameIndex(const std::vector<PacketStamp>& packets);

    // The decoder presented its first frame with this stamp; frame 0 is that
    // frame. Index entries in front of it are frames the decoder never shows;
    // a stamp the scan did not see means the packet stamps run ahead of the
    // presentation stamps and the whole index shifts.
    void alignToFirstFrame(std::int64_t stamp);

    // Decoding ended after `count` frames: the scan promised more than there
    // is. Key frames estimated past the end stay, to place their pictures.
    void truncate(std::int64_t count);

    std::int64_t count() const { return static_cast<std::int64_t>(stamps_.size()); }
    bool empty() const { return stamps_.empty(); }
    std::int64_t stamp(std::int64_t frame) const { return stamps_.at(static_cast<std::size_t>(frame)); }
    // Typical distance between two frames, in stamp units (at least 1).
    std::int64_t step() const { return step_; }
    bool hasKeyFrames() const { return !keys_.empty(); }
    // Every packet carried a presentation stamp (otherwise the index follows
    // the decode stamps, which a demuxer may guess wrongly after a seek).
    bool hasPresentationStamps() const { return presentationStamps_; }

    // The frame a decoded picture with this stamp is, or -1 when the stamp
    // matches no frame within half a frame.
    std::int64_t frameOfStamp(std::int64_t stamp) const;

    // The frame shown at `offset` stamp units after frame 0: the last frame
    // that starts at or before it.
    std::int64_t frameAtOffset(std::int64_t offset) const;

    // The key frame at or before `frame` that decoding may start from,
    // `back` such key frames further back; nothing when none lies at or
    // before the frame.
    std::optional<SeekPoint> seekPoint(std::int64_t frame, int back = 0) const;
    // The key frame of this packet (by its number in decode order) is no
    // place to start decoding from; it still places its picture (keyOfPacket).
    void dropKeyAtPacket(std::int64_t packet);
    // The key frame of this packet, nothing when the packet is none.
    std::optional<SeekPoint> keyOfPacket(std::int64_t packet) const;
    // Every key frame, ascending by frame.
    const std::vector<SeekPoint>& keyFrames() const { return keys_; }
    // The first key frame after `frame`; count() when there is none.
    std::int64_t nextKeyFrame(std::int64_t frame) const;
    // Frames from the key frame at or before `frame` up to it; the frame itself
    // when there is none.
    std::int64_t distanceFromKey(std::int64_t frame) const;

private:
    std::vector<std::int64_t> stamps_; // presentation stamps, ascending
    std::vector<SeekPoint> keys_;      // ascending by frame
    std::int64_t step_ = 1;
    bool presentationStamps_ = false; // built from presentation stamps
};

// One edit of a track's timeline, in the track's stamp units: `length`
// units of the track from `start` on, or of nothing where it shows none.
struct TrackEdit {
    std::int64_t start = 0;
    std::int64_t length = 0;
    bool shows = true;
};

// The frames an edit list shows, from a track's frames in presentation
// order: the frames of each edit's span in turn (those whose stamps lie in
// it), a frame as often as spans name it; an empty edit shows none and
// moves the frames after it on by its length.
class EditedFrames {
public:
    EditedFrames() = default;
    EditedFrames(const FrameIndex& track, const std::vector<TrackEdit>& edits);
    std::int64_t count() const { return static_cast<std::int64_t>(frames_.size()); }
    bool empty() const { return frames_.empty(); }
    // The track's frame shown as `frame`.
    std::int64_t trackFrame(std::int64_t frame) const { return frames_.at(static_cast<std::size_t>(frame)).first; }
    // When `frame` is shown, in stamp units from the start of the list.
    std::int64_t stamp(std::int64_t frame) const { return frames_.at(static_cast<std::size_t>(frame)).second; }
    // The frame on screen `offset` units from the start: the last one that
    // starts at or before it (the first before any starts).
    std::int64_t frameAtStamp(std::int64_t offset) const;
    // The first frame that shows the track's frame `trackFrame`; -1 none.
    std::int64_t firstShowing(std::int64_t trackFrame) const;

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> frames_; // track frame, stamp
};

} // namespace marlo::platform
