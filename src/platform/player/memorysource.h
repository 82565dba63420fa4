#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct AVIOContext;
struct AVFormatContext;
struct AVDictionary;

namespace marlo::platform {

// The largest video read into memory to play from there: 512 MiB. A larger
// video plays from its file.
constexpr qint64 kMemorySourceCap = qint64{512} << 20;

// A video held in memory: the bytes are shared and never change while a
// reader uses them.
using MemoryBlock = std::shared_ptr<const QByteArray>;

// A reader over a block for FFmpeg: reads and seeks (also the size query).
// Each open input needs its own reader, since each keeps its own position.
// Free it with releaseMemoryReader once no format context uses it.
AVIOContext* createMemoryReader(MemoryBlock block);
void releaseMemoryReader(AVIOContext* reader);

// Opens `*format` (allocated by the caller, with its interrupt callback) on a
// block through a new reader. The reader then belongs to the context: the
// program's format-context closer frees it. On failure everything is freed
// and *format is null. Returns 0 or FFmpeg's error.
int openMemoryInput(AVFormatContext** format, const MemoryBlock& block, AVDictionary** options);

// The reader of a context opened by openMemoryInput, or null for any other
// context. Closing such a context: take its reader, avformat_close_input,
// then releaseMemoryReader.
AVIOContext* memoryReaderOf(const AVFormatContext* format);

// Closes a format context and frees its memory reader if it has one.
void closeMediaInput(AVFormatContext* format);

// Owns a format context opened by openMemoryInput or openMediaSource.
struct MediaInputCloser {
    void operator()(AVFormatContext* format) const { closeMediaInput(format); }
};
using MediaInputPtr = std::unique_ptr<AVFormatContext, MediaInputCloser>;

// Reads a whole file into one block. Fails (null, with a reason) for a
// missing or empty file, a file larger than `cap`, or a short read.
struct FileReadResult {
    QByteArray bytes;
    bool ok = false;
    bool tooLarge = false;
    int systemError = 0; // errno of a failed read, 0 otherwise
};
FileReadResult readFileIntoMemory(const QString& path, qint64 cap = kMemorySourceCap);

} // namespace marlo::platform
