#pragma once

// Opening a document with the desktop's program for it.

#include <QString>

#include <functional>

class QObject;

namespace marlo::platform {

// The desktop's opener, found on the PATH.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Starts `opener` with the document's path as its one argument (a program
// run directly, never through a shell) and returns at once. When the opener
// has ended, `done` is called on the calling thread with whether it
// reported success (ended normally with status 0); an opener that cannot be
// started fails too. Nothing is called once the context is gone. The opener
// stays the desktop's: it is not stopped when the context goes.
void openDocument(const QString& path, QObject* context, std::function<void(bool opened)> done,
                  const QString& opener = QString::fromLatin1(kDesktopOpener));

} // namespace marlo::platform
