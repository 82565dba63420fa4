/*
 * Saves the active capture window's picture, or with VidSave the video's current frame as BMP.
 * Each save is one asynchronous run held in a shared Run, which every dialog callback captures.
 * SaveCapture records the target window and the stored Ext, choosePath picks an automatic name or
 * asks through the save dialog, and write takes either the frame path or the capture path. Both
 * paths end in succeed or fail, which report through end. Every exit, including Cancel and a
 * declined replace, puts Ext back to the value read at the start.
 */
#include "shell/savecapture.h"

#include "platform/cursors.h"
#include "platform/imaging/picturefile.h"
#include "platform/programfolder.h"
#include "shell/capture.h"
#include "shell/captureformats.h"
#include "shell/filedialogs.h"
#include "shell/marlobas.h"
#include "shell/messages.h"
#include "shell/settingsvalues.h"
#include "shell/watermark.h"

#include <memory>

namespace marlo::shell {

const char* const kSaveCaptureTitle = "Save Video Frame to Preselected Format";
const char* const kSaveCaptureFilter =
    "Graphic Files (*.bmp;*.jpg;*.tga;*.gif;*.tif;*.png;*.psd)|*.bmp;*.jpg;*.tga;*.gif;*.tif;*.png;*.psd"
    "|BMP Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|TGA Files (*.tga)|*.tga|GIF Files (*.gif)|*.gif"
    "|TIF Files (*.tif)|*.tif|PNG Files (*.png)|*.png|PSD Files (*.psd)|*.psd";

namespace {

const QString kNoCaptureWindow = QStringLiteral("The capture window is no longer open.");

} // namespace

// Example with ext ".png": "shot.PNG" stays as it is and "shot" becomes "shot.png"; only the last
// four characters are compared.
QString savePathWithExt(const QString& chosen, const QString& ext)
{
    if (chosen.right(4).toLower() == ext)
        return chosen;
    return chosen + ext;
}

// One run of the command, kept alive across the dialogs it may wait for.
struct CaptureSaver::Run {
    QString storedExt;
    QString path;
    // The folder of an automatic name; the number is claimed when the file
    // is written, so `path` may move on to a later number then.
    QString autoFolder;
    KidHandle target = 0;
    std::function<void(bool)> done;
};

CaptureSaver::CaptureSaver(AppState& state, CaptureServices& services)
    : state_(state)
    , services_(services)
{
}

void CaptureSaver::SaveCapture(std::function<void(bool saved)> done)
{
    // The lambdas below copy this shared pointer, so the run outlives this call while a dialog or
    // a frame is awaited.
    auto run = std::make_shared<Run>();
    run->done = std::move(done);
    if (services_.windows != nullptr) {
        // The target is fixed now, so a save that waits on a dialog still writes the window that
        // was active when the command began.
        if (CaptureView* view = services_.windows->activeCapture())
            run->target = view->handle();
    }
    reloadSetting(state_, "Ext", &AppState::Ext, QStringLiteral(".bmp"));
    // storedExt is the value every exit restores, because VidSave overwrites Ext for the length of
    // the run.
    run->storedExt = state_.Ext;
    if (state_.VidSave)
        state_.Ext = QStringLiteral(".bmp");
    choosePath(run);
}

void CaptureSaver::choosePath(const std::shared_ptr<Run>& run)
{
    bool ask = false;
    // SpecialFolder with AutoSave names the file automatically in OldFolder. SpecialFolder alone
    // opens the dialog at OldFolder. AutoSave alone names the file in the program's AutoSave
    // folder when AutoDir is set, and in CurrentFolder otherwise. With neither set, the dialog
    // asks.
    if (state_.SpecialFolder && state_.AutoSave) {
        run->autoFolder = state_.OldFolder;
    } else if (state_.SpecialFolder) {
        state_.CurrentFolder = state_.OldFolder;
        ask = true;
    } else if (state_.AutoSave) {
        run->autoFolder = state_.AutoDir ? platform::joinPath(state_.ProgramFolder, QStringLiteral("AutoSave"))
                                         : state_.CurrentFolder;
    } else {
        ask = true;
    }
    if (!ask) {
        run->path = AutoName(run->autoFolder, QStringLiteral("auto"), state_.Ext);
        write(run);
        return;
    }

    const QString chosen =
        ShowSaveDialog(state_, QString::fromLatin1(kSaveCaptureTitle), QString::fromLatin1(kSaveCaptureFilter));
    if (chosen.isEmpty()) {
        state_.Ext = run->storedExt;
        platform::DefaultCursor();
        end(run, false);
        return;
    }
    run->path = savePathWithExt(chosen, state_.Ext);
    // The dialog asked about the name it returned; a name that only now got
    // its extension may still name a file of the user's.
    if (run->path != chosen && FileExists(run->path) && services_.windows != nullptr) {
        // On No the run ends like a Cancel: Ext is restored, the cursor goes back to default and
        // done gets false.
        services_.windows->askReplace(run->path, [this, run](bool replace) {
            if (replace) {
                write(run);
                return;
            }
            state_.Ext = run->storedExt;
            platform::DefaultCursor();
            end(run, false);
        });
        return;
    }
    write(run);
}

void CaptureSaver::write(const std::shared_ptr<Run>& run)
{
    if (services_.setHintVisible)
        services_.setHintVisible(false);

    // The wait pointer only while the program works, never while a dialog
    // waits for the user.
    if (state_.VidSave) {
        platform::HourglassCursor();
        // guard_ ties the frame callback to this saver. The hourglass stays up until succeed or
        // fail puts the default cursor back.
        askStill([this] { return services_.frames; }, &guard_,
                 [this, run](const QImage& frame) { writeFrame(run, frame); });
        return;
    }

    // Ext is read from the store again at write time. When formatIndexOfExt knows no format for
    // it, AutoType keeps the previous save's value.
    reloadSetting(state_, "Ext", &AppState::Ext, QStringLiteral(".bmp"));
    if (const auto index = formatIndexOfExt(state_.Ext))
        AutoType = *index;
    WhatTypeFiles(AutoType, AutoFactor, AutoBits);

    // The target is checked before the watermark dialog, so a closed window fails at once instead
    // of after the user types text.
    if (services_.windows == nullptr || services_.windows->capture(run->target) == nullptr) {
        fail(run, kNoCaptureWindow);
        return;
    }
    if (state_.UseWatermark && !state_.WatermarkBATCH) {
        services_.windows->askWatermarkText([this, run] { writeCapture(run); });
        return;
    }
    writeCapture(run);
}

void CaptureSaver::writeFrame(const std::shared_ptr<Run>& run, const QImage& frame)
{
    if (frame.isNull()) {
        fail(run, QStringLiteral("The video shows no frame to save."));
        return;
    }
    if (const QString error = save(run, frame, captureFormatOfExt(QStringLiteral(".bmp"))); !error.isEmpty()) {
        fail(run, error);
        return;
    }
    succeed(run);
}

void CaptureSaver::writeCapture(const std::shared_ptr<Run>& run)
{
    platform::HourglassCursor();
    // Looked up again because the watermark dialog may have waited while the window closed.
    CaptureView* view = services_.windows->capture(run->target);
    if (view == nullptr) {
        fail(run, kNoCaptureWindow);
        return;
    }
    // The watermark goes into the picture that is written, never into the
    // window's own picture: a second save draws it once, and a failed save
    // leaves the window as it was.
    QImage picture = view->picture();
    DrawWatermark(state_, picture, view->destinationSize());
    if (const QString error = save(run, picture, CaptureFormat{AutoType, AutoFactor, AutoBits}); !error.isEmpty()) {
        fail(run, error);
        return;
    }
    if (MainHost* main = state_.services.main)
        main->setStatus(0, QStringLiteral("Capture Saved"));
    succeed(run);
}

QString CaptureSaver::save(const std::shared_ptr<Run>& run, const QImage& picture, const CaptureFormat& format)
{
    // A chosen name is written as it is. An automatic name goes through saveUnderAutoName, and its
    // path replaces run->path, so succeed records the file actually written.
    if (run->autoFolder.isEmpty())
        return platform::savePicture(picture, run->path, format.code, format.bits, format.factor);
    AutoNamed where;
    where.folder = run->autoFolder;
    where.stem = QStringLiteral("auto");
    where.ext = state_.Ext;
    where.format = format;
    const AutoSaved saved = saveUnderAutoName(picture, where);
    run->path = saved.path;
    return saved.error;
}

void CaptureSaver::succeed(const std::shared_ptr<Run>& run)
{
    state_.Ext = run->storedExt;
    // With NoWin the capture window closes once its picture is saved; it is looked up by handle
    // because it may already be gone.
    if (state_.NoWin && services_.windows != nullptr) {
        if (CaptureView* view = services_.windows->capture(run->target))
            view->closeWindow();
    }
    platform::DefaultCursor();
    state_.CurrentFileName = run->path;
    end(run, true);
}

void CaptureSaver::fail(const std::shared_ptr<Run>& run, const QString& reason)
{
    platform::DefaultCursor();
    if (Messages* messages = state_.services.messages) {
        Message message;
        message.title = QStringLiteral("Error!");
        message.text = textWithReason(QStringLiteral("Error saving captured video frame."), reason);
        message.owner = state_.services.main != nullptr ? state_.services.main->window() : nullptr;
        messages->show(message);
    }
    if (services_.setHintVisible)
        services_.setHintVisible(false);
    state_.Ext = run->storedExt;
    end(run, false);
}

void CaptureSaver::end(const std::shared_ptr<Run>& run, bool saved)
{
    // done is optional, so a run started without one ends silently.
    if (run->done)
        run->done(saved);
}

} // namespace marlo::shell
