#include "../cupssupport.h"

#include "captures/defaultprinter.h"
#include "platform/printing.h"
#include "platform/settingsstore.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>


#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace marlo;
using namespace marlo::captures;

namespace {

// This process keeps its per-user printer settings in a folder of its own:
// HOME and CUPS_SERVERROOT (where root's lpoptions live) point into it before
// anything asks the print system, so the machine's default is never touched.
struct PrinterSettingsFolder {
    std::string root;
    PrinterSettingsFolder()
    {
        char folder[] = "/tmp/marlo-printers-XXXXXX";
        root = mkdtemp(folder) != nullptr ? folder : "/tmp";
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/serverroot");
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("CUPS_SERVERROOT", (root + "/serverroot").c_str(), 1);
        unsetenv("LPDEST");
        unsetenv("PRINTER");
    }
    ~PrinterSettingsFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};
const PrinterSettingsFolder settingsFolder;

constexpr const char* kSecondQueue = "PDF2";

// Makes `name` the default through `changer` and waits for its answer;
// nothing when none came.
std::optional<bool> setThrough(cSetDfltPrinter& changer, const char* name)
{
    auto answer = std::make_shared<std::optional<bool>>();
    changer.SetPrinterAsDefault(QString::fromLatin1(name), [answer](bool ok, const QString&) { *answer = ok; });
    (void)QTest::qWaitFor([&] { return answer->has_value(); }, 30000);
    return *answer;
}

struct DefaultPrinterTest : ::testing::Test {
    platform::CRegSettings store{QString::fromStdString(settingsFolder.root) + "/settings.conf"};

    void SetUp() override
    {
        MARLO_REQUIRE_PDF_QUEUE();
        ASSERT_TRUE(test::queueExists(kSecondQueue)) << "CUPS runs but has no PDF2 queue; scripts/test.sh creates it";
        ASSERT_TRUE(platform::setUserDefaultPrinter({}));
        unsetenv("LPDEST");
    }
    void TearDown() override { unsetenv("LPDEST"); }

    static QString lpstatDefault() { return test::runTool("lpstat", {"-d"}).trimmed(); }
    static void setElsewhere(const char* printer) { test::runTool("lpoptions", {"-d", printer}); }
    QString note(const char* key) const { return store.GetSetting("Printer", key); }
};

TEST_F(DefaultPrinterTest, SetsReadsBackAndRestores)
{
    struct Case {
        const char* before; // the user's default at creation ("" none)
    };
    for (const Case c : {Case{""}, Case{"PDF"}}) {
        SCOPED_TRACE(c.before);
        ASSERT_TRUE(platform::setUserDefaultPrinter(c.before));
        {
            cSetDfltPrinter changer(&store);
            EXPECT_EQ(changer.savedDefault(), c.before);
            EXPECT_EQ(setThrough(changer, kSecondQueue), true);
            EXPECT_EQ(lpstatDefault(), "system default destination: PDF2");
            EXPECT_EQ(platform::defaultPrinter(), kSecondQueue);
            EXPECT_EQ(note("RestorePending"), "True");
            EXPECT_EQ(setThrough(changer, kSecondQueue), true);
            EXPECT_EQ(setThrough(changer, "NoSuchPrinter"), false);
            EXPECT_EQ(platform::userDefaultPrinter(), kSecondQueue);
        }
        // Released: the default it found is back (none: the one it set is gone).
        EXPECT_EQ(platform::userDefaultPrinter(), c.before);
        EXPECT_NE(lpstatDefault(), "system default destination: PDF2");
        EXPECT_EQ(note("RestorePending"), "False");
    }
}

TEST_F(DefaultPrinterTest, ADefaultChangedElsewhereIsLeftAlone)
{
    {
        cSetDfltPrinter changer(&store);
        ASSERT_EQ(setThrough(changer, kSecondQueue), true);
        setElsewhere("PDF");
        // Asking for the printer it set last answers at once, whatever happened.
        bool answered = false;
        changer.SetPrinterAsDefault(QString::fromLatin1(kSecondQueue), [&answered](bool ok, const QString&) { answered = ok; });
        EXPECT_TRUE(answered);
    }
    EXPECT_EQ(platform::userDefaultPrinter(), "PDF");
    EXPECT_EQ(lpstatDefault(), "system default destination: PDF");
}

TEST_F(DefaultPrinterTest, LpdestComesFirst)
{
    setenv("LPDEST", "PDF", 1);
    {
        cSetDfltPrinter changer(&store);
        // The per-user default is written, but printing still goes to PDF.
        EXPECT_EQ(setThrough(changer, kSecondQueue), false);
        EXPECT_EQ(platform::userDefaultPrinter(), kSecondQueue);
        EXPECT_EQ(lpstatDefault(), "system default destination: PDF");
    }
    EXPECT_EQ(platform::userDefaultPrinter(), "");
}

TEST_F(DefaultPrinterTest, ARestoreARunSkippedIsFinishedAtTheNextStart)
{
    struct Case {
        const char* changedBeforeStart; // "" nothing
        const char* afterStart;
    };
    for (const Case c : {Case{"", ""}, Case{"PDF", "PDF"}}) {
        SCOPED_TRACE(c.changedBeforeStart);
        ASSERT_TRUE(platform::setUserDefaultPrinter({}));
        // A run that sets the default and ends without its release.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Never released: the run ends with the change still made.
            auto* changer = new cSetDfltPrinter(&store);
            _exit(setThrough(*changer, kSecondQueue) == true ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(platform::userDefaultPrinter(), kSecondQueue);
        ASSERT_EQ(note("RestorePending"), "True");

        if (*c.changedBeforeStart != '\0')
            setElsewhere(c.changedBeforeStart);
        QObject start;
        const int interfaceCalls = platform::callsOnInterfaceThread();
        finishPendingPrinterRestore(store, &start);
        EXPECT_EQ(platform::callsOnInterfaceThread(), interfaceCalls) << "the start does not wait for the print system";
        EXPECT_TRUE(QTest::qWaitFor([&] { return note("RestorePending") == "False"; }, 30000));
        EXPECT_EQ(platform::userDefaultPrinter(), c.afterStart);
    }
}

TEST_F(DefaultPrinterTest, ASilentPrintSystemHoldsUpNeitherTheEndNorTheNextStart)
{
    auto changer = std::make_unique<cSetDfltPrinter>(&store);
    ASSERT_EQ(setThrough(*changer, kSecondQueue), true);
    const int interfaceCalls = platform::callsOnInterfaceThread();
    {
        test::SilentPrintServer silent;
        ASSERT_TRUE(silent.listening());
        // The end of the run: the release gives up and stays written down.
        changer.reset();
        EXPECT_EQ(note("RestorePending"), "True");
        EXPECT_EQ(platform::userDefaultPrinter(), kSecondQueue);
        // The next start: it asks and goes on at once; the note stays while
        // the print system is silent.
        QObject start;
        finishPendingPrinterRestore(store, &start);
        EXPECT_EQ(platform::callsOnInterfaceThread(), interfaceCalls) << "the print system is asked off the interface thread";
    }
    // Once the print system answers again, the next start puts it right.
    QObject start;
    finishPendingPrinterRestore(store, &start);
    EXPECT_TRUE(QTest::qWaitFor([&] { return note("RestorePending") == "False"; }, 30000));
    EXPECT_EQ(platform::userDefaultPrinter(), "");
}

} // namespace
