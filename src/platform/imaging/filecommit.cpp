#include "platform/imaging/filecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Permissions for the new file: a replaced file keeps its own, a new one gets
// read and write for the owner and read for everyone else.
mode_t modeFor(const QByteArray& target)
{
    struct stat status {};
    if (::stat(target.constData(), &status) == 0)
        return status.st_mode & 07777;
    return S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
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

QString commitFile(const QString& path, const QByteArray& bytes)
{
    const auto failed = [&](int error) {
        return QStringLiteral("Cannot write %1: %2").arg(path, qt_error_string(error));
    };
    int linkError = 0;
    const QString target = followLinks(path, &linkError);
    if (target.isEmpty())
        return failed(linkError);
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return QStringLiteral("Cannot write %1: it is a folder.").arg(path);
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray folderName = QFile::encodeName(targetInfo.absolutePath());

    // A hidden name in the same folder, so the rename never crosses file
    // systems.
    QByteArray tempName = folderName + "/.marlo-save-XXXXXX";
    const int fd = guarded(CommitStep::Create, [&] { return ::mkostemp(tempName.data(), O_CLOEXEC); });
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
    // Some file systems (a FAT memory stick) cannot hold these bits; the
    // picture matters more than its permissions there.
    ::fchmod(fd, modeFor(targetName));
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
    if (guarded(CommitStep::Rename,
                [&] { return ::rename(tempName.constData(), targetName.constData()); }) != 0)
        return abandon(errno);

    // The new name reaches the disk with the folder.
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace marlo::platform
