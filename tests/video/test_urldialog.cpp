// The address dialog.
#include "fixture_video.h"
#include "platform/player/videoplayer.h"
#include "recorders.h"
#include "textfit.h"
#include "../fadesupport.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "video/ui/urlwindow.h"
#include "video/ui/videowindow.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace marlo;
using marlo::test::VideoHarness;

namespace {

// How the loopback server answers.
enum class Serving {
    LengthAndRanges, // a file server that can seek
    LengthOnly,      // the length but no ranges, as Python's http.server
    NoLength,        // a live stream: no length, no ranges
};

// Serves one file over HTTP on the loopback address, on its own thread (the
// player opens the address while the test's thread waits).
class LoopbackServer : public QThread {
public:
    explicit LoopbackServer(QByteArray body, Serving serving = Serving::LengthAndRanges)
        : body_(std::move(body))
        , serving_(serving)
    {
    }
    ~LoopbackServer() override
    {
        stop_ = true;
        wait();
    }
    quint16 port()
    {
        while (port_ == 0 && isRunning())
            msleep(5);
        return port_;
    }

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        port_ = server.serverPort();
        while (!stop_) {
            if (!server.waitForNewConnection(50))
                continue;
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                serve(*socket);
                delete socket;
            }
        }
    }

private:
    void serve(QTcpSocket& socket)
    {
        QByteArray request;
        while (!request.contains("\r\n\r\n") && socket.waitForReadyRead(2000))
            request += socket.readAll();
        qint64 from = 0;
        const QRegularExpressionMatch range =
            QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-"), QRegularExpression::CaseInsensitiveOption)
                .match(QString::fromLatin1(request));
        if (serving_ == Serving::NoLength) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\n\r\n" + body_);
            finish(socket);
            return;
        }
        const bool ranged = serving_ == Serving::LengthAndRanges && range.hasMatch();
        if (ranged)
            from = std::min<qint64>(range.captured(1).toLongLong(), body_.size());
        QByteArray head = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: video/mpeg\r\nConnection: close\r\n";
        if (serving_ == Serving::LengthAndRanges)
            head += "Accept-Ranges: bytes\r\n";
        head += "Content-Length: " + QByteArray::number(body_.size() - from) + "\r\n";
        if (ranged) {
            head += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(body_.size() - 1)
                + "/" + QByteArray::number(body_.size()) + "\r\n";
        }
        socket.write(head + "\r\n");
        socket.write(body_.mid(from));
        finish(socket);
    }
    static void finish(QTcpSocket& socket)
    {
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(1000);
    }

    QByteArray body_;
    Serving serving_;
    std::atomic<bool> stop_{false};
    std::atomic<quint16> port_{0};
};

TEST(UrlDialog, TenCharactersKeepDownloadOffAndTheExample)
{
    VideoHarness h;
    video::URLfrm dialog(h.state, h.commands());
    const QString example = dialog.titleLabel()->text();
    EXPECT_TRUE(example.startsWith("Enter URL      Example:   http://"));
    EXPECT_TRUE(example.endsWith(".mpg"));
    EXPECT_FALSE(dialog.CmdOK()->Enabled());
    EXPECT_EQ(dialog.CmdOK()->Caption(), "Download");

    dialog.edtURL()->setText("http://a.b");
    EXPECT_FALSE(dialog.CmdOK()->Enabled());
    EXPECT_EQ(dialog.titleLabel()->text(), example);
    dialog.edtURL()->setText("http://a.bc");
    EXPECT_TRUE(dialog.CmdOK()->Enabled());
    EXPECT_EQ(dialog.titleLabel()->text(), "Enter full path of video URL");
    dialog.edtURL()->backspace();
    EXPECT_FALSE(dialog.CmdOK()->Enabled());
    EXPECT_EQ(dialog.titleLabel()->text(), example);
}

