/*
 * Opens a video at a network address in the video window's player and reports the result to the
 * main window and to a caller's callback. Download records the address in the program state, shows
 * the video window, ends any capture run, then stops and empties the player before handing it the
 * address. A refused address fails at once. An open that is already finished takes the success
 * path straight away; otherwise the video window's whenOpened handler picks success or failure
 * once the player reports.
 */
#include "video/urldialoglogic.h"

#include "platform/cursors.h"
#include "platform/player/videoplayer.h"
#include "shell/marlobas.h"
#include "shell/services.h"
#include "video/playercommands.h"
#include "video/videowindowlogic.h"

namespace marlo::video {

namespace {

void failed(shell::AppState& state, PlayerCommands& commands, QWidget* owner)
{
    commands.host().setStatusVisible(0, false);
    // The player holds nothing to capture, and nothing downloads, now.
    commands.host().setCmdsEnabled(8, false);
    commands.host().setCmdsEnabled(shell::kCmdCancel, false);
    platform::DefaultCursor();
    // Without a message service only the status, buttons and cursor are reset; no message appears.
    if (!state.services.messages)
        return;
    shell::Message message;
    message.title = QStringLiteral("Error Downloading Video!");
    message.text = QStringLiteral(
        "\r\nError downloading video. Check URL address and try again. Also, server may be slow or down. "
        "Are you connected to the Internet?");
    message.owner = owner;
    state.services.messages->show(message);
}

void enableVideoButtons(PlayerCommands& commands)
{
    shell::MainHost& host = commands.host();
    host.setCmd2Enabled(0, true);
    host.setCmd2Enabled(1, true);
    host.setCmdsEnabled(8, true);
    host.setStatusVisible(0, true);
    host.setStatusVisible(1, true);
    // The seek and mark buttons follow what the player reports it can do with this video.
    enableEditButtons(host, true, commands.windows().loadVideoWindow().player().seekingCapabilities(15));
    host.setBottomPaneVisible(true);
}

} // namespace

URLDialogLogic::URLDialogLogic(shell::AppState& state, PlayerCommands& commands)
    : state_(state)
    , commands_(commands)
{
}

QString URLDialogLogic::prompt(qsizetype addressLength)
{
    if (addressLength > kShortAddress)
        return QStringLiteral("Enter full path of video URL");
    return QStringLiteral("Enter URL      Example:   http://example.com/clip.mpg");
}

void URLDialogLogic::Download(const QString& address, QWidget* owner, std::function<void(bool)> done)
{
    shell::MainHost& host = commands_.host();
    // Split into the state's path fields before the window is shown, so the window sees the new
    // address.
    shell::SplitVideoPath(state_, address);
    commands_.windows().showVideoWindow();
    VideoWindowLogic& window = commands_.windows().loadVideoWindow();
    window.endCaptureRun();
    platform::VideoPlayer& ltmmPlay = window.player();
    // Stopping and emptying the player first means a failed open leaves no earlier video loaded.
    ltmmPlay.stop();
    ltmmPlay.resetSource();
    platform::ArrowHourglassCursor();
    if (!setVideoSource(ltmmPlay, address)) {
        failed(state_, commands_, owner);
        done(false);
        return;
    }
    // It plays once open, also after a frame-step run left auto start off.
    ltmmPlay.setAutoStart(true);
    host.setStatus(0, QStringLiteral("Downloading Video"));
    host.setStatusVisible(0, true);
    host.setCmdsEnabled(shell::kCmdCancel, true);
    // The address is the title: a network address has no folder to strip.
    window.showTitle(address);
    // The dialog may be gone when the open finishes: the report keeps to the
    // program state and the video window.
    shell::AppState* state = &state_;
    PlayerCommands* commands = &commands_;
    // Captures the video window by reference and `done` by copy, so it does not depend on the
    // dialog.
    const auto opened = [commands, address, &window, done] {
        enableVideoButtons(*commands);
        window.showTitle(address);
        window.sizeToVideo();
        platform::DefaultCursor();
        done(true);
    };
    // A player no longer opening once the source is set counts as already open.
    if (!ltmmPlay.isOpening()) {
        opened();
        return;
    }
    // A QPointer, so a dialog deleted before the open finishes becomes a null message owner.
    QPointer<QWidget> guard(owner);
    // whenOpened replaces any earlier handler; an error code of 0 means the open succeeded.
    window.whenOpened([state, commands, guard, opened, done](int errorCode) {
        if (errorCode == 0) {
            opened();
            return;
        }
        failed(*state, *commands, guard.data());
        done(false);
    });
}

} // namespace marlo::video
