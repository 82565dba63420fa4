#include "platform/imaging/filecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

namespace marlo::platform {

namespace {

thread_local std::function<int(CommitStep)> tFault;

// The errno value a test wants this step to fail with, 0 to run it.
int injectedFault(CommitStep step)
{
    return tFault ? tFault(step) : 0;
}

// Most links a path may pass through, as the system allows (ELOOP above it).
constexpr int kMaxLinkHops = 40;

// The file a path finally names once symbolic links are followed; a link's
// relative target counts from the link's own folder. Empty with *error set
// when a link cannot be read or the links go round in a loop.
QString followLinks(const QString& path, int* error)
{
    QString current = QFileInfo(path).absoluteFilePath();
    std::vector<char> target(PATH_MAX + 1);
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const QByteArray native = QFile::encodeName(current);
        struct stat status {};
        if (::lstat(native.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current; // a plain file, a folder, or nothing yet: written as it is
        const ssize_t length = ::readlink(native.constData(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            *error = length < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        const QString next = QFile::decodeName(QByteArray(target.data(), length));
        current = QDir(QFileInfo(current).absolutePath()).absoluteFilePath(next);
    }
    *error = ELOOP;
    return {};
}

// Gives the new file the permissions of the file it replaces. A new name
// keeps what the umask left of read and write for everyone when the
// temporary file was made. Some file systems (a FAT memory stick) cannot
// hold these bits; the picture matters more than its permissions there.
void keepModeOf(const QByteArray& target, int fd)
{
    struct stat status {};
    if (::stat(target.constData(), &status) == 0)
        ::fchmod(fd, status.st_mode & 07777);
}

// Opens a new hidden file in `folder` for writing, made with read and write
// for everyone so that the system applies the user's umask (and a folder's
// default access list) as to any new file. *name receives its path.
int createTemporary(const QByteArray& folder, QByteArray* name)
{
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        *name = folder + "/.marlo-save-"
                + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool isEmptyFile(const char* path)
{
    struct stat status {};
    return ::lstat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

// Gives the finished temporary file the target's name without ever
// replacing a file with content; an empty file there is replaced. Sets
// *taken when the name holds something else. Returns 0 or -1 with errno.
int claimName(const char* temporary, const char* target, bool* taken)
{
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        // A file system that cannot rename that way; a hard link never
        // replaces either.
        if (::link(temporary, target) == 0) {
            ::unlink(temporary);
            return 0;
        }
    }
    if (errno != EEXIST)
        return -1;
    if (isEmptyFile(target)
        && ::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
        // The temporary name now holds what the target held. Another
        // program may have claimed the name a moment before: its file is
        // then put back.
        if (isEmptyFile(temporary)) {
            ::unlink(temporary);
            return 0;
        }
        ::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE);
    }
    *taken = true;
    errno = EEXIST;
    return -1;
}

void syncFolderNamed(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Runs one system call unless a test makes it fail; returns its result with
// errno set as the call would leave it.
template <typename Call>
auto guarded(CommitStep step, Call call) -> decltype(call())
{
    if (const int fault = injectedFault(step)) {
        errno = fault;
        return -1;
    }
    return call();
}

} // namespace

CommitFaultForTesting::CommitFaultForTesting(std::function<int(CommitStep)> fault)
    : previous_(std::exchange(tFault, std::move(fault)))
{
}

CommitFaultForTesting::~CommitFaultForTesting()
{
    tFault = std::move(previous_);
}

namespace {

// One commit; with `taken` the name is claimed as a new file.
QString commit(const QString& path, const QByteArray& bytes, bool* taken, FolderSync sync)
{
    const auto failed = [&](int error) {
        return cannotWrite(path, qt_error_string(error));
    };
    int linkError = 0;
    const QString target = followLinks(path, &linkError);
    if (target.isEmpty())
        return failed(linkError);
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir()) {
        if (taken != nullptr)
            *taken = true;
        return cannotWrite(path, QStringLiteral("it is a folder."));
    }
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray folderName = QFile::encodeName(targetInfo.absolutePath());

    // A hidden name in the same folder, so the rename never crosses file
    // systems.
    QByteArray tempName;
    const int fd = guarded(CommitStep::Create, [&] { return createTemporary(folderName, &tempName); });
    if (fd < 0)
        return failed(errno);

    bool open = true;
    const auto abandon = [&](int error) {
        if (open)
            ::close(fd);
        ::unlink(tempName.constData());
        return failed(error);
    };

    for (qsizetype done = 0; done < bytes.size();) {
        const auto piece = static_cast<size_t>(std::min(kCommitChunkBytes, bytes.size() - done));
        const ssize_t written =
            guarded(CommitStep::Write, [&] { return ::write(fd, bytes.constData() + done, piece); });
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return abandon(errno);
        if (written == 0) // the system took nothing and gave no reason: never loop on it
            return abandon(EIO);
        done += written;
    }
    keepModeOf(targetName, fd);
    if (guarded(CommitStep::Sync, [&] { return ::fsync(fd); }) != 0)
        return abandon(errno);
    // A failed close can be the first sign of a lost write (network file
    // systems report late); the descriptor is gone either way.
    int closed = ::close(fd);
    open = false;
    if (const int fault = injectedFault(CommitStep::Close)) {
        errno = fault;
        closed = -1;
    }
    if (closed != 0)
        return abandon(errno);
    const int renamed = guarded(CommitStep::Rename, [&] {
        return taken != nullptr ? claimName(tempName.constData(), targetName.constData(), taken)
                                : ::rename(tempName.constData(), targetName.constData());
    });
    if (renamed != 0)
        return abandon(errno);
    if (sync == FolderSync::Now)
        syncFolderNamed(folderName);
    return {};
}

} // namespace

QString commitFile(const QString& path, const QByteArray& bytes, FolderSync sync)
{
    return commit(path, bytes, nullptr, sync);
}

QString commitNewFile(const QString& path, const QByteArray& bytes, bool* taken, FolderSync sync)
{
    bool claimed = false;
    QString error = commit(path, bytes, &claimed, sync);
    if (taken != nullptr)
        *taken = claimed;
    return error;
}

QString cannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

void syncFolder(const QString& folder)
{
    syncFolderNamed(QFile::encodeName(folder));
}

} // namespace marlo::platform
