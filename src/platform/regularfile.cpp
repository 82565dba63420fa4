/*
 * Opens a named file for reading only when it is a regular file, and describes its version by
 * device, inode, size and nanosecond modification and change times. The type is checked with fstat
 * on the descriptor already opened, so the check and the read concern the same file. The QFile
 * then owns and closes that descriptor.
 */
#include "platform/regularfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marlo::platform {

namespace {

qint64 nanoseconds(const timespec& t)
{
    // Seconds times 10^9 plus the nanosecond part: 2 s and 5 ns give 2000000005.
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileVersion versionOf(const struct stat& info)
{
    FileVersion version;
    version.device = static_cast<std::uint64_t>(info.st_dev);
    version.inode = static_cast<std::uint64_t>(info.st_ino);
    version.size = static_cast<qint64>(info.st_size);
    version.modifiedNs = nanoseconds(info.st_mtim);
    version.changedNs = nanoseconds(info.st_ctim);
    return version;
}

} // namespace

RegularFileOpen openRegularFile(QFile& file, const QString& path)
{
    RegularFileOpen opened;
    if (path.isEmpty()) {
        opened.result = FileOpenResult::Missing;
        opened.reason = QStringLiteral("No file is named.");
        return opened;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. O_NOCTTY: a terminal named here never becomes ours.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A missing file, or a path through something that is not a folder, reads as Missing. Any
        // other error, such as a denied permission, is Failed.
        opened.result = error == ENOENT || error == ENOTDIR ? FileOpenResult::Missing : FileOpenResult::Failed;
        opened.reason = QString::fromLocal8Bit(std::strerror(error));
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        opened.result = FileOpenResult::NotRegular;
        opened.reason = QStringLiteral("It is not a regular file.");
        return opened;
    }
    // Reads of a regular file wait for the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor stays non-blocking and the open still goes on.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        opened.result = FileOpenResult::Failed;
        opened.reason = file.errorString();
        return opened;
    }
    opened.result = FileOpenResult::Opened;
    opened.version = versionOf(info);
    return opened;
}

std::optional<FileVersion> regularFileVersion(const QString& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file reports its target's version.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return versionOf(info);
}

} // namespace marlo::platform
