/*
 * Tests reading a video's packet list from the container's own index. scanFromContainerIndex must
 * give exactly the list a full read, scanVideoPackets, gives, or nothing at all. It also tests the
 * table checks that guard that reader (movTablesFit, movSyncSamplesInOrder, nalUnitsChain,
 * packetsAgree), decoders on files whose index tables were damaged, decoder reuse, and ShowOrder's
 * frame numbering. Fixtures are made by encoder arguments through fixtureFile or numberedVideo.
 * Damaged copies come from changedCopy, whose editing lambda reports false when the place to edit
 * is not found.
 */
#include "fixture_video.h"

#include "platform/player/containerindex.h"
#include "platform/player/movtables.h"
#include "platform/player/showorder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace marlo::platform;
using namespace marlo::test;

namespace {

// Moving pictures with sound, big enough that most pictures are longer than
// the part of them the index reader takes from the disk.
QStringList sources(int frames)
{
    // testsrc2 gives a changing 320×240 picture at 25 fps with a sine tone. -frames:v sets the
    // video length, and -shortest cuts the endless tone there.
    return {"-f",         "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100", "-frames:v", QString::number(frames), "-shortest"};
}

std::uint32_t readLe32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t value = 0;
    // Little-endian, built from the highest byte down: bytes 10 00 00 00 read as 16.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

void writeLe32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    // The inverse of readLe32: the lowest byte goes first.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

QString aviWithBFrames()
{
    // MPEG-4 part 2 with two B-frames and a key frame every 12 pictures, in AVI with MP2 sound;
    // other cases edit copies of this file.
    return fixtureFile("cidx_mpeg4_bframes.avi", sources(300) + QStringList{"-c:v", "mpeg4", "-bf", "2", "-q:v", "4",
                                                                             "-g", "12", "-c:a", "mp2"});
}
QString mp4HeaderFirst()
{
    // +faststart places the movie box before the media data.
    return fixtureFile("cidx_faststart.mp4", sources(300) + QStringList{"-c:v", "libx264", "-preset", "fast",
                                                                        "-movflags", "+faststart", "-an"});
}
QString mp4WithEditList()
{
    return fixtureFile("cidx_h264_bframes.mp4", sources(300) + QStringList{"-c:v", "libx264", "-bf", "3", "-preset",
                                                                            "fast", "-g", "50", "-c:a", "aac"});
}

// A copy of the AVI with B-frames, changed at its first chunk `tag`.
QString aviChunkEdit(const char* name, const char* tag, void (*change)(QByteArray&, qsizetype))
{
    return changedCopy(aviWithBFrames(), name, [tag, change](QByteArray& bytes) {
        // The tag is searched as raw bytes from the file's start, so the first match is taken
        // without walking the chunk tree.
        const qsizetype chunk = bytes.indexOf(tag);
        if (chunk < 0)
            return false;
        change(bytes, chunk);
        return true;
    });
}

// The first 60 % of the file, as a download cut short leaves it.
QString truncatedCopy(const QString& from, const char* name)
{
    return changedCopy(from, name, [](QByteArray& bytes) {
        // For example 1,000,000 bytes keep 600,000.
        bytes.truncate(bytes.size() * 6 / 10);
        return true;
    });
}

QString mp4LargePictures()
{
    // Lossless 1080p (-qp 0) makes each picture large, well over 64 KiB, as the reading test below
    // checks.
    return fixtureFile("cidx_large.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v", "100",
                                          "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"});
}

struct IndexCase {
    const char* name;
    std::function<QString()> make;
    // When false, scanFromContainerIndex must give no value at all rather than a partial list.
    bool answers; // the container's index gives the list; otherwise it is refused
};

