/*
 * Tests for EditRunner, which runs queued edit operations one at a time on another thread. Each
 * result goes to an answer callback on the thread that called start. The tests check that jobs run
 * in start order and never overlap. They also check that progress percentages arrive in order from
 * 0 to 100, and that a std::bad_alloc thrown by a job comes back as NotEnoughMemory. Destroying
 * the runner must wait for the running job and drop every answer still owed.
 */
#include "editor/runner.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace marlo::editor;

namespace {

// Each pixel comes from its coordinates, so every run gets the same varied input.
QImage picture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
    return image;
}

// Each wait for the worker gives up after 20 seconds, and the assertion that called it then fails.
constexpr int kDeadlineMs = 20000;

} // namespace

TEST(EditRunner, RunsOneOperationAtATimeOffTheInterfaceThreadAndAnswersOnIt)
{
    EditRunner runner;
    QSignalSpy idle(&runner, &EditRunner::idle);
    // active counts jobs running at this moment, and mostActive keeps its peak, so a peak of 1
    // shows the jobs never overlapped.
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    std::vector<QThread*> workers;
    std::vector<int> order;
    std::vector<QThread*> answeredOn;
    const QImage in = picture();
    for (int i = 0; i < 3; ++i) {
        runner.start(
            [&, i](const Progress& progress) {
                const int now = ++active;
                mostActive = std::max(mostActive.load(), now);
                workers.push_back(QThread::currentThread());
                // The window size 5 + i gives each job different work.
                EditResult result = median(in, 5 + i, progress);
                --active;
                return result;
            },
            [&, i](const EditResult& result) {
                EXPECT_TRUE(result.ok());
                order.push_back(i);
                answeredOn.push_back(QThread::currentThread());
            });
    }
    // The runner reports busy as soon as start returns, before the event loop has run.
    EXPECT_TRUE(runner.busy());
    // qWaitFor runs the event loop, and that is how the answers reach this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, kDeadlineMs));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mostActive.load(), 1);
    for (QThread* thread : workers)
        EXPECT_NE(thread, QThread::currentThread());
    for (QThread* thread : answeredOn)
        EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_FALSE(runner.busy());
    // idle fires once, when the queue is empty, and not after each job.
    EXPECT_EQ(idle.count(), 1);
}

TEST(EditRunner, PassesProgressOnInOrder)
{
    EditRunner runner;
    std::vector<int> seen;
    QObject::connect(&runner, &EditRunner::progress, [&](int percent) { seen.push_back(percent); });
    bool done = false;
    const QImage in = picture();
    runner.start([&](const Progress& progress) { return oilPaint(in, 9, progress); },
                 [&](const EditResult&) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kDeadlineMs));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(EditRunner, AnOperationThatRunsOutOfMemoryGivesTheMemoryError)
{
    EditRunner runner;
    EditResult answer;
    bool done = false;
    // The exception is thrown on the worker, and the runner must turn it into an ordinary result.
    runner.start([](const Progress&) -> EditResult { throw std::bad_alloc(); },
                 [&](const EditResult& result) {
                     answer = result;
                     done = true;
                 });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kDeadlineMs));
    EXPECT_EQ(answer.error, EditError::NotEnoughMemory);
}

TEST(EditRunner, DestroyingItWaitsForTheWorkerAndCallsNoMoreAnswers)
{
    // Holding the runner in a unique_ptr lets the test destroy it while a job is still running.
    auto runner = std::make_unique<EditRunner>();
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    int answers = 0;
    for (int i = 0; i < 2; ++i)
        runner->start(
            [&](const Progress&) {
                started = true;
                while (!release)
                    std::this_thread::yield();
                return EditResult{picture(), EditError::None};
            },
            [&](const EditResult&) { ++answers; });
    // Waiting until the first job has started makes the destruction happen mid-run, with the
    // second job still queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, kDeadlineMs));
    // The job is released before reset, so the destructor's wait can finish.
    release = true;
    runner.reset();
    // Any answers already queued would be delivered here, yet none may arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}
