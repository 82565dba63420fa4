#include "platform/imaging/newfile.h"

#include "platform/imaging/picturefile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace marlo::platform {

namespace {

QString cannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

// True when the name holds nothing of anyone's: no file, or a plain file of
// length 0.
bool nameStillFree(const QByteArray& target)
{
    struct stat status {};
    if (::lstat(target.constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_size == 0;
}

// Moves `temp` to `target` without replacing a file that has content.
int placeWithoutReplacing(const QByteArray& temp, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace rename: a hard link fails
        // the same way on an existing name.
        if (::link(temp.constData(), target.constData()) == 0) {
            ::unlink(temp.constData());
            return 0;
        }
        error = errno;
    }
    if (error == EEXIST && nameStillFree(target)) {
        // The empty file that made the name count as free is taken over.
        if (::rename(temp.constData(), target.constData()) == 0)
            return 0;
        error = errno;
    }
    return error;
}

} // namespace

QString savePictureAsNewFile(const QImage& picture, const QString& path, int formatCode, int bits, int quality)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    if (!nameStillFree(target))
        return cannotWrite(path, qt_error_string(EEXIST));

    // A hidden name of our own in the same folder takes the finished file
    // first, so the last step is one rename.
    QByteArray temp = QFile::encodeName(info.absolutePath()) + "/.marlo-new-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return cannotWrite(path, qt_error_string(errno));
    // The permissions a new file gets; the save keeps those of the file it
    // replaces, here our own placeholder.
    ::fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    ::close(fd);
    const QString tempPath = QFile::decodeName(temp);
    const QString error = savePicture(picture, tempPath, formatCode, bits, quality);
    if (!error.isEmpty()) {
        ::unlink(temp.constData());
        // The reason, said of the file the caller named.
        const QString aboutTemp = cannotWrite(tempPath, QString());
        return error.startsWith(aboutTemp) ? cannotWrite(path, error.mid(aboutTemp.size())) : error;
    }
    const int placed = placeWithoutReplacing(temp, target);
    if (placed != 0) {
        ::unlink(temp.constData());
        return cannotWrite(path, qt_error_string(placed));
    }
    return {};
}

} // namespace marlo::platform
