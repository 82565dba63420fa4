/*
 * Tests the settings store's everyday behaviour and its handling of writers running at the same
 * time. The fixture hands out stores bound to a file under cfg in a temporary folder, with fixed
 * company and application names that form the section path. Tests save and read through one store,
 * then check what a fresh store or the raw file shows. The race tests run this same executable
 * again as helper processes, picking a disabled helper test through gtest flags and passing the
 * file, prefix, count and hold time in environment variables.
 */
#include "platform/settingsstore.h"
#include "platform/imaging/filecommit.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

using marlo::platform::CRegSettings;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The fixture does not create cfg; the store must make it on the first write, and tests may
    // put a plain file there instead.
    QString file() const { return dir.filePath(QStringLiteral("cfg/Marlo.conf")); }
    CRegSettings store() const
    {
        CRegSettings s(file());
        s.setCompany(QStringLiteral("Fenwright Software"));
        s.setAppName(QStringLiteral("Marlo v2.1"));
        return s;
    }
};

TEST_F(SettingsStoreTest, FirstRunReadsDefaultsAndWritesNothing)
{
    const CRegSettings s = store();
    // With no file, a read returns the given default, or an empty text when none is given, and
    // reading never creates the file.
    EXPECT_EQ(s.GetSetting("Options", "Ext", ".bmp"), ".bmp");
    EXPECT_EQ(s.GetSetting("Options", "Missing"), "");
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(SettingsStoreTest, AwkwardTextsRoundTrip)
{
    // Each value holds something a line-based file could misread: line breaks, equals signs,
    // section brackets, non-ASCII text, quotes and backslashes, edge blanks, a comment marker and
    // a Windows path.
    const QStringList values = {
        QStringLiteral("line one\nline two\r\nthree"),
        QStringLiteral("a=b=c"),
        QStringLiteral("[Not a section]"),
        QStringLiteral("Grüße, 日本語, ñ"),
        QStringLiteral("\"quoted\" and \\back\\slashes\\"),
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral("; looks like a comment"),
        QStringLiteral("C:\\Users\\x\\AutoSave"),
    };
    CRegSettings s = store();
    for (int i = 0; i < values.size(); ++i)
        ASSERT_TRUE(s.SaveSetting("Options", QStringLiteral("Key%1").arg(i), values[i]));
    // A fresh store can only read the file, so this checks the written form rather than memory.
    const CRegSettings fresh = store();
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(fresh.GetSetting("Options", QStringLiteral("Key%1").arg(i), "default"), values[i]) << i;
}

TEST_F(SettingsStoreTest, KeysThemselvesMayHoldAwkwardCharacters)
{
    CRegSettings s = store();
    // The key holds an equals sign, quotes, a blank and brackets; a new store must still find it.
    const QString key = QStringLiteral("we=ird \"key\" [x]");
    ASSERT_TRUE(s.SaveSetting("Options", key, "v"));
    EXPECT_EQ(store().GetSetting("Options", key), "v");
}

TEST_F(SettingsStoreTest, EmptyValueReadsAsTheDefault)
{
    CRegSettings s = store();
    s.SaveSetting("Options", "OldFolder", "/somewhere");
    // A saved empty text reads as missing, so the default comes back instead of the empty value.
    s.SaveSetting("Options", "OldFolder", "");
    EXPECT_EQ(s.GetSetting("Options", "OldFolder", "/default"), "/default");
}

TEST_F(SettingsStoreTest, TextEndsAtFirstNul)
{
    CRegSettings s = store();
    // Values are cut at the first NUL: a trailing NUL gives the same "abc" as none, and "ab\0cd"
    // keeps only "ab".
    s.SaveSetting("Options", "WithNul", QStringLiteral("abc") + QChar(u'\0'));
    s.SaveSetting("Options", "Without", QStringLiteral("abc"));
    s.SaveSetting("Options", "Middle", QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"));
    EXPECT_EQ(s.GetSetting("Options", "WithNul"), "abc");
    EXPECT_EQ(s.GetSetting("Options", "Without"), "abc");
    EXPECT_EQ(s.GetSetting("Options", "Middle"), "ab");
}

TEST_F(SettingsStoreTest, SectionsStarAndKeyPath)
{
    CRegSettings s = store();
    // An empty section writes under the application's own section path, and the key "*" is stored
    // as the @ line, as the file checks below show.
    s.SaveSetting("", "Top", "root value");
    s.SaveSetting("Options", "*", "unnamed");
    s.SaveSetting("Options", "Top", "options value");
    EXPECT_EQ(s.GetSetting("", "Top"), "root value");
    EXPECT_EQ(s.GetSetting("Options", "*"), "unnamed");
    EXPECT_EQ(s.GetSetting("Options", "Top"), "options value");

    // The raw file shows the section paths and the @ form of the "*" key.
    const QString text = QString::fromUtf8(marlo::test::readFile(file()));
    EXPECT_TRUE(text.contains("[Software\\Fenwright Software\\Marlo v2.1]"));
    EXPECT_TRUE(text.contains("[Software\\Fenwright Software\\Marlo v2.1\\Options]"));
    EXPECT_TRUE(text.contains("@=\"unnamed\""));
}

TEST_F(SettingsStoreTest, CompanyAndAppNameAreTrimmedAndEmptyRestoresDefaults)
{
    CRegSettings s(file());
    // Blanks around the names are trimmed, and the trimmed names form the section path in the
    // file.
    s.setCompany(QStringLiteral("  Acme  "));
    s.setAppName(QStringLiteral(" Tool "));
    EXPECT_EQ(s.Company(), "Acme");
    EXPECT_EQ(s.AppName(), "Tool");
    s.SaveSetting("Options", "K", "v");
    EXPECT_TRUE(QString::fromUtf8(marlo::test::readFile(file())).contains("[Software\\Acme\\Tool\\Options]"));

    // An empty company restores the store's default company; an empty application name restores a
    // non-empty default.
    s.setCompany(QString());
    EXPECT_EQ(s.Company(), "Fenwright Software");
    s.setAppName(QString());
    EXPECT_FALSE(s.AppName().isEmpty());
}

TEST_F(SettingsStoreTest, TwoCopiesKeepEachOthersValues)
{
    // The two stores write in turn; each write must keep the other's earlier value, so a store
    // must not write its own stale copy over another's change.
    CRegSettings first = store();
    CRegSettings second = store();
    first.SaveSetting("Options", "Ext", ".png");
    second.SaveSetting("Options", "OpThumb", "2");
    first.SaveSetting("Options", "AutoSave", "True");
    const CRegSettings reader = store();
    EXPECT_EQ(reader.GetSetting("Options", "Ext"), ".png");
    EXPECT_EQ(reader.GetSetting("Options", "OpThumb"), "2");
    EXPECT_EQ(reader.GetSetting("Options", "AutoSave"), "True");
}

TEST_F(SettingsStoreTest, HandEditedFileIsRead)
{
    QDir().mkpath(dir.filePath("cfg"));
    // Hand-written text: a comment line, a lower-case section path, blanks around the equals sign
    // and the value, unquoted keys, and a line with no equals sign that is ignored.
    ASSERT_TRUE(marlo::test::writeFile(file(),
        "; edited by hand\n"
        "[software\\fenwright software\\marlo v2.1\\options]\n"
        "fadeouts = maybe\n"
        "\"Ext\"=\".png\"\n"
        "   SFontName=Deja Vu Sans   \n"
        "garbage line without equals\n"));
    const CRegSettings s = store();
    // Key names match regardless of case, so fadeouts is found as FadeOuts.
    EXPECT_EQ(s.GetSetting("Options", "FadeOuts"), "maybe");
    EXPECT_EQ(s.GetSetting("Options", "Ext"), ".png");
    EXPECT_EQ(s.GetSetting("Options", "SFontName"), "Deja Vu Sans");
}

TEST_F(SettingsStoreTest, WriteThatCannotHappenReportsFailureAndLeavesNoFile)
{
    // The folder the file should live in is a plain file.
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("cfg"), "not a folder"));
    CRegSettings s = store();
    // With cfg a plain file the folder cannot be made, so SaveSetting returns false and reads
    // still give the default.
    EXPECT_FALSE(s.SaveSetting("Options", "Ext", ".png"));
    EXPECT_EQ(s.GetSetting("Options", "Ext", ".bmp"), ".bmp");
}

