#include "fixture_video.h"
#include "player_wait.h"

#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using marlo::platform::VideoPlayer;
using namespace marlo::test;
namespace mp = marlo::platform;

namespace {

constexpr int kTimeoutMs = 1500;
// What the tests wait for a condition at most: far longer than it takes.
constexpr int kDeadlineMs = 60000;

QString makeFifo(const QTemporaryDir& folder, const char* name)
{
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Opens the writing end once a reader has it open; -1 after `ms`.
int openWriter(const QString& fifo, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        QTest::qWait(5);
    }
    return -1;
}

// Writes the first part of a video into the FIFO and keeps it open without
// writing more: a stalled source.
struct StalledWriter {
    explicit StalledWriter(const QString& fifo)
    {
        QFile video(numberedVideo(fixtureVideos().at(0)));
        if (!video.open(QIODevice::ReadOnly))
            return;
        const QByteArray start = video.read(24 * 1024);
        fd = openWriter(fifo, kDeadlineMs);
        if (fd >= 0)
            written = ::write(fd, start.constData(), static_cast<size_t>(start.size())) == start.size();
    }
    ~StalledWriter()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The reader has taken all that was written: its next read waits.
    bool drained() const
    {
        int unread = -1;
        return fd >= 0 && ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
    }
    // The reader has closed the FIFO.
    bool readerGone() const
    {
        pollfd watch{fd, POLLOUT, 0};
        return fd >= 0 && ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLERR) != 0;
    }
    int fd = -1;
    bool written = false;
};

// A local server that takes connections and never answers; port 0 when the
// machine allows none.
struct SilentServer {
    SilentServer()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    int port = 0;
};

} // namespace

TEST(PlayerSlowSources, AFifoWithoutAWriterFailsInTimeWhileTheWindowRuns)
{
    QTemporaryDir folder;
    const QString fifo = makeFifo(folder, "nobody.mpg");
    ASSERT_FALSE(fifo.isEmpty());
    VideoPlayer player;
    player.setTimeout(kTimeoutMs);
    QSignalSpy opened(&player, &VideoPlayer::openFinished);
    QSignalSpy aborts(&player, &VideoPlayer::errorAbort);
    ASSERT_TRUE(player.setSource(fifo));
    EXPECT_TRUE(opened.isEmpty()) << "opening must not wait on the window's thread";
    EXPECT_TRUE(player.isOpening());
    EXPECT_EQ(player.state(), VideoPlayer::StateNotReady);
    EXPECT_EQ(player.frameCount(), -1);
    EXPECT_TRUE(player.run()) << "kept until the source is open";
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kDeadlineMs);
    EXPECT_EQ(opened.first().at(0).toInt(), mp::PlayerErrorTimeout); // its own time-out ended it
    ASSERT_EQ(aborts.size(), 1);
    EXPECT_FALSE(VideoPlayer::errorText(aborts.first().at(0).toInt()).isEmpty());
    EXPECT_EQ(player.state(), VideoPlayer::StateNotReady);
    EXPECT_TRUE(player.source().isEmpty());
}

TEST(PlayerSlowSources, AnAddressThatNeverAnswersFailsInTime)
{
    SilentServer server;
    if (server.port == 0)
        GTEST_SKIP() << "no local server possible here";
    VideoPlayer player;
    // Long enough that the open is surely still out when the still gives up.
    player.setTimeout(10000);
    QSignalSpy opened(&player, &VideoPlayer::openFinished);
    ASSERT_TRUE(player.setSource(QStringLiteral("http://127.0.0.1:%1/video.mpg").arg(server.port)));
    EXPECT_TRUE(opened.isEmpty()) << "opening must not wait on the window's thread";
    // A still asked for meanwhile waits no longer than its own time-out: the
    // open is still out when it gives up.
    EXPECT_TRUE(player.stillAsPicture(200).isNull());
    EXPECT_EQ(player.lastError(), mp::PlayerErrorTimeout);
    EXPECT_TRUE(player.isOpening());
    EXPECT_TRUE(opened.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kDeadlineMs);
    EXPECT_NE(opened.first().at(0).toInt(), 0);
}

TEST(PlayerSlowSources, AStalledFifoCanBeReplacedAndClosed)
{
    QTemporaryDir folder;
    const QString fifo = makeFifo(folder, "stalled.mpg");
    ASSERT_FALSE(fifo.isEmpty());
    const QString file = numberedVideo(fixtureVideos().at(2));
    ASSERT_FALSE(file.isEmpty());

    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "replaced");
        auto player = std::make_unique<VideoPlayer>();
        player->setTimeout(30 * 60 * 1000); // never reached: only a cancel ends the stalled read
        QSignalSpy opened(player.get(), &VideoPlayer::openFinished);
        QSignalSpy states(player.get(), &VideoPlayer::stateChanged);
        ASSERT_TRUE(player->setSource(fifo));
        ASSERT_TRUE(player->run()); // accepted at once, carried out when open
        StalledWriter writer(fifo);
        ASSERT_TRUE(writer.written);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kDeadlineMs);
        ASSERT_EQ(opened.first().at(0).toInt(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(player->state() == VideoPlayer::StateRunning, kDeadlineMs);
        // Playback reaches the end of what was written, and waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return writer.drained(); }, kDeadlineMs));
        if (destroy) {
            player.reset();
        } else {
            ASSERT_TRUE(player->setSource(file));
            EXPECT_TRUE(QTest::qWaitFor([&] { return writer.readerGone(); }, kDeadlineMs)) << "a stalled read is cancelled";
            ASSERT_TRUE(openCounted(*player, file));
            EXPECT_EQ(player->frameCount(), kFixtureFrames);
            EXPECT_EQ(frameNumberOf(player->stillAsPicture(5000)), 0);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return writer.readerGone(); }, kDeadlineMs)) << "a stalled read is cancelled";
    }
}