const IndexCase kCases[] = {
    {"AviMpeg4BFrames", aviWithBFrames, true},
    {"AviMpeg4NoBFrames",
     [] {
         return fixtureFile("cidx_mpeg4.avi", sources(300) + QStringList{"-c:v", "mpeg4", "-bf", "0", "-q:v", "4",
                                                                         "-g", "12", "-c:a", "mp2"});
     },
     true},
    {"AviMjpeg",
     [] { return fixtureFile("cidx_mjpeg.avi", sources(100) + QStringList{"-c:v", "mjpeg", "-q:v", "3", "-an"}); },
     true},
    {"AviH264",
     [] {
         return fixtureFile("cidx_h264.avi", sources(300) + QStringList{"-c:v", "libx264", "-bf", "3", "-preset",
                                                                        "fast", "-g", "50", "-c:a", "mp2"});
     },
     true},
    {"Mp4H264BFramesEditList", mp4WithEditList, true},
    {"MovH264BFrames",
     [] {
         return fixtureFile("cidx_h264.mov", sources(300) + QStringList{"-c:v", "libx264", "-bf", "3", "-preset",
                                                                        "fast", "-g", "50", "-c:a", "aac"});
     },
     true},
    {"Mp4Mpeg4BFrames",
     [] {
         return fixtureFile("cidx_mpeg4.mp4", sources(300) + QStringList{"-c:v", "mpeg4", "-bf", "2", "-q:v", "4",
                                                                         "-g", "12", "-an"});
     },
     true},
    {"Mp4HeaderFirst", mp4HeaderFirst, true},
    // Pictures far apart: their starts are asked from the disk ahead.
    {"Mp4LargePictures", mp4LargePictures, true},
    // Key frames only in the cues: no count from them.
    {"Mkv",
     [] { return fixtureFile("cidx_h264.mkv", sources(100) + QStringList{"-c:v", "libx264", "-preset", "fast"}); },
     false},
    {"MpegProgramStream",
     [] { return fixtureFile("cidx_mpeg1.mpg", sources(100) + QStringList{"-c:v", "mpeg1video", "-q:v", "4"}); },
     false},
    // Fragments: the index at the start covers none of the frames.
    {"Mp4Fragmented",
     [] {
         return fixtureFile("cidx_fragmented.mp4", sources(300) + QStringList{"-c:v", "libx264", "-preset", "fast",
                                                                              "-movflags", "frag_keyframe+empty_moov",
                                                                              "-an"});
     },
     false},
    // The index at the end cut off.
    {"AviWithoutIndex",
     [] {
         return aviChunkEdit("cidx_noindex.avi", "idx1", [](QByteArray& bytes, qsizetype index) {
             // Cutting at the idx1 tag drops the index and everything after it.
             bytes.truncate(index);
         });
     },
     false},
    {"AviIndexShorterThanStream",
     [] {
         return aviChunkEdit("cidx_shortindex.avi", "idx1", [](QByteArray& bytes, qsizetype index) {
             // Without its last 40 entries (16 bytes each).
             writeLe32(bytes, index + 4, readLe32(bytes, index + 4) - 40 * 16);
             bytes.truncate(index + 8 + readLe32(bytes, index + 4));
         });
     },
     false},
    {"AviHeaderCountsMoreFrames",
     [] {
         return aviChunkEdit("cidx_moreframes.avi", "strh", [](QByteArray& bytes, qsizetype header) {
             // The video stream header's length.
             writeLe32(bytes, header + 8 + 32, readLe32(bytes, header + 8 + 32) + 5);
         });
     },
     false},
    {"AviTruncated", [] { return truncatedCopy(aviWithBFrames(), "cidx_truncated.avi"); }, false},
    {"Mp4HeaderFirstTruncated", [] { return truncatedCopy(mp4HeaderFirst(), "cidx_truncated.mp4"); }, false},
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const IndexCase& indexCase, std::ostream* out) { *out << indexCase.name; }

class ContainerIndex : public ::testing::TestWithParam<IndexCase> {};

MediaSource fileSource(const QString& path)
{
    // Only the address is set, so the source is a file, not a memory block.
    MediaSource source;
    source.address = classifySourceAddress(path);
    return source;
}

// Bytes this process asked the system to read so far, from any file.
qint64 bytesReadByThisProcess()
{
    // Linux's per-process I/O counters; rchar counts bytes passed through read calls, cached or
    // not, including this read of the file itself.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    // -1 when the counters cannot be read; the reading test then fails its checks.
    return -1;
}

void expectSamePackets(const PacketScan& fromIndex, const PacketScan& scan)
{
    EXPECT_EQ(fromIndex.result, 0);
    // ASSERT stops at a size mismatch, so the per-packet loop never indexes past the shorter list.
    ASSERT_EQ(fromIndex.packets.size(), scan.packets.size());
    // At least 100 packets, so a trivially short list cannot pass.
    EXPECT_GE(scan.packets.size(), 100u);
    for (std::size_t i = 0; i < scan.packets.size(); ++i) {
        const PacketStamp& ours = fromIndex.packets[i];
        const PacketStamp& read = scan.packets[i];
        // One ASSERT per packet stops at the first difference, and the message shows both values
        // of each field.
        ASSERT_TRUE(ours.pts == read.pts && ours.dts == read.dts && ours.pos == read.pos && ours.key == read.key)
            << "packet " << i << ": pts " << ours.pts << " / " << read.pts << ", dts " << ours.dts << " / "
            << read.dts << ", pos " << ours.pos << " / " << read.pos << ", key " << ours.key << " / " << read.key;
    }
}

} // namespace

TEST_P(ContainerIndex, GivesThePacketScanOrNothing)
{
    const QString path = GetParam().make();
    ASSERT_FALSE(path.isEmpty()) << "could not make the fixture";
    const MediaSource source = fileSource(path);
    // Never set, so only the file decides the outcome.
    const std::atomic<bool> cancel{false};
    const std::optional<PacketScan> fromIndex = scanFromContainerIndex(source, 0, cancel);
    if (!GetParam().answers) {
        EXPECT_FALSE(fromIndex.has_value());
        return;
    }
    ASSERT_TRUE(fromIndex.has_value());
    // Stream 0 is the video in these fixtures; the full scan is the reference.
    expectSamePackets(*fromIndex, scanVideoPackets(source, 0, cancel));
}

