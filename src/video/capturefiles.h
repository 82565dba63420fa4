#pragma once

#include "shell/captureformats.h"

#include <QImage>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace marlo::video {

// Where an automatic capture goes: "auto" & n & ext in the folder, n from
// the number after `lastNumber` on, in the format the extension names.
shell::AutoNamed autoCaptureName(const QString& folder, const QString& ext, std::int64_t lastNumber);

// The files of a frame-by-frame capture run, written on a thread of their
// own: while one capture is encoded and put on disk, the run goes on to
// decode the next frame. Each file still reaches the disk whole before its
// name appears, and its name is claimed without replacing anyone's file
// (shell::saveUnderAutoName); the folder learns the names for good once per
// batch, when the writer has caught up (finish).
class CaptureFiles {
public:
    CaptureFiles();
    ~CaptureFiles(); // the captures handed over are written first
    CaptureFiles(const CaptureFiles&) = delete;
    CaptureFiles& operator=(const CaptureFiles&) = delete;

    // Hands a capture over, to be written as "auto" & n & ext in the folder,
    // n the first free number after `lastNumber` and after the captures
    // before it. Waits while kQueued captures are still to be written.
    // False, with nothing handed over, once a capture has failed: failure()
    // says which file and why. `tag` comes back from takeLanded once the
    // file is on disk (the frame number of a frame walk).
    bool write(const QImage& still, const QString& folder, const QString& ext, std::int64_t lastNumber,
               std::int64_t tag = 0);

    // The tags of the captures written since the last call, in the order
    // they were handed over: a capture counts once its file has landed.
    std::vector<std::int64_t> takeLanded();

    // What became of a batch of captures.
    struct Batch {
        QString failure;         // "" when every capture was written
        int unwritten = 0;       // captures handed over but not written
        QString lastPath;        // the last file written ("" none)
        std::int64_t lastNumber = 0;
    };
    // Waits until every capture handed over is written and makes their names
    // durable; a new batch begins.
    Batch finish();

    QString failure() const;

    static constexpr int kQueued = 2;

private:
    struct Job {
        QImage still;
        shell::AutoNamed where;
        std::int64_t tag = 0;
    };
    void work();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;   // a job is being written
    bool quit_ = false;
    QString failure_;
    int handed_ = 0;  // this batch
    int written_ = 0; // this batch
    QString lastPath_;        // this batch
    std::int64_t lastNumber_ = 0;
    QSet<QString> folders_; // written to since the last finish
    std::vector<std::int64_t> landed_; // since the last takeLanded
    std::thread thread_;
};

} // namespace marlo::video
