#pragma once

#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"

#include <QSignalSpy>

namespace marlo::test {

// Waits until the player's local file is open and its frames are counted
// (at once when they are, or when there is nothing to count).
inline bool waitCounted(platform::VideoPlayer& player, int timeoutMs = 30000)
{
    if (player.isOpening()) {
        // A file slow to open goes on through openFinished.
        QSignalSpy opened(&player, &platform::VideoPlayer::openFinished);
        if (!opened.wait(timeoutMs))
            return false;
    }
    if (player.frameCount() >= 0 || player.lastError() != platform::PlayerErrorCounting)
        return true;
    QSignalSpy counted(&player, &platform::VideoPlayer::framesCounted);
    return counted.wait(timeoutMs);
}

// Opens a local file and waits until its frames are counted.
inline bool openCounted(platform::VideoPlayer& player, const QString& path, int timeoutMs = 30000)
{
    if (!player.setSource(path))
        return false;
    return waitCounted(player, timeoutMs);
}

} // namespace marlo::test
