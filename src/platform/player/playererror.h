#pragma once

#include <QString>

namespace marlo::platform {

// Error codes of the player. Negative codes are FFmpeg's own.
enum PlayerError : int {
    PlayerOk = 0,
    PlayerErrorNoSource = 1,
    PlayerErrorNoVideo = 2,
    PlayerErrorNoFrames = 3,
    PlayerErrorFrameRange = 4,
    PlayerErrorNotCounted = 5,
    PlayerErrorTimeout = 6,
    PlayerErrorDamaged = 7,
    PlayerErrorAtEnd = 8,
    PlayerErrorAtStart = 9,
    PlayerErrorBusy = 10,
    PlayerErrorCounting = 11,
    PlayerErrorRefusedAddress = 12,
    PlayerErrorPlaylist = 13,
    PlayerErrorTooLarge = 14,
};

// A readable text for any error code the player reports.
QString playerErrorText(int code);

} // namespace marlo::platform
