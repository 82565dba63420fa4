#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Puts a whole file on disk in one step: the bytes go to a hidden temporary
// file in the target's folder, every write, the sync and the close are
// checked, and only then is the temporary file renamed over the target. On
// any failure the temporary file is removed and the target is left exactly
// as it was, whatever the reason (a full disk, a quota, an I/O error).
//
// A target that is a symbolic link is written through: the file the link
// points to is replaced and the link stays a link.

namespace marlo::platform {

// Writes `bytes` as the file at `path`. Returns an empty string on success,
// otherwise "Cannot write <path>: <reason>" with the system's own reason,
// naming the path as the caller gave it.
QString commitFile(const QString& path, const QByteArray& bytes);

// The system calls of a commit, in order. Tests make any one of them fail.
enum class CommitStep { Create, Write, Sync, Close, Rename };

// While an instance lives, `fault` is asked before each system call of a
// commit made on this thread; a non-zero answer makes that call fail with
// that errno value instead of running it. Writes go out in pieces of
// kCommitChunkBytes, so a failing later write leaves a part written first.
class CommitFaultForTesting {
public:
    explicit CommitFaultForTesting(std::function<int(CommitStep)> fault);
    ~CommitFaultForTesting();
    CommitFaultForTesting(const CommitFaultForTesting&) = delete;
    CommitFaultForTesting& operator=(const CommitFaultForTesting&) = delete;

private:
    std::function<int(CommitStep)> previous_;
};

inline constexpr qsizetype kCommitChunkBytes = 64 * 1024;

} // namespace marlo::platform
