#pragma once

#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"

#include <QSignalSpy>

namespace marlo::test {

// Opens a local file and waits until its frames are counted.
inline bool openCounted(platform::VideoPlayer& player, const QString& path, int timeoutMs = 30000)
{
    QSignalSpy counted(&player, &platform::VideoPlayer::framesCounted);
    if (!player.setSource(path))
        return false;
    if (player.frameCount() >= 0 || player.lastError() != platform::PlayerErrorCounting)
        return true; // counted already, or nothing to count
    return counted.wait(timeoutMs);
}

} // namespace marlo::test
