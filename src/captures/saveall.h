#pragma once

#include "platform/imaging/textdraw.h"
#include "shell/appstate.h"
#include "shell/captureformats.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <vector>

namespace marlo::captures {

// One run of "Save ALL pictures to the AutoFolder", with everything it needs
// copied, so that it can run away from the windows.
struct SaveAllJob {
    QString folder; // the program's AutoSave folder
    QString ext;    // as stored, letter case kept in the names
    shell::CaptureFormat format;
    bool watermark = false;
    QString text;
    platform::WatermarkLook look;
    std::vector<QImage> pictures;
};

// The job for these thumbnails: Ext read again from the settings store (its
// ending matched whatever its letter case), the watermark settings.
SaveAllJob makeSaveAllJob(shell::AppState& state, std::vector<QImage> pictures);

struct SaveAllOutcome {
    int saved = 0;
    QString lastFile; // the last file written
    QString error;    // the first failure, naming the file; empty when all were saved
};

// Saves the pictures in order as AutoThumb<n><ext>: one counter for the run,
// each name the next one that is free (missing or of length 0). The
// watermark goes on a copy, in the box "Save Capture" uses for a picture of
// that size. A file that appears under a chosen name is never replaced: the
// picture takes the next free name. Stops at the first failure. `progress`
// hears of each file before it is written (index from 0, the name then
// free). Runs on any thread.
SaveAllOutcome runSaveAll(const SaveAllJob& job, const std::function<void(int index, const QString& path)>& progress);

// The command: the work runs on a thread of its own, in order; the status
// line shows the progress and then "All Thumbs Saved", or the message window
// says which file failed and why. The interface thread only gathers the job
// and shows the messages: it never encodes, draws, writes or waits for the
// worker, except when the command goes away with the program.
class SaveAllThumbs : public QObject {
    Q_OBJECT
public:
    explicit SaveAllThumbs(shell::AppState& state, QObject* parent = nullptr);
    ~SaveAllThumbs() override;

    // Starts a run; does nothing while one runs or without pictures.
    bool SaveAll(std::vector<QImage> pictures);
    bool running() const { return running_; }

signals:
    void finished(const SaveAllOutcome& outcome);

private:
    void progress(int index, int count, const QString& path);
    void done(const SaveAllOutcome& outcome);

    shell::AppState& state_;
    // One thread that stays for the command's life: a run ends without the
    // interface thread joining it (a thread's exit tears down the encoders'
    // own thread pools, which on a busy machine takes long), and the next
    // run finds the encoders' threads ready.
    QThreadPool pool_;
    bool running_ = false;
};

} // namespace marlo::captures
