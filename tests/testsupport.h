#pragma once

#include <QByteArray>
#include <QEvent>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace marlo::test {

// Writes bytes to a file, creating or replacing it; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString& path);

// Sends `widget` a mouse event at a screen position, with `button` the one
// that changed and `buttons` those held afterwards (as the window system
// reports them); the event goes on to the parents while it is not taken.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons);

// A click as a touchpad tap or a test tool gives it: press and release at
// one place, at once.
void tap(QWidget* widget, QPoint global, Qt::MouseButton button = Qt::LeftButton);

} // namespace marlo::test

#include <chrono>
#include <functional>
#include <string>

namespace marlo::test {

// How long finishesWithin gives work before it counts as blocked (a read of a
// FIFO or a device, which never ends by itself): far longer than the work
// takes on the busiest machine, so that only a block fails, never slowness.
inline constexpr std::chrono::seconds kBlockedAfter{60};

// Runs work on a thread of its own and waits at most limit for it. When it is
// still running then, release is called (to let a blocked read end) and the
// answer is false; a run that still does not end ends the test program with a
// message, since nothing else can stop it.
bool finishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                    const std::function<void()>& release = {});

// What stands where a file is expected, and is not a regular file.
enum class NotAFile { Fifo, LinkToDevZero, LinkToDevUrandom, LinkToPipe, Folder };
std::string notAFileName(NotAFile kind);

// Makes a character device like /dev/null at path, a node of our own to test
// with in place of the system's; false where that is not allowed (not root).
bool makeNullDevice(const QString& path);

// Makes one at path (which must not exist yet); removed again at the end.
class NotAFilePath {
public:
    NotAFilePath(const QString& path, NotAFile kind);
    ~NotAFilePath();
    NotAFilePath(const NotAFilePath&) = delete;
    NotAFilePath& operator=(const NotAFilePath&) = delete;

    bool made() const { return made_; }
    const QString& path() const { return path_; }
    // Lets a reader blocked on it go on: a writer opens and closes the FIFO,
    // the pipe loses its writer. A device cannot be released.
    void release();

private:
    QString path_;
    NotAFile kind_;
    bool made_ = false;
    int pipe_[2] = {-1, -1};
};

} // namespace marlo::test
