// Saving as the user's disk and other programs see it: other readers show
// every format the right way up, links are written through, and no failure
// anywhere on the way to the disk costs the file that was there before.

#include "platform/imaging/filecommit.h"
#include "platform/imaging/picturefile.h"
#include "test_picturesupport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace marlo::platform;
using marlo::test::compareRgb;
using marlo::test::readFile;
using marlo::test::samplePicture;
using marlo::test::writeFile;

namespace {

// One save to test: suffix names the file, code and bits go to savePicture, and a zero
// meanTolerance demands a maximum difference of zero instead of bounding the mean difference.
struct SavedFormat {
    const char* suffix;
    int code;
    int bits;
    double meanTolerance; // 0: exact
};

// Only jpg and gif are compared by mean, at 4 and 6; kWallpaper is saved under the bmp suffix, so
// rows that share a suffix also share one file name in the tests that build the path from it.
const SavedFormat kFormats[] = {
    {"bmp", format::kBmp, 24, 0},   {"jpg", format::kJpeg, 24, 4}, {"tga", format::kTarga, 24, 0},
    {"tga", format::kTarga, 32, 0}, {"gif", format::kGif, 8, 6},   {"tif", format::kTiff, 24, 0},
    {"tif", format::kTiff, 32, 0},  {"png", format::kPng, 24, 0},  {"png", format::kPng, 32, 0},
    {"psd", format::kPsd, 24, 0},   {"bmp", format::kWallpaper, 24, 0},
};

// Trace label such as "tga code <code> at 32 bits", which tells apart rows that share a suffix.
std::string caseName(const SavedFormat& f)
{
    return std::string(f.suffix) + " code " + std::to_string(f.code) + " at " +
           std::to_string(f.bits) + " bits";
}

// Random pixels: every format's file is then about as large as the pixels.
QImage noisePicture(int width, int height)
{
    // The fixed seed 7 gives the same pixels on every run, and OR-ing in 0xFF000000 keeps every
    // pixel opaque in the RGB32 format.
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, random.generate() | 0xFF000000u);
    return picture;
}

// The picture another program decodes from a file, as 24-bit RGB rows, or a
// null image when the program is missing or fails.
QImage decodedBy(const QString& program, const QStringList& arguments, QSize size)
{
    // Waits up to 30 seconds; a timeout, a crash or a non-zero exit code gives the null image.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    const QByteArray rgb = process.readAllStandardOutput();
    // Exactly width × height × 3 bytes are accepted, so 4608 for the 48×32 picture; any other
    // length gives the null image.
    if (rgb.size() != qsizetype(size.width()) * size.height() * 3)
        return {};
    // The QImage only borrows rgb's bytes, so copy() gives it pixels of its own before rgb is
    // destroyed.
    return QImage(reinterpret_cast<const uchar*>(rgb.constData()), size.width(), size.height(),
                  size.width() * 3, QImage::Format_RGB888)
        .copy();
}

TEST(SavedFiles, OtherProgramsShowThemTheRightWayUp)
{
    // ffmpeg is looked up on PATH, whereas convert is taken only from these fixed paths, the first
    // executable one winning; the test is skipped only when neither is found.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // ImageMagick's own program, not anything placed in front of it.
    QString magick;
    for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (magick.isEmpty() && QFileInfo(QString::fromLatin1(candidate)).isExecutable())
            magick = QString::fromLatin1(candidate);
    if (ffmpeg.isEmpty() && magick.isEmpty())
        GTEST_SKIP() << "neither ffmpeg nor ImageMagick's convert is installed";

    QTemporaryDir dir;
    const QImage original = samplePicture(48, 32);
    for (const SavedFormat& f : kFormats) {
        SCOPED_TRACE(caseName(f));
        const QString path = dir.filePath(QStringLiteral("still.") + QLatin1String(f.suffix));
        // An empty message means the save succeeded.
        ASSERT_EQ(savePicture(original, path, f.code, f.bits), QString());
        std::vector<std::pair<QString, QImage>> readers;
        if (!ffmpeg.isEmpty())
            readers.emplace_back(QStringLiteral("ffmpeg"),
                                 decodedBy(ffmpeg,
                                           {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-f"),
                                            QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("rgb24"), QStringLiteral("-")},
                                           original.size()));
        if (!magick.isEmpty())
            readers.emplace_back(QStringLiteral("convert"),
                                 decodedBy(magick,
                                           {path + QStringLiteral("[0]"), QStringLiteral("-alpha"),
                                            QStringLiteral("off"), QStringLiteral("-depth"),
                                            QStringLiteral("8"), QStringLiteral("rgb:-")},
                                           original.size()));
        for (const auto& [reader, picture] : readers) {
            SCOPED_TRACE(reader.toStdString());
            // A missing or failing reader fails the case here rather than being skipped.
            ASSERT_FALSE(picture.isNull());
            const auto difference = compareRgb(picture, original);
            if (f.meanTolerance == 0)
                EXPECT_EQ(difference.max, 0);
            else
                EXPECT_LE(difference.mean, f.meanTolerance);
            // Upside down or mirrored shows in the corners whatever the tolerance.
            for (const QPoint corner : {QPoint(5, 5), QPoint(42, 26)})
                EXPECT_LE(std::abs(qRed(picture.pixel(corner)) - qRed(original.pixel(corner))) +
                              std::abs(qGreen(picture.pixel(corner)) -
                                       qGreen(original.pixel(corner))),
                          40);
        }
    }
}

