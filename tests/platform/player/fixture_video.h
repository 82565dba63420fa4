#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

namespace marlo::test {

// Small videos made with the ffmpeg program. Each frame shows its own number
// as nine black or white bars (lowest bit on the left), so a picture tells
// which frame it is.
struct FixtureVideo {
    QString suffix;     // ".mpg", ".avi", ...
    QStringList codecArgs;
    QString tag; // tells apart two fixtures of one container with other codecs
};

constexpr int kFixtureFrames = 200;
constexpr int kFixtureWidth = 144;
constexpr int kFixtureHeight = 96;

// The containers the player must count exactly.
QList<FixtureVideo> fixtureVideos();

// Makes (once per build folder) a numbered video; returns its path or an
// empty text when ffmpeg failed.
QString numberedVideo(const FixtureVideo& video, int frames = kFixtureFrames, int width = kFixtureWidth,
                      int height = kFixtureHeight, int keyInterval = 12);

// Makes (once per build folder) a 320x240 numbered video with sound, whose
// pictures carry a band of fine noise above the number, so that each is a
// few kilobytes; the number is read as in numberedVideo. The sound track
// interleaves the video's samples with its own, as real files do.
QString noisyNumberedVideo(const FixtureVideo& video, int frames, int keyInterval);

// Makes (once per build folder) a video of moving test pictures.
QString motionVideo(const FixtureVideo& video, int frames, int width, int height, int keyInterval);

// A damage done to a copy of a generated video: `length` bytes (-1: to the
// end of the packet) from `skip` bytes into the `packet`th video packet, or
// into the first MPEG sequence header when `packet` is -1, are zeroed.
struct VideoDamage {
    const char* name;
    FixtureVideo video;
    int frames = kFixtureFrames;
    int packet = 0;
    int skip = 0;
    int length = -1;
};

// Makes (once per build folder) the damaged copy; empty text on failure.
QString damagedVideo(const VideoDamage& damage);

// Copies `from` to the fixture `name` once, changed by `change`; empty text
// when the change could not be made.
QString changedCopy(const QString& from, const QString& name, const std::function<bool(QByteArray&)>& change);

// Runs ffmpeg with these arguments (no shell); true when it succeeded.
bool runFfmpeg(const QStringList& arguments, int timeoutMs = 120000);

// Folder for generated files of this build.
QString fixtureFolder();

// Makes (once per build folder) the file `name` in the fixture folder with
// ffmpeg, given every argument before the output name; returns its path or
// an empty text when ffmpeg failed. Tests run side by side: the file is made
// under a name of its own and renamed into place, so no test reads half a file.
QString fixtureFile(const QString& name, const QStringList& arguments);

// The frame number shown by a picture of a numbered video, -1 when the bars
// are not clear.
int frameNumberOf(const QImage& image);

} // namespace marlo::test

namespace marlo::test {
inline void PrintTo(const FixtureVideo& video, std::ostream* out) { *out << video.suffix.toStdString(); }
inline void PrintTo(const VideoDamage& damage, std::ostream* out) { *out << damage.name; }
} // namespace marlo::test
