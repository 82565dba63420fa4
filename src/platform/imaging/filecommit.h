#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Puts a whole file on disk in one step: the bytes go to a temporary file in
// the target's folder, every write, the sync and the close are checked, and
// only then does the temporary file take the target's name. On any failure
// the temporary file is removed and the target is left exactly as it was,
// whatever the reason (a full disk, a quota, an I/O error).
//
// The temporary file has no name while it is written where the file system
// allows (ext4, XFS, Btrfs, tmpfs): a new file is linked in under the
// target's name at the end, and one that replaces another gets a hidden name
// (".marlo-save-...") only for the moment before the rename. Elsewhere it
// has the hidden name all along. A program killed meanwhile may leave that
// hidden file: a commit that gives its own file a hidden name first removes
// those in the folder that no running program holds.
//
// A new file gets the permissions the user's umask gives; a replaced file
// keeps its own. Only a regular file is replaced: a name that holds a
// folder, a device, a FIFO or a socket is refused and left as it is. A
// target that is a symbolic link is followed: the file the link points to
// is written (when it is a regular file or missing) and the link stays a
// link.

namespace marlo::platform {

// When the folder learns the new name for good. The file's bytes always
// reach the disk before the name does, so after a crash a name holds either
// the whole new file or what it held before; a deferred folder sync only
// risks that the newest names are missing after a crash.
enum class FolderSync {
    Now,   // the folder is synced before the commit returns
    Later, // the caller calls syncFolder once for a batch of commits
};

// Writes `bytes` as the file at `path`, replacing what is there. Returns an
// empty string on success, otherwise "Cannot write <path>: <reason>" with
// the system's own reason, naming the path as the caller gave it.
QString commitFile(const QString& path, const QByteArray& bytes, FolderSync sync = FolderSync::Now);

// Writes `bytes` as a new file at `path`, claiming the name in one step
// that never replaces a file with content: when another program (or
// another copy of this one) holds the name, nothing is written and *taken
// is set. An empty file counts as free, as automatic names treat it, and
// is replaced. Otherwise as commitFile.
QString commitNewFile(const QString& path, const QByteArray& bytes, bool* taken,
                      FolderSync sync = FolderSync::Now);

// "Cannot write <path>: <reason>", the form of every failed save.
QString cannotWrite(const QString& path, const QString& reason);

// Makes the names committed in `folder` with FolderSync::Later durable.
void syncFolder(const QString& folder);

// The system calls of a commit, in order. Tests make any one of them fail.
// Create is asked once, before the temporary file is made: EOPNOTSUPP there
// stands for a file system without unnamed files, and the commit goes on
// with a named one. Link gives a finished unnamed file that replaces another
// its hidden name; a new file and a named temporary file have no Link step.
// Rename gives the target's name.
enum class CommitStep { Create, Write, Sync, Link, Close, Rename };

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
