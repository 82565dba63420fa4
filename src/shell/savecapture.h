#pragma once

#include "shell/appstate.h"
#include "shell/captureformats.h"
#include "shell/capturehost.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace marlo::shell {

// The title and filter of the capture save dialog.
extern const char* const kSaveCaptureTitle;
extern const char* const kSaveCaptureFilter;

// The path a name from the save dialog is saved under: the name itself when its
// last four characters, lower-cased, are `ext`; otherwise the name with `ext`
// appended.
QString savePathWithExt(const QString& chosen, const QString& ext);

// The main window's "Save Capture": writes the active capture window's picture
// in the format of Ext, under a name the user picks or an automatic one, with
// the watermark drawn into the saved picture when it is on.
class CaptureSaver {
public:
    CaptureSaver(AppState& state, CaptureServices& services);

    // Runs the command. It may wait for the watermark text dialog, the
    // replace question or (VidSave) the video's frame, never holding the
    // window while it does; `done` runs at the end with whether a file was written.
    void SaveCapture(std::function<void(bool saved)> done = {});

    // The format of the last save, kept between saves.
    std::int16_t AutoType = 0;
    std::int16_t AutoFactor = 0;
    std::int16_t AutoBits = 0;

private:
    struct Run;
    void choosePath(const std::shared_ptr<Run>& run);
    void write(const std::shared_ptr<Run>& run);
    // The video's own frame (VidSave), once the player has given it.
    void writeFrame(const std::shared_ptr<Run>& run, const QImage& frame);
    void writeCapture(const std::shared_ptr<Run>& run);
    // Writes the picture under the run's name; empty, or why it failed.
    QString save(const std::shared_ptr<Run>& run, const QImage& picture, const CaptureFormat& format);
    void succeed(const std::shared_ptr<Run>& run);
    // The error message, with the file and the reason (`reason`) after it.
    void fail(const std::shared_ptr<Run>& run, const QString& reason);
    void end(const std::shared_ptr<Run>& run, bool saved);

    AppState& state_;
    CaptureServices& services_;
    QObject guard_; // a frame still awaited dies with this object
};

} // namespace marlo::shell