// Three kinds of link are tried: an absolute one, a relative one that resolves from the link's own
// folder, and a chain through the relative one.
TEST(SavePicture, WritesThroughASymbolicLink)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("real"));
    const QString target = dir.filePath(QStringLiteral("real/picture.png"));
    ASSERT_TRUE(writeFile(target, "old picture"));
    const QString absoluteLink = dir.filePath(QStringLiteral("absolute.png"));
    const QString relativeLink = dir.filePath(QStringLiteral("relative.png"));
    const QString chainLink = dir.filePath(QStringLiteral("chain.png"));
    ASSERT_TRUE(QFile::link(target, absoluteLink));
    ASSERT_EQ(::symlink("real/picture.png", QFile::encodeName(relativeLink).constData()), 0);
    ASSERT_EQ(::symlink("relative.png", QFile::encodeName(chainLink).constData()), 0);

    for (const QString& link : {absoluteLink, relativeLink, chainLink}) {
        SCOPED_TRACE(link.toStdString());
        // The target is reset on each pass so each link's save is seen on its own.
        ASSERT_TRUE(writeFile(target, "old picture"));
        ASSERT_EQ(savePicture(samplePicture(), link, format::kPng), QString());
        // The link is still a link afterwards, so the save replaced the target, not the link.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        const PictureLoad loaded = loadPicture(target);
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        EXPECT_EQ(compareRgb(loaded.picture, samplePicture()).max, 0);
    }
    // Hidden files are listed too, so any temporary file left by a save would show here.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("picture.png")});

    // A link to a file not there yet makes that file.
    const QString dangling = dir.filePath(QStringLiteral("dangling.png"));
    // The link points into real/ at a file that does not exist yet.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real/new.png")), dangling));
    ASSERT_EQ(savePicture(samplePicture(), dangling, format::kPng), QString());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_TRUE(loadPicture(dir.filePath(QStringLiteral("real/new.png"))).ok());

    // Links in a loop fail with the system's reason.
    const QString loopA = dir.filePath(QStringLiteral("a.png"));
    const QString loopB = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(QFile::link(loopB, loopA));
    ASSERT_TRUE(QFile::link(loopA, loopB));
    // a.png and b.png point at each other, so resolving either never ends.
    EXPECT_TRUE(savePicture(samplePicture(), loopA, format::kPng)
                    .contains(QString::fromLocal8Bit(std::strerror(ELOOP))));
}

// Checks a save that must have failed: the message names the user's file and
// the system's reason, not our temporary file; the old file (or none) is as it
// was, and nothing else is left in the folder.
void expectCleanFailure(const QString& message, const QString& path, int error,
                        const QByteArray& oldBytes)
{
    // The message must begin with "Cannot write <path>: " and carry the system's text for the
    // error; ".marlo-save" must not appear in it, so the temporary file is never named.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(error))))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral(".marlo-save"))) << message.toStdString();
    const QDir folder = QFileInfo(path).dir();
    // A null oldBytes stands for no file before: the path must be absent and the folder empty;
    // otherwise the old bytes stay and the file is alone in the folder.
    if (oldBytes.isNull()) {
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty());
    } else {
        EXPECT_EQ(readFile(path), oldBytes);
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(path).fileName()});
    }
}

