/*
 * Tests MainForm, the main window's logic, against fakes that record everything it does.
 * RecordingView stands in for the window, RecordingMessages for message boxes and RecordingEditor
 * for the editor. The fixture builds an AppState in a temporary folder, wires the fakes into its
 * services, then constructs the form and runs Form_Load before each test. The tests cover startup,
 * timers, background pictures and their errors, the frame buttons, opening help, the editor,
 * shutdown order, hiding the graphic tools, and background paths that are not regular files.
 */
#include "shell/mainform.h"

#include "platform/documentopener.h"
#include "shell/background.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "picturefiles.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace marlo::shell;

namespace {

// Records what the logic does to the window.
class RecordingView : public MainView {
public:
    std::vector<QString>* log = nullptr;
    // at() throws on an index out of range, so a bad status index fails the test instead of
    // writing to memory outside the array.
    std::array<QString, 4> labels;
    std::array<bool, 10> cmds{};
    QString windowText;
    FrameState frame = FrameState::Normal;
    bool gripVisible = true;
    int layouts = 0;
    // The caption buttons start with distinct values so that a test can see which one the form
    // changed.
    std::array<int, 3> captionValues = {0, 1, 2};
    // The client area is 600 x 400 pixels, and backgrounds are sized from it.
    QSize client = QSize(600, 400);
    QImage background;
    int backgrounds = 0;
    std::vector<QString> systemMessages;
    std::vector<QString> opened;
    bool openSucceeds = true;
    // QPointer turns null once its widget is deleted, which lets the shutdown test confirm that
    // each window is gone.
    std::vector<QPointer<QWidget>> windows;
    int windowListings = 0;
    // This widget stands in as the main window and as the owner of messages.
    QWidget self;

    void setStatus(int index, const QString& text) override { labels.at(static_cast<std::size_t>(index)) = text; }
    QString status(int index) const override { return labels.at(static_cast<std::size_t>(index)); }
    void setCmdsEnabled(int index, bool enabled) override { cmds.at(static_cast<std::size_t>(index)) = enabled; }
    void setCmd2Enabled(int, bool) override {}
    void setCmd3Enabled(int, bool) override {}
    QWidget* window() override { return &self; }
    QMdiArea* mdiArea() override { return nullptr; }
    void setWindowText(const QString& text) override { windowText = text; }
    FrameState frameState() const override { return frame; }
    void setFrameState(FrameState state) override { frame = state; }
    void setGripVisible(bool visible) override { gripVisible = visible; }
    void layoutFrame() override { ++layouts; }
    int captionButtonValue(int index) const override { return captionValues.at(static_cast<std::size_t>(index)); }
    void setCaptionButtonValue(int index, int value) override
    {
        captionValues.at(static_cast<std::size_t>(index)) = value;
    }
    QSize clientAreaPixels() const override { return client; }
    void setClientBackground(const QImage& image) override
    {
        background = image;
        ++backgrounds;
    }
    void showSystemMessage(const QString& text) override { systemMessages.push_back(text); }
    // With an opener named, the document goes to it as to the desktop's.
    void openDocument(const QString& path, std::function<void(bool)> done) override
    {
        opened.push_back(path);
        if (opener.isEmpty()) {
            done(openSucceeds);
            return;
        }
        marlo::platform::openDocument(path, &self, [this, done](bool ok) {
            ++openerAnswers;
            done(ok);
        }, opener);
    }
    QString opener;
    int openerAnswers = 0;
    // Every call is counted. Only windows that still exist and are visible are returned, so a
    // second pass sees the windows the first one left behind.
    std::vector<QPointer<QWidget>> otherWindows() override
    {
        ++windowListings;
        std::vector<QPointer<QWidget>> alive;
        for (const auto& w : windows) {
            QWidget* raw = w.data();
            if (raw != nullptr && raw->isVisible())
                alive.push_back(raw);
        }
        return alive;
    }
    void applyToolTips(bool) override {}
};

class RecordingMessages : public Messages {
public:
    std::vector<Message> shown;
    // The closed callback runs at once, so any code waiting for the message to be dismissed goes
    // on without a user.
    void show(const Message& message, std::function<void()> closed) override
    {
        shown.push_back(message);
        if (closed)
            closed();
    }
};

class RecordingEditor : public EditorWindows {
public:
    AppState* state = nullptr;
    std::vector<QString>* log = nullptr;
    bool becomesReady = false;
    void LTools(QWidget*) override {}
    void UnloadLTools() override {}
    QWidget* tools = nullptr;
    QWidget* Tools() override { return tools; }
    // VisualReady is set from becomesReady, which lets a test choose whether loading leaves the
    // editor ready.
    void loadVisual() override
    {
        log->push_back("load Visual");
        state->VisualReady = becomesReady;
    }
    void unloadVisual() override { log->push_back("unload Visual"); }
};

// A window that notes its closing and, like a capture window, goes away.
class LoggedWindow : public QWidget {
public:
    LoggedWindow(QString name, std::vector<QString>& log)
        : name_(std::move(name))
        , log_(log)
    {
        // Closing deletes the widget through a deferred delete, which runs once posted events are
        // processed.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        log_.push_back("close " + name_);
        QWidget::closeEvent(event);
    }

private:
    QString name_;
    std::vector<QString>& log_;
};

class MainFormTest : public ::testing::Test {
protected:
    // The fakes are wired into state before the form is built, and the editor gets the state and
    // log that loadVisual writes to.
    void SetUp() override
    {
        state = makeAppState(dir.filePath("data"), dir.filePath("config/marlo.conf"));
        state.services.messages = &messages;
        state.services.editor = &editor;
        editor.state = &state;
        editor.log = &log;
        form = std::make_unique<MainForm>(state, view);
        form->Form_Load();
    }
    void setSetting(const char* key, const QString& value)
    {
        state.Settings->SaveSetting(state.SettingsSection, key, value);
    }
    // Counts the messages titled "Wallpaper Error". Each match adds the bool as 0 or 1.
    int wallpaperErrors() const
    {
        int count = 0;
        for (const Message& m : messages.shown)
            count += m.title == "Wallpaper Error";
        return count;
    }

