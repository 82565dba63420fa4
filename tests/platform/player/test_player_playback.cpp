/*
 * Tests VideoPlayer and PlayerWorker: playback rate, the position reported on pause and stop,
 * looping a selection, the end of play, the first queue fill, memory and array sources, refused
 * address schemes, ASX playlists, HTTP sources, the clock without a sound device, and the
 * full-screen surface. Most timing tests give the player a time source that moves only when the
 * test moves it, then wait until upToClock holds, so results do not depend on machine speed.
 * Frames are identified by the number frameNumberOf reads from the still picture. Throughout, one
 * second is 25 frames: 2 s of video reaches frame 100 from 50.
 */
#include "fixture_video.h"
#include "player_test_files.h"

#include "platform/player/asxplaylist.h"
#include "platform/player/playererror.h"
#include "platform/player/playerworker.h"
#include "platform/player/videoplayer.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using marlo::platform::VideoPlayer;
using namespace marlo::test;
namespace mp = marlo::platform;

namespace {

using Clock = std::chrono::steady_clock;

// Every player test that needs a plain file uses the first fixture video, in the form
// numberedVideo gives it.
QString mpgFixture() { return numberedVideo(fixtureVideos().at(0)); }

// A player whose clock a test moves by hand.
class PlayerOnTestClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The time source is set before the source is opened, and it reads the fixture's now
        // member, so the player's clock moves only through advance.
        player.setTimeSource([this] { return now; });
        ASSERT_TRUE(player.setSource(mpgFixture())) << player.lastErrorDetail().toStdString();
        // Frame counting finishes before any test body runs, so frameCount and seeks are settled.
        ASSERT_TRUE(waitUntilCounted(player));
        ASSERT_EQ(player.frameCount(), kFixtureFrames);
    }
    // Moves the clock and lets the player catch up with it.
    void advance(double seconds, double step = 0.1)
    {
        // The clock moves in chunks of at most step, settling after each: advance(1.3) makes 13
        // moves of 0.1 s. The 1e-9 bound stops a near-zero leftover from repeated subtraction from
        // adding a fourteenth move.
        for (double left = seconds; left > 1e-9; left -= step) {
            // The min makes the last move the remainder, so the total moved is exactly seconds.
            now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(left, step)));
            settle();
        }
    }
    // Waits until the player shows what is due at the present clock.
    void settle()
    {
        // The wait is in wall-clock time, up to 30 s. On failure it prints the frame that was
        // showing.
        ASSERT_TRUE(QTest::qWaitFor([this] { return player.upToClock(); }, 30000)) << "frame " << player.currentFrame();
    }
    // The frame number drawn on the picture being shown, read with a 5000 timeout.
    int onScreen() { return frameNumberOf(player.stillAsPicture(5000)); }

    // The clock starts at real time but moves only when advance moves it.
    Clock::time_point now = Clock::now();
    VideoPlayer player;
};

} // namespace

TEST_F(PlayerOnTestClock, RateTwoPlaysTwiceAsFast)
{
    ASSERT_TRUE(player.setRate(2.0));
    ASSERT_TRUE(player.run());
    settle(); // the clock starts with the first frame shown
    advance(2.0);
    // At rate 2, 2 s of clock is 4 s of video: 100 frames from frame 0.
    EXPECT_NEAR(onScreen(), 100, 1); // 4 s of video in 2 s
    ASSERT_TRUE(player.setRate(0.5));
    advance(2.0);
    // At 0.5, 2 s of clock is 1 s of video, 25 frames more: 125.
    EXPECT_NEAR(onScreen(), 125, 1);
    // At 0.5, ten 1 s moves are 5 s of video, 125 frames more, which runs past the last frame, so
    // playback stops there.
    advance(10.0, 1.0);
    EXPECT_EQ(player.state(), VideoPlayer::StateStopped);
    EXPECT_EQ(onScreen(), kFixtureFrames - 1);
    // Rate 0 and 40 are refused, and a refused rate leaves the last accepted one, 0.5, in place.
    EXPECT_FALSE(player.setRate(0.0));
    EXPECT_FALSE(player.isRateSupported(40.0));
    EXPECT_DOUBLE_EQ(player.rate(), 0.5);
}

