#include "fixture_video.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <unistd.h>

namespace marlo::test {

namespace {
constexpr int kBars = 9;

// Moves a finished fixture from its own name to the shared one, unless
// another test put it there first. QFile::rename cannot serve: when the name
// appears between its check and the rename it copies over the other test's
// file in place, which a third test may be reading at that moment.
void putInPlace(const QString& partial, const QString& path)
{
    (void)::link(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData());
    QFile::remove(partial);
}
} // namespace

QList<FixtureVideo> fixtureVideos()
{
    return {
        {QStringLiteral(".mpg"), {"-c:v", "mpeg1video", "-bf", "2", "-q:v", "3"}, {}},
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-q:v", "3"}, {}},
        {QStringLiteral(".wmv"), {"-c:v", "wmv2", "-q:v", "3"}, {}},
        {QStringLiteral(".swf"), {"-c:v", "flv1", "-q:v", "3"}, {}},
        // Presentation stamps on every packet and reordered pictures.
        {QStringLiteral(".mp4"), {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, {}},
    };
}

QString fixtureFolder()
{
    const QString folder = QStringLiteral(MARLO_FIXTURE_DIR);
    QDir().mkpath(folder);
    return folder;
}

QString fixtureFile(const QString& name, const QStringList& arguments)
{
    const QString path = QDir(fixtureFolder()).filePath(name);
    if (QFileInfo(path).size() > 0)
        return path;
    const QString suffix = QFileInfo(name).suffix();
    const QString partial = path + QStringLiteral(".part%1.").arg(QCoreApplication::applicationPid()) + suffix;
    if (!runFfmpeg(arguments + QStringList{partial}, 600000)) {
        QFile::remove(partial);
        return {};
    }
    putInPlace(partial, path);
    return QFileInfo(path).size() > 0 ? path : QString();
}

bool runFfmpeg(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {

// Encodes `frames` frames of the lavfi source (with an optional filter) once
// per build folder.
QString makeVideo(const QString& stem, const FixtureVideo& video, const QString& source, const QString& filter,
                  int frames, int keyInterval)
{
    QStringList arguments{"-f", "lavfi", "-i", source, "-frames:v", QString::number(frames)};
    if (!filter.isEmpty())
        arguments << "-vf" << filter;
    arguments << "-g" << QString::number(keyInterval);
    arguments += video.codecArgs;
    return fixtureFile(stem + video.suffix, arguments);
}

} // namespace

QString numberedVideo(const FixtureVideo& video, int frames, int width, int height, int keyInterval)
{
    const QString stem =
        QStringLiteral("numbered_%1_%2x%3_g%4%5").arg(frames).arg(width).arg(height).arg(keyInterval).arg(video.tag);
    // The bars are worked out pixel by pixel, which takes minutes for large
    // pictures on a busy processor. A width of whole pairs of pixels a bar
    // gets them drawn two pixels a bar and widened pixel for pixel: the very
    // same pictures, and the very same file.
    const int drawn = width % (2 * kBars) == 0 ? 2 * kBars : width;
    const QString source = QStringLiteral("color=c=black:s=%1x%2:r=25,format=yuv420p").arg(drawn).arg(height);
    QString bars = QStringLiteral("geq=lum='255*mod(floor(N/pow(2\\,floor(X*%1/W)))\\,2)':cb=128:cr=128")
                       .arg(kBars);
    if (drawn != width)
        bars += QStringLiteral(",scale=%1:%2:flags=neighbor,setsar=1").arg(width).arg(height);
    return makeVideo(stem, video, source, bars, frames, keyInterval);
}

QString noisyNumberedVideo(const FixtureVideo& video, int frames, int keyInterval)
{
    const QString stem = QStringLiteral("noisy_numbered_%1_g%2%3").arg(frames).arg(keyInterval).arg(video.tag);
    // The bars in the middle third, a hash of place and time above them.
    const QString picture =
        QStringLiteral("geq=lum='if(between(Y\\,H/3\\,2*H/3)\\,255*mod(floor(N/pow(2\\,floor(X*%1/W)))\\,2)\\,"
                       "if(lt(Y\\,H/8)\\,255*abs(mod(sin(X*12.9898+Y*78.233+N*3.7)*43758.5453\\,1))\\,60))':cb=128:cr=128")
            .arg(kBars);
    const QString sound =
        video.suffix == QStringLiteral(".avi") || video.suffix == QStringLiteral(".mpg") ? QStringLiteral("mp2") : QStringLiteral("aac");
    QStringList arguments{"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25,format=yuv420p", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=44100", "-frames:v", QString::number(frames), "-vf", picture,
                          "-g", QString::number(keyInterval)};
    arguments += video.codecArgs;
    arguments << "-c:a" << sound << "-shortest";
    return fixtureFile(stem + video.suffix, arguments);
}

QString motionVideo(const FixtureVideo& video, int frames, int width, int height, int keyInterval)
{
    const QString stem =
        QStringLiteral("motion_%1_%2x%3_g%4%5").arg(frames).arg(width).arg(height).arg(keyInterval).arg(video.tag);
    const QString source = QStringLiteral("testsrc2=s=%1x%2:r=25").arg(width).arg(height);
    return makeVideo(stem, video, source, QStringLiteral("format=yuv420p"), frames, keyInterval);
}

namespace {

// Writes a fixture under a name of its own and puts it into place, as
// tests run side by side; its path, or empty text on failure.
QString writeFixture(const QString& path, const QByteArray& bytes)
{
    const QString partial = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    out.close();
    putInPlace(partial, path);
    return QFileInfo(path).size() > 0 ? path : QString();
}

} // namespace

QString damagedVideo(const VideoDamage& damage)
{
    const QString clean = numberedVideo(damage.video, damage.frames);
    if (clean.isEmpty())
        return {};
    const QString path = QDir(fixtureFolder()).filePath(QStringLiteral("damaged_%1%2").arg(damage.name, damage.video.suffix));
    if (QFileInfo(path).size() > 0)
        return path;
    QFile in(clean);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    qsizetype start = -1;
    qsizetype size = 0;
    if (damage.packet < 0) {
        start = bytes.indexOf(QByteArray("\x00\x00\x01\xb3", 4));
        size = 12;
    } else {
        // The byte position and size of each video packet, as the demuxer
        // of the ffmpeg tools sees them.
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries",
                                                "packet=pos,size", "-of", "csv=p=0", clean});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
            return {};
        const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
        if (damage.packet >= lines.size())
            return {};
        const QList<QByteArray> fields = lines.at(damage.packet).split(',');
        if (fields.size() < 2)
            return {};
        size = fields.at(0).toLongLong();
        start = fields.at(1).toLongLong();
    }
    if (start < 0 || start + damage.skip >= bytes.size())
        return {};
    const qsizetype length = damage.length >= 0 ? damage.length : size - damage.skip;
    const qsizetype end = std::min(bytes.size(), start + damage.skip + length);
    for (qsizetype i = start + damage.skip; i < end; ++i)
        bytes[i] = 0;
    return writeFixture(path, bytes);
}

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
    return writeFixture(path, bytes);
}

int frameNumberOf(const QImage& image)
{
    if (image.isNull())
        return -1;
    int number = 0;
    const int y = image.height() / 2;
    for (int bar = 0; bar < kBars; ++bar) {
        const int x = (2 * bar + 1) * image.width() / (2 * kBars);
        const int grey = qGray(image.pixel(x, y));
        if (grey > 170)
            number |= 1 << bar;
        else if (grey > 85)
            return -1;
    }
    return number;
}

} // namespace marlo::test