TEST(UrlDialog, AnUnreachableAddressShowsTheErrorAndKeepsTheText)
{
    VideoHarness h;
    h.host.statusShown[0] = true;
    h.host.cmds[8] = true; // Capture, from the video before
    video::URLfrm dialog(h.state, h.commands());
    const QString address = QStringLiteral("http://127.0.0.1:1/clip.mpg");
    dialog.edtURL()->setText(address);
    dialog.download();
    // The address opens while the window goes on; Download waits for it.
    EXPECT_FALSE(dialog.CmdOK()->Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.messages.shown.empty(); }, 15000));
    QCoreApplication::processEvents();
    ASSERT_EQ(h.messages.shown.size(), 1U); // the failed open is reported once
    EXPECT_EQ(h.messages.shown[0].title, "Error Downloading Video!");
    EXPECT_EQ(h.messages.shown[0].text,
              "\r\nError downloading video. Check URL address and try again. Also, server may be slow or down. "
              "Are you connected to the Internet?");
    EXPECT_EQ(h.messages.shown[0].owner, &dialog);
    EXPECT_FALSE(h.host.statusShown[0]);
    EXPECT_FALSE(h.host.cmds[8]); // nothing to capture after a failed open
    EXPECT_FALSE(h.host.cmds[5]); // and nothing to cancel
    EXPECT_EQ(dialog.edtURL()->text(), address);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.CmdOK()->Enabled());
}

TEST(UrlDialog, ALoopbackStreamPlaysInTheVideoWindow)
{
    const QString fixture = test::mpgVideo();
    QFile file(fixture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "ffmpeg could not make the fixture";
    LoopbackServer server(file.readAll());
    server.start();
    ASSERT_NE(server.port(), 0);

    VideoHarness h;
    video::URLfrm dialog(h.state, h.commands());
    const QString address = QStringLiteral("http://127.0.0.1:%1/videos/clip.mpg").arg(server.port());
    dialog.edtURL()->setText(address);
    dialog.download();
    EXPECT_EQ(h.host.statusText[0], "Downloading Video");
    EXPECT_TRUE(h.host.cmds[5]); // "Cancel" ends the download
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 15000));
    EXPECT_TRUE(h.messages.shown.empty());
    platform::VideoPlayer& player = h.player();
    EXPECT_EQ(player.source(), address);
    EXPECT_EQ(h.host.statusText[0], "Downloading Video");
    EXPECT_TRUE(h.host.statusShown[0]);
    EXPECT_EQ(h.ui->videoWindowWidget()->titleLabel()->text(), address);
    EXPECT_TRUE(h.host.cmd2[0] && h.host.cmd2[1] && h.host.cmds[8]);
    EXPECT_TRUE(h.host.bottomPane);
    player.pause();
    EXPECT_GE(test::frameNumberOf(player.stillAsPicture(5000)), 0);

    EXPECT_TRUE(h.commands().toolbarDown(5));
    EXPECT_EQ(player.source(), "");
    EXPECT_FALSE(h.host.cmds[5]);
}

