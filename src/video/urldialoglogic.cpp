#include "video/urldialoglogic.h"

#include "platform/cursors.h"
#include "platform/player/videoplayer.h"
#include "shell/marlobas.h"
#include "shell/services.h"
#include "video/playercommands.h"
#include "video/videowindowlogic.h"

namespace marlo::video {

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

bool URLDialogLogic::Download(const QString& address, QWidget* owner)
{
    shell::MainHost& host = commands_.host();
    shell::SplitVideoPath(state_, address);
    commands_.windows().showVideoWindow();
    VideoWindowLogic& window = commands_.windows().loadVideoWindow();
    platform::VideoPlayer& ltmmPlay = window.player();
    ltmmPlay.stop();
    ltmmPlay.resetSource();
    platform::ArrowHourglassCursor();
    if (!ltmmPlay.setSource(address)) {
        host.setStatusVisible(0, false);
        platform::DefaultCursor();
        if (state_.services.messages) {
            shell::Message message;
            message.title = QStringLiteral("Error Downloading Video!");
            message.text = QStringLiteral(
                "\r\nError downloading video. Check URL address and try again. Also, server may be slow or down. "
                "Are you connected to the Internet?");
            message.owner = owner;
            state_.services.messages->show(message);
        }
        return false;
    }
    host.setStatus(0, QStringLiteral("Downloading Video"));
    host.setStatusVisible(0, true);
    enableVideoButtons();
    // The address is the title: a network address has no folder to strip.
    window.showTitle(address);
    window.sizeToVideo();
    platform::DefaultCursor();
    return true;
}

void URLDialogLogic::enableVideoButtons()
{
    shell::MainHost& host = commands_.host();
    host.setCmd2Enabled(0, true);
    host.setCmd2Enabled(1, true);
    host.setCmdsEnabled(8, true);
    host.setStatusVisible(0, true);
    host.setStatusVisible(1, true);
    enableEditButtons(host, true, commands_.windows().loadVideoWindow().player().seekingCapabilities(15));
    host.setBottomPaneVisible(true);
}

} // namespace marlo::video
