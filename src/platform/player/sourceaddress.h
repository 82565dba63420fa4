#pragma once

#include "platform/player/memorysource.h"
#include "platform/player/movtables.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct AVDictionary;
struct AVFormatContext;

namespace marlo::platform {

// What a source text given to the player names.
enum class SourceAddressKind {
    Empty,     // nothing: closes the source
    LocalFile, // a path on this machine
    Network,   // an address the player streams
    Refused,   // a scheme the player does not open (file:, pipe:, concat: ...)
};

struct SourceAddress {
    SourceAddressKind kind = SourceAddressKind::Empty;
    QString text;   // the trimmed source text
    QString scheme; // lower case; empty for a local path
};

// Sorts a typed source. Only network schemes (http, https, rtsp, rtmp, mms
// and their variants, ftp) stream; any other scheme, FFmpeg's own protocols
// among them, is refused, because the text comes from outside. A path without
// a scheme is a local file.
SourceAddress classifySourceAddress(const QString& source);

// True for the schemes the player streams from.
bool isNetworkScheme(const QString& scheme);

// The readable reason a refused address is not opened.
QString refusedAddressText(const SourceAddress& address);

// How FFmpeg is to open an address: the URL it is given and the only
// protocols it may use for it and for anything the stream refers to (a
// playlist of segments, a redirect), so a remote answer cannot reach a
// local file or a command.
struct MediaOpenTarget {
    QByteArray url;
    QByteArray protocols;
};
MediaOpenTarget mediaOpenTarget(const SourceAddress& address);

// Options for avformat_open_input of that target: the protocol whitelist and,
// for network addresses, a read time-out so a silent server cannot hold a
// read for ever. The caller frees the dictionary.
AVDictionary* mediaOpenOptions(const MediaOpenTarget& target, const SourceAddress& address);

// What the player's demuxers open: an address, or a block in memory.
struct MediaSource {
    SourceAddress address;
    MemoryBlock block; // set for a memory source; the address is then unused

    bool isMemory() const { return static_cast<bool>(block); }
    bool isEmpty() const { return !block && address.kind == SourceAddressKind::Empty; }
};

// Runs `use` with a reader of the bytes of a memory block or a local regular
// file, and their size; false, without running it, for other sources and
// files that cannot be opened.
bool withSourceBytes(const MediaSource& source, const std::function<void(const ByteReader&, std::int64_t)>& use);

// False for a local file or a memory block whose sample tables claim more
// than it can hold (see movTablesFit): it is not given to a demuxer.
bool sourceTablesFit(const MediaSource& source);

// The edit list of the video of a local file or a memory block where it
// splices the media (see editsSplice); no entries otherwise.
MovEdits splicingVideoEdits(const MediaSource& source);

// Adds to `options` what a demuxer of the video needs: where its edit list
// splices the media, the samples are given once each, as the track holds
// them, without the list (the player counts the frames by the list itself).
void addVideoOpenOptions(AVDictionary** options, const MediaSource& source);

// Opens `*format` (allocated by the caller, with its interrupt callback set)
// on the source under the rules above. On failure *format is freed and null.
// Returns 0 or FFmpeg's error; a refused or empty address gives
// AVERROR(EINVAL), one whose tables do not fit AVERROR_INVALIDDATA. Close
// the context with closeMediaInput. `forVideo`: the demuxer reads the video
// (see addVideoOpenOptions).
int openMediaSource(AVFormatContext** format, const MediaSource& source, bool forVideo = false);

} // namespace marlo::platform