TEST_F(SettingsStoreTest, ReplacingAValueLeavesNoTemporaryFilesBehind)
{
    CRegSettings s = store();
    for (int i = 0; i < 5; ++i)
        s.SaveSetting("Options", "Counter", QString::number(i));
    // Hidden files are listed too, so a temporary or lock file left beside the settings file would
    // fail the check.
    const QStringList entries = QDir(dir.filePath("cfg")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{QStringLiteral("Marlo.conf")});
    EXPECT_EQ(s.GetSetting("Options", "Counter"), "4");
}

// The store writes through the program's one file commit: a write that fails
// halfway (a full disk) keeps the old file whole, leaves no temporary file,
// and says so.
TEST_F(SettingsStoreTest, AWriteThatFailsHalfwayKeepsTheOldFileAndLeavesNothingElse)
{
    CRegSettings s = store();
    ASSERT_TRUE(s.SaveSetting("Options", "Ext", ".png"));
    const QByteArray before = marlo::test::readFile(file());
    {
        // The callback answers ENOSPC for the Write step and 0 for every other step; the scope
        // ends the injected fault before the checks below.
        marlo::platform::CommitFaultForTesting full(
            [](marlo::platform::CommitStep step) { return step == marlo::platform::CommitStep::Write ? ENOSPC : 0; });
        EXPECT_FALSE(s.SaveSetting("Options", "Ext", ".jpg"));
    }
    EXPECT_EQ(marlo::test::readFile(file()), before);
    // The store's own read still gives ".png", so the failed write did not change what it serves.
    EXPECT_EQ(s.GetSetting("Options", "Ext"), ".png");
    EXPECT_EQ(QDir(dir.filePath("cfg")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Marlo.conf")});
}

// Racing writers run in processes of their own: this same test program, run
// with only one of the tests below, told what to do through its environment.
constexpr char kRaceFile[] = "MARLO_SETTINGS_RACE_FILE";
// The prefix for value names, the number of values to write, and the slow writer's hold time in
// milliseconds.
constexpr char kRacePrefix[] = "MARLO_SETTINGS_RACE_PREFIX";
constexpr char kRaceCount[] = "MARLO_SETTINGS_RACE_COUNT";
constexpr char kRaceHoldMs[] = "MARLO_SETTINGS_RACE_HOLD_MS";

CRegSettings raceStore(const QString& file)
{
    // Same company and application as the fixture's store, so helpers and parent write the same
    // section path.
    CRegSettings s(file);
    s.setCompany(QStringLiteral("Fenwright Software"));
    s.setAppName(QStringLiteral("Marlo v2.1"));
    return s;
}

// Writes <prefix>0 .. <prefix>N-1 and fails when any write failed.
TEST(SettingsHelperProcess, DISABLED_Writer)
{
    // Helpers take everything from the environment; with no file named they fail at once.
    const QString file = qEnvironmentVariable(kRaceFile);
    ASSERT_FALSE(file.isEmpty());
    CRegSettings s = raceStore(file);
    const QString prefix = qEnvironmentVariable(kRacePrefix);
    const int count = qEnvironmentVariableIntValue(kRaceCount);
    int failures = 0;
    for (int i = 0; i < count; ++i)
        failures += s.SaveSetting("Race", prefix + QString::number(i), QString::number(i)) ? 0 : 1;
    EXPECT_EQ(failures, 0);
}

// Another copy on a slow disk: takes the lock again and again and holds it a
// while each time; says "locked" once it holds it the first time. With a hold
// time of 0 it keeps the lock until it is killed.
TEST(SettingsHelperProcess, DISABLED_SlowWriter)
{
    const QString file = qEnvironmentVariable(kRaceFile);
    ASSERT_FALSE(file.isEmpty());
    const int holdMs = qEnvironmentVariableIntValue(kRaceHoldMs);
    // Locks the settings file's name plus ".lock" directly, the same lock file the store's writes
    // must respect.
    QLockFile lock(file + QStringLiteral(".lock"));
    for (bool first = true;; first = false) {
        // tryLock(0) polls without waiting, and the loop retries every millisecond until the lock
        // is free.
        while (!lock.tryLock(0))
            QThread::msleep(1);
        if (first) {
            // Flushed at once, so the parent reading the pipe sees the line while the lock is
            // held.
            std::fputs("locked\n", stdout);
            std::fflush(stdout);
        }
        if (holdMs == 0)
            for (;;)
                QThread::sleep(1);
        QThread::msleep(static_cast<unsigned long>(holdMs));
        lock.unlock();
        // A 3 ms gap after each release gives other writers a chance to take the lock.
        QThread::msleep(3);
    }
}

class SettingsRace : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("Marlo.conf")); }

    // Starts this executable again with a filter that picks one disabled helper; stderr is
    // forwarded, and stdout stays readable for the "locked" line and failure output.
    std::unique_ptr<QProcess> start(const char* helper, const QString& prefix, int count,
                                    int holdMs = 0)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kRaceFile), file());
        environment.insert(QString::fromLatin1(kRacePrefix), prefix);
        environment.insert(QString::fromLatin1(kRaceCount), QString::number(count));
        environment.insert(QString::fromLatin1(kRaceHoldMs), QString::number(holdMs));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=SettingsHelperProcess.DISABLED_") +
                            QLatin1String(helper),
                        QStringLiteral("--gtest_also_run_disabled_tests")});
        // ASSERT_* cannot be used in a function that returns a value, so a failed start is
        // recorded with EXPECT and the process is still returned.
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Waits until a slow writer holds the lock.
    static bool holdsTheLock(QProcess& process)
    {
        // Reads whole lines until "locked" appears; gives false if no output arrives within 10
        // seconds.
        for (;;) {
            while (!process.canReadLine())
                if (!process.waitForReadyRead(10000))
                    return false;
            if (process.readLine() == "locked\n")
                return true;
        }
    }

    static void stop(QProcess& process)
    {
        // Killing gives the helper no chance to release its lock, which the stale-lock tests rely
        // on.
        process.kill();
        process.waitForFinished();
    }

    static bool finishedCleanly(QProcess& process)
    {
        // Waits up to 60 seconds, then requires a normal exit with code 0, which the helper gives
        // only when all its gtest checks passed.
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // Writes count values as <prefix>N; the number of writes that failed.
    int writeMany(const QString& prefix, int count)
    {
        CRegSettings s = raceStore(file());
        int failures = 0;
        // Counts false returns; the race tests expect none.
        for (int i = 0; i < count; ++i)
            failures += s.SaveSetting("Race", prefix + QString::number(i), QString::number(i)) ? 0 : 1;
        return failures;
    }

    // How many of <prefix>0 .. <prefix>N-1 hold their own number.
    int valuesKept(const QString& prefix, int count)
    {
        const CRegSettings s = raceStore(file());
        int kept = 0;
        for (int i = 0; i < count; ++i)
            kept += s.GetSetting("Race", prefix + QString::number(i)) == QString::number(i) ? 1 : 0;
        return kept;
    }
};

