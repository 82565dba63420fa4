/*
 * Drives CaptureSaver::SaveCapture against fake windows, file dialogs, message boxes and a fake
 * frame source, then checks the written picture file together with the state, status and messages
 * left behind. Every test shares one fixture: SetUp hands the fake windows to the services, opens
 * one fake capture view on a test frame and makes a fresh current folder, so each case starts with
 * an empty folder and an open window. The save helper runs the command through its completion
 * callback and expects that callback to have run before SaveCapture returns. The slow video-frame
 * test instead calls SaveCapture itself and pumps the event loop. Format, bit depth and pixels are
 * read back from the files with queryPictureFile and loadPicture.
 */
#include "capturefakes.h"
#include "fakecapturewindows.h"
#include "testsupport.h"

#include "platform/imaging/picturefile.h"
#include "shell/savecapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace marlo;
using namespace marlo::shell;

namespace {

struct SaveCaptureTest : ::testing::Test {
    test::CaptureFixture f;
    test::FakeCaptureWindows windows;
    CaptureSaver saver{f.state, f.services};
    test::FakeCaptureView* view = nullptr;
    QString folder; // the current folder

    void SetUp() override
    {
        f.services.windows = &windows;
        // Points the fake at the state's watermark text; the watermark test expects an answered
        // dialog to leave its text in sFontText.
        windows.watermarkText = &f.state.sFontText;
        view = windows.open(test::testFrame());
        folder = f.dir.path() + QStringLiteral("/current");
        QDir().mkpath(folder);
        // Saves that use no special folder land here, in a folder made fresh for each test.
        f.state.CurrentFolder = folder;
    }
    // Runs the command; the result is whether a file was written.
    bool save()
    {
        // If SaveCapture defers its callback, ended stays false and the check below fails, though
        // the saved flag is still returned.
        bool saved = false;
        bool ended = false;
        saver.SaveCapture([&](bool result) {
            saved = result;
            ended = true;
        });
        EXPECT_TRUE(ended);
        return saved;
    }
    void useExt(const QString& ext)
    {
        // Writes Ext both to the stored settings and to the live state so that the two agree; the
        // VidSave test checks that Ext is back to this value after each save.
        f.store("Ext", ext);
        f.state.Ext = ext;
    }
    void autoSaveIn(bool autoDir)
    {
        f.state.AutoSave = true;
        f.state.AutoDir = autoDir;
    }
    // The error message: its own text first, then on the next line why.
    bool errorShown() const
    {
        // Only the last message counts, and both its title and its first line must match, so a
        // different message shown afterwards makes this false.
        return !f.messages.shown.empty() && f.messages.shown.back().title == "Error!" &&
               f.messages.shown.back().text.startsWith("Error saving captured video frame.\r\n");
    }
    QString errorReason() const
    {
        // section from index 1 keeps everything after the first CRLF, so a reason with line breaks
        // of its own comes back whole; empty when no error shows.
        return errorShown() ? f.messages.shown.back().text.section(QStringLiteral("\r\n"), 1) : QString();
    }
};

// With auto1 and auto3 present, the first free number is 2; on the next save 2 is taken and 3
// exists, so it gets 4. An automatic save asks nothing: no dialog, no hint, no message.
TEST_F(SaveCaptureTest, AutoNamesFillGapsInTheAutoSaveFolder)
{
    useExt(QStringLiteral(".jpg"));
    autoSaveIn(true);
    ASSERT_TRUE(test::writeFile(f.autoSave() + "/auto1.jpg", "x"));
    ASSERT_TRUE(test::writeFile(f.autoSave() + "/auto3.jpg", "x"));
    ASSERT_TRUE(save());
    EXPECT_EQ(f.state.CurrentFileName, f.autoSave() + "/auto2.jpg");
    ASSERT_TRUE(save());
    EXPECT_EQ(f.state.CurrentFileName, f.autoSave() + "/auto4.jpg");
    EXPECT_EQ(platform::queryPictureFile(f.autoSave() + "/auto2.jpg").format, "jpeg");
    EXPECT_EQ(test::readFile(f.autoSave() + "/auto3.jpg"), "x"); // never replaced
    EXPECT_EQ(f.main.status(0), "Capture Saved");
    EXPECT_TRUE(f.dialogs.requests.empty());
    EXPECT_EQ(f.hintShown, 0);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(SaveCaptureTest, EachFolderChoice)
{
    const QString old = f.dir.path() + QStringLiteral("/old");
    QDir().mkpath(old);
    f.state.OldFolder = old;
    useExt(QStringLiteral(".png"));

    // OldFolder with AutoSave.
    f.state.SpecialFolder = true;
    autoSaveIn(false);
    ASSERT_TRUE(save());
    // OldFolder is empty, so numbering starts at auto1.
    EXPECT_EQ(f.state.CurrentFileName, old + "/auto1.png");

    // AutoSave without AutoDir: the current folder.
    f.state.SpecialFolder = false;
    ASSERT_TRUE(save());
    // auto1 again: numbering looks only at the folder being saved to.
    EXPECT_EQ(f.state.CurrentFileName, folder + "/auto1.png");

    // OldFolder without AutoSave: the dialog opens there, and it becomes the
    // current folder.
    f.state.SpecialFolder = true;
    f.state.AutoSave = false;
    // The answer has no extension; the saver adds Ext, giving picked.png.
    f.dialogs.answer = QStringList{old + "/picked"};
    ASSERT_TRUE(save());
    // One dialog request over all three saves: the two automatic saves asked nothing.
    ASSERT_EQ(f.dialogs.requests.size(), 1u);
    const FileDialogRequest& request = f.dialogs.requests[0];
    EXPECT_EQ(request.title, "Save Video Frame to Preselected Format");
    EXPECT_EQ(request.filter, QString::fromLatin1(kSaveCaptureFilter));
    EXPECT_TRUE(request.save);
    EXPECT_TRUE(request.confirmOverwrite);
    EXPECT_EQ(request.initialFolder, old);
    EXPECT_EQ(f.state.CurrentFolder, old);
    EXPECT_EQ(f.state.CurrentFileName, old + "/picked.png");
    EXPECT_EQ(platform::queryPictureFile(old + "/picked.png").format, "png");
}

// Ext is appended unless the typed name already ends with it, compared without regard to case:
// shot.PNG is kept, while shot.png under .jpg becomes shot.png.jpg. The bit depth checked is the
// one the written file reports, e.g. 32 for tif and tga, 8 for gif.
TEST_F(SaveCaptureTest, DialogNamesGetTheExtensionOfExt)
{
    struct Case {
        const char* ext;
        const char* typed;
        const char* saved;
        const char* format;
        int bits;
    };
    const Case cases[] = {
        {".tif", "frame", "frame.tif", "tiff", 32},
        {".png", "shot.PNG", "shot.PNG", "png", 24},
        {".jpg", "shot.png", "shot.png.jpg", "jpeg", 24},
        {".gif", "anim.gif", "anim.gif", "gif", 8},
        {".tga", "t", "t.tga", "tga", 32},
        {".psd", "p", "p.psd", "psd", 24},
        {".bmp", "b", "b.bmp", "bmp", 24},
    };
    for (const Case& c : cases) {
        useExt(QString::fromLatin1(c.ext));
        f.dialogs.answer = QStringList{folder + "/" + c.typed};
        ASSERT_TRUE(save()) << c.typed;
        const QString path = folder + "/" + c.saved;
        EXPECT_EQ(f.state.CurrentFileName, path);
        const platform::PictureFileInfo info = platform::queryPictureFile(path);
        EXPECT_EQ(info.format, c.format) << c.saved << " " << info.error.toStdString();
        EXPECT_EQ(info.bits, c.bits) << c.saved;
        // Every format keeps the size of the view's picture.
        EXPECT_EQ(info.size, view->lead1.size()) << c.saved;
    }
    // Checked directly too: a matching extension in another case is left alone.
    EXPECT_EQ(savePathWithExt("a.JPG", ".jpg"), "a.JPG");
}

TEST_F(SaveCaptureTest, CancelWritesNothingAndSaysNothing)
{
    useExt(QStringLiteral(".png"));
    f.state.CurrentFileName = QStringLiteral("before");
    // An empty answer list is how the scripted dialog reports Cancel.
    f.dialogs.answer = {};
    EXPECT_FALSE(save());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_EQ(f.main.status(0), "");
    EXPECT_EQ(f.state.CurrentFileName, "before");
    EXPECT_EQ(f.state.Ext, ".png");
}

TEST_F(SaveCaptureTest, VidSaveWritesTheVideoFrameAsABitmapAndPutsExtBack)
{
    useExt(QStringLiteral(".png"));
    f.state.VidSave = true;
    // VidSave writes the player's frame, not the window's picture; a frame of its own colour makes
    // that show in the pixel comparison below.
    f.frames.frame = test::testFrame(64, 48, QColor(10, 200, 30));

    // Success, named .bmp, holding the player's frame.
    f.dialogs.answer = QStringList{folder + "/video"};
    ASSERT_TRUE(save());
    EXPECT_EQ(f.state.CurrentFileName, folder + "/video.bmp");
    // Every BMP file starts with BM, so the file is a bitmap whatever Ext says.
    EXPECT_EQ(test::readFile(folder + "/video.bmp").left(2), "BM");
    const platform::PictureLoad loaded = platform::loadPicture(folder + "/video.bmp");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.picture.convertToFormat(QImage::Format_RGB32), f.frames.frame);
    // Ext is .png again, so a video save overrides it only for its own write.
    EXPECT_EQ(f.state.Ext, ".png");
    EXPECT_EQ(f.main.status(0), ""); // no status for a video save

    // Cancel.
    f.dialogs.answer = {};
    EXPECT_FALSE(save());
    EXPECT_EQ(f.state.Ext, ".png");

    // Failure: the player has no frame.
    f.frames.frame = QImage();
    // A null QImage means a player without a frame; the save fails with the error and leaves no
    // .bmp.
    f.dialogs.answer = QStringList{folder + "/none"};
    EXPECT_FALSE(save());
    EXPECT_TRUE(errorShown());
    EXPECT_FALSE(QFileInfo::exists(folder + "/none.bmp"));
    EXPECT_EQ(f.state.Ext, ".png");
}

// The video's frame is not waited for: the window goes on until the player
// gives it, and a player that gives none in the still time-out fails the save.
TEST_F(SaveCaptureTest, VidSaveTakesASlowFrameWithoutHoldingTheWindow)
{
    f.state.VidSave = true;
    f.frames.frame = QImage();
    // The fake source is set to report its frame as still to come, with no frame yet.
    f.frames.pending = true;
    int ended = 0;
    bool saved = false;
    const auto run = [&](const QString& name) {
        f.dialogs.answer = QStringList{folder + "/" + name};
        saver.SaveCapture([&](bool result) {
            saved = result;
            ++ended;
        });
    };
    run(QStringLiteral("late"));
    // The saver is expected to ask for the frame without any wait, leaving the timing to the event
    // loop.
    EXPECT_EQ(f.frames.lastTimeoutMs, 0);
    bool ticked = false;
    // A zero-delay timer that fires shows the event loop ran after SaveCapture returned while the
    // save had still not ended.
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    EXPECT_EQ(ended, 0);

    // With a frame now available, a later poll succeeds and the callback runs once.
    f.frames.frame = test::testFrame(64, 48, QColor(10, 200, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 5000));
    EXPECT_TRUE(saved);
    EXPECT_EQ(test::readFile(folder + "/late.bmp").left(2), "BM");
    EXPECT_TRUE(f.messages.shown.empty());

    f.frames.frame = QImage();
    run(QStringLiteral("none"));
    // A missing frame does not end the save at once.
    EXPECT_EQ(ended, 1);
    // Three still time-outs leave room for a save that gives up after one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 2; }, 3 * kStillTimeoutMs));
    EXPECT_FALSE(saved);
    EXPECT_EQ(errorReason(), "The video shows no frame to save.");
    EXPECT_FALSE(QFileInfo::exists(folder + "/none.bmp"));
    EXPECT_EQ(f.frames.lastTimeoutMs, 0);
}

TEST_F(SaveCaptureTest, AFolderThatCannotBeWrittenGivesTheErrorAndNoFile)
{
    const QString locked = f.dir.path() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    // Owner read and execute only: the folder can be listed but not written to, except by a user
    // who ignores permissions.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool lockHolds = !test::writeFile(locked + "/probe", "x"); // not for the superuser
    QFile::remove(locked + "/probe");
    const QString plainFile = f.dir.path() + QStringLiteral("/plain");
    ASSERT_TRUE(test::writeFile(plainFile, "x"));

    struct Case {
        QString folder;
        QString name;
        int error; // the system's reason
    };
    // Each case names the errno whose strerror text the message must quote: ENOENT for a missing
    // folder, ENOTDIR for a regular file used as a folder.
    std::vector<Case> cases = {{f.dir.path() + "/missing", "missing folder", ENOENT}, {plainFile, "a file", ENOTDIR}};
    if (lockHolds)
        cases.push_back({locked, "read-only folder", EACCES});
    useExt(QStringLiteral(".jpg"));
    // NoWin is set so that each case can check the window stays open after a failed save.
    f.state.NoWin = true;
    // SpecialFolder with AutoSave and no AutoDir saves into OldFolder, as EachFolderChoice shows,
    // so each case only swaps OldFolder.
    f.state.SpecialFolder = true;
    f.state.AutoSave = true;
    const QImage before = view->lead1;
    for (const Case& c : cases) {
        // Cleared so that errorShown looks at this case's message only.
        f.messages.shown.clear();
        f.state.OldFolder = c.folder;
        EXPECT_FALSE(save()) << c.name.toStdString();
        EXPECT_TRUE(errorShown()) << c.name.toStdString();
        // Which file and why.
        EXPECT_EQ(errorReason(), QStringLiteral("Cannot write ") + c.folder + QStringLiteral("/auto1.jpg: ")
                                     + QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_FALSE(view->closed) << c.name.toStdString(); // NoWin closes only after a save
        EXPECT_EQ(view->lead1, before);
        EXPECT_EQ(f.hintShown, 0);
        EXPECT_EQ(f.state.Ext, ".jpg");
        EXPECT_NE(f.main.status(0), "Capture Saved");
    }
    EXPECT_TRUE(QDir(locked).isEmpty());
    // The saver does not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(f.dir.path() + "/missing"));
    // Write permission back, so that the temporary directory can be removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(SaveCaptureTest, NoWinClosesTheSavedWindow)
{
    autoSaveIn(true);
    f.state.NoWin = true;
    ASSERT_TRUE(save());
    EXPECT_TRUE(view->closed);
}

TEST_F(SaveCaptureTest, WithoutACaptureWindowTheSaveFails)
{
    autoSaveIn(true);
    // No active capture window, so there is no picture to save.
    windows.active = nullptr;
    EXPECT_FALSE(save());
    EXPECT_TRUE(errorShown());
    EXPECT_TRUE(QDir(f.autoSave()).isEmpty());
}

TEST_F(SaveCaptureTest, WatermarkGoesIntoTheSavedPictureOnly)
{
    useExt(QStringLiteral(".png"));
    autoSaveIn(true);
    f.state.sFontText = QStringLiteral("MARK");
    f.state.SFontName = QStringLiteral("DejaVu Sans");
    f.state.SFontSize = 14;
    f.state.sFontColor = 0x00FF00;
    const QImage original = view->lead1;

    // Off: the file is the picture.
    ASSERT_TRUE(save());
    EXPECT_EQ(platform::loadPicture(f.state.CurrentFileName).picture.convertToFormat(QImage::Format_RGB32), original);

    // On, batch: drawn without asking; the window keeps its own picture, so a
    // second save holds the text once, like the first.
    f.state.UseWatermark = true;
    f.state.WatermarkBATCH = true;
    ASSERT_TRUE(save());
    const QImage first = platform::loadPicture(f.state.CurrentFileName).picture.convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(save());
    const QImage second = platform::loadPicture(f.state.CurrentFileName).picture.convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(first, original);
    EXPECT_EQ(first, second);
    EXPECT_EQ(view->lead1, original);
    // Batch mode never opens the watermark dialog.
    EXPECT_EQ(windows.watermarkAsked, 0);

    // On, asking: the dialog comes before every save, and its text is drawn.
    f.state.WatermarkBATCH = false;
    windows.watermarkAnswer = QStringLiteral("OTHER");
    ASSERT_TRUE(save());
    ASSERT_TRUE(save());
    EXPECT_EQ(windows.watermarkAsked, 2);
    // The answer replaces the stored watermark text.
    EXPECT_EQ(f.state.sFontText, "OTHER");
    const QImage asked = platform::loadPicture(f.state.CurrentFileName).picture.convertToFormat(QImage::Format_RGB32);
    // A different text gives a picture different from the batch mark.
    EXPECT_NE(asked, first);
    EXPECT_NE(asked, original);
}

TEST_F(SaveCaptureTest, AWindowClosedWhileTheDialogIsOpenFailsTheSave)
{
    autoSaveIn(true);
    f.state.UseWatermark = true;
    f.state.sFontText = QStringLiteral("x");
    windows.watermarkAnswer = QStringLiteral("y");
    // The dialog is answered after the window closed.
    struct ClosingWindows : test::FakeCaptureWindows {
        // Closes the active window and only then answers, as when a user closes the window while
        // the dialog is open.
        void askWatermarkText(std::function<void()> done) override
        {
            active->closed = true;
            done();
        }
    } closing;
    closing.open(test::testFrame());
    f.services.windows = &closing;
    // The window is expected to be checked again after the dialog: the save fails with the error
    // and writes nothing.
    EXPECT_FALSE(save());
    EXPECT_TRUE(errorShown());
    EXPECT_TRUE(QDir(f.autoSave()).isEmpty());
}

TEST_F(SaveCaptureTest, ANameThatOnlyNowGotItsExtensionAsksBeforeReplacing)
{
    useExt(QStringLiteral(".jpg"));
    ASSERT_TRUE(test::writeFile(folder + "/keep.jpg", "mine"));
    f.dialogs.answer = QStringList{folder + "/keep"};
    // The save dialog confirmed overwriting only the typed name; keep became keep.jpg afterwards,
    // so the saver asks for itself.
    windows.replaceAnswer = false;
    EXPECT_FALSE(save());
    ASSERT_EQ(windows.replaceAsked.size(), 1u);
    EXPECT_EQ(windows.replaceAsked[0], folder + "/keep.jpg");
    EXPECT_EQ(test::readFile(folder + "/keep.jpg"), "mine");
    // Declining is a quiet cancel: no error message.
    EXPECT_TRUE(f.messages.shown.empty());

    windows.replaceAnswer = true;
    EXPECT_TRUE(save());
    EXPECT_EQ(platform::queryPictureFile(folder + "/keep.jpg").format, "jpeg");

    // A zero-length file is free, like the automatic names.
    ASSERT_TRUE(test::writeFile(folder + "/empty.jpg", ""));
    f.dialogs.answer = QStringList{folder + "/empty"};
    EXPECT_TRUE(save());
    // Still 2: the zero-length file drew no question.
    EXPECT_EQ(windows.replaceAsked.size(), 2u);
}

// The wait pointer shows while the program works, never while a dialog
// waits for the user to choose.
TEST_F(SaveCaptureTest, NoWaitPointerWhileADialogWaitsForTheUser)
{
    // An application override cursor counts as the wait pointer.
    const auto busy = [] { return QGuiApplication::overrideCursor() != nullptr; };
    struct Dialogs : test::ScriptedFileDialogs {
        std::function<bool()> busy;
        std::vector<bool> seen;
        QStringList choose(const FileDialogRequest& request) override
        {
            // Recorded as the dialog opens, before the scripted answer is given.
            seen.push_back(busy());
            return ScriptedFileDialogs::choose(request);
        }
    } dialogs;
    dialogs.busy = busy;
    f.state.services.fileDialogs = &dialogs;
    struct Windows : test::FakeCaptureWindows {
        std::function<bool()> busy;
        std::vector<bool> seen;
        void askWatermarkText(std::function<void()> done) override
        {
            seen.push_back(busy());
            FakeCaptureWindows::askWatermarkText(std::move(done));
        }
        void askReplace(const QString& path, std::function<void(bool)> answer) override
        {
            seen.push_back(busy());
            FakeCaptureWindows::askReplace(path, std::move(answer));
        }
    } asking;
    asking.busy = busy;
    asking.replaceAnswer = true;
    asking.open(test::testFrame());
    f.services.windows = &asking;

    useExt(QStringLiteral(".png"));
    ASSERT_TRUE(test::writeFile(folder + "/taken.png", "mine"));
    dialogs.answer = QStringList{folder + "/taken"};
    f.state.UseWatermark = true;
    ASSERT_TRUE(save());
    EXPECT_EQ(dialogs.seen, std::vector<bool>{false});
    EXPECT_EQ(asking.seen, (std::vector<bool>{false, false})); // the replace question, the watermark text
    // No override cursor is left once the save has ended.
    EXPECT_FALSE(busy());

    // The video's own frame is written under the wait pointer.
    struct Frames : test::FakeFrames {
        std::function<bool()> busy;
        bool seen = false;
        QImage stillAsPicture(int timeoutMs) override
        {
            seen = busy();
            return FakeFrames::stillAsPicture(timeoutMs);
        }
    } frames;
    frames.busy = busy;
    frames.frame = test::testFrame();
    f.services.frames = &frames;
    f.state.VidSave = true;
    dialogs.answer = QStringList{folder + "/frame"};
    ASSERT_TRUE(save());
    // The video save's dialog also runs without the wait pointer; only stillAsPicture sees it.
    EXPECT_EQ(dialogs.seen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(frames.seen);
    EXPECT_FALSE(busy());
}

} // namespace
