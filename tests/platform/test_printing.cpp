#include "../cupssupport.h"

#include "platform/printing.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace marlo;

namespace {

TEST(Printing, ListsThePrintersAndTheirPaper)
{
    MARLO_REQUIRE_PDF_QUEUE();
    EXPECT_TRUE(platform::printerNames().contains("PDF"));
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
        const char* server;
        const char* printer;
        const char* reason;
    };
    const Case cases[] = {
        {"127.0.0.1:9", "PDF", ""},
        {nullptr, "NoSuchPrinter", "There is no printer named NoSuchPrinter."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        if (c.server == nullptr && !test::cupsRunning())
            continue;
        if (c.server != nullptr)
            setenv("CUPS_SERVER", c.server, 1);
        QString error;
        EXPECT_FALSE(platform::printerPage(c.printer, {210, 297}, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        platform::PrintJob job;
        job.printer = c.printer;
        job.pdf = "%PDF-1.4\n";
        const platform::PrintResult result = platform::submitPrintJob(job);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.jobId, 0);
        EXPECT_TRUE(result.error.contains(c.reason)) << result.error.toStdString();
        unsetenv("CUPS_SERVER");
    }
}

} // namespace