TEST_F(PlayerOnTestClock, PauseAndStopTellWherePlaybackHalted)
{
    // While playing, the position is told every quarter of a second; the
    // frame left on screen by a pause or a stop is told at once.
    QSignalSpy tracking(&player, &VideoPlayer::trackingPositionChanged);
    // The same run is checked ending once with pause and once with stop. Run starts again from
    // where the previous pass halted.
    for (const bool pausing : {true, false}) {
        ASSERT_TRUE(player.run());
        settle();
        advance(1.3);
        // Clearing just before the halt means the one signal expected can only come from the halt
        // itself.
        tracking.clear();
        ASSERT_TRUE(pausing ? player.pause() : player.stop());
        ASSERT_EQ(tracking.size(), 1);
        EXPECT_EQ(tracking.last().at(0).toInt(), player.trackingPosition());
        // The reported position, turned back into a frame, must be the frame left on screen.
        EXPECT_EQ(mp::frameForTracking(tracking.last().at(0).toInt(), player.frameCount(), player.trackingRange()),
                  player.currentFrame());
    }
    // Halting what is not running tells nothing new.
    tracking.clear();
    // The player is already stopped, so this pause succeeds without a new signal.
    ASSERT_TRUE(player.pause());
    EXPECT_TRUE(tracking.isEmpty());
}

TEST_F(PlayerOnTestClock, LoopReplaysOnlyTheMarkedSelection)
{
    QSignalSpy selection(&player, &VideoPlayer::selectionChanged);
    ASSERT_TRUE(player.setCurrentFrame(50));
    player.markSelectionStart();
    ASSERT_TRUE(player.setCurrentFrame(75));
    player.markSelectionEnd();
    ASSERT_EQ(selection.size(), 2);
    // Marks at frames 50 and 75 are 2.0 s and 3.0 s.
    EXPECT_DOUBLE_EQ(selection.last().at(0).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(selection.last().at(1).toDouble(), 3.0);
    // A play count of 0 keeps the selection looping; the cases below show it running on after the
    // end.
    player.setPlayCount(0);
    // Frame 0 lies before the selection, so run must jump to its start.
    ASSERT_TRUE(player.seekStart());

    QSignalSpy tracking(&player, &VideoPlayer::trackingPositionChanged);
    ASSERT_TRUE(player.run()); // from outside the selection: at its start
    settle();
    EXPECT_NEAR(onScreen(), 50, 1); // the clock starts with the next frame ready
    advance(0.5);
    // 0.5 s is 12.5 frames after 50: about 62.
    EXPECT_NEAR(onScreen(), 62, 1);
    advance(0.6); // past the end mark: again from the start mark
    EXPECT_EQ(player.state(), VideoPlayer::StateRunning);
    // 1.1 s in all is 0.1 s past the 1 s selection, so play is again about 2 frames after 50. The
    // margin of 3 allows for the new play's clock starting with its first frame.
    EXPECT_NEAR(onScreen(), 52, 3);
    advance(2.5);
    EXPECT_EQ(player.state(), VideoPlayer::StateRunning);
    // Every position reported while looping stays within the selection, in tracking units.
    for (const QList<QVariant>& event : tracking) {
        EXPECT_GE(event.at(0).toInt(), mp::trackingForFrame(50, kFixtureFrames, player.trackingRange()));
        EXPECT_LE(event.at(0).toInt(), mp::trackingForFrame(75, kFixtureFrames, player.trackingRange()));
    }
    // 0 and the duration clear the selection: the loop is the whole video.
    player.setSelectionStart(0.0);
    player.setSelectionEnd(player.duration());
    // With the selection cleared, 3 s more plays on past the old end mark at 75.
    advance(3.0);
    EXPECT_GT(onScreen(), 80);
}

TEST_F(PlayerOnTestClock, EndOfPlayFollowsPlayCountAndAutoRewind)
{
    struct Case {
        int count;
        bool rewind;
        double selectionStart;
        int state;
        int frame;
    };
    // Each case starts 10 frames, 0.4 s, before the end. The 0.6 s left over is 15 frames, so a
    // new play from 0 is near frame 15, and one from the 7.0 s mark, frame 175, is near 190.
    const Case cases[] = {
        {1, false, 0.0, VideoPlayer::StateStopped, kFixtureFrames - 1},
        {1, true, 0.0, VideoPlayer::StateStopped, 0},
        {1, true, 7.0, VideoPlayer::StateStopped, 175},   // back to the start mark
        {0, false, 0.0, VideoPlayer::StateRunning, 15},   // at the start again
        {0, false, 7.0, VideoPlayer::StateRunning, 190},  // at the start mark again
        {2, false, 0.0, VideoPlayer::StateRunning, 15},   // the second play runs
    };
    // One player serves every case, so each case sets all of count, rewind and selection start
    // itself before running.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " rewind " << c.rewind << " from " << c.selectionStart);
        player.setPlayCount(c.count);
        player.setAutoRewind(c.rewind);
        player.setSelectionStart(c.selectionStart);
        ASSERT_TRUE(player.setCurrentFrame(kFixtureFrames - 10));
        QSignalSpy tracking(&player, &VideoPlayer::trackingPositionChanged);
        ASSERT_TRUE(player.run());
        settle();
        advance(1.0); // 0.4 s to the end, 0.6 s after it
        EXPECT_EQ(player.state(), c.state);
        // A new play's clock starts with its first frame: up to a step later.
        EXPECT_NEAR(onScreen(), c.frame, 3);
        if (c.state == VideoPlayer::StateStopped && !c.rewind) {
            // Stopped at the end without rewinding, the last position reported is the top of the
            // tracking range.
            EXPECT_EQ(tracking.last().at(0).toInt(), player.trackingRange());
        }
        // Stopping here leaves the next case a halted player to set up.
        player.stop();
    }
}

