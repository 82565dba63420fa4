/*
 * Saves the gallery's pictures as numbered AutoThumb files on a single worker thread and reports
 * back on this object's thread. makeSaveAllJob copies the settings and pictures on the interface
 * thread, and runSaveAll encodes and writes them on the worker. progress and done then show the
 * outcome through the shared AppState and its services. running_ allows one run at a time.
 */
#include "captures/saveall.h"

#include "platform/cursors.h"
#include "platform/imaging/filecommit.h"
#include "platform/programfolder.h"
#include "shell/captureformats.h"
#include "shell/settingsvalues.h"
#include "shell/watermark.h"

#include <QMetaObject>

namespace marlo::captures {

SaveAllJob makeSaveAllJob(shell::AppState& state, std::vector<QImage> pictures)
{
    // The ending is read again before each run, with ".bmp" as its default, so each run uses the
    // value stored at that moment.
    shell::reloadSetting(state, "Ext", &shell::AppState::Ext, QStringLiteral(".bmp"));
    SaveAllJob job;
    job.folder = platform::joinPath(state.ProgramFolder, QStringLiteral("AutoSave"));
    job.ext = state.Ext;
    // The ending names the format whatever its letter case; the names keep it.
    job.format = shell::captureFormatOfExt(state.Ext.toLower());
    job.watermark = state.UseWatermark;
    job.text = state.sFontText;
    job.look = shell::watermarkLook(state);
    job.pictures = std::move(pictures);
    return job;
}

SaveAllOutcome runSaveAll(const SaveAllJob& job, const std::function<void(int index, const QString& path)>& progress)
{
    SaveAllOutcome outcome;
    // number holds the last number used; each file asks for the next one from number + 1.
    std::int64_t number = 0;
    for (std::size_t i = 0; i < job.pictures.size(); ++i) {
        if (progress)
            progress(static_cast<int>(i), shell::AutoName(job.folder, QStringLiteral("AutoThumb"), job.ext, number + 1));
        // Each picture gets its own copy, so the watermark is drawn on that copy and never on the
        // job's picture.
        QImage picture = job.pictures[i];
        if (picture.isNull()) {
            // A null picture stops the run with nothing written for it; the files already saved
            // stay.
            outcome.error = platform::cannotWrite(
                shell::AutoName(job.folder, QStringLiteral("AutoThumb"), job.ext, number + 1),
                QStringLiteral("the thumbnail holds no picture."));
            return outcome;
        }
        if (job.watermark)
            shell::DrawWatermark(job.look, job.text, picture, QSizeF(picture.size()));
        const shell::AutoSaved saved =
            shell::saveUnderAutoName(picture, {job.folder, QStringLiteral("AutoThumb"), job.ext, job.format, number + 1});
        if (!saved.ok()) {
            outcome.error = saved.error;
            return outcome;
        }
        // Taking the number actually used skips names found taken: if 1 and 2 exist, the first
        // file becomes 3 and the next one asks from 4.
        number = saved.number;
        ++outcome.saved;
        outcome.lastFile = saved.path;
    }
    return outcome;
}

SaveAllThumbs::SaveAllThumbs(shell::AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
    // A negative expiry keeps the one thread alive between runs instead of letting it end after
    // idle time.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

SaveAllThumbs::~SaveAllThumbs()
{
    // The files in hand are finished before the program goes.
    pool_.waitForDone();
}

bool SaveAllThumbs::SaveAll(std::vector<QImage> pictures)
{
    if (running_ || pictures.empty())
        return false;
    running_ = true;
    platform::ArrowHourglassCursor();
    SaveAllJob job = makeSaveAllJob(state_, std::move(pictures));
    const int count = static_cast<int>(job.pictures.size());
    // The job is moved into the task, so the worker reads only its own copy; the AppState is
    // reached again only from the queued calls.
    pool_.start([this, job = std::move(job), count] {
        // At the interface thread's own priority: a worker at the lowest one
        // that the scheduler puts aside while it holds a lock the interface
        // thread needs as well (the process's memory map, while a picture's
        // memory is given back) held the windows up for 100 ms and more on a
        // busy machine.
        const SaveAllOutcome outcome = runSaveAll(job, [this, count](int index, const QString& path) {
            // These calls are queued with this as context: they run on this object's thread, and
            // Qt drops them if the object has gone by then.
            QMetaObject::invokeMethod(
                this, [this, index, count, path] { progress(index, count, path); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(this, [this, outcome] { done(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void SaveAllThumbs::progress(int index, int count, const QString& path)
{
    state_.CurrentFileName = path;
    if (shell::MainHost* main = state_.services.main)
        main->setStatus(0, QStringLiteral("Saving Thumbs: %1 of %2").arg(index + 1).arg(count));
}

void SaveAllThumbs::done(const SaveAllOutcome& outcome)
{
    running_ = false;
    platform::DefaultCursor();
    // After a failure on the first picture lastFile is empty, so CurrentFileName keeps the name
    // progress set for the file that failed.
    if (!outcome.lastFile.isEmpty())
        state_.CurrentFileName = outcome.lastFile;
    shell::MainHost* main = state_.services.main;
    if (outcome.error.isEmpty()) {
        if (main != nullptr)
            main->setStatus(0, QStringLiteral("All Thumbs Saved"));
    } else {
        if (main != nullptr)
            main->setStatus(0, QString());
        if (shell::Messages* messages = state_.services.messages) {
            shell::Message message;
            message.title = QStringLiteral("Error!");
            message.text = outcome.error;
            message.owner = main != nullptr ? main->window() : nullptr;
            messages->show(message);
        }
    }
    // finished is raised after a full run and after a failure alike.
    emit finished(outcome);
}

} // namespace marlo::captures