TEST_F(SettingsRace, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kCount = 300;
    // The helper and this process each write 300 keys, with different prefixes, into the same
    // section at the same time; none of the 600 may be lost, and no other file may remain.
    const auto other = start("Writer", QStringLiteral("Other"), kCount);
    EXPECT_EQ(writeMany(QStringLiteral("Here"), kCount), 0);
    EXPECT_TRUE(finishedCleanly(*other)) << other->readAllStandardOutput().toStdString();
    EXPECT_EQ(valuesKept(QStringLiteral("Here"), kCount), kCount);
    EXPECT_EQ(valuesKept(QStringLiteral("Other"), kCount), kCount);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Marlo.conf")});
}

TEST_F(SettingsRace, WritesGetThroughACopyThatKeepsTakingTheLock)
{
    // The other copy holds the lock for 40 ms at a time with short gaps, for
    // longer than the time-out; every write here still finds a gap.
    const auto slow = start("SlowWriter", {}, 0, 40);
    // Waits until the helper holds the lock first, so every write here meets contention.
    ASSERT_TRUE(holdsTheLock(*slow));
    const int failures = writeMany(QStringLiteral("Here"), 10);
    stop(*slow);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(valuesKept(QStringLiteral("Here"), 10), 10);
}

TEST_F(SettingsRace, ALockWhoseOwnerDiedIsTakenOver)
{
    // A hold time of 0 makes the helper keep the lock until it is killed.
    const auto owner = start("SlowWriter", {}, 0, 0);
    ASSERT_TRUE(holdsTheLock(*owner));
    stop(*owner); // killed while holding the lock: its lock file stays behind
    // The kill leaves the lock file in place; the save below must still succeed even though that
    // file exists.
    ASSERT_TRUE(QFile::exists(file() + QStringLiteral(".lock")));
    CRegSettings s = raceStore(file());
    EXPECT_TRUE(s.SaveSetting("Race", "AfterTheCrash", "1"));
    EXPECT_EQ(s.GetSetting("Race", "AfterTheCrash"), "1");
}

