#include "platform/player/frameindex.h"

#include <algorithm>
#include <cstdlib>

namespace marlo::platform {

namespace {

std::int64_t medianStep(const std::vector<std::int64_t>& sorted)
{
    std::vector<std::int64_t> deltas;
    deltas.reserve(sorted.size());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] > sorted[i - 1])
            deltas.push_back(sorted[i] - sorted[i - 1]);
    if (deltas.empty())
        return 1;
    auto middle = deltas.begin() + static_cast<std::ptrdiff_t>(deltas.size() / 2);
    std::nth_element(deltas.begin(), middle, deltas.end());
    return std::max<std::int64_t>(1, *middle);
}

} // namespace

FrameIndex::FrameIndex(const std::vector<PacketStamp>& packets)
{
    const bool allPts = !packets.empty()
        && std::all_of(packets.begin(), packets.end(),
                       [](const PacketStamp& p) { return p.pts != kNoStamp; });

    // Decode stamps, with gaps filled from the neighbours: where presentation
    // stamps are missing, the decode stamps give the same count of frames,
    // only shifted by the decoder's reorder delay.
    std::vector<std::int64_t> decodeStamps;
    decodeStamps.reserve(packets.size());
    for (const PacketStamp& p : packets) {
        std::int64_t s = p.dts != kNoStamp ? p.dts : p.pts;
        decodeStamps.push_back(s);
    }
    {
        std::vector<std::int64_t> known;
        for (std::int64_t s : decodeStamps)
            if (s != kNoStamp)
                known.push_back(s);
        std::sort(known.begin(), known.end());
        const std::int64_t gap = medianStep(known);
        std::int64_t previous = kNoStamp;
        for (std::int64_t& s : decodeStamps) {
            if (s == kNoStamp || (previous != kNoStamp && s <= previous))
                s = previous == kNoStamp ? 0 : previous + gap;
            previous = s;
        }
    }

    presentationStamps_ = allPts;
    stamps_.reserve(packets.size());
    if (allPts) {
        for (const PacketStamp& p : packets)
            stamps_.push_back(p.pts);
    } else {
        stamps_ = decodeStamps;
    }
    std::sort(stamps_.begin(), stamps_.end());
    step_ = medianStep(stamps_);

    // Where the group of each key picture ends: the next key packet.
    std::vector<std::size_t> groupEnd(packets.size(), packets.size());
    for (std::size_t i = packets.size(); i-- > 1;)
        groupEnd[i - 1] = packets[i].key ? i : groupEnd[i];
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const PacketStamp& p = packets[i];
        if (!p.key)
            continue;
        const std::int64_t at = allPts ? p.pts : decodeStamps[i];
        const auto it = std::lower_bound(stamps_.begin(), stamps_.end(), at);
        SeekPoint point;
        point.frame = it - stamps_.begin();
        // (A place in showing order past the group's pictures is damage:
        // the picture is placed as any other.)
        if (!allPts && p.order >= 0 && static_cast<std::size_t>(p.order) < groupEnd[i] - i) {
            // A key picture comes first in its group in decode order; the
            // pictures of the group shown before it (an open group) push it
            // back by its place in showing order.
            point.frame = std::min<std::int64_t>(static_cast<std::int64_t>(i) + p.order, count() - 1);
            point.placed = true;
        }
        point.print = p.print;
        point.dts = decodeStamps[i];
        point.pts = allPts ? p.pts : decodeStamps[i];
        point.pos = p.pos;
        point.packet = static_cast<std::int64_t>(i);
        keys_.push_back(point);
    }
    std::sort(keys_.begin(), keys_.end(),
              [](const SeekPoint& a, const SeekPoint& b) { return a.frame < b.frame; });
}

void FrameIndex::alignToFirstFrame(std::int64_t stamp)
{
    if (stamps_.empty() || stamp == kNoStamp)
        return;
    const std::int64_t first = presentationStamps_ ? frameOfStamp(stamp) : -1;
    if (first > 0) {
        stamps_.erase(stamps_.begin(), stamps_.begin() + first);
        for (SeekPoint& key : keys_)
            key.frame = std::max<std::int64_t>(0, key.frame - first);
    } else if (first < 0 && stamp != stamps_.front()) {
        const std::int64_t shift = stamp - stamps_.front();
        for (std::int64_t& s : stamps_)
            s += shift;
    }
}