INSTANTIATE_TEST_SUITE_P(Files, ContainerIndex, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IndexCase>& param) { return std::string(param.param.name); });

TEST(ContainerIndexSources, OnlyLocalRegularFilesAndNotWhenCancelled)
{
    const QString path = mp4WithEditList();
    ASSERT_FALSE(path.isEmpty());
    std::atomic<bool> cancel{false};
    // Stream 1 is the sound, and no index answer is given for it; stream 7 does not exist.
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 1, cancel).has_value()) << "the sound stream";
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 7, cancel).has_value()) << "no such stream";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MediaSource memory;
    memory.block = std::make_shared<const QByteArray>(file.readAll());
    // The reader answers only for local paths: a memory block of the same bytes and a network
    // address both give nothing.
    EXPECT_FALSE(scanFromContainerIndex(memory, 0, cancel).has_value());
    EXPECT_FALSE(scanFromContainerIndex(fileSource("http://127.0.0.1:9/video.mp4"), 0, cancel).has_value());

    // A FIFO without a writer neither blocks nor answers.
    QTemporaryDir folder;
    const QString fifo = folder.filePath("video.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // With no writer, opening the FIFO for reading would block, so a nullopt returned here means
    // the path was turned away first; a folder path is likewise refused.
    EXPECT_FALSE(scanFromContainerIndex(fileSource(fifo), 0, cancel).has_value());
    EXPECT_FALSE(scanFromContainerIndex(fileSource(folder.path()), 0, cancel).has_value());

    cancel = true;
    // A cancel flag already set on entry gives no value even for a file that would answer.
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 0, cancel).has_value());
}

TEST(ContainerIndexReading, ReadsLittleMoreThanTheHeadersOfLargePictures)
{
    const QString path = mp4LargePictures();
    ASSERT_FALSE(path.isEmpty());
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, 100 * 65536) << "the pictures are meant to be large";
    const std::atomic<bool> cancel{false};
    // The process-wide read counter is sampled around the call; other threads reading at the same
    // time would inflate it.
    const qint64 before = bytesReadByThisProcess();
    const std::optional<PacketScan> fromIndex = scanFromContainerIndex(fileSource(path), 0, cancel);
    const qint64 read = bytesReadByThisProcess() - before;
    ASSERT_TRUE(fromIndex.has_value());
    EXPECT_EQ(fromIndex->packets.size(), 100u);
    EXPECT_GT(read, 0);
    // The whole file is over 100 × 64 KiB, yet the reader must read under a tenth of it, little
    // more than the headers of each picture.
    EXPECT_LT(read, size / 10);
}

namespace {

// Numbered videos (each picture shows its frame number) whose index tables
// are then damaged on purpose.
QString numberedAviH264()
{
    return numberedVideo({".avi", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, "_h264"}, 300, 320, 240, 50);
}
QString numberedAviMjpeg()
{
    return numberedVideo({".avi", {"-c:v", "mjpeg", "-q:v", "3"}, "_mjpeg"}, 300, 320, 240, 12);
}
QString numberedMp4H264()
{
    return numberedVideo({".mp4", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, {}}, 300, 320, 240, 50);
}

// Big-endian, the byte order of MP4 boxes, unlike the AVI helpers above.
void writeBe32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xff);
}

// The places of the video entries of an AVI's idx1 table (16 bytes each).
std::vector<qsizetype> aviVideoEntries(const QByteArray& bytes, qsizetype* first = nullptr)
{
    std::vector<qsizetype> entries;
    const qsizetype index = bytes.indexOf("idx1");
    if (index < 0)
        return entries;
    // The size field after the tag, divided by 16, gives the entry count; first is set to the
    // place of entry 0 when asked.
    const qsizetype count = readLe32(bytes, index + 4) / 16;
    if (first != nullptr)
        *first = index + 8;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = index + 8 + 16 * i;
        const QByteArray kind = bytes.mid(at + 2, 2);
        // The chunk id's last two letters give the kind; "dc" and "db" are video, and the first
        // two characters hold the stream number.
        if (kind == "dc" || kind == "db")
            entries.push_back(at);
    }
    return entries;
}

QString aviIndexEdit(const QString& from, const char* name, const std::function<void(QByteArray&, const std::vector<qsizetype>&, qsizetype)>& change)
{
    return changedCopy(from, name, [&change](QByteArray& bytes) {
        qsizetype first = -1;
        const std::vector<qsizetype> entries = aviVideoEntries(bytes, &first);
        // Fewer than 200 video entries reports failure, since the edits touch entry 100.
        if (entries.size() < 200)
            return false;
        change(bytes, entries, first);
        return true;
    });
}

