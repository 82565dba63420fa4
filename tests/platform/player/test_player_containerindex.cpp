#include "fixture_video.h"

#include "platform/player/containerindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace marlo::platform;
using namespace marlo::test;

namespace {

// Moving pictures with sound, big enough that most pictures are longer than
// the part of them the index reader takes from the disk.
QStringList sources(int frames)
{
    return {"-f",         "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100", "-frames:v", QString::number(frames), "-shortest"};
}

// Copies `from` to the fixture `name` once, changed by `change`; empty text
// when the change could not be made.
QString changedCopy(const QString& from, const QString& name, const std::function<bool(QByteArray&)>& change)
{
    const QString path = QDir(fixtureFolder()).filePath(name);
    if (QFileInfo(path).size() > 0)
        return path;
    QFile in(from);
    if (from.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    if (!change(bytes))
        return {};
    const QString partial = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    out.close();
    QFile::remove(path);
    return QFile::rename(partial, path) ? path : QString();
}

std::uint32_t readLe32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

void writeLe32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

QString aviWithBFrames()
{
    return fixtureFile("cidx_mpeg4_bframes.avi", sources(300) + QStringList{"-c:v", "mpeg4", "-bf", "2", "-q:v", "4",
                                                                             "-g", "12", "-c:a", "mp2"});
}
QString mp4HeaderFirst()
{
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
        bytes.truncate(bytes.size() * 6 / 10);
        return true;
    });
}

QString mp4LargePictures()
{
    return fixtureFile("cidx_large.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v", "100",
                                          "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"});
}

struct IndexCase {
    const char* name;
    std::function<QString()> make;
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

void PrintTo(const IndexCase& indexCase, std::ostream* out) { *out << indexCase.name; }

class ContainerIndex : public ::testing::TestWithParam<IndexCase> {};

MediaSource fileSource(const QString& path)
{
    MediaSource source;
    source.address = classifySourceAddress(path);
    return source;
}

// Bytes this process asked the system to read so far, from any file.
qint64 bytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

void expectSamePackets(const PacketScan& fromIndex, const PacketScan& scan)
{
    EXPECT_EQ(fromIndex.result, 0);
    ASSERT_EQ(fromIndex.packets.size(), scan.packets.size());
    EXPECT_GE(scan.packets.size(), 100u);
    for (std::size_t i = 0; i < scan.packets.size(); ++i) {
        const PacketStamp& ours = fromIndex.packets[i];
        const PacketStamp& read = scan.packets[i];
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
    const std::atomic<bool> cancel{false};
    const std::optional<PacketScan> fromIndex = scanFromContainerIndex(source, 0, cancel);
    if (!GetParam().answers) {
        EXPECT_FALSE(fromIndex.has_value());
        return;
    }
    ASSERT_TRUE(fromIndex.has_value());
    expectSamePackets(*fromIndex, scanVideoPackets(source, 0, cancel));
}

INSTANTIATE_TEST_SUITE_P(Files, ContainerIndex, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IndexCase>& param) { return std::string(param.param.name); });

TEST(ContainerIndexSources, OnlyLocalRegularFilesAndNotWhenCancelled)
{
    const QString path = mp4WithEditList();
    ASSERT_FALSE(path.isEmpty());
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 1, cancel).has_value()) << "the sound stream";
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 7, cancel).has_value()) << "no such stream";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MediaSource memory;
    memory.block = std::make_shared<const QByteArray>(file.readAll());
    EXPECT_FALSE(scanFromContainerIndex(memory, 0, cancel).has_value());
    EXPECT_FALSE(scanFromContainerIndex(fileSource("http://127.0.0.1:9/video.mp4"), 0, cancel).has_value());

    // A FIFO without a writer neither blocks nor answers.
    QTemporaryDir folder;
    const QString fifo = folder.filePath("video.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(scanFromContainerIndex(fileSource(fifo), 0, cancel).has_value());
    EXPECT_FALSE(scanFromContainerIndex(fileSource(folder.path()), 0, cancel).has_value());

    cancel = true;
    EXPECT_FALSE(scanFromContainerIndex(fileSource(path), 0, cancel).has_value());
}

TEST(ContainerIndexReading, ReadsLittleMoreThanTheHeadersOfLargePictures)
{
    const QString path = mp4LargePictures();
    ASSERT_FALSE(path.isEmpty());
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, 100 * 65536) << "the pictures are meant to be large";
    const std::atomic<bool> cancel{false};
    const qint64 before = bytesReadByThisProcess();
    const std::optional<PacketScan> fromIndex = scanFromContainerIndex(fileSource(path), 0, cancel);
    const qint64 read = bytesReadByThisProcess() - before;
    ASSERT_TRUE(fromIndex.has_value());
    EXPECT_EQ(fromIndex->packets.size(), 100u);
    EXPECT_GT(read, 0);
    EXPECT_LT(read, size / 10);
}
