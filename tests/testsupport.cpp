/*
 * Helpers shared by the tests: whole-file reads and writes through QFile, synthetic mouse events
 * sent straight to a widget, a runner that tells blocked work from finished work, and a guard that
 * puts a FIFO, a symbolic link to a device or to a pipe, or a folder where a file is expected and
 * removes it on destruction. NotAFilePath::release fits finishesWithin's release callback: it
 * unblocks a read on the FIFO or pipe so that the worker thread can end and be joined.
 */
#include "testsupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <QFile>

namespace marlo::test {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure; the file closes when f goes out of scope.
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The local position comes from the global one through the widget's mapping, so callers give
    // screen coordinates only.
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void tap(QWidget* widget, QPoint global, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonPress, global, button, button);
    // The release reports no buttons held, as after a real release.
    sendMouse(widget, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

} // namespace marlo::test

#include <QDir>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace marlo::test {

bool finishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                    const std::function<void()>& release)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Owned by the thread too, so the flag, mutex and condition outlive any use the thread makes
    // of them.
    auto shared = std::make_shared<Shared>();
    std::thread runner([shared, work] {
        work();
        const std::lock_guard<std::mutex> hold(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock<std::mutex> hold(shared->mutex);
    // The predicate also covers a notify sent before the wait began, and spurious wakeups.
    if (shared->done.wait_for(hold, limit, [&] { return shared->finished; })) {
        hold.unlock();
        runner.join();
        return true;
    }
    // Unlocked so that release runs without holding the mutex the thread needs to report that it
    // finished.
    hold.unlock();
    if (release)
        release();
    hold.lock();
    // A thread still blocked cannot be joined or cancelled, so after ten more seconds the process
    // ends.
    if (!shared->done.wait_for(hold, std::chrono::seconds(10), [&] { return shared->finished; })) {
        std::fputs("A read that should have been refused at once is still running; giving up.\n", stderr);
        std::fflush(stderr);
        // _Exit skips destructors, including that of the still-joinable thread, which would call
        // terminate.
        std::_Exit(1);
    }
    hold.unlock();
    runner.join();
    return false;
}

std::string notAFileName(NotAFile kind)
{
    switch (kind) {
    case NotAFile::Fifo: return "Fifo";
    case NotAFile::LinkToDevZero: return "LinkToDevZero";
    case NotAFile::LinkToDevUrandom: return "LinkToDevUrandom";
    case NotAFile::LinkToPipe: return "LinkToPipe";
    case NotAFile::Folder: return "Folder";
    }
    return "Unknown";
}

bool makeNullDevice(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

NotAFilePath::NotAFilePath(const QString& path, NotAFile kind)
    : path_(path)
    , kind_(kind)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    // Each branch sets made_ only on success, so a failed creation leaves made() false.
    case NotAFile::Fifo: made_ = ::mkfifo(name.constData(), 0600) == 0; break;
    case NotAFile::LinkToDevZero: made_ = ::symlink("/dev/zero", name.constData()) == 0; break;
    case NotAFile::LinkToDevUrandom: made_ = ::symlink("/dev/urandom", name.constData()) == 0; break;
    case NotAFile::LinkToPipe:
        // A link to our own descriptor, as a link to /proc/self/fd/0 is when
        // the standard input is a pipe; nobody writes to it until released.
        if (::pipe2(pipe_, O_CLOEXEC) == 0) {
            // The read end is linked; the write end stays open in pipe_[1], so a reader waits
            // until release closes it.
            const QByteArray target = "/proc/self/fd/" + QByteArray::number(pipe_[0]);
            made_ = ::symlink(target.constData(), name.constData()) == 0;
        }
        break;
    case NotAFile::Folder: made_ = QDir().mkpath(path); break;
    }
}

NotAFilePath::~NotAFilePath()
{
    release();
    // The read end is closed here, not in release, so the link target stays valid while a reader
    // may still use it.
    if (pipe_[0] >= 0)
        ::close(pipe_[0]);
    if (kind_ == NotAFile::Folder)
        QDir(path_).removeRecursively();
    else
        ::unlink(QFile::encodeName(path_).constData());
}

void NotAFilePath::release()
{
    if (kind_ == NotAFile::Fifo) {
        // Succeeds only while a reader has it open: it then sees the end.
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    if (pipe_[1] >= 0) {
        ::close(pipe_[1]);
        // Reset so that the destructor's release does not close it a second time.
        pipe_[1] = -1;
    }
}

} // namespace marlo::test