// A copy with the body of the video track's first `tag` box changed (the
// video track comes first in these files).
QString boxEdit(const QString& from, const char* name, const char* tag, const std::function<void(QByteArray&, qsizetype)>& change)
{
    return changedCopy(from, name, [tag, &change](QByteArray& bytes) {
        const qsizetype type = bytes.indexOf(tag);
        // A tag found before byte 4 has no room for the box's size field before it, so it is taken
        // as not found.
        if (type < 4)
            return false;
        change(bytes, type + 4); // the box's body: version and flags first
        return true;
    });
}

struct DamagedTable {
    const char* name;
    std::function<QString()> make;
};

const DamagedTable kDamagedTables[] = {
    // One video entry whose chunk id is garbage, or names another stream:
    // the demuxer's own index then runs one frame behind the packets.
    {"AviGarbageChunkId",
     [] {
         // Entry 100's four-byte chunk id is overwritten with bytes that name no stream.
         return aviIndexEdit(numberedAviH264(), "tdmg_garbage.avi", [](QByteArray& bytes, const auto& entries, qsizetype) {
             bytes.replace(entries[100], 4, "x?Q!");
         });
     }},
    {"AviForeignChunkId",
     [] {
         return aviIndexEdit(numberedAviH264(), "tdmg_foreign.avi", [](QByteArray& bytes, const auto& entries, qsizetype) {
             // "01wb" names stream 1's sound chunk, so one video entry now claims to be sound.
             bytes.replace(entries[100], 4, "01wb");
         });
     }},
    // The first entry counted from the file's start, the others from the
    // movie list: every place the index names is off.
    {"AviAbsoluteFirstOffset",
     [] {
         return aviIndexEdit(numberedAviMjpeg(), "tdmg_absolute.avi", [](QByteArray& bytes, const auto&, qsizetype first) {
             // The position of the "movi" tag is added to the offset of entry 0, eight bytes into
             // the entry after its id and flags.
             const auto movie = static_cast<std::uint32_t>(bytes.indexOf("movi"));
             writeLe32(bytes, first + 8, readLe32(bytes, first + 8) + movie);
         });
     }},
    // One composition offset zeroed: the picture's stamp is another's.
    {"Mp4DamagedCompositionOffset",
     [] {
         return boxEdit(numberedMp4H264(), "tdmg_ctts.mp4", "ctts",
                        [](QByteArray& bytes, qsizetype body) { writeBe32(bytes, body + 8 + 8 * 100 + 4, 0); });
     }},
    // Durations of none or one unit: stamps that name no frame or several.
    {"Mp4ZeroDuration",
     [] {
         return boxEdit(numberedMp4H264(), "tdmg_stts0.mp4", "stts",
                        [](QByteArray& bytes, qsizetype body) { writeBe32(bytes, body + 8 + 4, 0); });
     }},
    {"Mp4TinyDuration",
     [] {
         return boxEdit(numberedMp4H264(), "tdmg_stts1.mp4", "stts",
                        [](QByteArray& bytes, qsizetype body) { writeBe32(bytes, body + 8 + 4, 1); });
     }},
};

void PrintTo(const DamagedTable& table, std::ostream* out) { *out << table.name; }

class DamagedIndexTable : public ::testing::TestWithParam<DamagedTable> {};

QByteArray pictureOf(VideoDecoder& decoder)
{
    const QImage image = decoder.currentImage();
    // A SHA-1 over the raw image bytes, so equal hashes mean identical pixel data.
    return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Sha1);
}

} // namespace