// Playback starts once the worker is a whole queue ahead: the clock then
// never waits for a picture that a decoder still filling its threads (and
// the converter setting up its slices) were late with at the start.
TEST(PlayerWorkerPlayback, StartsWithTheQueueFull)
{
    mp::PlayerWorker worker;
    const QString path = mpgFixture();
    int opened = -1;
    // The lambda runs with the worker's decoder. open and completeScan each return 0 on success,
    // and the scan runs only if the open succeeded.
    worker.call([&](mp::VideoDecoder& decoder) {
        opened = decoder.open(path);
        if (opened == 0)
            opened = decoder.completeScan();
    });
    ASSERT_EQ(opened, 0);
    worker.startPlayback();
    // Looked at without pause, so the first frame ready is seen at once.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (!worker.firstReady() && Clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(worker.firstReady().has_value());
    // A due time far ahead takes everything queued, which must be exactly kAhead frames, indexed
    // from 1 in order.
    const std::vector<mp::ReadyFrame> ready = worker.takeDue(1e9);
    ASSERT_EQ(ready.size(), mp::PlayerWorker::kAhead);
    for (std::size_t i = 0; i < ready.size(); ++i)
        EXPECT_EQ(ready[i].index, static_cast<std::int64_t>(i) + 1);
    worker.stopPlayback();
}

TEST(PlayerMemorySource, PlaysTheSameFramesAsTheFile)
{
    // Three of the fixture formats, each played from bytes in memory and checked against the
    // numbers drawn on its frames.
    for (const FixtureVideo& video : {fixtureVideos().at(0), fixtureVideos().at(1), fixtureVideos().at(4)}) {
        SCOPED_TRACE(video.suffix.toStdString());
        const QByteArray bytes = readTestFile(numberedVideo(video));
        ASSERT_FALSE(bytes.isEmpty());
        VideoPlayer player;
        ASSERT_TRUE(player.setMemorySource(bytes)) << player.lastErrorDetail().toStdString();
        ASSERT_TRUE(waitUntilCounted(player));
        EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceMemory);
        EXPECT_EQ(player.memorySource().constData(), bytes.constData()); // the same block, not a copy
        EXPECT_EQ(player.frameCount(), kFixtureFrames);
        // The seeks go forwards and backwards, including the neighbours 64 and 65.
        for (int frame : {137, 3, 199, 64, 65, 12}) {
            ASSERT_TRUE(player.setCurrentFrame(frame));
            EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), frame);
        }
        // Resetting clears both the source kind and the held bytes.
        player.resetSource();
        EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
        EXPECT_TRUE(player.memorySource().isEmpty());

        ASSERT_TRUE(player.setArraySource(bytes));
        ASSERT_TRUE(waitUntilCounted(player));
        EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceArray);
        ASSERT_TRUE(player.setCurrentFrame(100));
        EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), 100);
    }
    VideoPlayer player;
    // 50000 bytes that are not a video, and an empty block, are both refused, leaving no source.
    EXPECT_FALSE(player.setMemorySource(QByteArray(50000, 'z')));
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
    EXPECT_FALSE(player.setMemorySource(QByteArray()));
}