TEST(SavePicture, AFailureAtAnyStepKeepsTheOldFile)
{
    // Large enough that every format needs more than one write.
    const QImage picture = noisePicture(256, 256);
    // Each fault fails one commit step with an errno after skip successful calls of that step.
    const struct {
        const char* name;
        CommitStep step;
        int skip; // calls of that step that succeed first
        int error;
    } faults[] = {
        {"temporary file refused", CommitStep::Create, 0, EACCES},
        {"disk full at once", CommitStep::Write, 0, ENOSPC},
        {"disk full after a part", CommitStep::Write, 1, ENOSPC},
        {"quota after a part", CommitStep::Write, 1, EDQUOT},
        {"sync fails", CommitStep::Sync, 0, EIO},
        {"close reports a lost write", CommitStep::Close, 0, EIO},
        {"rename refused", CommitStep::Rename, 0, EPERM},
    };
    QTemporaryDir dir;
    for (const SavedFormat& f : kFormats) {
        for (const auto& fault : faults) {
            for (const bool replacing : {true, false}) {
                SCOPED_TRACE(caseName(f) + ", " + fault.name + (replacing ? ", replacing" : ", new"));
                const QString path = dir.filePath(QStringLiteral("kept.") + QLatin1String(f.suffix));
                const QByteArray oldBytes = replacing ? QByteArray("the picture before") : QByteArray();
                // Clears what the previous pass left, since rows that share a suffix reuse the
                // path.
                QFile::remove(path);
                if (replacing) {
                    ASSERT_TRUE(writeFile(path, oldBytes));
                }
                int calls = 0;
                // The && short-circuit means calls counts only calls of the faulted step; with
                // skip 1 on Write, the first write gets 0 and leaves calls at 1, and the second
                // gets the error.
                const CommitFaultForTesting inject([&](CommitStep step) {
                    return step == fault.step && calls++ >= fault.skip ? fault.error : 0;
                });
                expectCleanFailure(savePicture(picture, path, f.code, f.bits), path, fault.error,
                                   oldBytes);
                // More calls than skip shows the faulted step was really reached, not bypassed by
                // an earlier failure.
                EXPECT_GT(calls, fault.skip); // the step was reached
            }
        }
    }
}

