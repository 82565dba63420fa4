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

// Reads [from, from + length) of a file through positioned reads, all of it
// unless the file ends first; the bytes read, or -errno on an error.
std::int64_t readAt(int fd, std::uint8_t* out, std::int64_t from, std::int64_t length);

} // namespace marlo::platform
