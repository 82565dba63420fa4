/*
 * Turns any code the player reports into a readable English sentence. Negative codes belong to
 * FFmpeg and are passed on to ffmpegErrorText. Each PlayerError value has a fixed sentence, and
 * any other positive code gets a numbered fallback.
 */
#include "platform/player/playererror.h"

#include "platform/player/ffmpegptr.h"

namespace marlo::platform {

QString playerErrorText(int code)
{
    // Negative values come from FFmpeg calls, so their text comes from ffmpegErrorText rather than
    // from this table.
    if (code < 0)
        return ffmpegErrorText(code);
    switch (code) {
    case PlayerOk: return QStringLiteral("No error.");
    case PlayerErrorNoSource: return QStringLiteral("No video is open.");
    case PlayerErrorNoVideo: return QStringLiteral("The file holds no video picture.");
    case PlayerErrorNoFrames: return QStringLiteral("No picture could be decoded from the file.");
    case PlayerErrorFrameRange: return QStringLiteral("The video has no frame with that number.");
    case PlayerErrorNotCounted: return QStringLiteral("The frames of this video cannot be counted.");
    case PlayerErrorTimeout: return QStringLiteral("No picture arrived in time.");
    case PlayerErrorDamaged: return QStringLiteral("The video is damaged: pictures could not be decoded.");
    case PlayerErrorAtEnd: return QStringLiteral("The video is at its end.");
    case PlayerErrorAtStart: return QStringLiteral("The video is at its start.");
    case PlayerErrorBusy: return QStringLiteral("The player is busy.");
    case PlayerErrorCounting: return QStringLiteral("The frames of the video are still being counted.");
    case PlayerErrorRefusedAddress:
        return QStringLiteral("Only network addresses (http, https, rtsp, rtmp, mms) and video files can be played.");
    case PlayerErrorPlaylist: return QStringLiteral("The playlist holds no video that can be played.");
    case PlayerErrorTooLarge: return QStringLiteral("The video is too large to play from memory.");
    // A positive code outside the enum, such as 15, yields "Unknown player error 15.", so callers
    // always get some text.
    default: return QStringLiteral("Unknown player error %1.").arg(code);
    }
}

} // namespace marlo::platform