TEST_F(SettingsRace, ALockFileLeftEmptyIsTakenOverOnceItIsOld)
{
    // An owner killed between making the lock file and writing itself into it.
    const QString lockFile = file() + QStringLiteral(".lock");
    // An empty lock file names no owner; dated 5 seconds back, it is old enough to be taken over.
    ASSERT_TRUE(marlo::test::writeFile(lockFile, QByteArray()));
    QFile old(lockFile);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-5),
                                QFileDevice::FileModificationTime));
    old.close();
    CRegSettings s = raceStore(file());
    EXPECT_TRUE(s.SaveSetting("Race", "AfterTheCrash", "1"));
    EXPECT_EQ(s.GetSetting("Race", "AfterTheCrash"), "1");
}

TEST_F(SettingsRace, ALiveOwnerKeepsItsLockHoweverLongItHoldsIt)
{
    const auto owner = start("SlowWriter", {}, 0, 0);
    ASSERT_TRUE(holdsTheLock(*owner));
    // Older than any lock file left behind.
    QFile held(file() + QStringLiteral(".lock"));
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    // Backdating the live owner's lock file makes it look as old as the empty one above, so only
    // its owner being alive can keep the store from taking it.
    ASSERT_TRUE(held.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
    held.close();
    CRegSettings s = raceStore(file());
    // While the owner lives the save gives up and returns false.
    EXPECT_FALSE(s.SaveSetting("Race", "WhileHeld", "1"));
    stop(*owner);
    // Nothing was written, so the default is read after the owner is stopped.
    EXPECT_EQ(s.GetSetting("Race", "WhileHeld", "none"), "none");
}

TEST_F(SettingsRace, WritersKeepGoingWhileAnotherIsKilledAndRestarted)
{
    constexpr int kCount = 200;
    const auto steady = start("Writer", QStringLiteral("Steady"), kCount);
    for (int round = 0; round < 4; ++round) {
        // Each round starts a writer with far more values than it can finish and kills it partway,
        // perhaps while it holds the lock; this process's 20 writes per round must all still
        // succeed.
        const auto victim = start("Writer", QStringLiteral("Victim"), 100000);
        EXPECT_EQ(writeMany(QStringLiteral("Here%1_").arg(round), 20), 0);
        stop(*victim);
    }
    // The steady writer exits cleanly only if none of its 200 writes failed.
    EXPECT_TRUE(finishedCleanly(*steady)) << steady->readAllStandardOutput().toStdString();
    EXPECT_EQ(valuesKept(QStringLiteral("Steady"), kCount), kCount);
}

} // namespace