    // Members are destroyed in reverse order, so the form goes first while the state and view it
    // holds references to still exist, and the folder goes last.
    QTemporaryDir dir;
    AppState state;
    RecordingView view;
    RecordingMessages messages;
    RecordingEditor editor;
    std::vector<QString> log;
    std::unique_ptr<MainForm> form;
};

} // namespace

// Form_Load copies the shipped wallpaper into the data folder, sets the prompt in status label 2
// and starts both timers. The first resize draws the background and lays out the frame once each.
// Activation sets the title.
TEST_F(MainFormTest, StartUpLoadsShowsThePromptAndActivationNamesTheWindow)
{
    EXPECT_EQ(state.Ext, ".bmp");
    EXPECT_TRUE(QFileInfo(dir.filePath("data/WallPaper/wpaper.jpg")).isFile());
    EXPECT_EQ(view.labels[2], " Open video to begin capture");
    EXPECT_TRUE(form->Timer1.isActive());
    EXPECT_EQ(form->Timer1.interval(), 32000);
    EXPECT_TRUE(form->Timer3.isActive());
    EXPECT_EQ(form->Timer3.interval(), 3000);

    form->Form_Resize();
    EXPECT_EQ(view.backgrounds, 1);
    EXPECT_EQ(view.layouts, 1);
    EXPECT_TRUE(messages.shown.empty()); // the shipped picture loads
    form->Form_Activate();
    EXPECT_EQ(view.windowText, "Marlo v2.1");
    EXPECT_EQ(form->TitleText, "Marlo v2.1");
}

// Timer1 enables command 6 only while a capture window is open. Timer3 puts the prompt back in
// label 2 only while no video is open.
TEST_F(MainFormTest, TimersCheckPrintFrameAndThePrompt)
{
    view.cmds[6] = true;
    state.KidCount = 1;
    form->Timer1_Timer();
    EXPECT_TRUE(view.cmds[6]);
    state.KidCount = 0;
    form->Timer1_Timer();
    EXPECT_FALSE(view.cmds[6]);

    view.labels[2] = "Frame 12";
    state.VideoOpen = true;
    form->Timer3_Timer();
    EXPECT_EQ(view.labels[2], "Frame 12");
    state.VideoOpen = false;
    form->Timer3_Timer();
    EXPECT_EQ(view.labels[2], " Open video to begin capture");
}

