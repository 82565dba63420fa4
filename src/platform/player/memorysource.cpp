/*
 * Lets FFmpeg demux a video held in a shared in-memory byte block, and reads a regular file whole
 * into such a block. createMemoryReader wraps the block in a Cursor, which FFmpeg hands to
 * readPacket and seekTo as the opaque pointer. openMemoryInput attaches a new reader to a caller's
 * format context and opens it. Because the reader outlives avformat_close_input, closeMediaInput
 * first finds it with memoryReaderOf, then closes the context, then frees the cursor, the buffer
 * and the reader.
 */
#include "platform/player/memorysource.h"

#include "platform/regularfile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace marlo::platform {

namespace {

constexpr int kReaderBuffer = 64 * 1024;

// The reader's own state: the block and the position in it.
struct Cursor {
    MemoryBlock block;
    qint64 position = 0;
};

// Copies up to `size` bytes from the cursor's position and advances it. For example, a 100-byte
// block at position 90, asked for 64 bytes, gives 10 and then AVERROR_EOF on the next call.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* cursor = static_cast<Cursor*>(opaque);
    const qint64 total = cursor->block->size();
    const qint64 left = total - cursor->position;
    if (left <= 0 || size <= 0)
        return AVERROR_EOF;
    const int count = static_cast<int>(std::min<qint64>(left, size));
    std::memcpy(buffer, cursor->block->constData() + cursor->position, static_cast<std::size_t>(count));
    cursor->position += count;
    return count;
}

int64_t seekTo(void* opaque, int64_t offset, int whence)
{
    auto* cursor = static_cast<Cursor*>(opaque);
    const qint64 total = cursor->block->size();
    qint64 target = 0;
    // AVSEEK_FORCE is masked off, so a forced seek is handled like a plain one. AVSEEK_SIZE
    // returns the block's size without moving the cursor.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return total;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = cursor->position + offset; break;
    case SEEK_END: target = total + offset; break;
    default: return AVERROR(EINVAL);
    }
    // A target equal to total is accepted: the cursor lands at the end, and the next read returns
    // AVERROR_EOF.
    if (target < 0 || target > total)
        return AVERROR(EINVAL);
    cursor->position = target;
    return target;
}

} // namespace

AVIOContext* createMemoryReader(MemoryBlock block)
{
    if (!block)
        return nullptr;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReaderBuffer));
    if (buffer == nullptr)
        return nullptr;
    // The cursor holds a reference to the block, so the bytes stay alive for as long as the reader
    // does.
    auto* cursor = new Cursor{std::move(block), 0};
    AVIOContext* reader = avio_alloc_context(buffer, kReaderBuffer, 0, cursor, &readPacket, nullptr, &seekTo);
    if (reader == nullptr) {
        av_free(buffer);
        delete cursor;
        return nullptr;
    }
    // Tells the demuxer it may seek freely, since every byte of the block is in memory.
    reader->seekable = AVIO_SEEKABLE_NORMAL;
    return reader;
}

void releaseMemoryReader(AVIOContext* reader)
{
    if (reader == nullptr)
        return;
    delete static_cast<Cursor*>(reader->opaque);
    av_freep(&reader->buffer); // FFmpeg may have replaced the buffer it was given
    avio_context_free(&reader);
}

int openMemoryInput(AVFormatContext** format, const MemoryBlock& block, AVDictionary** options)
{
    if (format == nullptr || *format == nullptr)
        return AVERROR(EINVAL);
    AVIOContext* reader = createMemoryReader(block);
    if (reader == nullptr) {
        // When the reader cannot be built, the caller's context is freed as well, so any failure
        // leaves *format null.
        avformat_free_context(*format);
        *format = nullptr;
        return AVERROR(ENOMEM);
    }
    (*format)->pb = reader;
    (*format)->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int result = avformat_open_input(format, "", nullptr, options);
    if (result < 0) {
        // The context is gone; the reader is still ours.
        releaseMemoryReader(reader);
        *format = nullptr;
    }
    return result;
}

AVIOContext* memoryReaderOf(const AVFormatContext* format)
{
    if (format == nullptr || (format->flags & AVFMT_FLAG_CUSTOM_IO) == 0 || format->pb == nullptr)
        return nullptr;
    // Only a reader built here has readPacket as its callback, so any other custom I/O context,
    // such as a pipe's, yields null and is left alone.
    return format->pb->read_packet == &readPacket ? format->pb : nullptr;
}

void closeMediaInput(AVFormatContext* format)
{
    AVIOContext* reader = memoryReaderOf(format);
    // The reader is taken beforehand because avformat_close_input frees the context and nulls the
    // local pointer.
    avformat_close_input(&format);
    releaseMemoryReader(reader);
}

FileReadResult readFileIntoMemory(const QString& path, qint64 cap)
{
    FileReadResult result;
    // A FIFO or a device named as a video is never waited on.
    QFile file;
    if (!openRegularFile(file, path).ok())
        return result;
    const qint64 size = file.size();
    if (size <= 0)
        return result;
    if (size > cap) {
        result.tooLarge = true;
        return result;
    }
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(size));
    qint64 done = 0;
    // errno is cleared so that a short read with no system error reports EIO rather than a stale
    // code.
    errno = 0;
    while (done < size) {
        const qint64 got = file.read(bytes.data() + done, size - done);
        // A zero or negative count ends the loop; a file that shrank after size() was taken leaves
        // done below size.
        if (got <= 0)
            break;
        done += got;
    }
    if (done != size) {
        result.systemError = errno != 0 ? errno : EIO;
        return result;
    }
    result.bytes = std::move(bytes);
    result.ok = true;
    return result;
}

} // namespace marlo::platform