void FrameIndex::truncate(std::int64_t count)
{
    if (count < 0 || count >= this->count())
        return;
    stamps_.resize(static_cast<std::size_t>(count));
    // A key frame whose estimate lies past the end may still be there: its
    // decode order ran ahead of the pictures, packets before it having given
    // none. Its picture is placed as before (see keyOfPacket); decoding no
    // longer starts from it.
    for (SeekPoint& key : keys_) {
        if (key.frame >= count)
            key.start = false;
    }
}

std::int64_t FrameIndex::frameOfStamp(std::int64_t stamp) const
{
    if (stamps_.empty() || stamp == kNoStamp)
        return -1;
    const auto it = std::lower_bound(stamps_.begin(), stamps_.end(), stamp);
    std::int64_t best = -1;
    std::int64_t bestDistance = 0;
    auto consider = [&](std::vector<std::int64_t>::const_iterator candidate) {
        const std::int64_t distance = std::llabs(*candidate - stamp);
        if (best < 0 || distance < bestDistance) {
            best = candidate - stamps_.begin();
            bestDistance = distance;
        }
    };
    if (it != stamps_.end())
        consider(it);
    if (it != stamps_.begin())
        consider(it - 1);
    return 2 * bestDistance < step_ ? best : -1;
}

std::int64_t FrameIndex::frameAtOffset(std::int64_t offset) const
{
    if (stamps_.empty())
        return -1;
    const std::int64_t target = stamps_.front() + offset + step_ / 100;
    const auto it = std::upper_bound(stamps_.begin(), stamps_.end(), target);
    if (it == stamps_.begin())
        return 0;
    return (it - stamps_.begin()) - 1;
}

std::optional<SeekPoint> FrameIndex::seekPoint(std::int64_t frame, int back) const
{
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), frame,
                                     [](std::int64_t f, const SeekPoint& k) { return f < k.frame; });
    // The nearest one at or before the frame, then `back` more, or the
    // first one there is.
    std::optional<SeekPoint> found;
    for (auto at = std::make_reverse_iterator(it); at != keys_.rend(); ++at) {
        if (!at->start)
            continue;
        found = *at;
        if (back-- <= 0)
            break;
    }
    return found;
}

void FrameIndex::dropKeyAtPacket(std::int64_t packet)
{
    for (SeekPoint& key : keys_) {
        if (key.packet == packet)
            key.start = false;
    }
}

std::optional<SeekPoint> FrameIndex::keyOfPacket(std::int64_t packet) const
{
    for (const SeekPoint& key : keys_) {
        if (key.packet == packet)
            return key;
    }
    return std::nullopt;
}

std::int64_t FrameIndex::nextKeyFrame(std::int64_t frame) const
{
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), frame,
                                     [](std::int64_t f, const SeekPoint& k) { return f < k.frame; });
    return it == keys_.end() ? count() : it->frame;
}

std::int64_t FrameIndex::distanceFromKey(std::int64_t frame) const
{
    const auto key = seekPoint(frame);
    return key ? frame - key->frame : frame;
}

EditedFrames::EditedFrames(const FrameIndex& track, const std::vector<TrackEdit>& edits)
{
    // A damaged list may name the whole track many times over: the frames
    // shown are kept to a bound far beyond any real list's.
    const std::int64_t most = std::max<std::int64_t>(track.count(), 1) * 64;
    std::int64_t at = 0;
    for (const TrackEdit& edit : edits) {
        if (edit.shows) {
            // The first frame whose stamp lies at or after the span's start.
            std::int64_t low = 0;
            std::int64_t high = track.count();
            while (low < high) {
                const std::int64_t middle = low + (high - low) / 2;
                if (track.stamp(middle) < edit.start)
                    low = middle + 1;
                else
                    high = middle;
            }
            for (std::int64_t frame = low; frame < track.count() && track.stamp(frame) - edit.start < edit.length; ++frame) {
                if (count() >= most)
                    return;
                frames_.emplace_back(frame, at + track.stamp(frame) - edit.start);
            }
        }
        at += std::max<std::int64_t>(edit.length, 0);
    }
}

std::int64_t EditedFrames::frameAtStamp(std::int64_t offset) const
{
    if (frames_.empty())
        return -1;
    const auto after = std::upper_bound(frames_.begin(), frames_.end(), offset,
                                        [](std::int64_t value, const auto& frame) { return value < frame.second; });
    return std::max<std::int64_t>(0, std::distance(frames_.begin(), after) - 1);
}

std::int64_t EditedFrames::firstShowing(std::int64_t trackFrame) const
{
    const auto found = std::find_if(frames_.begin(), frames_.end(),
                                    [trackFrame](const auto& frame) { return frame.first == trackFrame; });
    return found == frames_.end() ? -1 : std::distance(frames_.begin(), found);
}

} // namespace marlo::platform
