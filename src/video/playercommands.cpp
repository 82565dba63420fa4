/*
 * Routes the main window's video controls to the player in the video window and keeps AppState's
 * selection, list and mark fields in step. PlayerCommands reaches the host through mainHost, which
 * falls back to a do-nothing host, and reaches the player through loadVideoWindow, so any command
 * makes the video window when needed. The free helpers do four jobs: format numbers and times,
 * enable the Cmd3 buttons from the player's capabilities, refuse non-regular local files before
 * the player opens them, and turn command-line arguments into file URLs. Opening runs
 * clearSelection, then the dialog or the command-line fill, then openSelected.
 */
#include "video/playercommands.h"

#include "platform/cursors.h"
#include "platform/player/asxplaylist.h"
#include "platform/player/sourceaddress.h"
#include "platform/player/videoplayer.h"
#include "platform/regularfile.h"
#include "platform/textconv.h"
#include "shell/marlobas.h"
#include "shell/services.h"
#include "shell/timeformat.h"
#include "video/videowindowlogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace marlo::video {

namespace {

// The main window when the state has none: every call is ignored.
class NoMainHost final : public shell::MainHost {
public:
    void setStatus(int, const QString&) override {}
    QString status(int) const override { return {}; }
    void setCmdsEnabled(int, bool) override {}
    void setCmd2Enabled(int, bool) override {}
    void setCmd3Enabled(int, bool) override {}
    QWidget* window() override { return nullptr; }
    QMdiArea* mdiArea() override { return nullptr; }
};

constexpr int kMaxIncreasePresses = 4;
constexpr int kMaxDecreasePresses = 8;
constexpr int kWmvStep = 10;

} // namespace

shell::MainHost& mainHost(shell::AppState& state)
{
    // One static instance serves every state without a main window and lives for the whole
    // program.
    static NoMainHost none;
    return state.services.main ? *state.services.main : none;
}

// Trace: -0.5 gives "-0.5", whose character at index 1 goes, leaving "-.5"; 0.9 loses index 0 and,
// being not below zero, gains a blank: " .9".
QString Str(double value)
{
    QString text = platform::numberToText(value);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return value >= 0 ? QLatin1Char(' ') + text : text;
}

void enableEditButtons(shell::MainHost& host, bool enabled, int capabilities)
{
    for (int i : {4, 5}) {
        if (!host.cmd3Toggle(i))
            host.setCmd3Enabled(i, enabled);
    }
    if (host.cmd3Toggle(6))
        host.setCmd3Enabled(6, enabled);
    // capabilities is a bit mask of VideoPlayer flags; both mark buttons share one enable, on when
    // either mark capability is set.
    host.setCmd3Enabled(0, (capabilities & platform::VideoPlayer::CanSeekStart) != 0);
    host.setCmd3Enabled(1, (capabilities & platform::VideoPlayer::CanSeekEnd) != 0);
    const bool marks =
        (capabilities & (platform::VideoPlayer::CanMarkStart | platform::VideoPlayer::CanMarkEnd)) != 0;
    host.setCmd3Enabled(2, marks);
    host.setCmd3Enabled(3, marks);
}

QString positionAndDuration(const platform::VideoPlayer& player)
{
    return shell::FormatPosition(player.position()) + QStringLiteral("  -  ")
        + shell::FormatPosition(player.duration());
}

PlayerCommands::PlayerCommands(shell::AppState& state, VideoWindows& windows)
    : state_(state)
    , windows_(windows)
{
}

shell::MainHost& PlayerCommands::host() { return mainHost(state_); }

// Every player command goes through loadVideoWindow, so it makes the video window (not shown) if
// it is not loaded yet.
platform::VideoPlayer& PlayerCommands::player() { return windows_.loadVideoWindow().player(); }

bool PlayerCommands::toolbarDown(int index)
{
    // Indices outside 0-5 return false without touching the cursor, leaving other toolbar buttons
    // to the caller.
    switch (index) {
    case 0:
        openCommand(true);
        break;
    case 1:
        player().setSizeMode(platform::VideoPlayer::SizeStretch);
        break;
    case 2:
        player().setSizeMode(platform::VideoPlayer::SizeFit);
        break;
    case 3:
        player().setSizeMode(platform::VideoPlayer::SizeNormal);
        break;
    case 4:
        player().stop();
        windows_.showUrlDialog();
        break;
    case 5:
        // Any capture run is ended before the source is cleared.
        windows_.loadVideoWindow().endCaptureRun();
        player().setSource(QString());
        host().setStatus(0, QString());
        // Nothing is left to cancel.
        host().setCmdsEnabled(shell::kCmdCancel, false);
        break;
    default:
        return false;
    }
    platform::DefaultCursor();
    return true;
}

