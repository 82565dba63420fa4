#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace marlo::platform {

// Reads up to `length` bytes at `at` into `out`; returns how many were read
// (fewer at the end of the data), or -1 on an error.
using ByteReader = std::function<std::int64_t(std::int64_t at, std::uint8_t* out, std::int64_t length)>;

// A reader of `size` bytes held in memory at `data` (which must outlive it).
ByteReader memoryReader(const std::uint8_t* data, std::int64_t size);

// Whether the sample tables of an MP4/MOV file (sizes, times, chunk places,
// sync samples, fragment runs) claim no more entries than the file holds
// from them on, and no more than a few megabytes past the box at the top
// that holds them (the movie or a fragment box). FFmpeg's demuxer allocates
// a table by the count it claims before reading it, so a damaged count of a
// few bytes would cost it gigabytes: such a file is refused before the
// demuxer sees it. A table that reads on into the boxes after its own, or
// into the media data, as far as the file goes, is no such cost; nor is an
// edit list, read as far as its own box holds. True for data that is not
// laid out in boxes (another container). `size` is the size of the whole
// file.
bool movTablesFit(const ByteReader& read, std::int64_t size);

// Whether every table of sync samples of an MP4/MOV file names samples in
// rising order, none past its track's count of samples. One that does not
// marks other samples as key frames than it means to (the demuxer takes
// them in turn): its key frames are no places to start decoding from. True
// for data that is not laid out in boxes.
bool movSyncSamplesInOrder(const ByteReader& read, std::int64_t size);

// The bodies of the media data boxes (mdat) at the top level of an MP4/MOV
// file, in file order: where its samples may lie. Nothing for data that is
// not laid out in boxes.
struct MediaData {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};
std::vector<MediaData> movMediaData(const ByteReader& read, std::int64_t size);

// One entry of an MP4/MOV edit list: `duration` in the movie's time scale,
// `mediaTime` where it starts in the track's own (-1: an empty edit, time
// without pictures).
struct MovEdit {
    std::int64_t duration = 0;
    std::int64_t mediaTime = -1;
};
struct MovEdits {
    std::int64_t movieScale = 0; // units a second of the movie header
    std::vector<MovEdit> entries;
};

// The edit list of the first video track of an MP4/MOV file. No entries
// where it has none, where its version or a rate is not one the demuxer
// plays as written (those are left to the demuxer), and for data that is
// not laid out in boxes.
MovEdits movVideoEdits(const ByteReader& read, std::int64_t size);

// Whether entry `entry` of an edit list shows a span of the track. An
// empty edit does not, unless one before it did: the demuxer takes the -1
// of such an entry for a time of the track, and shows the span from there,
// from the first frame on.
bool editShowsTrack(const MovEdits& edits, std::size_t entry);

// Whether an edit list splices the media: it shows more than one span of
// the track (the same span twice, or spans in another order). The demuxer
// gives such a track as packets of every span, with the pictures it needs
// to decode each span's first frames besides; the frames are counted and
// shown by the list itself instead (see EditedFrames). An empty edit in
// front of one span splices nothing.
bool editsSplice(const MovEdits& edits);

// Reads [from, from + length) of a file through positioned reads, all of it
// unless the file ends first; the bytes read, or -errno on an error.
std::int64_t readAt(int fd, std::uint8_t* out, std::int64_t from, std::int64_t length);

} // namespace marlo::platform
