#pragma once

#include "platform/player/sourceaddress.h"
#include "platform/player/videodecoder.h"

#include <atomic>
#include <optional>

namespace marlo::platform {

// The packet list scanVideoPackets would give for this stream of a local
// file, made without reading the pictures: AVI (idx1 or OpenDML indexes) and
// MP4/MOV hold the place and size of every frame, so the demuxer walks the
// file as a full scan does while only the start of each picture (what the
// demuxer's parser looks at) is read from the disk. Nothing when the source
// is not a local regular file, the container keeps no complete per-frame
// index, or the index disagrees with the file (truncated, shorter than the
// stream, pointing past the end, another frame count in the header, packets
// that are not where it says); the caller then scans. Also nothing when
// cancelled. Any thread.
std::optional<PacketScan> scanFromContainerIndex(const MediaSource& source, int stream,
                                                 const std::atomic<bool>& cancel);

// The packet list of a video stream: from the container's index where it
// holds one, else from reading every packet. Any thread.
PacketScan listVideoPackets(const MediaSource& source, int stream, const std::atomic<bool>& cancel);

} // namespace marlo::platform
