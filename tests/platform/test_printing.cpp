/*
 * Exercises the print helpers against CUPS: listing printers and paper on a PDF queue, the error
 * texts given when the server cannot be reached or the printer does not exist, the time-out when a
 * server accepts connections but never answers, and askPrintSystem, which asks off the interface
 * thread and hands the answer back to it. CUPS_SERVER and LPDEST are process-wide environment
 * variables, so each failure case sets them and then unsets them before the next case.
 */
#include "../cupssupport.h"

#include "platform/printing.h"

#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <optional>

using namespace marlo;

namespace {

TEST(Printing, ListsThePrintersAndTheirPaper)
{
    // Every check below assumes a queue named "PDF", which this macro requires before the test
    // goes on.
    MARLO_REQUIRE_PDF_QUEUE();
    EXPECT_TRUE(platform::printerNames().contains("PDF"));
    // Paper is asked for in millimetres, width then height; the queue's medium must match within
    // 0.2 mm, and its name must start with iso_a4_210x297mm.
    const std::optional<platform::PrinterPage> a4 = platform::printerPage("PDF", {210, 297});
    ASSERT_TRUE(a4.has_value());
    EXPECT_EQ(a4->printer, "PDF");
    EXPECT_TRUE(a4->media.startsWith("iso_a4_210x297mm")) << a4->media.toStdString();
    EXPECT_NEAR(a4->paperMm.width(), 210, 0.2);
    EXPECT_NEAR(a4->paperMm.height(), 297, 0.2);
    EXPECT_GE(a4->marginsMm.left(), 0);
    // JIS B5: the queue's own medium of about that size.
    const std::optional<platform::PrinterPage> b5 = platform::printerPage("PDF", {182, 257});
    ASSERT_TRUE(b5.has_value());
    EXPECT_NEAR(b5->paperMm.width(), 182, 1) << b5->media.toStdString();
    EXPECT_NEAR(b5->paperMm.height(), 257, 1) << b5->media.toStdString();
}

TEST(Printing, FailuresCarryTheirReason)
{
    struct Case {
        const char* server; // CUPS_SERVER, or the scheduler that runs
        const char* lpdest; // the default printer named, or none
        // The printer named in both the page query and the print job; it may be empty.
        const char* printer;
        // Text that both errors must contain; for the server cases it must also equal the printer
        // list's error exactly.
        const char* reason;
    };
    const Case cases[] = {
        // Nothing listens there: the server is named, not a missing printer.
        {"127.0.0.1:9", nullptr, "PDF", "The print system (CUPS at 127.0.0.1:9) cannot be reached."},
        {"127.0.0.1:9", "PDF", "", "The print system (CUPS at 127.0.0.1:9) cannot be reached."},
        {"/nonexistent/cups.sock", nullptr, "", "The print system (CUPS at /nonexistent/cups.sock) cannot be reached."},
        {nullptr, nullptr, "NoSuchPrinter", "There is no printer named NoSuchPrinter."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        // The missing-printer case needs a real scheduler to answer, so it is skipped when none
        // runs.
        if (c.server == nullptr && !test::cupsRunning())
            continue;
        if (c.server != nullptr)
            setenv("CUPS_SERVER", c.server, 1);
        if (c.lpdest != nullptr)
            setenv("LPDEST", c.lpdest, 1);
        QString error;
        // On failure printerPage returns no value and writes its reason through the error pointer.
        EXPECT_FALSE(platform::printerPage(c.printer, {210, 297}, &error).has_value());
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        platform::PrintJob job;
        job.printer = c.printer;
        job.pdf = "%PDF-1.4\n";
        // A failed job must report ok as false and a job id of 0, with the same reason text.
        const platform::PrintResult result = platform::submitPrintJob(job);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.jobId, 0);
        EXPECT_TRUE(result.error.contains(c.reason)) << result.error.toStdString();
        // The list is checked only in the server cases, where listing itself fails: no names, and
        // exactly the reason as its error.
        if (c.server != nullptr) {
            const platform::PrinterList list = platform::printerList();
            EXPECT_TRUE(list.names.isEmpty());
            EXPECT_EQ(list.error, QString::fromLatin1(c.reason));
        }
        // Cleared after every case, so a server named for one case does not reach the next.
        unsetenv("CUPS_SERVER");
        unsetenv("LPDEST");
    }
}

TEST(Printing, AServerThatDoesNotAnswerIsGivenUpInTime)
{
    // A server that accepts connections but never replies; its path appears in the expected
    // message.
    test::SilentPrintServer silent;
    ASSERT_TRUE(silent.listening());
    const QString reason = QStringLiteral("The print system (CUPS at %1) does not answer.").arg(silent.path());
    // The questions at once, each on a thread of its own, as the program asks them.
    auto list = std::async(std::launch::async, [] { return platform::printerList(); });
    auto page = std::async(std::launch::async, [] {
        QString error;
        // An empty printer name is passed; only the error text is returned.
        platform::printerPage({}, {210, 297}, &error);
        return error;
    });
    auto print = std::async(std::launch::async, [] {
        platform::PrintJob job;
        job.pdf = "%PDF-1.4\n";
        return platform::submitPrintJob(job);
    });
    auto setDefault = std::async(std::launch::async, [] {
        QString error;
        return std::make_pair(platform::setUserDefaultPrinter(QStringLiteral("PDF"), &error), error);
    });
    EXPECT_EQ(list.get().error, reason);
    EXPECT_EQ(page.get(), reason);
    const platform::PrintResult printed = print.get();
    EXPECT_FALSE(printed.ok);
    EXPECT_EQ(printed.error, reason);
    const auto [set, why] = setDefault.get();
    EXPECT_FALSE(set);
    EXPECT_EQ(why, reason); // the calls' own time-out, not libcups's, ended them
}

TEST(Printing, AnswersComeBackOnTheInterfaceThreadWhileItRuns)
{
    test::SilentPrintServer silent;
    ASSERT_TRUE(silent.listening());
    // Counts how often the print system was asked on the interface thread, so the unchanged count
    // below shows that this question ran elsewhere.
    const int interfaceCalls = platform::callsOnInterfaceThread();
    std::optional<platform::PrinterList> answered;
    QThread* answeredOn = nullptr;
    // A receiver destroyed right after asking; its answer must be dropped rather than delivered to
    // an object that no longer exists.
    auto gone = std::make_unique<QObject>();
    int answersAfterGone = 0;
    QObject context;
    // The callback must run on the context object's thread, which here is the test's own;
    // answeredOn records where it ran.
    platform::askPrintSystem<platform::PrinterList>(&context, &platform::printerList,
                                                    [&](const platform::PrinterList& list) {
                                                        answered = list;
                                                        answeredOn = QThread::currentThread();
                                                    });
    // The returned shared_future shows when the worker is done, so the test knows the dropped
    // answer has had its chance to be posted.
    const std::shared_future<void> goneAsked = platform::askPrintSystem<platform::PrinterList>(
        gone.get(), &platform::printerList, [&](const platform::PrinterList&) { ++answersAfterGone; });
    gone.reset(); // its answer, when it comes, is dropped
    EXPECT_FALSE(answered.has_value()) << "asking does not wait for the answer";
    // Waiting runs the event loop, which is what lets the posted answer reach the callback; up to
    // 60 seconds allows for the silent server's time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 60000));
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_TRUE(answered->error.contains("does not answer"));
    EXPECT_EQ(platform::callsOnInterfaceThread(), interfaceCalls) << "the print system was asked off the interface thread";
    // Once the other question is done too, its answer has been posted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return goneAsked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    // Handles anything posted for the destroyed receiver; the counter staying at 0 shows that the
    // answer was dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(answersAfterGone, 0);
}

} // namespace
