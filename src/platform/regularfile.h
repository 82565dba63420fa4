#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>

namespace marlo::platform {

// What identifies one version of a file on disk: the same file not changed
// since keeps all of these.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};

enum class FileOpenResult {
    Opened,
    Missing,    // nothing by that name (or a link to nothing)
    NotRegular, // a folder, FIFO, device or socket
    Failed,     // it exists but cannot be opened (permissions, ...)
};

struct RegularFileOpen {
    FileOpenResult result = FileOpenResult::Failed;
    QString reason;      // readable, empty when opened
    FileVersion version; // of the opened file
    bool ok() const { return result == FileOpenResult::Opened; }
};

// Opens a file named by a setting or a playlist for reading, links followed,
// only when it is a regular file. Opening never waits: a FIFO with no writer,
// a terminal or a device is refused at once and nothing is read from it.
RegularFileOpen openRegularFile(QFile& file, const QString& path);

// The version of the regular file at path now, links followed; nothing when
// there is none.
std::optional<FileVersion> regularFileVersion(const QString& path);

} // namespace marlo::platform
