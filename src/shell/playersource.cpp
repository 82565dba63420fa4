/*
 * Manages where the video player reads from. ReleasePlayerSource stops the player and drops its
 * byte-array, memory or file source. LoadVideoIntoMemory swaps that source for the whole of
 * CurrentVideo read into memory when the file is within the cap.
 */
#include "shell/playersource.h"

#include "platform/player/videoplayer.h"

#include <QFileInfo>

namespace marlo::shell {

using platform::VideoPlayer;

void ReleasePlayerSource(AppState& state, VideoPlayer& player)
{
    player.stop();
    switch (player.sourceKind()) {
    case VideoPlayer::SourceArray:
        player.resetSource();
        // PlayerBytes is left as a single NUL byte, not empty.
        state.PlayerBytes = QByteArray(1, '\0');
        break;
    case VideoPlayer::SourceMemory: {
        // The block is shared with the player; it is freed once both let go.
        QByteArray block = player.memorySource();
        player.resetSource();
        block.clear();
        break;
    }
    case VideoPlayer::SourceFile: player.resetSource(); break;
    default: break;
    }
}

void LoadVideoIntoMemory(AppState& state, VideoPlayer& player, qint64 cap)
{
    const QFileInfo info(state.CurrentVideo);
    // The size check comes before the release, so an oversize file leaves the player's present
    // source in place.
    if (info.isFile() && info.size() > cap)
        return; // too large for memory: it plays from its file
    ReleasePlayerSource(state, player);
    // A missing file is found only after the release, so the player ends up with no source.
    if (!info.isFile())
        return;
    platform::FileReadResult read = platform::readFileIntoMemory(state.CurrentVideo, cap);
    if (read.ok) {
        player.setMemorySource(read.bytes);
        return;
    }
    // A failure with system error 0 shows nothing; otherwise the bare error number is the message
    // text.
    if (read.systemError != 0 && state.services.messages != nullptr) {
        Message message;
        message.text = QString::number(read.systemError);
        state.services.messages->show(message);
    }
}

} // namespace marlo::shell
