/*
 * Runs the main window's behaviour against the MainView interface, so the widgets stay out of this
 * logic. Form_Load reads settings, makes sure a default wallpaper exists and starts two timers.
 * Timer1 disables Print Frame while no capture window is open, and Timer3 keeps the open-video
 * prompt in the status bar while no video is open. Form_Resize hides the graphic tools when the
 * window is minimised and brings them back on restore, then repaints the background picture.
 * ShowBackgroundPicture reloads its file only when its path, time stamp or size has changed.
 */
#include "shell/mainform.h"

#include "platform/imaging/picturefile.h"
#include "platform/programfolder.h"
#include "platform/textconv.h"
#include "shell/background.h"
#include "shell/messages.h"
#include "shell/startup.h"

#include <QFileInfo>
#include <QWidget>

namespace marlo::shell {

namespace {

constexpr int kTimer1Ms = 32000;
constexpr int kTimer3Ms = 3000;
constexpr int kPrintFrame = 6;
constexpr int kShellFileNotFound = 2;
constexpr int kShellSuccess = 33;

} // namespace

MainForm::MainForm(AppState& state, MainView& view)
    : state_(state)
    , view_(view)
{
    Timer1.setInterval(kTimer1Ms);
    Timer3.setInterval(kTimer3Ms);
    connect(&Timer1, &QTimer::timeout, this, &MainForm::Timer1_Timer);
    connect(&Timer3, &QTimer::timeout, this, &MainForm::Timer3_Timer);
}

void MainForm::Form_Load()
{
    LoadSettings(state_, [this](bool on) { view_.applyToolTips(on); });
    ensureDefaultWallpaper(state_);
    Timer1.start();
    Timer3.start();
    // The prompt shows from the start, not only from the first tick on.
    Timer3_Timer();
}

void MainForm::Form_Resize()
{
    const FrameState frame = view_.frameState();
    // Without an editor or its tools window, only the title, the background and the layout change.
    QWidget* tools = editor() ? editor()->Tools() : nullptr;
    if (frame == FrameState::Minimized) {
        view_.setWindowText(TitleText);
        if (state_.ToolsOpen && tools) {
            tools->hide();
            view_.setGripVisible(false);
            tools->setWindowState(tools->windowState() | Qt::WindowMinimized);
            // Remembered so that the next resize brings the tools back even when the window
            // returns maximised.
            toolsDown_ = true;
        }
    } else if (state_.ToolsOpen && tools && (frame == FrameState::Normal || toolsDown_)) {
        // Also when the main window comes back maximised: the tools went down
        // with it and come back with it. (The window system may report the
        // hidden tools' state afresh meanwhile, so it is remembered here.)
        toolsDown_ = false;
        tools->setWindowState(tools->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        // The grip only shows in the normal state; a maximised window keeps it hidden.
        if (frame == FrameState::Normal)
            view_.setGripVisible(true);
        tools->show();
    }
    // Every resize repaints the background, since its placement depends on the client area's size.
    ShowBackgroundPicture();
    view_.layoutFrame();
}

void MainForm::Form_Activate()
{
    TitleText = QString::fromLatin1(platform::kApplicationName);
    view_.setWindowText(TitleText);
}

void MainForm::Form_Unload()
{
    // The timers stop first, so no tick runs while the other windows are closing.
    state_.QuitPending = true;
    Timer1.stop();
    Timer3.stop();
    if (editor())
        editor()->unloadVisual();
    UnloadFormsExcept();
    // The list is read afresh each time, so the second pass closes whatever window the first pass
    // left open.
    UnloadFormsExcept();
}

void MainForm::UnloadFormsExcept()
{
    // Asked afresh each pass: a window that has gone is not made again.
    for (const QPointer<QWidget>& window : view_.otherWindows()) {
        if (window)
            window->close();
    }
}

void MainForm::ToolBarPic_Click(int index)
{
    switch (index) {
    case 0:
        if (QWidget* window = view_.window())
            window->close();
        break;
    case 1:
        // Button 1 toggles between maximised and normal, and its caption value records which one
        // it will do next.
        if (view_.captionButtonValue(1) == TopButtonKind::Restore) {
            view_.setFrameState(FrameState::Normal);
            view_.setCaptionButtonValue(1, TopButtonKind::Maximize);
            view_.setGripVisible(true);
            // Restoring runs the resize logic, so the tools and the background follow the new
            // size.
            Form_Resize();
        } else {
            view_.setFrameState(FrameState::Maximized);
            view_.setCaptionButtonValue(1, TopButtonKind::Restore);
            view_.setGripVisible(false);
        }
        break;
    case 2:
        view_.setFrameState(FrameState::Minimized);
        break;
    default:
        break;
    }
}

void MainForm::StartDoc(const QString& docName, std::function<void(int result)> done)
{
    const QFileInfo info(docName);
    if (docName.isEmpty() || !info.isFile()) {
        // A missing or non-file path answers at once with 2, without asking the view.
        done(kShellFileNotFound);
        return;
    }
    view_.openDocument(info.absoluteFilePath(), [done = std::move(done)](bool opened) {
        done(opened ? kShellSuccess : kShellFileNotFound);
    });
}

void MainForm::xphelp1_Click()
{
    StartDoc(state_.HelpFilePath, [this, alive = QPointer<MainForm>(this)](int result) {
        // alive is null once the form is gone, so a late answer does nothing; 33 means success,
        // and 2 is at most 32 and shows the message.
        if (alive && result <= 32)
            view_.showSystemMessage(QStringLiteral("Help file \"Marlo.hlp\" missing,"));
    });
}

void MainForm::front1_Click()
{
    if (bringVideoToFront)
        bringVideoToFront();
}

void MainForm::Image3_Click()
{
    if (openPopupMenu)
        openPopupMenu();
}

void MainForm::OpenVisual()
{
    if (!editor())
        return;
    editor()->loadVisual();
    // An editor that loads but does not report itself ready is unloaded again at once.
    if (!state_.VisualReady)
        editor()->unloadVisual();
}

void MainForm::Timer1_Timer()
{
    if (state_.KidCount < 1)
        view_.setCmdsEnabled(kPrintFrame, false);
}

void MainForm::Timer3_Timer()
{
    if (!state_.VideoOpen)
        view_.setStatus(2, QString::fromLatin1(kOpenVideoPrompt));
}

void MainForm::ShowBackgroundPicture()
{
    const QString section = state_.SettingsSection;
    const QString opPic = state_.Settings ? state_.Settings->GetSetting(section, QStringLiteral("OpPic"),
                                                                        QStringLiteral("0"))
                                          : QStringLiteral("0");
    // 0 places the picture at the lower right, 1 does not, and 2 leaves the background as it is;
    // other or unreadable values keep the previous placement.
    if (const std::optional<std::int16_t> value = platform::textToInteger(opPic)) {
        state_.OpPic = *value;
        if (*value == 0)
            state_.BackgroundAtLowerRight = true;
        else if (*value == 1)
            state_.BackgroundAtLowerRight = false;
        else if (*value == 2)
            return;
    }

    state_.PicFolder = state_.Settings ? state_.Settings->GetSetting(section, QStringLiteral("PicFolder"),
                                                                     defaultWallpaperPath(state_))
                                       : defaultWallpaperPath(state_);

    // Read the file again only when it has changed since the last read.
    const QFileInfo info(state_.PicFolder);
    // A deleted file fails the exists test, so it is looked up again and reported rather than
    // drawn from the cache.
    if (state_.PicFolder != loadedPath_ || !info.exists() || info.lastModified() != loadedStamp_ ||
        info.size() != loadedSize_) {
        const platform::PictureLoad load = platform::loadPicture(state_.PicFolder);
        if (!load.ok()) {
            // The cache is cleared so the next resize tries the file again, but the message is not
            // repeated.
            loaded_ = QImage();
            loadedPath_.clear();
            // Shown once per file and run, not at every resize of a drag.
            if (!reportedFiles_.contains(state_.PicFolder)) {
                reportedFiles_.insert(state_.PicFolder);
                ShowMessage(state_, view_.window(), QStringLiteral("Wallpaper Error"),
                            QStringLiteral("Error Opening Graphic File.") + QStringLiteral("    ") + load.error +
                                QStringLiteral("\r\n\r\n") +
                                QStringLiteral("Graphic location may have changed. Or graphic may have been "
                                               "erased. Use the browse function from OPTIONS to search for "
                                               "picture."));
            }
            // The client area keeps the background it had before the failed load.
            return;
        }
        loaded_ = load.picture;
        loadedPath_ = state_.PicFolder;
        loadedStamp_ = info.lastModified();
        loadedSize_ = info.size();
    }

    // The cached picture is redrawn at the current client size on every call, even when the file
    // was not read again.
    view_.setClientBackground(composeBackground(view_.clientAreaPixels(), loaded_, state_.BackgroundAtLowerRight));
}

} // namespace marlo::shell