void PlayerCommands::OpenVideoNow_Click() { openCommand(false); }

void PlayerCommands::openCommand(bool vidWinOnlyTest)
{
    // With VidWinOnly set, the toolbar's open only brings back the video window and the command
    // buttons; no dialog shows.
    if (vidWinOnlyTest && state_.VidWinOnly) {
        host().setBottomPaneVisible(true);
        windows_.showVideoWindow();
        SetEnabled(true);
        return;
    }
    // OpeningVideo stays true through selection and opening; the cancel path and openSelected each
    // clear it.
    state_.OpeningVideo = true;
    SelectVideos();
    if (state_.OpenCancelled) {
        state_.OpenCancelled = false;
        state_.OpeningVideo = false;
        return;
    }
    openSelected();
}

void PlayerCommands::openSelected()
{
    host().setBottomPaneVisible(true);
    SetEnabled(true);
    // The chosen videos take the player from any address still downloading.
    host().setCmdsEnabled(shell::kCmdCancel, false);
    windows_.showVideoWindow();
    windows_.loadVideoWindow().OpenVideo();
    state_.OpeningVideo = false;
}

void PlayerCommands::clearSelection()
{
    state_.SelectedFileCount = 0;
    // SelectedFiles is left with one empty entry, not empty; openCommandLine clears it again
    // before filling it.
    state_.SelectedFiles = QStringList{QString()};
    state_.AcceptedVideoCount = 0;
    state_.VideoIndex = 1;
    state_.CurrentVideo.clear();
    windows_.closeVideoList();
    state_.OpenCancelled = false;
}

void PlayerCommands::SelectVideos()
{
    clearSelection();
    // With no dialog hooked up, selection counts as cancelled, so openCommand returns before
    // opening anything.
    if (openVideosDialog)
        openVideosDialog(state_);
    else
        state_.OpenCancelled = true;
}

void PlayerCommands::dropped(const QList<QUrl>& urls)
{
    // Every drop ends a capture run and stops playback first, even when nothing playable was
    // dropped.
    windows_.loadVideoWindow().endCaptureRun();
    player().stop();
    // Only the first URL is used; any others are ignored.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty())
        return;
    windows_.showVideoWindow();
    setVideoSource(player(), path);
    // It plays by itself, also after a frame-step run left auto start off.
    player().setAutoStart(true);
}

bool setVideoSource(platform::VideoPlayer& player, const QString& source, QString* refusal)
{
    const platform::SourceAddress address = platform::classifySourceAddress(source);
    // A playlist is read by the player, through the same guard.
    if (address.kind == platform::SourceAddressKind::LocalFile && !platform::isAsxPlaylist(address.text)) {
        QFile file;
        const platform::RegularFileOpen opened = platform::openRegularFile(file, address.text);
        // Only NotRegular refuses; any other open result falls through to setSource, which reports
        // its own error. resetSource leaves the player with nothing open.
        if (opened.result == platform::FileOpenResult::NotRegular) {
            player.resetSource();
            if (refusal != nullptr)
                *refusal = opened.reason;
            return false;
        }
    }
    return player.setSource(source);
}

