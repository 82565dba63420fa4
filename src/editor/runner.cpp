/*
 * Queues each operation on a pool with a single thread, so operations run one at a time in the
 * order they were started. Progress and results are posted back to the runner's own thread with
 * queued invocations. pending_ is touched only on that thread: start() raises it, and it drops
 * just before `done` runs, which then drives finished() and idle().
 */
#include "editor/runner.h"

#include <QMetaObject>
#include <QRunnable>

#include <new>
#include <utility>

namespace marlo::editor {

EditRunner::EditRunner(QObject* parent) : QObject(parent)
{
    pool_.setMaxThreadCount(1);
    // An expiry timeout of -1 keeps the one thread alive between operations instead of retiring
    // it.
    pool_.setExpiryTimeout(-1);
}

EditRunner::~EditRunner()
{
    pool_.clear();
    pool_.waitForDone();
}

void EditRunner::start(Operation operation, Done done)
{
    ++pending_;
    pool_.start([this, operation = std::move(operation), done = std::move(done)]() mutable {
        const Progress report = [this](int percent) {
            QMetaObject::invokeMethod(this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
        };
        EditResult result;
        try {
            result = operation(report);
        } catch (const std::bad_alloc&) {
            result = {QImage(), EditError::NotEnoughMemory};
        }
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), done = std::move(done)] {
                --pending_;
                if (done)
                    done(result);
                emit finished();
                if (pending_ == 0)
                    emit idle();
            },
            Qt::QueuedConnection);
    });
}

void EditRunner::waitForWorker()
{
    pool_.waitForDone();
}

} // namespace marlo::editor