// With OpPic set to "2", the missing file named in PicFolder is never read. No background is
// drawn, no error is shown and PicFolder is cleared.
TEST_F(MainFormTest, NoBackgroundReadsNothing)
{
    setSetting("OpPic", "2");
    setSetting("PicFolder", dir.filePath("missing.jpg"));
    form->ShowBackgroundPicture();
    EXPECT_EQ(view.backgrounds, 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(state.PicFolder.isEmpty());
}

// The picture starts at the lower right. "1" clears that placement, and any other value leaves it
// as it was. Each call still draws, so there are three backgrounds, each 605 x 405 for the 600 x
// 400 client.
TEST_F(MainFormTest, PlacementFollowsTheSetting)
{
    form->ShowBackgroundPicture();
    EXPECT_TRUE(state.BackgroundAtLowerRight);
    setSetting("OpPic", "1");
    form->ShowBackgroundPicture();
    EXPECT_FALSE(state.BackgroundAtLowerRight);
    setSetting("OpPic", "7"); // any other value keeps the placement
    form->ShowBackgroundPicture();
    EXPECT_FALSE(state.BackgroundAtLowerRight);
    EXPECT_EQ(view.backgrounds, 3);
    EXPECT_EQ(view.background.size(), QSize(605, 405));
}

// There are four bad files: a missing one, a PNG whose header claims a huge size, text named .jpg,
// and half of a JPEG. Each is tried five times, yet the error count rises by one per file, and the
// first good background is never replaced.
TEST_F(MainFormTest, BadPicturesShowOneErrorPerFileAndKeepTheOldBackground)
{
    form->ShowBackgroundPicture();
    ASSERT_EQ(view.backgrounds, 1);
    const QImage good = view.background;

    // A PNG that claims 20000 x 20000 pixels.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QString hugePath = dir.filePath("huge picture é.png");
    ASSERT_TRUE(small.save(hugePath, "PNG"));
    QByteArray bytes = marlo::test::readFile(hugePath);
    // A PNG stores its width at byte 16 and its height at byte 20, big-endian, after the 8-byte
    // signature and the IHDR chunk's length and type fields.
    const QByteArray side = QByteArray::fromHex("00004e20"); // 20000
    bytes.replace(16, 4, side);
    bytes.replace(20, 4, side);
    ASSERT_TRUE(marlo::test::writeFile(hugePath, bytes));

    const QString textPath = dir.filePath("notes.jpg");
    ASSERT_TRUE(marlo::test::writeFile(textPath, "just some text, not a picture"));
    const QString cutPath = dir.filePath("cut.jpg");
    const QByteArray jpeg = marlo::test::readFile(dir.filePath("data/WallPaper/wpaper.jpg"));
    ASSERT_TRUE(marlo::test::writeFile(cutPath, jpeg.left(jpeg.size() / 2)));

    int expected = 0;
    for (const QString& path : {dir.filePath("missing.jpg"), hugePath, textPath, cutPath}) {
        setSetting("PicFolder", path);
        for (int resize = 0; resize < 5; ++resize)
            form->ShowBackgroundPicture();
        ++expected;
        EXPECT_EQ(wallpaperErrors(), expected) << path.toStdString();
        EXPECT_EQ(view.backgrounds, 1);
        EXPECT_EQ(view.background, good);
    }
    ASSERT_FALSE(messages.shown.empty());
    const Message& last = messages.shown.back();
    EXPECT_TRUE(last.text.startsWith("Error Opening Graphic File.    "));
    EXPECT_TRUE(last.text.endsWith("\r\n\r\nGraphic location may have changed. Or graphic may have been erased. "
                                   "Use the browse function from OPTIONS to search for picture."));
    // The message belongs to the main window and is modal.
    EXPECT_EQ(last.owner, &view.self);
    EXPECT_TRUE(last.modal);
}

TEST_F(MainFormTest, EveryFormatSavedIsShownAndCutFilesAreRefused)
{
    // Each case file is written and shown once. A whole file must add one background and no error;
    // a cut file must add one error and no background.
    for (const marlo::test::PictureFileCase& file : marlo::test::pictureFileCases()) {
        SCOPED_TRACE(file.name);
        // A new name each time: the background reads a file again only when it changed.
        const QString path = dir.filePath(QString::fromStdString(file.name) + "." + file.suffix);
        ASSERT_TRUE(marlo::test::writeFile(path, file.bytes));
        setSetting("PicFolder", path);
        const int errors = wallpaperErrors();
        const int backgrounds = view.backgrounds;
        form->ShowBackgroundPicture();
        EXPECT_EQ(wallpaperErrors(), errors + (file.whole ? 0 : 1));
        EXPECT_EQ(view.backgrounds, backgrounds + (file.whole ? 1 : 0));
    }
}

// The same path is rewritten with a new size and colour, so the second call must notice the change
// and read the file again. The pixel at (599, 399), inside the drawn area, shows which picture was
// used.
TEST_F(MainFormTest, ChangedPictureFileIsReadAgain)
{
    const QString path = dir.filePath("mine.png");
    QImage picture(50, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    setSetting("PicFolder", path);
    form->ShowBackgroundPicture();
    EXPECT_EQ(view.background.pixelColor(599, 399), QColor(Qt::red));

    picture = QImage(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));
    form->ShowBackgroundPicture();
    EXPECT_EQ(view.background.pixelColor(599, 399), QColor(Qt::blue));
}

// Button 1 toggles between maximised and normal. When maximised, caption button 1 shows Restore
// and the grip is hidden; restoring lays out the frame once more. Button 2 minimises, and a resize
// while minimised puts back the title saved at activation.
TEST_F(MainFormTest, MaximiseRestoreAndMinimiseChangeThePictures)
{
    form->ToolBarPic_Click(1);
    EXPECT_EQ(view.frame, FrameState::Maximized);
    EXPECT_EQ(view.captionValues[1], TopButtonKind::Restore);
    EXPECT_FALSE(view.gripVisible);

    const int layouts = view.layouts;
    form->ToolBarPic_Click(1);
    EXPECT_EQ(view.frame, FrameState::Normal);
    EXPECT_EQ(view.captionValues[1], TopButtonKind::Maximize);
    EXPECT_TRUE(view.gripVisible);
    EXPECT_EQ(view.layouts, layouts + 1);

    form->Form_Activate();
    form->ToolBarPic_Click(2);
    EXPECT_EQ(view.frame, FrameState::Minimized);
    view.windowText = "something else";
    form->Form_Resize();
    EXPECT_EQ(view.windowText, "Marlo v2.1");
}

// With no help file, a system message appears and nothing is opened. Once the file exists, it is
// opened with no message. If the open fails, the message appears again.
TEST_F(MainFormTest, HelpOpensTheFileOrSaysItIsMissing)
{
    form->xphelp1_Click();
    ASSERT_EQ(view.systemMessages.size(), 1u);
    EXPECT_EQ(view.systemMessages[0], "Help file \"Marlo.hlp\" missing,");
    EXPECT_TRUE(view.opened.empty());

    ASSERT_TRUE(marlo::test::writeFile(state.HelpFilePath, "help"));
    form->xphelp1_Click();
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0], state.HelpFilePath);
    EXPECT_EQ(view.systemMessages.size(), 1u);

    view.openSucceeds = false;
    form->xphelp1_Click();
    EXPECT_EQ(view.systemMessages.size(), 2u);
}