TEST_P(DamagedIndexTable, AFrameShowsOnePictureHoweverItIsReached)
{
    const QString path = GetParam().make();
    ASSERT_FALSE(path.isEmpty()) << "could not make the fixture";
    const MediaSource source = fileSource(path);

    // The index reader gives the full scan's list or nothing.
    VideoDecoder walker;
    ASSERT_EQ(walker.open(path), 0);
    const std::atomic<bool> cancel{false};
    const std::optional<PacketScan> fromIndex = scanFromContainerIndex(source, walker.videoStream(), cancel);
    // Damaged tables may give no index list, but any list given must equal the full scan's.
    if (fromIndex)
        expectSamePackets(*fromIndex, scanVideoPackets(source, walker.videoStream(), cancel));

    // Walked from the start.
    ASSERT_EQ(walker.completeScan(), 0);
    std::vector<QByteArray> walked{pictureOf(walker)};
    while (walker.advance() == 0) {
        // Each step must advance the frame number by exactly one, so walked[n] is the picture of
        // frame n.
        ASSERT_EQ(walker.currentFrame(), static_cast<std::int64_t>(walked.size()));
        walked.push_back(pictureOf(walker));
    }
    const auto count = static_cast<std::int64_t>(walked.size());
    ASSERT_GT(count, 100);

    // Jumps of a decoder that never walked there, then steps back: the same
    // picture, or a refusal.
    VideoDecoder jumper;
    ASSERT_EQ(jumper.open(path), 0);
    ASSERT_EQ(jumper.completeScan(), 0);
    // Jumps in a mixed order: the middle, the last, near the start, a third, 0 and five sixths, so
    // both forward and backward jumps are tried.
    for (std::int64_t target : {count / 2, count - 1, std::int64_t{7}, count / 3, std::int64_t{33}, std::int64_t{1},
                                std::int64_t{0}, count * 5 / 6}) {
        if (jumper.showFrame(target) != 0)
            continue;
        EXPECT_EQ(jumper.currentFrame(), target);
        EXPECT_TRUE(pictureOf(jumper) == walked[static_cast<std::size_t>(target)]) << "after a jump to " << target;
    }
    // The walker, now at the end, steps back one frame at a time through the 17 frames around the
    // middle.
    for (std::int64_t frame = count / 2 + 8; frame >= count / 2 - 8; --frame) {
        if (walker.showFrame(frame) != 0)
            continue;
        EXPECT_TRUE(pictureOf(walker) == walked[static_cast<std::size_t>(frame)]) << "stepping back to " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedIndexTable, ::testing::ValuesIn(kDamagedTables),
                         [](const ::testing::TestParamInfo<DamagedTable>& param) { return std::string(param.param.name); });

namespace {

bool tablesFit(const QByteArray& bytes)
{
    // The in-memory bytes serve as the reader, and their size as the file's length.
    return movTablesFit(memoryReader(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()),
                        bytes.size());
}

// Largest resident size of this process so far, in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    // On Linux ru_maxrss is the peak resident size in kilobytes; -1 when the call fails.
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

struct TableClaim {
    const char* name;
    const char* tag;
    // For example stsz's count sits 8 bytes into the body, after version/flags and the shared
    // sample size; the other tables have their count at 4.
    qsizetype field; // bytes into the box's body
    std::uint32_t value;
};

// Counts far beyond what a box of a few hundred bytes, or the file, holds.
const TableClaim kClaims[] = {
    {"SampleSizes", "stsz", 8, 80000000},
    {"TimeToSample", "stts", 4, 80000000},
    {"CompositionOffsets", "ctts", 4, 80000000},
    {"ChunkOffsets", "stco", 4, 80000000},
    {"SampleToChunk", "stsc", 4, 80000000},
    {"SyncSamples", "stss", 4, 80000000},
};

} // namespace

TEST(SampleTables, CountsBeyondWhatTheFileHoldsAreRefused)
{
    const QString path = mp4WithEditList();
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray clean = file.readAll();
    // The untouched file and its first 60 % both fit; an AVI, holding no MP4 boxes, also passes,
    // since there is nothing to refuse.
    EXPECT_TRUE(tablesFit(clean));
    EXPECT_TRUE(tablesFit(clean.left(clean.size() * 6 / 10))) << "cut short: the tables that are there fit";
    QFile avi(aviWithBFrames());
    ASSERT_TRUE(avi.open(QIODevice::ReadOnly));
    EXPECT_TRUE(tablesFit(avi.readAll())) << "not a file of boxes";

    for (const TableClaim& claim : kClaims) {
        QByteArray bytes = clean;
        const qsizetype type = bytes.indexOf(claim.tag);
        ASSERT_GT(type, 4) << claim.name;
        // Each table in turn claims 80,000,000 entries while its bytes stay the same; every claim
        // must be refused.
        writeBe32(bytes, type + 4 + claim.field, claim.value);
        EXPECT_FALSE(tablesFit(bytes)) << claim.name;
    }
    // The samples of a time table's entries are not allocated one by one:
    // more of them than the file holds cost the demuxer nothing.
    QByteArray durations = clean;
    // The first stts entry's sample count set to 2^31 - 1: a count inside one entry, not a number
    // of entries, so it still fits.
    writeBe32(durations, durations.indexOf("stts") + 4 + 8, 0x7fffffff);
    EXPECT_TRUE(tablesFit(durations));
    // A table that claims a few entries more than its box reads on into
    // the next boxes of the movie box, as the demuxer does: nothing to refuse.
    QByteArray readOn = clean;
    const qsizetype sync = readOn.indexOf("stss");
    // The current entry count of stss is read and written back 16 higher.
    writeBe32(readOn, sync + 4 + 4, qFromBigEndian<std::uint32_t>(readOn.constData() + sync + 8) + 16);
    EXPECT_TRUE(tablesFit(readOn));
    // An edit list is read as far as its own box holds, whatever it claims.
    QByteArray edits = clean;
    // The edit list's count is raised to 80,000,000 but still fits, as its entries are read only
    // as far as its box goes.
    writeBe32(edits, edits.indexOf("elst") + 4 + 4, 80000000);
    EXPECT_TRUE(tablesFit(edits));
    // Samples of one size each: no table, but more samples than bytes.
    QByteArray sameSize = clean;
    const qsizetype sizes = sameSize.indexOf("stsz");
    writeBe32(sameSize, sizes + 4 + 4, 1000);
    // With one shared size of 1000, no table follows, but 80,000,000 samples of 1000 bytes claim
    // far more bytes than the file holds, so this is refused.
    writeBe32(sameSize, sizes + 4 + 8, 80000000);
    EXPECT_FALSE(tablesFit(sameSize));
}

TEST(SampleTables, ATableReadsOnPastTheMovieBoxAsFarAsTheFileGoesAndAFewMegabytes)
{
    // A movie box holding a table of sync samples, followed by 20 MB of
    // media data: the entries it claims past its box are read from there.
    constexpr std::uint32_t kMediaBytes = 20u << 20;
    const auto file = [](std::uint32_t count) {
        // Layout: moov header (8 bytes), stss header (8), version/flags (4), entry count (4), then
        // an mdat header and 20 MB of zeros; entries claimed past byte 24 are read from mdat.
        QByteArray bytes(8 + 16 + 8, '\0');
        writeBe32(bytes, 0, 8 + 16);
        bytes.replace(4, 4, "moov");
        writeBe32(bytes, 8, 16);
        bytes.replace(12, 4, "stss");
        writeBe32(bytes, 20, count);
        writeBe32(bytes, 24, 8 + kMediaBytes);
        bytes.replace(28, 4, "mdat");
        return bytes + QByteArray(kMediaBytes, '\0');
    };
    EXPECT_TRUE(tablesFit(file(0)));
    EXPECT_TRUE(tablesFit(file(1000))) << "four kilobytes of the media data";
    EXPECT_TRUE(tablesFit(file(4u << 20))) << "sixteen megabytes of it";
    // 4 × 2^20 entries of 4 bytes read 16 MiB past the box and fit; one entry more is refused even
    // though the 20 MB are there.
    EXPECT_FALSE(tablesFit(file((4u << 20) + 1))) << "more than sixteen megabytes";
    QByteArray small = file(1000);
    small.truncate(4000);
    // Cut to 4000 bytes with mdat's size matching: 1000 entries from byte 24 would end at 4024,
    // past the end of the file.
    writeBe32(small, 24, 4000 - 24);
    EXPECT_FALSE(tablesFit(small)) << "past the end of the file";
}

TEST(SampleTables, SyncSamplesOutOfOrderOrPastTheSamplesAreNoTableOfKeyFrames)
{
    QFile file(mp4WithEditList());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray clean = file.readAll();
    const auto inOrder = [](const QByteArray& bytes) {
        return movSyncSamplesInOrder(memoryReader(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()),
                                     bytes.size());
    };
    EXPECT_TRUE(inOrder(clean));
    const qsizetype sync = clean.indexOf("stss");
    ASSERT_GT(sync, 4);
    // The count sits 8 bytes after the tag and the entries start at 12, four bytes each.
    const auto count = qFromBigEndian<std::uint32_t>(clean.constData() + sync + 8);
    ASSERT_GE(count, 2u);
    const qsizetype first = sync + 12;
    const qsizetype last = first + 4 * (count - 1);
    for (const auto& [at, value] : {std::pair{first, qFromBigEndian<std::uint32_t>(clean.constData() + first + 4)},
                                    std::pair{first, 0u}, std::pair{last, 0x7fffffffu}}) {
        QByteArray bytes = clean;
        writeBe32(bytes, at, value);
        EXPECT_FALSE(inOrder(bytes)) << "entry at " << at << " reads " << value;
    }
}

TEST(SampleTables, AFileClaimingEightyMillionSamplesIsRefusedWithoutTheMemory)
{
    const QString path = changedCopy(mp4WithEditList(), "tdmg_stsz_claim.mp4", [](QByteArray& bytes) {
        const qsizetype sizes = bytes.indexOf("stsz");
        if (sizes < 4)
            return false;
        // One shared size of 1000 with 80,000,000 samples: a table read naively would take
        // hundreds of megabytes.
        writeBe32(bytes, sizes + 4 + 4, 1000); // every sample 1000 bytes
        writeBe32(bytes, sizes + 4 + 8, 80000000);
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    const long before = peakKilobytes();
    VideoDecoder decoder;
    EXPECT_NE(decoder.open(path), 0);
    const std::atomic<bool> cancel{false};
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 0, cancel).has_value());
    EXPECT_TRUE(scanVideoPackets(fileSource(path), 0, cancel).packets.empty());
    // Peak growth under 100 MB; since the peak only rises, usage that stays under an earlier peak
    // does not show here.
    EXPECT_LT(peakKilobytes() - before, 100 * 1024) << "kilobytes taken on top";
}

TEST(DecoderReuse, AFileAfterADamagedOneShowsWhatAFreshDecoderShows)
{
    const QString damaged = kDamagedTables[0].make();
    const QString clean = numberedMp4H264();
    ASSERT_FALSE(damaged.isEmpty());
    ASSERT_FALSE(clean.isEmpty());
    VideoDecoder reused;
    ASSERT_EQ(reused.open(damaged), 0);
    // Jumping forward then back on the damaged file leaves state in the decoder that the later
    // open must not carry over.
    ASSERT_EQ(reused.showFrame(150), 0);
    ASSERT_EQ(reused.showFrame(3), 0);

    VideoDecoder fresh;
    ASSERT_EQ(reused.open(clean), 0);
    ASSERT_EQ(fresh.open(clean), 0);
    for (std::int64_t frame : {150, 40, 41, 299}) {
        ASSERT_EQ(reused.showFrame(frame), 0);
        ASSERT_EQ(fresh.showFrame(frame), 0);
        EXPECT_TRUE(pictureOf(reused) == pictureOf(fresh)) << frame;
        // Besides matching the fresh decoder, the picture must show its own frame number.
        EXPECT_EQ(frameNumberOf(reused.currentImage()), frame);
    }
    // Equal rereads means the reused decoder did as much work per jump as one opened on this file
    // alone.
    EXPECT_EQ(reused.work().rereads, fresh.work().rereads) << "jumps as on a file of its own";
}

TEST(SampleChecks, NalUnitsChainExactlyToTheSampleSize)
{
    // Two units behind four-byte lengths: an SEI and an IDR slice.
    const QByteArray whole = QByteArray::fromHex("0000000406ffff80" "0000000465888421");
    const auto chains = [](const QByteArray& sample, int codec = AV_CODEC_ID_H264) {
        const ByteReader read = memoryReader(reinterpret_cast<const std::uint8_t*>(sample.constData()), sample.size());
        // Units behind 4-byte lengths must fill the sample exactly, without running past it or
        // leaving bytes over.
        return nalUnitsChain(codec, 4, sample.size(), read);
    };
    EXPECT_TRUE(chains(whole));
    EXPECT_TRUE(chains(QByteArray())) << "an empty sample";
    EXPECT_FALSE(chains(whole.left(whole.size() - 1))) << "the last unit runs past the sample";
    EXPECT_FALSE(chains(whole + QByteArray(1, '\0'))) << "a byte left over";
    QByteArray zeroLength = whole;
    // The second unit's length and header both zeroed: a unit of length 0.
    zeroLength.replace(8, 8, QByteArray::fromHex("0000000000000000"));
    EXPECT_FALSE(chains(zeroLength)) << "zeroed data";
    QByteArray forbidden = whole;
    // Byte 12 is the second unit's header, after its 4-byte length at 8..11.
    forbidden[12] = static_cast<char>(0xe5);
    EXPECT_FALSE(chains(forbidden)) << "the forbidden bit";
    QByteArray idrNoReference = whole;
    idrNoReference[12] = static_cast<char>(0x05);
    EXPECT_FALSE(chains(idrNoReference)) << "an IDR slice that is no reference";
    // H.265: two-byte headers whose temporal layer is never 0.
    EXPECT_TRUE(chains(QByteArray::fromHex("000000032601af"), AV_CODEC_ID_HEVC));
    EXPECT_FALSE(chains(QByteArray::fromHex("000000032600af"), AV_CODEC_ID_HEVC));
}

TEST(SampleChecks, AChunkMovedIntoTheTablesIsTheFullScansToJudge)
{
    // The video's first chunk moved onto the movie box: its samples lie
    // outside the media data, and their units do not chain.
    const QString path = changedCopy(mp4WithEditList(), "tdmg_stco_moov.mp4", [](QByteArray& bytes) {
        const qsizetype offsets = bytes.indexOf("stco");
        const qsizetype movie = bytes.indexOf("moov");
        if (offsets < 4 || movie < 4)
            return false;
        // The first chunk offset (body+8, after version/flags and count) is pointed just past the
        // "moov" tag.
        writeBe32(bytes, offsets + 4 + 8, static_cast<std::uint32_t>(movie + 4));
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    const std::atomic<bool> cancel{false};
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 0, cancel).has_value());
    const PacketScan scan = scanVideoPackets(fileSource(path), 0, cancel);
    ASSERT_FALSE(scan.packets.empty());
    EXPECT_TRUE(scan.packets.front().misplaced);
    const auto misplaced = std::count_if(scan.packets.begin(), scan.packets.end(), [](const PacketStamp& p) { return p.misplaced; });
    // Only the samples of the moved chunk are marked, under a quarter of all packets.
    EXPECT_LT(misplaced, static_cast<std::ptrdiff_t>(scan.packets.size() / 4)) << "the chunks after it are where they were";
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr), 0);
    // packetsAgree refuses this list for the file's demuxer, so such frames are counted only by
    // reading from the start.
    EXPECT_FALSE(packetsAgree(format->iformat, scan.packets)) << "its frames are only counted from the start";
    avformat_close_input(&format);
}

