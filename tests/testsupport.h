#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace marlo::test {

// Writes bytes to a file, creating or replacing it; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString& path);

} // namespace marlo::test
