/*
 * Tests how source addresses are sorted into empty, local, network and refused kinds, what each
 * kind becomes when handed to FFmpeg, how a file is read whole into memory, and how an ASX
 * playlist yields one playable address. The helper videoPackets opens any MediaSource through
 * mp::openMediaSource and counts its video packets, so the same fixture can be compared when
 * opened as a file and from a memory block. The ASX fixture writes a 64-byte clip.mpg into a
 * temporary folder, and relative references in the playlists resolve against that folder.
 */
#include "fixture_video.h"
#include "player_test_files.h"
#include "testsupport.h"

#include "platform/player/asxplaylist.h"
#include "platform/player/memorysource.h"
#include "platform/player/sourceaddress.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace mp = marlo::platform;
using mp::SourceAddressKind;
using namespace marlo::test;

namespace {

// Opens a source and counts its video packets; -1 when it does not open.
int videoPackets(const mp::MediaSource& source)
{
    AVFormatContext* format = avformat_alloc_context();
    // A negative open result is reported as -1, and the memory tests below use that value to mean
    // "does not open".
    if (mp::openMediaSource(&format, source) < 0)
        return -1;
    int count = 0;
    // Packets are read only once stream info is found. A source that opens but yields no stream
    // info therefore counts 0, not -1, which is why the garbage test accepts any value up to 0.
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        // With no video stream this is a negative error code; no packet's stream_index matches it,
        // so the count stays 0.
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            // Audio and other packets are unreferenced without being counted, so a file with sound
            // still gives one count per video packet.
            count += packet->stream_index == stream ? 1 : 0;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    // The input is closed with closeMediaInput, the counterpart of openMediaSource, on every path
    // that reached a successful open.
    mp::closeMediaInput(format);
    return count;
}

} // namespace

TEST(SourceAddress, SortsTypedSources)
{
    struct Case {
        const char* text;
        SourceAddressKind kind;
    };
    // The cases cover whitespace-only text as Empty, and a colon inside a path or a bare relative
    // name still counting as local. Surrounding spaces and an upper-case scheme are still accepted
    // as network. Local-reaching schemes (file, concat, pipe, subfile, data, tcp, unix, cache) are
    // refused, as are an http address without "//" and one with an embedded newline.
    const Case cases[] = {
        {"", SourceAddressKind::Empty},
        {"   ", SourceAddressKind::Empty},
        {"/videos/clip.mpg", SourceAddressKind::LocalFile},
        {"/videos/odd:name.mpg", SourceAddressKind::LocalFile},
        {"clip.mpg", SourceAddressKind::LocalFile},
        {" http://example.com/v.mpg ", SourceAddressKind::Network},
        {"HTTPS://example.com/v.mp4?x=1", SourceAddressKind::Network},
        {"rtsp://10.0.0.2:554/live", SourceAddressKind::Network},
        {"rtmp://media.example.com/app/stream", SourceAddressKind::Network},
        {"mms://example.com/v.wmv", SourceAddressKind::Network},
        {"file:///etc/passwd", SourceAddressKind::Refused},
        {"concat:/a.mpg|/b.mpg", SourceAddressKind::Refused},
        {"pipe:0", SourceAddressKind::Refused},
        {"subfile:,start,0,end,0,:/etc/passwd", SourceAddressKind::Refused},
        {"data:video/mp4;base64,AAAA", SourceAddressKind::Refused},
        {"tcp://127.0.0.1:9/", SourceAddressKind::Refused},
        {"unix:/run/socket", SourceAddressKind::Refused},
        {"cache:http://example.com/v.mpg", SourceAddressKind::Refused},
        {"http:/no-host", SourceAddressKind::Refused},
        {"http://example.com/a\nb", SourceAddressKind::Refused},
    };
    for (const Case& c : cases) {
        // The case text is streamed into the failure message so a failing row can be told apart in
        // the table.
        EXPECT_EQ(mp::classifySourceAddress(QString::fromUtf8(c.text)).kind, c.kind) << c.text;
    }
}

TEST(SourceAddress, RefusalNamesTheScheme)
{
    const mp::SourceAddress refused = mp::classifySourceAddress(QStringLiteral("pipe:0"));
    // The refusal text must quote the scheme with its colon, as "pipe:".
    EXPECT_TRUE(mp::refusedAddressText(refused).contains(QStringLiteral("\"pipe:\"")));
}

