/*
 * Copies an editor picture to the clipboard, then has the shell place that same picture as a new
 * capture.
 */
#include "editor/handback.h"

#include "platform/imaging/clipboard.h"
#include "shell/capture.h"
#include "shell/capturehost.h"

namespace marlo::editor {

int PictureHandBack(const QImage& picture, shell::AppState& state, bool fit)
{
    // Returns -1 without touching the clipboard when the picture is empty or no capture host
    // exists.
    if (picture.isNull() || state.services.captures == nullptr)
        return -1;
    platform::putPictureOnClipboard(picture);
    return shell::placeNewPicture(state, *state.services.captures, picture,
                                  fit ? shell::CaptureOrigin::Resized : shell::CaptureOrigin::Editor);
}

} // namespace marlo::editor
