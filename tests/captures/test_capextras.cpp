// The full-screen view's geometry, saving all thumbnails, and the program
// background and desktop wallpaper commands (other desktops than GNOME
// through a scripted runner; GNOME itself runs in test_wallpaper_session).
#include "../shell/capturefakes.h"
#include "testsupport.h"

#include "captures/fullscreen.h"
#include "captures/saveall.h"
#include "captures/wallpaper.h"
#include "platform/imaging/filecommit.h"
#include "platform/imaging/picturefile.h"
#include "shell/watermark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>

using namespace marlo;
using namespace marlo::captures;

namespace {

// ---- full-screen view ----

TEST(FullScreen, PlaceOfThePicture)
{
    // Each row pairs a picture size and a screen size with the rectangle fullScreenPlace must
    // return. An empty picture expects a default, empty QRect, which leaves the whole screen
    // black.
    struct Case {
        QSize picture;
        QSize screen;
        QRect place;
    };
    // Worked rows: 320x240 on 1024x768 fits, so it keeps its size and sits at ((1024-320)/2,
    // (768-240)/2) = (352, 264). For 2000x1000, 1024/2000 is less than 768/1000, so the width
    // governs: 1024x512 at y = (768-512)/2 = 128. For 1000x2000 the height governs: 384x768 at x =
    // (1024-384)/2 = 320.
    const Case cases[] = {
        {{320, 240}, {1024, 768}, {352, 264, 320, 240}},      // fits: own size, centred
        {{2000, 1000}, {1024, 768}, {0, 128, 1024, 512}},     // too wide: the width governs
        {{1000, 2000}, {1024, 768}, {320, 0, 384, 768}},      // too tall: the height governs
        {{1024, 768}, {1024, 768}, {0, 0, 1024, 768}},        // screen-sized: not scaled
        {{7680, 4320}, {1920, 1080}, {0, 0, 1920, 1080}},     // 8K on 1080p
        {{3840, 2160}, {3840, 2160}, {0, 0, 3840, 2160}},     // 4K on 4K, pixels not twips
        {{0, 0}, {1024, 768}, {}},                             // no picture: black
    };
    // The picture size is streamed into the failure message so a failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(fullScreenPlace(c.picture, c.screen), c.place) << c.picture.width() << "x" << c.picture.height();
}

// As the rows show, Escape closes with or without text, and any key that types something closes.
// Arrow, function and modifier keys close nothing: they carry no text.
TEST(FullScreen, KeysThatClose)
{
    EXPECT_TRUE(fullScreenClosingKey(Qt::Key_Escape, QStringLiteral("\x1b")));
    EXPECT_TRUE(fullScreenClosingKey(Qt::Key_Escape, QString()));
    EXPECT_TRUE(fullScreenClosingKey(Qt::Key_Return, QStringLiteral("\r")));
    EXPECT_TRUE(fullScreenClosingKey(Qt::Key_Space, QStringLiteral(" ")));
    EXPECT_TRUE(fullScreenClosingKey(Qt::Key_A, QStringLiteral("a")));
    EXPECT_TRUE(fullScreenClosingKey(Qt::Key_7, QStringLiteral("7")));
    EXPECT_FALSE(fullScreenClosingKey(Qt::Key_Left, QString()));
    EXPECT_FALSE(fullScreenClosingKey(Qt::Key_F5, QString()));
    EXPECT_FALSE(fullScreenClosingKey(Qt::Key_Shift, QString()));
}

// shownFor keeps the scaled picture for the last screen size, and scalings() counts the real
// scalings. Three calls for 1024x768 cost one scaling. A new size, 800x600, costs a second:
// 800/2000 = 0.4, giving 800x400.
TEST(FullScreen, ScaledOncePerSize)
{
    FullScreenPicture picture(test::testFrame(2000, 1000));
    const QImage& first = picture.shownFor({1024, 768});
    EXPECT_EQ(first.size(), QSize(1024, 512));
    picture.shownFor({1024, 768});
    picture.shownFor({1024, 768});
    EXPECT_EQ(picture.scalings(), 1);
    EXPECT_EQ(picture.shownFor({800, 600}).size(), QSize(800, 400));
    EXPECT_EQ(picture.scalings(), 2);

    // A picture that already fits is handed back as the original itself, so the cache keys match
    // and no scaling is counted.
    FullScreenPicture fits(test::testFrame(320, 240));
    EXPECT_EQ(fits.shownFor({1024, 768}).cacheKey(), fits.original().cacheKey());
    EXPECT_EQ(fits.scalings(), 0);
}

// ---- saving all thumbnails ----

struct SaveAllTest : ::testing::Test {
    // The three thumbnails differ in size and colour, so each written file can be matched to the
    // one it came from.
    test::CaptureFixture f;
    std::vector<QImage> thumbs{test::testFrame(160, 90, QColor(10, 20, 30)), test::testFrame(120, 80, QColor(200, 100, 0)),
                               test::testFrame(64, 48, QColor(0, 160, 80))};
    // The extension is stored in the settings under "Ext" before the job is made, because
    // makeSaveAllJob reads it from the state.
    SaveAllJob job(const char* ext = ".png")
    {
        f.store("Ext", QString::fromLatin1(ext));
        return makeSaveAllJob(f.state, thumbs);
    }
    QString file(const QString& name) const { return f.autoSave() + QLatin1Char('/') + name; }
    QStringList files() const { return QDir(f.autoSave()).entryList(QDir::Files, QDir::Name); }
};

// A name counts as taken only when its file has content. A zero-length file's name is free and is
// written over. Row 3 shows this: AutoThumb1 is empty and is reused, AutoThumb2 is skipped, and
// the run goes on at 3 and 4.
TEST_F(SaveAllTest, NamesCountOnPastFilesAlreadyThere)
{
    struct Case {
        QStringList present;      // with content
        QStringList empty;        // of length 0
        QStringList expected;     // the files written
    };
    const Case cases[] = {
        {{}, {}, {"AutoThumb1.png", "AutoThumb2.png", "AutoThumb3.png"}},
        {{"AutoThumb1.png", "AutoThumb2.png"}, {}, {"AutoThumb3.png", "AutoThumb4.png", "AutoThumb5.png"}},
        {{"AutoThumb2.png"}, {"AutoThumb1.png"}, {"AutoThumb1.png", "AutoThumb3.png", "AutoThumb4.png"}},
    };
    for (const Case& c : cases) {
        // Each row starts from an empty folder, so files from the row before cannot shift its
        // numbering.
        QDir(f.autoSave()).removeRecursively();
        QDir().mkpath(f.autoSave());
        for (const QString& name : c.present)
            ASSERT_TRUE(test::writeFile(file(name), "kept"));
        for (const QString& name : c.empty)
            ASSERT_TRUE(test::writeFile(file(name), ""));
        QStringList announced;
        // The callback is handed each path the run chose, in order. Only the paths are kept here,
        // to compare with the expected names.
        const SaveAllOutcome outcome = runSaveAll(job(), [&](int, const QString& path) { announced << path; });
        ASSERT_TRUE(outcome.error.isEmpty()) << qPrintable(outcome.error);
        EXPECT_EQ(outcome.saved, 3);
        ASSERT_EQ(announced.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(announced[i], file(c.expected[i]));
            const platform::PictureLoad load = platform::loadPicture(file(c.expected[i]));
            ASSERT_TRUE(load.ok()) << qPrintable(load.error);
            // The pixel-for-pixel comparison holds because the default extension is .png, which is
            // lossless.
            EXPECT_EQ(load.picture.convertToFormat(QImage::Format_RGB32), thumbs[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(outcome.lastFile, file(c.expected[2]));
        // Files that already had content are never overwritten by the run.
        for (const QString& name : c.present)
            EXPECT_EQ(test::readFile(file(name)), "kept");
    }
}

// A capitalised ".JPG" still picks the JPEG encoder, and the written names keep the capitals as
// given.
TEST_F(SaveAllTest, ExtensionInCapitalsGivesItsFormat)
{
    const SaveAllOutcome outcome = runSaveAll(job(".JPG"), {});
    ASSERT_TRUE(outcome.error.isEmpty()) << qPrintable(outcome.error);
    EXPECT_EQ(files(), QStringList({"AutoThumb1.JPG", "AutoThumb2.JPG", "AutoThumb3.JPG"}));
    EXPECT_EQ(platform::queryPictureFile(file("AutoThumb1.JPG")).format, "jpeg");
}

TEST_F(SaveAllTest, WatermarkGoesOnCopiesOnly)
{
    f.state.UseWatermark = true;
    f.state.sFontText = QStringLiteral("MARLO");
    f.state.SFontName = QStringLiteral("DejaVu Sans");
    f.state.SFontSize = 20;
    f.state.sFontColor = 0xFFFFFF;
    // This copy is taken before the runs, to show afterwards that neither run touched the
    // thumbnails in memory.
    const std::vector<QImage> before = thumbs;
    ASSERT_TRUE(runSaveAll(job(), {}).error.isEmpty());
    // The second run finds AutoThumb1 to 3 taken and writes AutoThumb4 to 6. Comparing AutoThumb1
    // with AutoThumb4 therefore compares the two runs.
    ASSERT_TRUE(runSaveAll(job(), {}).error.isEmpty());
    for (std::size_t i = 0; i < thumbs.size(); ++i)
        EXPECT_EQ(thumbs[i], before[i]); // the thumbnails never change
    const QImage first = platform::loadPicture(file("AutoThumb1.png")).picture.convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(first, thumbs[0]); // the text is in the file
    // The second run draws the text once, as the first did.
    EXPECT_EQ(test::readFile(file("AutoThumb1.png")), test::readFile(file("AutoThumb4.png")));
    // The text box is the picture's own size (what "Save Capture" uses), not
    // the thumbnail's box: the same text on a capture of that size.
    QImage expected = thumbs[0];
    shell::DrawWatermark(f.state, expected, QSizeF(expected.size()));
    EXPECT_EQ(first, expected.convertToFormat(QImage::Format_RGB32));
}

TEST_F(SaveAllTest, StopsAtTheFirstFailureNamingTheFile)
{
    // Each row names the commit step to fail, the errno it returns and the 1-based file at which
    // it fails.
    struct Case {
        const char* what;
        platform::CommitStep step;
        int error;
        int failingFile; // 1-based
    };
    const Case cases[] = {
        {"read-only file system", platform::CommitStep::Create, EROFS, 1},
        {"disk full", platform::CommitStep::Write, ENOSPC, 2},
    };
    for (const Case& c : cases) {
        QDir(f.autoSave()).removeRecursively();
        QDir().mkpath(f.autoSave());
        // The job stores its extension in the settings, which is a commit
        // too: made before the fault counts the pictures' commits.
        const SaveAllJob saveAll = job();
        // The hook is called at every commit step. Counting only Create steps makes commits the
        // 1-based number of the file being written. For the disk-full row, file 1 is created
        // (commits 1) and written without error; file 2 is created (commits 2), and its Write step
        // returns ENOSPC. A return of 0 lets a step proceed.
        int commits = 0;
        platform::CommitFaultForTesting fault([&](platform::CommitStep step) {
            if (step == platform::CommitStep::Create)
                ++commits;
            return step == c.step && commits == c.failingFile ? c.error : 0;
        });
        const SaveAllOutcome outcome = runSaveAll(saveAll, {});
        // saved counts the files finished before the failing one: 0 for the first row and 1 for
        // the second.
        EXPECT_EQ(outcome.saved, c.failingFile - 1) << c.what;
        const QString failing = file(QStringLiteral("AutoThumb%1.png").arg(c.failingFile));
        EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Cannot write ") + failing + QStringLiteral(": ")))
            << qPrintable(outcome.error);
        // The message carries the system's own text for the injected errno, as qt_error_string
        // gives it.
        EXPECT_TRUE(outcome.error.contains(qt_error_string(c.error))) << qPrintable(outcome.error);
        // Nothing after the failing file, and no temporary file left.
        EXPECT_EQ(QDir(f.autoSave()).entryList(QDir::Files | QDir::Hidden).size(), c.failingFile - 1) << c.what;
    }

    // A folder that cannot hold files.
    QDir(f.autoSave()).removeRecursively();
    // A regular file stands at the folder's path, so nothing can be created inside it. The very
    // first name is already the one reported.
    ASSERT_TRUE(test::writeFile(f.autoSave(), "not a folder"));
    const SaveAllOutcome outcome = runSaveAll(job(), {});
    EXPECT_EQ(outcome.saved, 0);
    EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Cannot write ") + file("AutoThumb1.png"))) << qPrintable(outcome.error);
}

TEST_F(SaveAllTest, FileThatAppearsAfterItsNameWasChosenIsKept)
{
    // The index is 0-based: index 1 is the second thumbnail, whose chosen path is AutoThumb2.png.
    // Another file is written there before the thumbnail is committed.
    const SaveAllOutcome outcome = runSaveAll(job(), [&](int index, const QString& path) {
        if (index == 1) // someone else writes under the chosen name meanwhile
            test::writeFile(path, "someone else's");
    });
    ASSERT_TRUE(outcome.error.isEmpty()) << qPrintable(outcome.error);
    EXPECT_EQ(outcome.saved, 3);
    EXPECT_EQ(test::readFile(file("AutoThumb2.png")), "someone else's");
    // That thumbnail took the next free name, and the run counted on from it.
    EXPECT_EQ(platform::loadPicture(file("AutoThumb3.png")).picture.convertToFormat(QImage::Format_RGB32), thumbs[1]);
    EXPECT_EQ(outcome.lastFile, file("AutoThumb4.png"));
    // Four files: the three thumbnails plus the other writer's file, and no temporary left behind.
    EXPECT_EQ(QDir(f.autoSave()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// ---- program background and desktop wallpaper ----

struct ScriptedRunner : platform::ProgramRunner {
    // Every call is recorded, and the reply comes from a replaceable function. By default that
    // function returns a run that started and finished with exit code 0. The timeout argument is
    // ignored.
    struct Call {
        QString program;
        QStringList arguments;
    };
    std::vector<Call> calls;
    std::function<platform::ProgramResult(const Call&)> answer = [](const Call&) {
        platform::ProgramResult ok;
        ok.started = ok.finished = true;
        ok.exitCode = 0;
        return ok;
    };
    platform::ProgramResult run(const QString& program, const QStringList& arguments, int) override
    {
        calls.push_back({program, arguments});
        return answer(calls.back());
    }
};

struct WallpaperTest : ::testing::Test {
    test::CaptureFixture f;
    ScriptedRunner runner;
    WallpaperCommands commands{f.state, runner};
    int backgroundShown = 0;
    // showBackground is replaced by a counter, so the tests can count how often a successful save
    // asks for the background to be shown.
    void SetUp() override { commands.showBackground = [this] { ++backgroundShown; }; }
    QString wallPaper(const QString& name) const { return f.state.ProgramFolder + QStringLiteral("/WallPaper/") + name; }
    // Only files named "Marlo Wallpaper *" in the program folder are listed: the copies made for
    // the desktop wallpaper.
    QStringList desktopFiles() const
    {
        return QDir(f.state.ProgramFolder).entryList({QStringLiteral("Marlo Wallpaper *")}, QDir::Files);
    }
};

TEST_F(WallpaperTest, ProgramBackgroundTakesTheFirstFreeNumber)
{
    struct Case {
        QStringList present;
        QStringList empty;
        QString expected;
    };
    // The lowest free number is taken. A gap at 2 is filled before 3, and an empty wpaper1.jpg
    // counts as free and is reused.
    const Case cases[] = {
        {{}, {}, "wpaper1.jpg"},
        {{"wpaper1.jpg", "wpaper2.jpg"}, {}, "wpaper3.jpg"},
        {{"wpaper1.jpg", "wpaper3.jpg"}, {}, "wpaper2.jpg"},
        {{}, {"wpaper1.jpg"}, "wpaper1.jpg"},
    };
    const QImage picture = test::testFrame(200, 120);
    for (const Case& c : cases) {
        // Only the wpaper* files are removed between rows, so each row sees just the files it
        // writes.
        for (const QString& name : QDir(wallPaper({})).entryList({"wpaper*"}, QDir::Files))
            QFile::remove(wallPaper(name));
        for (const QString& name : c.present)
            test::writeFile(wallPaper(name), "kept");
        for (const QString& name : c.empty)
            test::writeFile(wallPaper(name), "");
        // The status line is cleared first, so each row must produce its own "Wallpaper Saved".
        f.main.statusText[0].clear();
        ASSERT_TRUE(commands.SaveAsBackground(picture));
        const QString path = wallPaper(c.expected);
        // On success the current file name, PicFolder and its stored setting all point at the new
        // file.
        EXPECT_EQ(f.state.CurrentFileName, path);
        EXPECT_EQ(f.state.PicFolder, path);
        EXPECT_EQ(f.state.Settings->GetSetting(f.state.SettingsSection, QStringLiteral("PicFolder")), path);
        EXPECT_EQ(f.main.status(0), "Wallpaper Saved");
        const platform::PictureFileInfo info = platform::queryPictureFile(path);
        EXPECT_EQ(info.format, "jpeg");
        EXPECT_EQ(info.size, picture.size());
        for (const QString& name : c.present)
            EXPECT_EQ(test::readFile(wallPaper(name)), "kept");
    }
    // One showBackground call for each of the four successful saves, and no message box at all.
    EXPECT_EQ(backgroundShown, 4);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(WallpaperTest, FailedBackgroundSaveChangesNothingAndSaysWhy)
{
    f.store("PicFolder", QStringLiteral("/before.jpg"));
    f.state.PicFolder = QStringLiteral("/before.jpg");
    QDir(wallPaper({})).removeRecursively();
    // A regular file where the WallPaper folder should be makes the first name, wpaper1.jpg,
    // impossible to write.
    ASSERT_TRUE(test::writeFile(f.state.ProgramFolder + QStringLiteral("/WallPaper"), "not a folder"));
    EXPECT_FALSE(commands.SaveAsBackground(test::testFrame()));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.messages.shown[0].text.startsWith(QStringLiteral("Cannot write ") + wallPaper("wpaper1.jpg") + ": "))
        << qPrintable(f.messages.shown[0].text);
    // PicFolder, both in the state and in the settings, keeps its earlier value. The status line
    // stays empty and the background is not shown.
    EXPECT_EQ(f.state.PicFolder, "/before.jpg");
    EXPECT_EQ(f.state.Settings->GetSetting(f.state.SettingsSection, QStringLiteral("PicFolder")), "/before.jpg");
    EXPECT_TRUE(f.main.status(0).isEmpty());
    EXPECT_EQ(backgroundShown, 0);
}

// This builds a reply for a program that started and finished, with the given output and exit
// code.
platform::ProgramResult finished(const QByteArray& output = {}, int exitCode = 0)
{
    platform::ProgramResult result;
    result.started = result.finished = true;
    result.exitCode = exitCode;
    result.output = output;
    return result;
}

TEST_F(WallpaperTest, XfceSetsEveryMonitorAndReadsItBack)
{
    commands.desktopName = QStringLiteral("XFCE");
    QString lastSet;
    // The reply depends on the arguments. A "-l" call lists three properties: two last-image keys,
    // for monitors 0 and 1, and an image-style key. A "-s" call remembers the value it set. Any
    // other call, the read-back, returns the last value set.
    runner.answer = [&](const ScriptedRunner::Call& call) {
        if (call.arguments.contains("-l"))
            return finished("/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitor1/workspace0/"
                            "last-image\n/backdrop/screen0/monitor0/workspace0/image-style\n");
        if (call.arguments.contains("-s")) {
            lastSet = call.arguments.last();
            return finished();
        }
        return finished(lastSet.toUtf8() + '\n');
    };
    ASSERT_TRUE(commands.SetAsSystemWallpaper(test::testFrame(320, 200)));
    ASSERT_EQ(desktopFiles().size(), 1);
    const QString first = f.state.ProgramFolder + QLatin1Char('/') + desktopFiles().front();
    // Five calls: the listing, then a set and a read-back for each of the two last-image keys. The
    // image-style key is never set. calls[1] and calls[3] are the two sets, and arguments[3] is
    // the property.
    ASSERT_EQ(runner.calls.size(), 5u);
    EXPECT_EQ(runner.calls[1].program, "xfconf-query");
    EXPECT_EQ(runner.calls[1].arguments,
              QStringList({"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-s", first}));
    EXPECT_EQ(runner.calls[3].arguments[3], "/backdrop/screen0/monitor1/workspace0/last-image");
    const platform::PictureLoad load = platform::loadPicture(first);
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.picture.convertToFormat(QImage::Format_RGB32), test::testFrame(320, 200));
    // The desktop's copy is written as BMP, whatever the source picture was.
    EXPECT_EQ(platform::queryPictureFile(first).format, "bmp");

    // A second setting: a fresh name, and the first file goes.
    ASSERT_TRUE(commands.SetAsSystemWallpaper(test::testFrame(100, 100)));
    // A second setting writes under a new name and deletes the first copy, so only one copy ever
    // remains.
    ASSERT_EQ(desktopFiles().size(), 1);
    EXPECT_NE(f.state.ProgramFolder + QLatin1Char('/') + desktopFiles().front(), first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(WallpaperTest, OtherDesktopsAndFailures)
{
    struct Case {
        const char* desktop;
        std::function<platform::ProgramResult(const ScriptedRunner::Call&)> answer;
        bool ok;
        const char* program;  // the first program run, "" for none
        const char* saying;   // part of the message
    };
    // A default ProgramResult means the program never started. Started without finished means it
    // did not finish in time.
    const auto notStarted = [](const ScriptedRunner::Call&) { return platform::ProgramResult{}; };
    const auto timedOut = [](const ScriptedRunner::Call&) {
        platform::ProgramResult r;
        r.started = true;
        return r;
    };
    const auto failing = [](const ScriptedRunner::Call&) {
        platform::ProgramResult r = finished({}, 1);
        r.errorOutput = "no such containment";
        return r;
    };
    // Only calls with exactly four arguments get back a path other than the one set. Every other
    // call succeeds with no output.
    const auto wrongReadBack = [](const ScriptedRunner::Call& call) {
        return call.arguments.size() == 4 ? finished("/somewhere/else.png\n") : finished();
    };
    const Case cases[] = {
        {"KDE", {}, true, "plasma-apply-wallpaperimage", ""},
        {"KDE", notStarted, false, "plasma-apply-wallpaperimage", "plasma-apply-wallpaperimage could not be started."},
        {"KDE", timedOut, false, "plasma-apply-wallpaperimage", "did not finish in time"},
        {"KDE", failing, false, "plasma-apply-wallpaperimage", "no such containment"},
        {"XFCE", wrongReadBack, false, "xfconf-query", "did not keep the new picture"},
        {"LXQt", {}, false, "", "not supported on this desktop (LXQt)"},
        {"", {}, false, "", "not supported on this desktop"},
    };
    // The fixture's default reply is kept, to be used by rows that give no reply of their own.
    const auto defaultAnswer = runner.answer;
    for (const Case& c : cases) {
        runner.calls.clear();
        f.messages.shown.clear();
        runner.answer = c.answer ? c.answer : defaultAnswer;
        commands.desktopName = QString::fromLatin1(c.desktop);
        // An empty desktop name becomes "Unknown". Its row expects only the general "not
        // supported" text, not a desktop name.
        if (commands.desktopName.isEmpty())
            commands.desktopName = QStringLiteral("Unknown");
        EXPECT_EQ(commands.SetAsSystemWallpaper(test::testFrame()), c.ok) << c.desktop;
        // This compares the first program run, or an empty string when the command ran none.
        EXPECT_EQ(runner.calls.empty() ? QString() : runner.calls.front().program, QString::fromLatin1(c.program));
        if (c.ok) {
            EXPECT_TRUE(f.messages.shown.empty());
            ASSERT_EQ(runner.calls.size(), 1u);
            ASSERT_EQ(desktopFiles().size(), 1);
            // On KDE one call is enough: plasma-apply-wallpaperimage, with the path of the single
            // copy as its only argument.
            EXPECT_EQ(runner.calls[0].arguments, QStringList{f.state.ProgramFolder + "/" + desktopFiles().front()});
        } else {
            ASSERT_EQ(f.messages.shown.size(), 1u) << c.desktop;
            EXPECT_EQ(f.messages.shown[0].title, "Wallpaper Error!");
            EXPECT_TRUE(f.messages.shown[0].text.contains(QString::fromLatin1(c.saying)))
                << qPrintable(f.messages.shown[0].text);
        }
    }
    // Failures leave only the file of the one that worked.
    EXPECT_EQ(desktopFiles().size(), 1);
}

TEST(DesktopKind, FromXdgCurrentDesktop)
{
    using platform::DesktopKind;
    // The names are XDG_CURRENT_DESKTOP values. "ubuntu:GNOME" maps to Gnome because of its GNOME
    // entry, lowercase "kde" still maps to Kde, and LXQt and an empty value are unsupported.
    const std::pair<const char*, DesktopKind> cases[] = {
        {"GNOME", DesktopKind::Gnome},        {"ubuntu:GNOME", DesktopKind::Gnome}, {"X-Cinnamon", DesktopKind::Cinnamon},
        {"MATE", DesktopKind::Mate},          {"XFCE", DesktopKind::Xfce},          {"KDE", DesktopKind::Kde},
        {"kde", DesktopKind::Kde},            {"LXQt", DesktopKind::Unsupported},   {"", DesktopKind::Unsupported},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(platform::desktopKind(QString::fromLatin1(name)), kind) << name;
}

} // namespace