TEST(SourceAddress, NetworkStreamsMayNotReachLocalFiles)
{
    // For a network address, the URL passes through unchanged and the protocol whitelist is a
    // comma-separated list. None of the local-reaching protocols may appear in it, so a redirect
    // or nested URL cannot open them.
    const mp::MediaOpenTarget web = mp::mediaOpenTarget(mp::classifySourceAddress(QStringLiteral("http://h/v")));
    EXPECT_EQ(web.url, QByteArray("http://h/v"));
    for (const char* local : {"file", "pipe", "concat", "subfile", "data", "fd", "unix"})
        EXPECT_FALSE(web.protocols.split(',').contains(QByteArray(local))) << local;

    const mp::MediaOpenTarget file = mp::mediaOpenTarget(mp::classifySourceAddress(QStringLiteral("/v/a:b.mpg")));
    // A local path gets a "file:" prefix and a whitelist of "file" alone, so the colon in
    // "a:b.mpg" is never read as a protocol name.
    EXPECT_EQ(file.url, QByteArray("file:/v/a:b.mpg"));
    EXPECT_EQ(file.protocols, QByteArray("file"));

    // A refused source never reaches FFmpeg.
    mp::MediaSource refused{mp::classifySourceAddress(QStringLiteral("pipe:0")), {}};
    AVFormatContext* format = avformat_alloc_context();
    // A refused address fails with EINVAL before FFmpeg is asked to open anything, and the context
    // pointer comes back null.
    EXPECT_EQ(mp::openMediaSource(&format, refused), AVERROR(EINVAL));
    EXPECT_EQ(format, nullptr);
}

TEST(MemorySource, ReadsTheSamePacketsAsTheFile)
{
    // Fixture video 1 is used; its packet count must equal kFixtureFrames, one video packet per
    // frame.
    const QString video = numberedVideo(fixtureVideos().at(1));
    ASSERT_FALSE(video.isEmpty());
    const mp::FileReadResult read = mp::readFileIntoMemory(video);
    ASSERT_TRUE(read.ok);
    // The memory copy must match the file byte for byte before the two packet counts are compared.
    EXPECT_EQ(read.bytes, readTestFile(video));

    const int fromFile = videoPackets({mp::classifySourceAddress(video), {}});
    mp::MediaSource memory;
    memory.block = std::make_shared<const QByteArray>(read.bytes);
    EXPECT_EQ(videoPackets(memory), fromFile);
    EXPECT_EQ(fromFile, kFixtureFrames);
}

TEST(MemorySource, AFifoOrDeviceNamedAsAVideoIsRefusedAtOnce)
{
    QTemporaryDir folder;
    // Each kind makes a path that is no regular file. finishesWithin fails if the read is still
    // blocked after kBlockedAfter, and release() unblocks it so the test can go on.
    for (const NotAFile kind : {NotAFile::Fifo, NotAFile::LinkToDevZero, NotAFile::LinkToPipe}) {
        SCOPED_TRACE(notAFileName(kind));
        NotAFilePath odd(folder.filePath(QStringLiteral("odd.mpg")), kind);
        ASSERT_TRUE(odd.made());
        mp::FileReadResult read;
        // ok is set to true first, so the check below proves the read itself reported failure
        // rather than leaving a default.
        read.ok = true;
        EXPECT_TRUE(finishesWithin(
            marlo::test::kBlockedAfter, [&] { read = mp::readFileIntoMemory(odd.path(), 4096); }, [&] { odd.release(); }));
        EXPECT_FALSE(read.ok);
    }
}

TEST(MemorySource, FailsCleanlyOnBadInput)
{
    QTemporaryDir folder;
    const QString empty = writeTestFile(folder.path(), QStringLiteral("empty.mpg"), {});
    const QString big = writeTestFile(folder.path(), QStringLiteral("big.mpg"), QByteArray(4096, 'x'));
    EXPECT_FALSE(mp::readFileIntoMemory(empty).ok);
    EXPECT_FALSE(mp::readFileIntoMemory(folder.filePath(QStringLiteral("missing.mpg"))).ok);
    // The size limit is inclusive: a 4096-byte file is refused with tooLarge under a 4095 limit
    // and read under a 4096 limit.
    const mp::FileReadResult over = mp::readFileIntoMemory(big, 4095);
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.tooLarge);
    EXPECT_TRUE(mp::readFileIntoMemory(big, 4096).ok);

    // Garbage in memory does not open, and nothing leaks (the ASan build).
    mp::MediaSource garbage;
    garbage.block = std::make_shared<const QByteArray>(QByteArray(100000, '\x47'));
    EXPECT_LE(videoPackets(garbage), 0);
    mp::MediaSource nothing;
    nothing.block = std::make_shared<const QByteArray>();
    // An empty block fails at the open (-1), while 100000 repeated bytes may open but yield no
    // video packets.
    EXPECT_EQ(videoPackets(nothing), -1);
}

