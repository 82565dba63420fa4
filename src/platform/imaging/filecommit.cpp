#include "platform/imaging/filecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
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

// The hidden names a commit's temporary file has in the target's folder.
constexpr char kTemporaryPrefix[] = ".marlo-save-";

QByteArray temporaryName(const QByteArray& folder)
{
    return folder + '/' + kTemporaryPrefix
           + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Errors of a file system that keeps no locks at all.
bool locksUnsupported(int error)
{
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// Where locks cannot tell, a leftover this old has surely lost its program.
constexpr time_t kUnlockableLeftoverSeconds = 24 * 60 * 60;

// Removes the temporary files that commits in `folder` left behind when their
// program died before it finished (killed, or the machine went down). A
// commit holds a lock on its temporary file from the moment the file has a
// name until the commit is over, and the system drops that lock when the
// program dies: a file that can be locked has nobody writing it. Only this
// user's files are touched.
void clearLeftovers(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return;
    const int folderFd = ::dirfd(dir);
    const uid_t self = ::geteuid();
    constexpr size_t kPrefixLength = sizeof kTemporaryPrefix - 1;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kTemporaryPrefix, kPrefixLength) != 0
            || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == self) {
            bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (!abandoned && locksUnsupported(errno))
                abandoned = ::time(nullptr) - status.st_mtime > kUnlockableLeftoverSeconds;
            if (abandoned)
                ::unlinkat(folderFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Takes the commit's lock on a named temporary file. False when another
// program's clearLeftovers got there first: that one removes the name, and
// the commit takes another.
bool lockNamed(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !locksUnsupported(errno))
        return false;
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_nlink > 0;
}

// An unnamed file can be given a name through its entry in /proc.
QByteArray procPathOf(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

bool unnamedUnsupported(int error)
{
    // EISDIR: a kernel that does not know O_TMPFILE takes it for O_DIRECTORY.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Opens the temporary file a commit writes into, in `folder`, made with read
// and write for everyone so that the system applies the user's umask (and a
// folder's default access list) as to any new file. Where the file system
// allows, the file has no name while it is written: a program that dies
// meanwhile leaves nothing behind. Elsewhere it has a hidden name (*name) at
// once (and the folder's leftovers are cleared first). Either way it is
// locked as clearLeftovers expects.
int createTemporary(const QByteArray& folder, bool unnamed, QByteArray* name)
{
    name->clear();
    if (unnamed) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 && ::access(procPathOf(fd).constData(), F_OK) == 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (fd >= 0)
            ::close(fd); // no /proc: the file could never be given a name
        else if (!unnamedUnsupported(errno))
            return -1;
    }
    clearLeftovers(folder);
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        *name = temporaryName(folder);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd >= 0 && lockNamed(fd))
            return fd;
        if (fd >= 0)
            ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Gives the finished unnamed file `fd` a hidden name in `folder`, clearing
// the folder's leftovers first. Returns 0 or -1 with errno.
int nameUnnamed(int fd, const QByteArray& folder, QByteArray* name)
{
    clearLeftovers(folder);
    const QByteArray source = procPathOf(fd);
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        *name = temporaryName(folder);
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, name->constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    name->clear();
    errno = error;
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

// Gives the finished unnamed file `fd` the target's name as a new file,
// straight away: it never has a name of its own. Only an empty file in the
// way makes it take a hidden name (*hidden) for claimName's exchange.
int claimUnnamed(int fd, const QByteArray& folder, const char* target, bool* taken, QByteArray* hidden)
{
    if (::linkat(AT_FDCWD, procPathOf(fd).constData(), AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != EEXIST)
        return -1;
    if (!isEmptyFile(target)) {
        *taken = true;
        errno = EEXIST;
        return -1;
    }
    if (nameUnnamed(fd, folder, hidden) != 0)
        return -1;
    return claimName(hidden->constData(), target, taken);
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
    const QByteArray targetName = QFile::encodeName(target);
    // Only a regular file is ever replaced: a folder, a device, a FIFO or a
    // socket under the name stays what it is.
    struct stat existing {};
    if (::stat(targetName.constData(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (taken != nullptr)
            *taken = true;
        return cannotWrite(path, S_ISDIR(existing.st_mode) ? QStringLiteral("it is a folder.")
                                                           : QStringLiteral("it is not a regular file."));
    }
    const QByteArray folderName = QFile::encodeName(QFileInfo(target).absolutePath());

    // The temporary file lives in the target's folder, so the rename never
    // crosses file systems.
    const int createFault = injectedFault(CommitStep::Create);
    if (createFault != 0 && createFault != EOPNOTSUPP)
        return failed(createFault);
    QByteArray tempName;
    int fd = createTemporary(folderName, createFault == 0, &tempName);
    if (fd < 0)
        return failed(errno);

    int holder = -1; // keeps the lock from the close until the rename is done
    const auto abandon = [&](int error) {
        // The name goes while the lock is still held.
        if (!tempName.isEmpty())
            ::unlink(tempName.constData());
        if (fd >= 0)
            ::close(fd);
        if (holder >= 0)
            ::close(holder);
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
    // A new file is linked in under its own name at the end; one that
    // replaces another needs a name of its own for the rename.
    const bool unnamed = tempName.isEmpty();
    if (unnamed && taken == nullptr
        && guarded(CommitStep::Link, [&] { return nameUnnamed(fd, folderName, &tempName); }) != 0)
        return abandon(errno);
    holder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (holder < 0)
        return abandon(errno);
    // A failed close can be the first sign of a lost write (network file
    // systems report late); the descriptor is gone either way.
    int closed = ::close(fd);
    fd = -1;
    if (const int fault = injectedFault(CommitStep::Close)) {
        errno = fault;
        closed = -1;
    }
    if (closed != 0)
        return abandon(errno);
    const int renamed = guarded(CommitStep::Rename, [&] {
        if (taken == nullptr)
            return ::rename(tempName.constData(), targetName.constData());
        return unnamed ? claimUnnamed(holder, folderName, targetName.constData(), taken, &tempName)
                       : claimName(tempName.constData(), targetName.constData(), taken);
    });
    if (renamed != 0)
        return abandon(errno);
    ::close(holder);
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
