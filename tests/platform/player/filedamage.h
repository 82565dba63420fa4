#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace marlo::test {

// Damage as it comes to real files, done to the bytes of a copy of a
// generated video; what is hit follows from `seed`. Each returns false when
// the file has no place for it. The MP4 ones change the first track's tables,
// which is the video track in the generated files.

// One bit of the sample-to-chunk table (stsc) flipped.
bool flipSampleToChunkBit(QByteArray& bytes, std::uint32_t seed);
// Every composition offset (ctts) zeroed: the pictures are stamped as if
// shown in decode order.
bool zeroCompositionOffsets(QByteArray& bytes);
// A random word written over one entry of `table` ("stsz", "stco").
bool writeTableWord(QByteArray& bytes, const char* table, std::uint32_t seed);
// `length` bytes of the media data (MP4's mdat, AVI's movi list) zeroed.
bool zeroMediaData(QByteArray& bytes, qsizetype length, std::uint32_t seed);
// The data of `count` video packets of an AVI from the `first`th on (in the
// order of the file) zeroed, their chunk headers kept.
bool zeroVideoPackets(QByteArray& bytes, int first, int count);
// Bit `bit` (from the first byte's highest) of the bytes after the header of
// every H.264 sequence parameter set in an AVI's video packets flipped;
// the sets flipped, or -1 when one is too short for the bit.
int flipSequenceParameterSetBit(QByteArray& bytes, int bit);
// A block of `length` bytes of the file copied over another place of it.
bool copyBlock(QByteArray& bytes, qsizetype length, std::uint32_t seed);
// `count` random bytes written at random places of the media data.
bool writeRandomBytes(QByteArray& bytes, int count, std::uint32_t seed);

// Bits flipped in the first fragment's tables of a fragmented MP4, as a
// damage fuzz found them: in the video track's header and in the sound
// track's sample run (its flags and three of its entries). The demuxer,
// asked to jump to the first key frame, hands out the video from the third
// picture on.
bool damageFirstFragment(QByteArray& bytes);

// The bytes of one MPEG-1/2 picture of a program stream zeroed, from its
// picture header up to the end of its PES packet: the `picture`th picture
// (from 0) after the `group`th group header. What is left of it joins the
// picture before, and the stream holds one picture less.
bool zeroMpegPicture(QByteArray& bytes, int group, int picture);

// The width (or else the height) of the `header`th MPEG-1/2 sequence header
// (from 0) of a program stream written as 0: the decoder refuses the
// pictures after it up to the next sound header.
bool zeroMpegSequenceSize(QByteArray& bytes, int header, bool width);

// Every sequence extension of an MPEG-2 stream made to add 4,096 to the
// width (the low bit of its horizontal size extension set): the pictures'
// data no longer fills their rows, and every picture decodes damaged.
bool widenMpegSequences(QByteArray& bytes);

// The AVI with an OpenDML index for its video stream: the space the muxer
// keeps in the stream's header list becomes a super index that names one
// standard index (ix00), added at the end of the file's RIFF list; idx1
// stays. Empty when the AVI is not laid out as FFmpeg writes it.
QByteArray withOpenDmlIndex(const QByteArray& avi);

// The MP4 with every table of chunk places (stco) written as one of 64-bit
// places (co64), as muxers write files past 4 GB. Empty unless the movie box
// comes last.
QByteArray withChunkOffsets64(const QByteArray& mp4);

// The MP4 or MOV with the edit list of its first track (the video track in
// the generated files) made of these entries: a duration, and where it
// starts in the track, counted from where the list started it before (-1:
// an empty edit), both in the movie's units. Empty unless the movie box comes
// last and the track has a list of version 0.
struct EditEntry {
    std::uint32_t duration = 0;
    std::int32_t start = -1;
};
QByteArray withEditList(const QByteArray& mp4, const std::vector<EditEntry>& edits);

} // namespace marlo::test