class AsxPlaylist : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The 64 bytes of 'v' are no video, yet the picks below accept the file, so choosing an
        // entry does not depend on the file decoding.
        video = writeTestFile(folder.path(), QStringLiteral("clip.mpg"), QByteArray(64, 'v'));
    }
    mp::AsxChoice choose(const QByteArray& xml) { return mp::chooseAsxEntry(xml, folder.path()); }

    QTemporaryDir folder;
    QString video;
};

TEST_F(AsxPlaylist, PicksTheFirstPlayableEntry)
{
    // Refs are tried in order: the missing file and the refused pipe are passed over, and the
    // entry naming another .asx is skipped. The upper-case ENTRY/REF/HREF entry then wins over the
    // later http entry, so tag and attribute names match whatever their case.
    const mp::AsxChoice relative = choose(R"(<ASX version="3.0"><Title>t</Title>
        <Entry><Ref HREF="missing.mpg"/><Ref href="pipe:0"/></Entry>
        <entry><ref href="other.asx"/></entry>
        <ENTRY><REF HREF="clip.mpg"/></ENTRY>
        <Entry><Ref href="http://example.com/b.mpg"/></Entry></ASX>)");
    EXPECT_EQ(relative.address, video);

    // concat is refused, and the http reference with a leading space is taken trimmed.
    const mp::AsxChoice web = choose(R"(<asx><entry><ref href="concat:a|b"/><ref href=" http://example.com/b.mpg"/></entry></asx>)");
    EXPECT_EQ(web.address, QStringLiteral("http://example.com/b.mpg"));

    const mp::AsxChoice fileUrl = choose("<asx><entry><ref href=\"" + QUrl::fromLocalFile(video).toEncoded() + "\"/></entry></asx>");
    EXPECT_EQ(fileUrl.address, video);

    const QString path = writeTestFile(folder.path(), QStringLiteral("list.asx"), R"(<asx><entry><ref href="clip.mpg"/></entry></asx>)");
    EXPECT_EQ(mp::readAsxPlaylist(path).address, video);
    // Recognising a playlist by name ignores the case of the extension.
    EXPECT_TRUE(mp::isAsxPlaylist(QStringLiteral("/a/B.ASX")));
}

TEST_F(AsxPlaylist, BrokenAndHostilePlaylistsAreErrors)
{
    // 100000 unclosed nested entries test the depth limit; huge has a valid entry followed by a
    // comment that pushes the text past kAsxMaxBytes.
    QByteArray nested = "<asx>";
    for (int i = 0; i < 100000; ++i)
        nested += "<entry>";
    QByteArray huge = "<asx><entry><ref href=\"clip.mpg\"/></entry><!--";
    huge += QByteArray(mp::kAsxMaxBytes, 'x') + "--></asx>";
    // Nested entities that would expand tenfold at each of four levels, and below that an external
    // entity naming a local file. Both must be refused outright rather than expanded or resolved.
    const QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE asx [<!ENTITY a "aaaaaaaaaa">
        <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
        <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">]>
        <asx><entry><ref href="clip.mpg"/><title>&e;&e;&e;&e;</title></entry></asx>)";
    const QByteArray external = R"(<!DOCTYPE asx [<!ENTITY x SYSTEM "file:///etc/passwd">]>
        <asx><entry><ref href="&x;"/></entry></asx>)";
    const QByteArray cases[] = {
        "",
        "not xml at all",
        "<asx><entry><ref href=\"clip.mpg\"/></entry>",             // not closed
        "<asx><entry><ref href=\"clip.mpg\"></entry></asx>",         // crossed tags
        "<smil><entry><ref href=\"clip.mpg\"/></entry></smil>",      // not a playlist
        "<asx><entry><ref href=\"missing.mpg\"/></entry></asx>",     // nothing playable
        "<asx><entry><ref href=\"file:///dev/zero\"/></entry></asx>", // not a regular file
        nested, huge, laughs, external,
    };
    for (const QByteArray& xml : cases) {
        const mp::AsxChoice choice = choose(xml);
        // Only the first 80 bytes of each case are printed, since some cases run to megabytes.
        EXPECT_FALSE(choice.ok()) << xml.left(80).toStdString();
        EXPECT_FALSE(choice.error.isEmpty()) << xml.left(80).toStdString();
    }
    const QString path = writeTestFile(folder.path(), QStringLiteral("huge.asx"), huge);
    // The oversize playlist is refused from disk too, and a missing playlist file is an error
    // rather than an empty choice.
    EXPECT_FALSE(mp::readAsxPlaylist(path).ok());
    EXPECT_FALSE(mp::readAsxPlaylist(folder.filePath(QStringLiteral("none.asx"))).ok());
}