// A stream whose duration is not known has no percentage and no end while it
// plays, from its first picture on, whatever its size: a server that gives no
// length, a live stream whose container only knows its first fragment (short
// or 10 seconds long), and a server that gives the length but no ranges (the
// MPEG program stream's duration would then be a guess from that size and
// the bit rate its pictures declare). The toolbar's Cancel stays usable and
// stops it. A container that states its duration keeps it without ranges,
// and so does sound alone, whose size over its bit rate is its length.
TEST(UrlDialog, AStreamHasAPercentageOnlyWhereItsDurationIsKnown)
{
    const struct {
        const char* name;
        QString fixture;
        Serving serving;
        bool durationKnown;
    } cases[] = {
        {"mpeg", test::mpgVideo(), Serving::NoLength, false},
        {"fragmented mp4",
         test::numberedVideo({".mp4", {"-c:v", "mpeg4", "-q:v", "2", "-movflags", "frag_keyframe+empty_moov"}, "_live"}),
         Serving::NoLength, false},
        {"mpeg with a length but no ranges", test::mpgVideo(), Serving::LengthOnly, false},
        {"fragmented mp4 with a length but no ranges",
         test::numberedVideo({".mp4", {"-c:v", "mpeg4", "-q:v", "2", "-movflags", "frag_keyframe+empty_moov"}, "_live"}),
         Serving::LengthOnly, false},
        {"fragmented mp4 with a key frame every 10 s, a length but no ranges",
         test::numberedVideo({".mp4", {"-c:v", "mpeg4", "-q:v", "2", "-movflags", "frag_keyframe+empty_moov"}, "_live"},
                             300, test::kFixtureWidth, test::kFixtureHeight, 250),
         Serving::LengthOnly, false},
        {"mp4 with a length but no ranges",
         test::numberedVideo({".mp4", {"-c:v", "mpeg4", "-q:v", "2", "-movflags", "faststart"}, "_faststart"}, 200,
                             test::kFixtureWidth, test::kFixtureHeight, 250),
         Serving::LengthOnly, true},
        {"avi with a length but no ranges", test::aviVideo(), Serving::LengthOnly, true},
        {"sound alone with a length but no ranges",
         test::fixtureFile(QStringLiteral("sine_8s.mpa"), {"-f", "lavfi", "-i", "sine=duration=8", "-c:a", "mp2"}),
         Serving::LengthOnly, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(c.fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "ffmpeg could not make the fixture";
        LoopbackServer server(file.readAll(), c.serving);
        server.start();
        ASSERT_NE(server.port(), 0);

        VideoHarness h;
        video::URLfrm dialog(h.state, h.commands());
        dialog.edtURL()->setText(QStringLiteral("http://127.0.0.1:%1/live/clip").arg(server.port()));
        dialog.download();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 15000));
        platform::VideoPlayer& player = h.player();
        // Past its first second (or at its end), with no end shown on the way.
        bool endShown = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                endShown = endShown || player.lengthKnown() || !h.host.statusText[3].isEmpty();
                return player.position() > 1.0 || player.state() == platform::VideoPlayer::StateStopped;
            },
            15000));
        QCoreApplication::processEvents();
        if (!c.durationKnown) {
            EXPECT_FALSE(endShown);
        }
        EXPECT_EQ(player.lengthKnown(), c.durationKnown);
        const QString status = h.host.statusText[1];
        if (c.durationKnown) {
            EXPECT_GT(player.duration(), 7.0);
            EXPECT_TRUE(h.host.statusText[3].endsWith('%')) << h.host.statusText[3].toStdString();
            EXPECT_TRUE(status.endsWith("00:00:08  Time")) << status.toStdString();
        } else {
            EXPECT_EQ(player.duration(), 0.0);
            EXPECT_EQ(h.host.statusText[3], "");
            EXPECT_TRUE(status.endsWith("00:00:00  Time")) << status.toStdString();
            EXPECT_LT(h.host.sliderValue, h.host.sliderMaximum);
            EXPECT_TRUE(h.host.cmds[5]);
        }

        EXPECT_TRUE(h.commands().toolbarDown(5));
        EXPECT_EQ(player.source(), "");
        EXPECT_EQ(h.host.statusText[0], "");
    }
}

// Every text of the address dialog can be read whole with the fonts the
// program is installed with, with the example and with the hint.
TEST(UrlDialog, EveryTextFits)
{
    VideoHarness h;
    video::URLfrm dialog(h.state, h.commands());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(test::allTextsFit(&dialog));
    dialog.edtURL()->setText(QStringLiteral("http://example.com/a.mpg"));
    EXPECT_TRUE(test::allTextsFit(&dialog));
}

// The dialog fades out however it closes while FadeOuts is on (its close
// button, Escape, the window manager, a Download that opened), and never
// while it is off; it is gone from the screen at once either way.
TEST(UrlDialog, FadesOutOnEveryWayOut)
{
    enum class Way { CloseButton, Escape, WindowManager, Downloaded };
    for (const bool fadeOuts : {true, false}) {
        for (const Way way : {Way::CloseButton, Way::Escape, Way::WindowManager, Way::Downloaded}) {
            SCOPED_TRACE(testing::Message() << "FadeOuts " << fadeOuts << ", way " << static_cast<int>(way));
            VideoHarness h;
            h.state.FadeOuts = fadeOuts;
            video::URLfrm dialog(h.state, h.commands());
            auto* shadow = dialog.findChild<controls::ucShadow*>(QStringLiteral("Shadow"));
            ASSERT_NE(shadow, nullptr);
            shadow->setEnvironment(test::layeredDesktop());
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shadow->isFading(); }, 3000)); // the fade-in has ended
            switch (way) {
            case Way::CloseButton: emit dialog.findChild<controls::smallXPbuttons*>()->Click(); break;
            case Way::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
            case Way::WindowManager: dialog.close(); break;
            case Way::Downloaded: dialog.accept(); break;
            }
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), way == Way::Downloaded ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(shadow->isFading(), fadeOuts);
            EXPECT_FALSE(shadow->isFadingIn());
        }
    }
}

} // namespace
