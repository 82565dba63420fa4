/*
 * Tests the audio decoder, which resamples the sound of a file or memory block to a requested rate
 * and channel count and seeks by time, and the audio output, whose position runs at a given rate.
 * decodeAll drains a decoder and turns the bytes produced into seconds through bytesPerSecond. The
 * output tests drive the silent path with an injected clock, then run the real device path in real
 * time.
 */
#include "fixture_video.h"

#include "platform/player/audiodecoder.h"
#include "platform/player/audiooutput.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace mp = marlo::platform;
using namespace marlo::test;

namespace {

// A three-second video with a 440 Hz tone at 44.1 kHz mono in MPEG-1 audio.
QString toneVideo()
{
    // fixtureFile makes the file from these encoder arguments. -shortest ends it when the shorter
    // input ends, both inputs being three seconds long.
    return fixtureFile(QStringLiteral("tone.mpg"),
                       {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=3", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=44100:duration=3", "-c:v", "mpeg1video", "-c:a", "mp2",
                        "-shortest"});
}

// A file source is a classified address with an empty memory block.
mp::MediaSource fileSource(const QString& path) { return {mp::classifySourceAddress(path), {}}; }

// Decodes everything from `from` seconds: the seconds of sound and the time
// of the first block.
std::pair<double, double> decodeAll(mp::AudioDecoder& decoder, double from)
{
    // Only a positive start seeks; a failed seek gives {-1, -1}, which the NEAR checks then
    // reject.
    if (from > 0.0 && decoder.seek(from) != 0)
        return {-1.0, -1.0};
    QByteArray pcm;
    double start = 0.0;
    double first = -1.0;
    qint64 bytes = 0;
    // read returns 0 while it yields a block, and sets start to that block's time; only the first
    // block's time is kept.
    while (decoder.read(pcm, start) == 0) {
        if (first < 0.0)
            first = start;
        bytes += pcm.size();
    }
    // The duration is bytes over bytesPerSecond, so it holds for whatever rate and channel count
    // the decoder was opened with.
    return {static_cast<double>(bytes) / decoder.bytesPerSecond(), first};
}

} // namespace

TEST(AudioDecoder, ResamplesTheWholeSoundAndSeeksToTheSample)
{
    const QString video = toneVideo();
    ASSERT_FALSE(video.isEmpty());
    mp::AudioDecoder decoder;
    // Opened at 48000 Hz stereo from the 44.1 kHz mono source, so resampling and up-mixing take
    // place.
    ASSERT_EQ(decoder.open(fileSource(video), 48000, 2), 0);
    const auto [seconds, first] = decodeAll(decoder, 0.0);
    EXPECT_NEAR(seconds, 3.0, 0.06);
    EXPECT_NEAR(first, 0.0, 0.03);

    const auto [rest, from] = decodeAll(decoder, 1.5);
    // After the seek the first block starts within 1 ms of 1.5 s, so the seek lands on a sample
    // rather than on a packet boundary, and the remaining 1.5 s follows.
    EXPECT_NEAR(from, 1.5, 0.001);
    EXPECT_NEAR(rest, 1.5, 0.06);

    // The same from memory.
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    mp::MediaSource memory;
    memory.block = std::make_shared<const QByteArray>(file.readAll());
    // The same decoder object is reopened on the memory copy at 22050 Hz mono; .first is the
    // decoded length in seconds, which must still be three.
    ASSERT_EQ(decoder.open(memory, 22050, 1), 0);
    EXPECT_NEAR(decodeAll(decoder, 0.0).first, 3.0, 0.06);
}

TEST(AudioDecoder, VideoWithoutSoundAndBadSources)
{
    const QString silent = numberedVideo(fixtureVideos().at(0));
    ASSERT_FALSE(silent.isEmpty());
    mp::AudioDecoder decoder;
    // A video with no sound fails with AVERROR_STREAM_NOT_FOUND and leaves the decoder closed.
    EXPECT_EQ(decoder.open(fileSource(silent), 48000, 2), AVERROR_STREAM_NOT_FOUND);
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_LT(decoder.open(fileSource(QStringLiteral("/nonexistent/a.mpg")), 48000, 2), 0);
    EXPECT_LT(decoder.open({mp::classifySourceAddress(QStringLiteral("pipe:0")), {}}, 48000, 2), 0);
    QByteArray pcm;
    double start = 0.0;
    // After the failed opens, reading from the closed decoder gives an error rather than data.
    EXPECT_LT(decoder.read(pcm, start), 0);
}

TEST(AudioOutput, SilentSinkRunsByWallClockTimesRate)
{
    auto now = mp::AudioOutput::Clock::now();
    mp::AudioOutput output;
    // The clock is injected, so position() follows `now` alone and the checks below are exact to
    // 1e-6.
    output.setTimeSource([&] { return now; });
    output.setSource(fileSource(toneVideo()));
    // The path without a sound device, whether this machine has one or not.
    output.setSilentOnly(true);
    output.start(2.0, 1.0);
    EXPECT_TRUE(output.isRunning());
    EXPECT_FALSE(output.followsDevice());
    // Restarting from 2.0 at rate 2: 1.5 s of clock gives 2 + 1.5 × 2 = 5.
    output.start(2.0, 2.0);
    now += std::chrono::milliseconds(1500);
    EXPECT_NEAR(output.position(), 5.0, 1e-6);
    output.stop();
    now += std::chrono::seconds(10);
    // Stopped, the position stays at 5 however far the clock moves.
    EXPECT_NEAR(output.position(), 5.0, 1e-6);
    output.start(output.position(), 0.5);
    now += std::chrono::seconds(2);
    // Restarted at 5 with rate 0.5: 2 s of clock gives 5 + 2 × 0.5 = 6.
    EXPECT_NEAR(output.position(), 6.0, 1e-6);
    output.setMuted(true);
    EXPECT_TRUE(output.isMuted());
}

TEST(AudioOutput, PlaysOnWithoutHangingWhateverTheDevice)
{
    // Real time, the real device check (a device or none): starting and
    // stopping come back, and the position moves on.
    mp::AudioOutput output;
    output.setSource(fileSource(toneVideo()));
    for (int i = 0; i < 5; ++i) {
        // Five quick start/stop pairs at 0, 0.5 ... 2.0 s; each must return, with or without a
        // sound device.
        output.start(0.5 * i, 1.0);
        output.stop();
    }
    output.start(0.0, 1.0);
    // Waits up to 60 s of real time for the position to pass 0.05 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return output.position() > 0.05; }, 60000));
}
