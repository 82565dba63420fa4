#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

struct AVCodecContext;

namespace marlo::platform {

// What an FFmpeg decoder says of the packets it could not decode cleanly
// only in its log: the MPEG-4 part 2 decoder with frame threads marks a
// picture it patched up only when the thread that made it gives it out,
// which for an I or P picture is the next one's thread; the MPEG-1/2
// decoder, decoding slices on threads, leaves some patched pictures
// unmarked; the H.265 decoder marks none at all; the H.264 decoder with
// frame threads marks a picture whose slices it lost and patched up only as
// its threads run. They name the damage in an error message (H.264: in the
// error concealment's note), from the thread that decodes the packet, whose
// context carries the packet's reordered_opaque.
//
// A decoder context attached to an object of this class has its error
// messages (or notes) counted here by packet; the object must outlive the
// contexts attached to it. Messages still go to FFmpeg's own log as before.
class DecoderComplaints {
public:
    DecoderComplaints();
    ~DecoderComplaints();
    DecoderComplaints(const DecoderComplaints&) = delete;
    DecoderComplaints& operator=(const DecoderComplaints&) = delete;

    // What is counted: error messages, only the error concealment's notes
    // (H.264: its error messages also tell of what it lacks after a jump,
    // which is no damage), or both (MPEG-4 part 2: a picture it patched up
    // after a bad block without an error it names only in the note).
    enum class Heard { Errors, Patches, ErrorsAndPatches };
    // Takes the context's messages from now on (it uses its opaque); the
    // contexts attached to one object hear alike.
    void attach(AVCodecContext* context, Heard heard = Heard::Errors);
    Heard heard() const { return heard_.load(std::memory_order_relaxed); }
    // Forgets what was said; call only while no attached context decodes
    // (after a flush, or with none open).
    void clear() { first_.store(kNone, std::memory_order_relaxed); }
    // Whether the decoder complained about a packet whose sequence number
    // (the high half of its reordered_opaque) is at most `sequence`. With
    // frame threads, every complaint about a packet is in by the time any
    // picture from that packet or a later one is given out.
    bool complainedUpTo(std::int64_t sequence) const { return first_.load(std::memory_order_relaxed) <= sequence; }

    // For the log callback: a complaint about the packet `sequence`.
    void complain(std::int64_t sequence);

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    std::atomic<std::int64_t> first_{kNone};
    std::atomic<Heard> heard_{Heard::Errors};
};

} // namespace marlo::platform
