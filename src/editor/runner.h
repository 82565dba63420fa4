#pragma once

#include "editor/operations.h"

#include <QObject>
#include <QThreadPool>

#include <functional>

namespace marlo::editor {

// Runs the editor's picture operations off the user-interface thread, one at
// a time, in the order they were started. The operation gets a progress
// function that it may call from any thread; the runner passes the values on
// as progress() on its own (the user-interface) thread, and hands the result
// to `done` there too. Nothing here runs a nested event loop.
//
//   runner.start([picture](const Progress& p) { return median(picture, 5, p); },
//                [this](const EditResult& r) { showResult(r); });
//
// An operation started while another runs waits for it. When the runner is
// destroyed it waits for the operation under way and drops the ones still
// waiting; their `done` is not called.
class EditRunner : public QObject {
    Q_OBJECT

public:
    using Operation = std::function<EditResult(const Progress&)>;
    using Done = std::function<void(const EditResult&)>;

    explicit EditRunner(QObject* parent = nullptr);
    ~EditRunner() override;

    void start(Operation operation, Done done);

    // True from start() until the last `done` has been called.
    bool busy() const { return pending_ > 0; }
    // Operations started whose `done` has not run yet (the one under way
    // included).
    int pending() const { return pending_; }

    // Waits for the worker to finish what it has (for tests and shutdown);
    // results still arrive through the event loop.
    void waitForWorker();

signals:
    // 0 when an operation starts, then its rising percentage.
    void progress(int percent);
    // An operation's result was handed to its `done`.
    void finished();
    // busy() became false.
    void idle();

private:
    QThreadPool pool_;
    int pending_ = 0;
};

} // namespace marlo::editor