TEST(PlayerAddress, RefusedSchemesFailWithTheirError)
{
    const QString fixture = mpgFixture();
    VideoPlayer player;
    for (const QString& source : {QStringLiteral("pipe:0"), QStringLiteral("file://") + fixture,
                                  QStringLiteral("concat:") + fixture + QStringLiteral("|") + fixture,
                                  QStringLiteral("subfile:,start,0,end,0,:") + fixture,
                                  QStringLiteral("data:video/mpeg;base64,AAAA")}) {
        // A good source is loaded before each refusal, so the test shows a refused address also
        // clears it: empty source and StateNotReady.
        ASSERT_TRUE(player.setSource(fixture));
        EXPECT_FALSE(player.setSource(source)) << source.toStdString();
        EXPECT_EQ(player.lastError(), mp::PlayerErrorRefusedAddress);
        const QString scheme = source.left(source.indexOf(QLatin1Char(':')) + 1);
        EXPECT_TRUE(player.lastErrorDetail().contains(scheme)) << player.lastErrorDetail().toStdString();
        EXPECT_TRUE(player.source().isEmpty());
        EXPECT_EQ(player.state(), VideoPlayer::StateNotReady);
    }
}

TEST(PlayerAddress, AsxPlaylistPlaysItsFirstPlayableEntry)
{
    QTemporaryDir folder;
    const QString fixture = mpgFixture();
    // The first entry names a file that does not exist, so the player must fall through to the
    // second, while source() still reports the playlist's own path.
    const QString good = writeTestFile(folder.path(), QStringLiteral("good.asx"),
                                   "<ASX version=\"3.0\"><Entry><Ref href=\"missing.mpg\"/></Entry><Entry><Ref href=\"" +
                                       fixture.toUtf8() + "\"/></Entry></ASX>");
    VideoPlayer player;
    ASSERT_TRUE(player.setSource(good)) << player.lastErrorDetail().toStdString();
    ASSERT_TRUE(waitUntilCounted(player));
    EXPECT_EQ(player.source(), good);
    EXPECT_EQ(player.frameCount(), kFixtureFrames);
    ASSERT_TRUE(player.setCurrentFrame(42));
    EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), 42);

    // A playlist that declares an entity in a DOCTYPE is refused with PlayerErrorPlaylist and
    // leaves no source, even though its entry names a playable file.
    const QString hostile = writeTestFile(folder.path(), QStringLiteral("bad.asx"),
                                      "<!DOCTYPE asx [<!ENTITY a \"aaaa\">]><asx><entry><ref href=\"" +
                                          fixture.toUtf8() + "\"/></entry></asx>");
    EXPECT_FALSE(player.setSource(hostile));
    EXPECT_EQ(player.lastError(), mp::PlayerErrorPlaylist);
    EXPECT_FALSE(player.lastErrorDetail().isEmpty());
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
}

