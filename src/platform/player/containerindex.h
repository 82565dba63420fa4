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
// stream, pointing past the end or outside the media data, another frame
// count in the header, packets that are not where it says, samples whose NAL
// units do not chain to their size, or a list that contradicts itself: see
// packetsAgree); the caller then scans. Also nothing when cancelled, or for
// sample tables that claim more than the file holds. Any thread.
std::optional<PacketScan> scanFromContainerIndex(const MediaSource& source, int stream,
                                                 const std::atomic<bool>& cancel);

// Whether the demuxer is FFmpeg's for MP4, MOV and their kin, whose files
// keep a table of every sample.
bool isMovFamily(const AVInputFormat* format);

// Bytes from the place an entry of this container's index names to the
// picture itself (where its packet starts); -1 for containers whose index is
// not a table of pictures.
std::int64_t indexEntryOffset(const AVInputFormat* format);

// Bytes of the length field in front of each NAL unit of an H.264 or H.265
// stream kept as MP4 keeps it (an avcC or hvcC configuration); 0 for streams
// with start codes and for other codecs.
int nalLengthSize(const AVCodecParameters& codec);

// Whether a sample of `size` bytes is NAL units of this codec, each behind a
// big-endian length field of `lengthSize` bytes, that end exactly where the
// sample ends, each beginning with a valid unit header. `read` gives the
// sample's bytes (from 0). A sample of no bytes passes.
bool nalUnitsChain(int codecId, int lengthSize, std::int64_t size, const ByteReader& read);

// Marks the packets of an MP4/MOV source that lie outside its media data
// boxes as misplaced (see PacketStamp); other sources are left alone.
void markOutsideMediaData(const AVInputFormat* format, const MediaSource& source, std::vector<PacketStamp>& packets);

// The places in decode order of the pictures, in the order the decoder
// shows them, as the pictures tell it: MPEG-1/2 and MPEG-4 part 2 by their
// types (a B picture at once, the others when the next of them comes), H.264
// and H.265 by their order counts. Empty where they do not tell, or tell of
// two pictures shown at once.
std::vector<std::int64_t> shownByDecoder(const std::vector<PacketStamp>& packets);

// Whether every packet carries a presentation stamp of its own frame: no
// two name one frame, none is shown further from its place in decode order
// than a decoder reorders, and where the pictures tell the order the
// decoder shows them in (MPEG-4 part 2 by their types, H.264 and H.265 by
// their order counts), the stamps give that order.
bool presentationStampsAgree(const std::vector<PacketStamp>& packets);

// Whether a packet list is one the frames can be found by: no sample that
// its table misplaces, at most one picture that does not begin as its
// codec's pictures do, presentation stamps that agree (where every packet
// carries one), and, in containers that keep a table of pictures, no
// two pictures sharing bytes (and AVI's in file order). A damaged table
// gives such lists; its frames are then only counted from the start.
bool packetsAgree(const AVInputFormat* format, const std::vector<PacketStamp>& packets);

// Whether the demuxer's own index of this stream names every picture where
// the packet list found it: each entry's decode stamp belongs to exactly one
// packet of the list, at the entry's place. A damaged table (an entry
// missing, duplicated, moved or of another stream) shifts the stamps the
// demuxer gives after a jump through it. True for containers without such a
// table.
bool demuxerIndexAgrees(const AVFormatContext& format, int stream, const std::vector<PacketStamp>& packets);

// The packet list of a video stream: from the container's index where it
// holds one, else from reading every packet. Any thread.
PacketScan listVideoPackets(const MediaSource& source, int stream, const std::atomic<bool>& cancel);

} // namespace marlo::platform