namespace {

// The video packets of a file, in the order the demuxer gives them.
std::vector<QByteArray> videoPackets(const QString& path, std::vector<bool>& keys, AVCodecParameters*& codec,
                                     AVFormatContext*& format)
{
    // The caller owns format and must close it; codec points into it and is valid only until then,
    // and keys runs parallel to the returned packets.
    std::vector<QByteArray> packets;
    // On failure format may already be open and is left for the caller to close.
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) != 0
        || avformat_find_stream_info(format, nullptr) < 0)
        return packets;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return packets;
    codec = format->streams[stream]->codecpar;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            // The packet's bytes are copied, as the packet is unreferenced right after.
            packets.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
            keys.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return packets;
}

struct NumberedStream {
    const char* name;
    const char* suffix;
    QStringList encoder;
};

const NumberedStream kNumberedStreams[] = {
    {"OpenGroupsStrictPyramid", ".avi", {"-x264-params", "b-pyramid=strict:ref=6:keyint=40:open-gop=1"}},
    {"Interlaced", ".avi", {"-flags", "+ildct+ilme", "-x264-params", "tff=1:keyint=40"}},
    {"Baseline", ".avi", {"-profile:v", "baseline", "-x264-params", "keyint=40"}},
    {"ScalingMatrices", ".mp4", {"-x264-params", "cqm=jvt:keyint=50"}},
    {"Lossless444", ".avi", {"-qp", "0", "-pix_fmt", "yuv444p"}},
    {"EightBFramesWeighted", ".avi", {"-x264-params", "weightp=2:b-adapt=2:bframes=8:keyint=100"}},
    {"SlicesNoKeysAfterFirst", ".mp4", {"-tune", "zerolatency", "-x264-params", "slices=4:keyint=infinite"}},
};