namespace {

// A small web server on 127.0.0.1 for the tests: serves files by name and
// answers byte ranges, each connection on a thread of its own.
class LoopbackServer {
public:
    LoopbackServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, so the kernel picks a free one, which getsockname then reads
        // back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // The accept thread starts only once port_ is known, so url works from the moment
        // construction returns.
        accepter_ = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackServer()
    {
        // Shutting down the listener makes a blocked accept fail, which ends acceptLoop. The
        // accept thread is joined before the connections, so no new connection thread can be added
        // while they are joined.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        accepter_.join();
        std::lock_guard lock(mutex_);
        for (std::thread& t : connections_)
            t.join();
    }
    void serve(const QByteArray& name, const QByteArray& body)
    {
        std::lock_guard lock(mutex_);
        // Serving a name again replaces its body. The mutex is needed because connection threads
        // read files_.
        files_[name] = body;
    }
    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(name); }

private:
    void acceptLoop()
    {
        while (!stopping_) {
            // Accept fails once the destructor shuts the listener, and the loop ends there.
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard lock(mutex_);
            // Each connection gets its own thread, kept so the destructor can join it.
            connections_.emplace_back([this, client] { answer(client); });
        }
    }
    void answer(int client)
    {
        // With a 5 s receive timeout, a client that never finishes its headers frees the thread
        // instead of holding it.
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        QByteArray request;
        char buffer[4096];
        // Reading stops at the blank line ending the headers, or on close, error or timeout. A
        // partial request then simply finds no file.
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        // The name is the second space-separated word without its leading slash: "GET /clip.mpg
        // HTTP/1.1" gives "clip.mpg".
        const QByteArray name = request.split(' ').value(1).mid(1);
        QByteArray body;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            const auto it = files_.find(name);
            found = it != files_.end();
            if (found)
                body = it->second;
        }
        QByteArray head;
        qint64 from = 0;
        // Only a range's start is read, and the reply always runs to the end of the body.
        const QRegularExpressionMatch range =
            QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-"), QRegularExpression::CaseInsensitiveOption)
                .match(QString::fromLatin1(request));
        if (!found) {
            head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
        } else if (range.hasMatch() && range.captured(1).toLongLong() < body.size()) {
            from = range.captured(1).toLongLong();
            head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-" +
                   QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) + "\r\n";
        } else {
            head = "HTTP/1.1 200 OK\r\n";
        }
        if (found)
            head += "Accept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(body.size() - from) + "\r\n";
        // Every reply closes its connection, so each request arrives on a new connection and
        // thread.
        head += "Connection: close\r\n\r\n";
        QByteArray reply = head + (found ? body.mid(from) : QByteArray());
        for (qsizetype sent = 0; sent < reply.size();) {
            // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
            // SIGPIPE. The loop resends whatever a partial send left.
            const ssize_t n = ::send(client, reply.constData() + sent, static_cast<size_t>(reply.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    // Guards files_ and connections_, which the accept and connection threads use alongside the
    // test thread.
    std::mutex mutex_;
    std::map<QByteArray, QByteArray> files_;
    std::vector<std::thread> connections_;
    std::thread accepter_;
};

} // namespace

TEST(PlayerAddress, VideoFromALoopbackServerPlaysWithExactFrames)
{
    LoopbackServer server;
    server.serve("clip.mpg", readTestFile(mpgFixture()));
    server.serve("clip.mp4", readTestFile(numberedVideo(fixtureVideos().at(4))));
    VideoPlayer player;
    for (const QString& name : {QStringLiteral("clip.mpg"), QStringLiteral("clip.mp4")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(player.setSource(server.url(name))) << player.lastErrorDetail().toStdString();
        EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceFile);
        // The test waits for the open to end before checking state, since the network open
        // finishes off the test thread.
        QTRY_VERIFY_WITH_TIMEOUT(!player.isOpening(), 20000); // a network address opens on the worker
        ASSERT_EQ(player.state(), VideoPlayer::StateStopped) << player.lastErrorDetail().toStdString();
        ASSERT_TRUE(waitUntilCounted(player));
        EXPECT_EQ(player.frameCount(), kFixtureFrames);
        for (int frame : {120, 7, 199}) {
            ASSERT_TRUE(player.setCurrentFrame(frame));
            EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), frame);
        }
        // At rate 16, the 49 or more frames from 150 to the end play quickly over the network, and
        // playback must stop on the last frame.
        player.setRate(16.0);
        ASSERT_TRUE(player.setCurrentFrame(150));
        ASSERT_TRUE(player.run());
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == VideoPlayer::StateStopped, 30000);
        EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), kFixtureFrames - 1);
    }
    QSignalSpy failures(&player, &VideoPlayer::openFinished);
    // The server answers 404, and the failure arrives through openFinished with a nonzero code.
    player.setSource(server.url(QStringLiteral("missing.mpg")));
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), 20000);
    EXPECT_NE(failures.last().at(0).toInt(), 0);

    // A served playlist that names a local file does not reach it.
    server.serve("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:8.0,\nfile://" +
                                  QFile::encodeName(mpgFixture()) + "\n#EXTINF:8.0,\n" +
                                  QFile::encodeName(mpgFixture()) + "\n#EXT-X-ENDLIST\n");
    // The served playlist names the fixture both as a file URL and as a bare path. The open must
    // fail and leave no source.
    player.setSource(server.url(QStringLiteral("list.m3u8")));
    QTRY_VERIFY_WITH_TIMEOUT(failures.size() == 2, 20000);
    EXPECT_NE(failures.last().at(0).toInt(), 0);
    EXPECT_TRUE(player.source().isEmpty());
}