QList<QUrl> commandLineFiles(const QStringList& arguments, const QString& workingFolder)
{
    QList<QUrl> files;
    const QDir folder(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        QString path;
        // A file: URL with no local path is skipped; other arguments resolve against
        // workingFolder, and an absolute path stays as it is.
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else {
            path = folder.absoluteFilePath(argument);
        }
        // A video by its name goes on whatever it is (a FIFO, a device, a
        // folder), as when chosen in the open dialog: the player plays it or
        // says why not. Anything else is taken when it is a file.
        const QFileInfo info(path);
        if (info.isFile() || (info.exists() && shell::isVideoName(path)))
            files.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    return files;
}

void PlayerCommands::openCommandLine(const QStringList& arguments, const QString& workingFolder)
{
    const QList<QUrl> files = commandLineFiles(arguments, workingFolder);
    if (files.isEmpty())
        return;
    // The files are opened as if they had been chosen in the open dialog, so
    // the video list, the size buttons and Capture work as after Ctrl+O.
    state_.OpeningVideo = true;
    clearSelection();
    // clearSelection left one empty entry, which is dropped so the list holds only the arguments.
    state_.SelectedFiles.clear();
    for (const QUrl& file : files)
        state_.SelectedFiles << file.toLocalFile();
    // files is not empty here, so front() is a real path and its folder becomes SelectedFolder.
    state_.SelectedFileCount = static_cast<std::int32_t>(state_.SelectedFiles.size());
    state_.SelectedFolder = QFileInfo(state_.SelectedFiles.front()).absolutePath();
    openSelected();
}

void PlayerCommands::cmd2Click(int index)
{
    shell::MainHost& main = host();
    switch (index) {
    case 0:
        // Play (0) always releases the pause toggle; without a marked selection it rewinds the
        // selection start to 0 before running and shows Reset.
        main.setCmd2Toggle(1, false);
        if (state_.SelectionMarked) {
            player().run();
        } else {
            player().setSelectionStart(0);
            player().run();
            main.setStatus(0, QStringLiteral("Reset"));
        }
        platform::DefaultCursor();
        break;
    case 1:
        // Pause (1) toggles: a running player pauses and the toggle is pressed; any other state
        // runs and releases it.
        if (player().state() == platform::VideoPlayer::StateRunning) {
            player().pause();
            main.setCmd2Toggle(1, true);
            main.setLabel3(QStringLiteral("Paused"));
        } else {
            player().run();
            main.setLabel3(QStringLiteral("Auto"));
            main.setCmd2Toggle(1, false);
        }
        break;
    case 2:
    case 3:
        frameStep(index);
        break;
    default:
        break;
    }
}

void PlayerCommands::frameStep(int index)
{
    platform::VideoPlayer& ltmmPlay = player();
    const bool back = index == 2;
    bool ok = false;
    // Non-WMV videos step one frame; a .wmv moves the tracking position by kWmvStep (10) back or
    // forward, and only when a source is set, so with none ok stays false and the error shows.
    if (state_.VideoExt != QLatin1String(".wmv")) {
        ok = back ? ltmmPlay.previousFrame() : ltmmPlay.nextFrame();
    } else if (!ltmmPlay.source().isEmpty()) {
        ok = ltmmPlay.setTrackingPosition(ltmmPlay.trackingPosition() + (back ? -kWmvStep : kWmvStep));
    }
    if (!ok)
        showFrameStepError();
}

void PlayerCommands::showFrameStepError()
{
    // Without a message service a failed step says nothing.
    if (!state_.services.messages)
        return;
    shell::Message message;
    message.title = QStringLiteral("Error!");
    message.text =
        QStringLiteral("Frame advance not supported by this video. Or video at end of play, or not loaded.");
    message.owner = host().window();
    state_.services.messages->show(message);
}

void PlayerCommands::markClick(int index)
{
    if (state_.CurrentVideo.isEmpty())
        return;
    shell::MainHost& main = host();
    platform::VideoPlayer& ltmmPlay = player();
    const bool start = index == 2;
    const int other = start ? 3 : 2;
    // A pressed mark button clears the whole selection to 0..duration and releases both marks; an
    // unpressed one marks start or end through the player and is pressed.
    if (main.cmd3Toggle(index)) {
        ltmmPlay.setSelectionStart(0);
        ltmmPlay.setSelectionEnd(ltmmPlay.duration());
        main.setCmd3ToolTip(2, QStringLiteral(" Cleared Marked Selection "));
        main.setCmd3ToolTip(3, QStringLiteral(" Cleared Marked Selection "));
        main.setCmd3Toggle(other, false);
        state_.SelectionMarked = false;
        // trkPosition_Scroll picks up SelectionCleared on the next slider move and re-enables both
        // mark buttons.
        state_.SelectionCleared = true;
        main.setCmd3Toggle(index, false);
    } else {
        if (start)
            ltmmPlay.markSelectionStart();
        else
            ltmmPlay.markSelectionEnd();
        main.setCmd3ToolTip(index, start ? QStringLiteral(" Start Selection Marked ")
                                         : QStringLiteral(" End Selection Marked "));
        state_.SelectionMarked = true;
        main.setCmd3Toggle(index, true);
    }
}

void PlayerCommands::cmd3Click(int index)
{
    shell::MainHost& main = host();
    switch (index) {
    case 0:
        player().seekStart();
        break;
    case 1:
        player().seekEnd();
        break;
    case 2:
    case 3:
        markClick(index);
        break;
    case 4: {
        // on is the toggle before the click: released means this click turns auto rewind on and
        // presses it, pressed turns it off and releases it.
        const bool on = main.cmd3Toggle(4);
        player().setAutoRewind(!on);
        main.setCmd3ToolTip(4, on ? QStringLiteral(" Auto Rewind OFF ") : QStringLiteral(" Auto Rewind ON "));
        main.setCmd3Toggle(4, !on);
        break;
    }
    case 5: {
        // A press sets the play count to 0, a release sets it to 1.
        const bool on = main.cmd3Toggle(5);
        main.setCmd3ToolTip(5, on ? QStringLiteral(" Loop OFF ") : QStringLiteral(" Loop ON "));
        player().setPlayCount(on ? 1 : 0);
        main.setCmd3Toggle(5, !on);
        break;
    }
    case 6: {
        // A released button is pressed with mute off ("Sound ON"); a pressed one is released with
        // mute on.
        const bool on = main.cmd3Toggle(6);
        player().setMute(on);
        main.setCmd3ToolTip(6, on ? QStringLiteral(" Sound OFF ") : QStringLiteral(" Sound ON "));
        main.setCmd3Toggle(6, !on);
        break;
    }
    default:
        break;
    }
}

void PlayerCommands::cmdListMouseDown(int index)
{
    // Without an accepted video there is nothing to move through.
    const int count = state_.AcceptedVideoCount;
    // AcceptedVideos must hold at least count entries, or at() below could run past its end.
    if (count < 1 || state_.AcceptedVideos.size() < count)
        return;
    // Index 0 is Previous, any other Next; both wrap: with three videos, Previous from 1 goes to 3
    // and Next from 3 to 1.
    if (index == 0) {
        if (--state_.VideoIndex < 1)
            state_.VideoIndex = count;
    } else {
        if (++state_.VideoIndex > count)
            state_.VideoIndex = 1;
    }
    // This clamp catches an index already outside 1..count before the move, e.g. after the list
    // shrank.
    if (state_.VideoIndex < 1 || state_.VideoIndex > count)
        state_.VideoIndex = 1;
    // Every move plays the video it moved to, the first one after the window
    // was made included (replaying the first video there would leave the
    // index one ahead of what plays, and Next could not reach the second of
    // two videos until the third press).
    state_.FirstListMove = false;
    state_.CurrentVideo = state_.AcceptedVideos.at(state_.VideoIndex - 1);
    state_.CurrentFileName = state_.CurrentVideo;
    state_.OpenFromList = true;
    windows_.loadVideoWindow().OpenVideo();
}

void PlayerCommands::speedbtnClick(int index)
{
    // Each counter restarts after passing its limit. From rate 1.0, increase presses give 1.0, 2,
    // 3, 4, 5, then 1.0 again; decrease presses give 1.0, then eight steps of 0.1 down to about
    // .2, then 1.0 again.
    if (increaseCount_ > kMaxIncreasePresses)
        increaseCount_ = 0;
    if (decreaseCount_ > kMaxDecreasePresses)
        decreaseCount_ = 0;
    platform::VideoPlayer& ltmmPlay = player();
    const bool increase = index == 0;
    std::int16_t& count = increase ? increaseCount_ : decreaseCount_;
    // The count rises even when a rate is refused, so the cycle length stays fixed; the tooltip
    // changes only on the stepping presses.
    if (count == 0) {
        ltmmPlay.setRate(1.0);
    } else {
        const double current = ltmmPlay.rate();
        const double wanted = increase ? current + 1.0 : current - 0.1;
        if (ltmmPlay.isRateSupported(wanted)) {
            ltmmPlay.setRate(wanted);
            host().setSpeedToolTip(index, Str(wanted));
        } else {
            host().setSpeedToolTip(index, QStringLiteral(" Rate not supported  -") + Str(current));
            ltmmPlay.setRate(1.0);
        }
    }
    ++count;
}

void PlayerCommands::trkPosition_Scroll(int value)
{
    shell::MainHost& main = host();
    platform::VideoPlayer& ltmmPlay = player();
    ltmmPlay.setTrackingPosition(value);
    // The whole percent of the range the handle has passed.
    const int range = ltmmPlay.trackingRange();
    // qint64 keeps value * 100 from overflowing int: value 250 of range 1000 shows 25%, and a zero
    // range shows 0%.
    const qint64 percent = range > 0 ? static_cast<qint64>(value) * 100 / range : 0;
    main.setStatus(0, QString::number(percent) + QLatin1Char('%'));
    main.setStatus(1, positionAndDuration(ltmmPlay));
    if (state_.SelectionCleared) {
        state_.SelectionCleared = false;
        main.setCmd3Enabled(2, true);
        main.setCmd3Enabled(3, true);
    }
}

void PlayerCommands::SetEnabled(bool enabled)
{
    // Toolbar commands 1, 2, 3 and 8 are switched together.
    for (int index : {1, 2, 3, 8})
        host().setCmdsEnabled(index, enabled);
}

void PlayerCommands::mnuFullScreen_Click()
{
    // Full screen toggles only while a video is open.
    if (state_.VideoOpen)
        player().toggleFullScreen();
}

} // namespace marlo::video