class FrameNumbersFollowOn : public ::testing::TestWithParam<NumberedStream> {};

} // namespace

// Every picture of an H.264 stream as the encoder made it numbers itself on
// from the reference pictures before it, counted from each key frame, in
// length-prefixed units and behind start codes alike; a picture from another
// place of the stream does not.
TEST_P(FrameNumbersFollowOn, InStreamsAsMadeButNotWithAPictureFromElsewhere)
{
    const NumberedStream& stream = GetParam();
    QStringList arguments{"-f", "lavfi", "-i", "testsrc2=s=176x144:r=25", "-frames:v", "90", "-c:v", "libx264"};
    arguments << stream.encoder;
    // The fixture file name joins the case name and suffix, so each encoding gets its own file.
    const QString path = fixtureFile(QStringLiteral("frame_numbers_%1%2").arg(stream.name, stream.suffix), arguments);
    ASSERT_FALSE(path.isEmpty());
    std::vector<bool> keys;
    AVCodecParameters* codec = nullptr;
    AVFormatContext* format = nullptr;
    const std::vector<QByteArray> packets = videoPackets(path, keys, codec, format);
    ASSERT_EQ(packets.size(), 90u);
    const auto feed = [&](ShowOrder& order, std::size_t at) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(packets[at].constData());
        const bool read = order.next(data, packets[at].size()).has_value();
        // The first value tells whether next() gave a result for the packet, the second whether
        // the numbering still follows on.
        return std::pair{read, order.followsOn()};
    };
    std::optional<ShowOrder> order;
    int read = 0;
    for (std::size_t at = 0; at < packets.size(); ++at) {
        // A new ShowOrder at the first packet and at each key packet, as numbering restarts at key
        // frames.
        if (!order || keys[at])
            order.emplace(*codec);
        const auto [known, follows] = feed(*order, at);
        read += known ? 1 : 0;
        EXPECT_TRUE(follows) << "packet " << at;
    }
    EXPECT_EQ(read, 90);
    // Eight pictures from the first key frame, then one of the same group
    // twelve packets on: its number runs ahead of theirs (and does not wrap
    // round to 0 or 1, which pass).
    ShowOrder spliced(*codec);
    // The first eight packets from the key frame must each follow on before the splice.
    for (std::size_t at = 0; at < 8; ++at)
        ASSERT_TRUE(feed(spliced, at).second);
    // find returns the range's end only when none of packets 1 to 20 is a key, so packet 20 is in
    // the first group.
    ASSERT_TRUE(std::find(keys.begin() + 1, keys.begin() + 21, true) == keys.begin() + 21);
    // Packet 20 fed straight after packet 7 skips twelve packets; its number runs ahead and must
    // not follow on.
    EXPECT_FALSE(feed(spliced, 20).second);
    // Closed only here, since codec pointed into format throughout.
    avformat_close_input(&format);
}

INSTANTIATE_TEST_SUITE_P(Encodings, FrameNumbersFollowOn, ::testing::ValuesIn(kNumberedStreams),
                         [](const ::testing::TestParamInfo<NumberedStream>& stream) { return std::string(stream.param.name); });