TEST(PlayerSound, WithoutASoundDeviceTheClockFollowsTheTimeSource)
{
    // The silent sink: the path without a sound device, whether this machine
    // has one or not. Its clock is the time source's, moved here by hand, so
    // that nothing depends on how fast the machine plays.
    const QString tone = fixtureFile(QStringLiteral("tone25.mpg"),
                                     {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=4", "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=4", "-c:v", "mpeg1video", "-c:a", "mp2", "-shortest"});
    // An empty path means the fixture could not be made, and the test stops.
    ASSERT_FALSE(tone.isEmpty());
    Clock::time_point now = Clock::now();
    VideoPlayer player;
    player.setTimeSource([&now] { return now; });
    ASSERT_TRUE(player.setSource(tone)) << player.lastErrorDetail().toStdString();
    // Mute is turned on and off before run, so the test plays with sound enabled.
    player.setMute(true);
    player.setMute(false);
    ASSERT_TRUE(player.run());
    const auto upToClock = [&player] { return QTest::qWaitFor([&player] { return player.upToClock(); }, 30000); };
    // The clock starts with the first frame shown, then runs as the time
    // source does.
    ASSERT_TRUE(upToClock());
    const double clockFrom = player.clockPosition();
    // Moving the time source alone moves the clock by the same 0.5 s, without waiting on the
    // player.
    now += std::chrono::milliseconds(500);
    EXPECT_NEAR(player.clockPosition() - clockFrom, 0.5, 1e-3);
    EXPECT_FALSE(player.soundFollowsDevice());
    // The picture follows the clock.
    for (int step = 0; step < 10; ++step) {
        now += std::chrono::milliseconds(100);
        ASSERT_TRUE(upToClock()) << "frame " << player.currentFrame();
    }
    EXPECT_NEAR(player.position(), clockFrom + 1.5, 0.04 + 1e-6);
    EXPECT_EQ(player.state(), VideoPlayer::StateRunning);
    player.stop();
}

TEST(PlayerFullScreen, ShowsTheVideoOnItsOwnSurface)
{
    VideoPlayer player;
    ASSERT_TRUE(player.setSource(mpgFixture()));
    QSignalSpy changed(&player, &VideoPlayer::fullScreenModeChanged);
    QSignalSpy keys(&player, &VideoPlayer::keyDown);
    player.toggleFullScreen();
    EXPECT_TRUE(player.fullScreenMode());
    ASSERT_NE(player.fullScreenSurface(), nullptr);
    EXPECT_TRUE(player.fullScreenSurface()->isVisible());
    // Escape pressed on the surface is passed on through keyDown as key code 27.
    QTest::keyClick(player.fullScreenSurface(), Qt::Key_Escape);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.first().at(0).toInt(), 27);
    // Leaving full screen removes the surface, and each of the two toggles signals a change.
    player.toggleFullScreen();
    EXPECT_FALSE(player.fullScreenMode());
    EXPECT_EQ(player.fullScreenSurface(), nullptr);
    EXPECT_EQ(changed.size(), 2);
    // Closed captions start off and are switched by the toggle.
    EXPECT_FALSE(player.closedCaptions());
    player.toggleClosedCaptions();
    EXPECT_TRUE(player.closedCaptions());
}