// The help file present, and an opener in the desktop's place that opens it,
// finds nothing to open it with (as xdg-open on a desktop without a program
// for the type), or is not there at all. Only its ending tells.
TEST_F(MainFormTest, HelpSaysItIsMissingWhenTheOpenerFails)
{
    // The first script writes its argument count and first argument to a file beside it and exits
    // 0. The second prints an xdg-open style error and exits 3. The third case has no file at that
    // path.
    struct Case {
        const char* name;
        const char* script; // nullptr: no opener at that path
        bool saysMissing;
    };
    const Case cases[] = {
        {"opens", "printf '%s\\n' \"$#\" \"$1\" > \"$0.args\"\nexit 0\n", false},
        {"no method", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", true},
        {"missing", nullptr, true},
    };
    ASSERT_TRUE(marlo::test::writeFile(state.HelpFilePath, "help"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.systemMessages.clear();
        view.openerAnswers = 0;
        // The opener's name contains a space, so running it through a shell would split it.
        view.opener = dir.filePath(QString("opener %1").arg(c.name));
        if (c.script != nullptr) {
            ASSERT_TRUE(marlo::test::writeFile(view.opener, QByteArray("#!/bin/sh\n") + c.script));
            // The script must be executable by its owner, or it would fail like the missing
            // opener.
            QFile::setPermissions(view.opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        form->xphelp1_Click();
        // The opener answers asynchronously, so the event loop runs for up to 30 seconds until the
        // one reply arrives.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.openerAnswers == 1; }, 30000));
        if (c.saysMissing) {
            ASSERT_EQ(view.systemMessages.size(), 1u);
            EXPECT_EQ(view.systemMessages[0], "Help file \"Marlo.hlp\" missing,");
        } else {
            EXPECT_TRUE(view.systemMessages.empty());
            // The path reaches the opener as one argument, untouched by a shell.
            EXPECT_EQ(marlo::test::readFile(view.opener + ".args"), "1\n" + state.HelpFilePath.toUtf8() + "\n");
        }
    }
}

// Load is followed by unload only when loading left VisualReady false.
TEST_F(MainFormTest, OpenVisualUnloadsAnEditorThatDidNotGetReady)
{
    form->OpenVisual();
    EXPECT_EQ(log, (std::vector<QString>{"load Visual", "unload Visual"}));
    log.clear();
    editor.becomesReady = true;
    form->OpenVisual();
    EXPECT_EQ(log, (std::vector<QString>{"load Visual"}));
}

// Form_Unload first unloads the editor, then closes each listed window once, in list order.
// Sending the deferred deletes destroys the closed windows, so every QPointer must be null
// afterwards. Shutdown also sets QuitPending and stops Timer1.
TEST_F(MainFormTest, ShutDownClosesTheEditorThenEveryOtherWindowOnce)
{
    auto* video = new LoggedWindow("video", log);
    auto* gallery = new LoggedWindow("gallery", log);
    auto* capture = new LoggedWindow("capture", log);
    view.windows = {video, gallery, capture};
    for (QWidget* window : {static_cast<QWidget*>(video), static_cast<QWidget*>(gallery),
                            static_cast<QWidget*>(capture)})
        window->show();

    form->Form_Unload();
    // Without this call, the deletes queued by closing the windows would not run before the checks
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(state.QuitPending);
    EXPECT_EQ(log, (std::vector<QString>{"unload Visual", "close video", "close gallery", "close capture"}));
    EXPECT_EQ(view.windowListings, 2); // two passes, each asked afresh
    EXPECT_FALSE(form->Timer1.isActive());
    for (const auto& window : view.windows)
        EXPECT_TRUE(window.isNull());
}

// While the main window is minimised, the open tools window is hidden and marked minimised, and so
// is the grip. Restoring to normal shows both again.
TEST_F(MainFormTest, MinimisingHidesTheGraphicToolsAndRestoringShowsThem)
{
    QWidget tools;
    tools.show();
    editor.tools = &tools;
    state.ToolsOpen = true;

    view.frame = FrameState::Minimized;
    form->Form_Resize();
    EXPECT_FALSE(tools.isVisible());
    EXPECT_TRUE(tools.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(view.gripVisible);

    view.frame = FrameState::Normal;
    form->Form_Resize();
    EXPECT_TRUE(tools.isVisible());
    EXPECT_FALSE(tools.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(view.gripVisible);

    // Maximised: the tools window is left as it is; minimised from there and
    // restored to maximised, the tools come back too.
    tools.hide();
    // A resize into the maximised state leaves the tools window alone, so the hidden window stays
    // hidden here.
    view.frame = FrameState::Maximized;
    form->Form_Resize();
    EXPECT_FALSE(tools.isVisible());
    tools.show();
    view.frame = FrameState::Minimized;
    form->Form_Resize();
    EXPECT_FALSE(tools.isVisible());
    // The window system may report the hidden window's state afresh.
    tools.setWindowState(Qt::WindowNoState);
    view.frame = FrameState::Maximized;
    form->Form_Resize();
    EXPECT_TRUE(tools.isVisible());
    EXPECT_FALSE(tools.windowState() & Qt::WindowMinimized);
}

namespace {

// A background picture named by the setting that is no regular file: read
// nothing from it, wait for nothing, say so once.
class BackgroundNotAFile : public MainFormTest, public ::testing::WithParamInterface<marlo::test::NotAFile> {};

// The wallpaper path is replaced by a special file. finishesWithin runs ShowBackgroundPicture, and
// if the call is still going after kBlockedAfter, it calls release to free it. The call must end
// in time, show exactly one error and draw nothing.
TEST_P(BackgroundNotAFile, IsAWallpaperErrorAtOnce)
{
    marlo::test::NotAFilePath odd(dir.filePath("wallpaper.jpg"), GetParam());
    ASSERT_TRUE(odd.made());
    setSetting("PicFolder", odd.path());
    const int before = view.backgrounds;
    EXPECT_TRUE(marlo::test::finishesWithin(
        marlo::test::kBlockedAfter, [&] { form->ShowBackgroundPicture(); }, [&] { odd.release(); }));
    EXPECT_EQ(wallpaperErrors(), 1);
    EXPECT_EQ(view.backgrounds, before);
}

// Four kinds of path are tested, each named by notAFileName so a failure reports which kind broke.
INSTANTIATE_TEST_SUITE_P(Kinds, BackgroundNotAFile,
                         ::testing::Values(marlo::test::NotAFile::Fifo, marlo::test::NotAFile::LinkToDevZero,
                                           marlo::test::NotAFile::LinkToDevUrandom, marlo::test::NotAFile::LinkToPipe),
                         [](const auto& param) { return marlo::test::notAFileName(param.param); });

} // namespace