// A small memory file system mounted for the test, when the machine lets us.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        mount_ = dir_.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir().mkpath(mount_));
        // Mounting needs privileges the test may not have; then the fixture skips, giving the
        // errno text.
        if (::mount("tmpfs", QFile::encodeName(mount_).constData(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                         << "); the injected failures cover the full disk instead";
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_)
            ::umount2(QFile::encodeName(mount_).constData(), MNT_DETACH);
    }

    qint64 freeBytes() const
    {
        // The result of statvfs is not checked, and the zeroed struct makes a failed call report 0
        // free bytes.
        struct statvfs disk {};
        ::statvfs(QFile::encodeName(mount_).constData(), &disk);
        // f_bavail counts the blocks free to an unprivileged user.
        return qint64(disk.f_bavail) * qint64(disk.f_bsize);
    }

    // Fills the disk until `wanted` bytes are free.
    bool leaveFree(qint64 wanted)
    {
        QFile filler(mount_ + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // With 1 MiB free and 100 KiB wanted, about 924 KiB of zeros are written in one call; if
        // no more than wanted is free, nothing is written and the call succeeds.
        const qint64 fill = freeBytes() - wanted;
        return fill <= 0 || filler.write(QByteArray(fill, '\0')) == fill;
    }

    QTemporaryDir dir_;
    QString mount_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, ANearlyFullDiskNeverCostsTheOldFile)
{
    const QImage picture = noisePicture(256, 256);
    QTemporaryDir elsewhere;
    for (const SavedFormat& f : kFormats) {
        // How large the new file is, measured on a roomy disk.
        const QString measure = elsewhere.filePath(QStringLiteral("measure"));
        ASSERT_EQ(savePicture(picture, measure, f.code, f.bits), QString());
        const qint64 newSize = QFileInfo(measure).size();
        // The new file plus a 64 KiB margin must fit on the 1 MiB disk, so only the filler causes
        // the shortage.
        ASSERT_LT(newSize + 64 * 1024, 1024 * 1024);

        // Leaves 0, 70 % or 90 % of the new file's size free; with a 200000-byte file, 0.7 leaves
        // 140000 bytes, and the assertion below checks it cannot fit.
        for (const double share : {0.0, 0.7, 0.9}) {
            SCOPED_TRACE(caseName(f) + ", free " + std::to_string(share));
            // Clears the previous pass's kept file and filler.
            QDir(mount_).removeRecursively();
            const QString path = mount_ + QStringLiteral("/kept.") + QLatin1String(f.suffix);
            const QByteArray oldBytes = "the picture before";
            ASSERT_TRUE(writeFile(path, oldBytes));
            ASSERT_TRUE(leaveFree(qint64(newSize * share)));
            ASSERT_LT(freeBytes(), newSize);
            const QString message = savePicture(picture, path, f.code, f.bits);
            // The filler goes before the check, since expectCleanFailure wants the kept file alone
            // in the folder.
            QFile::remove(mount_ + QStringLiteral("/filler"));
            // The folder is checked without the filler.
            expectCleanFailure(message, path, ENOSPC, oldBytes);
            // With room again the same save goes through.
            EXPECT_EQ(savePicture(picture, path, f.code, f.bits), QString());
            EXPECT_TRUE(loadPicture(path).ok());
        }
    }
}

TEST(CommitFile, WritesEveryByteAndKeepsThePermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    // Three whole chunks plus 17 bytes, so the last write is a partial chunk; the i*31 % 251
    // pattern makes a lost or misplaced chunk change the bytes read back.
    QByteArray bytes(3 * kCommitChunkBytes + 17, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    // The mask keeps the permission bits along with setuid, setgid and sticky.
    const auto mode = [&] {
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        return status.st_mode & 07777;
    };
    ASSERT_EQ(commitFile(path, bytes), QString());
    EXPECT_EQ(readFile(path), bytes);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
    // The shorter content shows that no tail of the old, longer file survives.
    ASSERT_EQ(commitFile(path, "shorter"), QString());
    EXPECT_EQ(readFile(path), "shorter");
    EXPECT_EQ(mode(), 0604u); // a replaced file keeps its mode

    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    // A folder at the path gets this exact message.
    EXPECT_EQ(commitFile(folder, bytes), QStringLiteral("Cannot write %1: it is a folder.").arg(folder));
}

// A new file gets what the user's umask leaves of read and write for
// everyone, as any program's new file does, written as a new name or not.
TEST(CommitFile, NewFilesFollowTheUmask)
{
    QTemporaryDir dir;
    const struct {
        mode_t umask;
        unsigned mode;
    } cases[] = {{022, 0644}, {077, 0600}, {027, 0640}, {002, 0664}};
    // umask returns the previous mask; setting 022 here is only to read it, so it can be put back
    // after the loop.
    const mode_t before = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask));
        ::umask(c.umask);
        for (const bool claimed : {false, true}) {
            // arg prints the mask in decimal, so umask 022 names the files new180 and new181.
            const QString path = dir.filePath(QStringLiteral("new%1%2").arg(c.umask).arg(claimed));
            bool taken = false;
            // Both calls must give 0666 minus the umask, so umask 027 gives 0640.
            ASSERT_EQ(claimed ? commitNewFile(path, "bytes", &taken) : commitFile(path, "bytes"), QString());
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
        }
    }
    ::umask(before);
}

// A new name is claimed without ever replacing a file with content; an empty
// file counts as free. Nothing is left behind either way.
TEST(CommitFile, ANewFileNeverReplacesOneWithContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("auto1.bmp"));
    // Starting true shows the call itself reports the name as not taken.
    bool taken = true;
    ASSERT_EQ(commitNewFile(path, "first", &taken), QString());
    EXPECT_FALSE(taken);
    EXPECT_EQ(readFile(path), "first");

    const QString refused = commitNewFile(path, "second", &taken);
    EXPECT_TRUE(taken);
    // The refusal carries the system's EEXIST text, and the first content is untouched.
    EXPECT_EQ(refused, QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(EEXIST))));
    EXPECT_EQ(readFile(path), "first");

    // An empty file at the name counts as free and is replaced.
    ASSERT_TRUE(writeFile(path, ""));
    ASSERT_EQ(commitNewFile(path, "third", &taken), QString());
    EXPECT_FALSE(taken);
    EXPECT_EQ(readFile(path), "third");

    QDir(dir.path()).mkdir(QStringLiteral("auto2.bmp"));
    // A folder at the name is refused and counted as taken; the Files listing leaves the folder
    // out, so only auto1.bmp may be present.
    EXPECT_FALSE(commitNewFile(dir.filePath(QStringLiteral("auto2.bmp")), "x", &taken).isEmpty());
    EXPECT_TRUE(taken);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("auto1.bmp")});
}

} // namespace
