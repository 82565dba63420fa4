// What a commit leaves on disk when the name holds something that is not a
// regular file, and when the program dies in the middle of one.

#include "platform/imaging/filecommit.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace marlo::platform;
using marlo::test::readFile;
using marlo::test::writeFile;

namespace {

struct stat statusOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_mode = 0;
    return status;
}

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".marlo-save-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

TEST(CommitFile, ANameThatIsNotARegularFileIsRefusedAndKept)
{
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("node"));
    // A device node of our own; links below point at it.
    const bool haveNode = marlo::test::makeNullDevice(node);
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::link(fifo, dir.filePath(QStringLiteral("link-to-fifo"))));
    if (haveNode) {
        ASSERT_TRUE(QFile::link(node, dir.filePath(QStringLiteral("link-to-node"))));
    }

    struct Case {
        const char* name;
        const char* reason;
    };
    std::vector<Case> cases = {{"fifo", "it is not a regular file."},
                               {"link-to-fifo", "it is not a regular file."},
                               {"folder", "it is a folder."}};
    if (haveNode) {
        cases.push_back({"node", "it is not a regular file."});
        cases.push_back({"link-to-node", "it is not a regular file."});
    }
    const QStringList before = everything(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const struct stat was = statusOf(path);
        const struct stat pointedAt = statusOf(QFileInfo(path).canonicalFilePath());
        EXPECT_EQ(commitFile(path, "forty bytes of settings that must not land").toStdString(),
                  cannotWrite(path, QString::fromLatin1(c.reason)).toStdString());
        bool taken = false;
        EXPECT_FALSE(commitNewFile(path, "a new file", &taken).isEmpty());
        EXPECT_TRUE(taken);
        // Still the same thing: the same kind, the same inode, the same device numbers.
        const struct stat now = statusOf(path);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_rdev, was.st_rdev);
        const struct stat pointedNow = statusOf(QFileInfo(path).canonicalFilePath());
        EXPECT_EQ(pointedNow.st_mode, pointedAt.st_mode);
        EXPECT_EQ(pointedNow.st_ino, pointedAt.st_ino);
    }
    EXPECT_EQ(everything(dir.path()).join(QLatin1Char(' ')).toStdString(),
              before.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(everything(folder).isEmpty());
    if (!haveNode)
        GTEST_SKIP() << "no device node could be made here; FIFOs and folders were checked";
}

// Where a commit is stopped in a child process that is then killed.
struct KillPoint {
    const char* name;
    bool unnamed;     // false: as on a file system without unnamed files
    CommitStep step; // the child stops when asked about this step ...
    int call;        // ... for the call-th time (from 1)
    // Whether the dead commit leaves a hidden file, replacing a file / making a new one.
    bool leavesAFileReplacing;
    bool leavesAFileNew;
};

// Starts a commit of `bytes` to `path` in a child process and stops it at the
// point; the child is left stopped there. Returns its id, or -1 when it did
// not reach the point.
pid_t commitStoppedAt(const QString& path, const QByteArray& bytes, bool newFile, const KillPoint& point)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        int calls = 0;
        const CommitFaultForTesting stop([&](CommitStep step) {
            if (step == CommitStep::Create && !point.unnamed)
                return EOPNOTSUPP;
            if (step == point.step && ++calls == point.call) {
                const char reached = 1;
                if (::write(ready[1], &reached, 1) == 1)
                    for (;;)
                        ::pause();
            }
            return 0;
        });
        bool taken = false;
        if (newFile)
            commitNewFile(path, bytes, &taken);
        else
            commitFile(path, bytes);
        ::_exit(0);
    }
    ::close(ready[1]);
    char reached = 0;
    pollfd wait{ready[0], POLLIN, 0};
    const bool stopped = child > 0 && ::poll(&wait, 1, 30000) == 1 && ::read(ready[0], &reached, 1) == 1;
    ::close(ready[0]);
    if (!stopped && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return stopped ? child : -1;
}

TEST(CommitFile, AProgramKilledMidCommitLeavesNothingAfterTheNextCommit)
{
    const KillPoint points[] = {
        {"unnamed, writing", true, CommitStep::Write, 2, false, false},
        // A new file gets no name before its own.
        {"unnamed, before the rename", true, CommitStep::Rename, 1, true, false},
        {"named, writing", false, CommitStep::Write, 2, true, true},
        {"named, before the rename", false, CommitStep::Rename, 1, true, true},
    };
    const QByteArray bytes(3 * kCommitChunkBytes, 'n');
    for (const KillPoint& point : points) {
        for (const bool newFile : {false, true}) {
            SCOPED_TRACE(std::string(point.name) + (newFile ? ", new file" : ", replacing"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("auto1.jpg"));
            if (!newFile) {
                ASSERT_TRUE(writeFile(path, "the file before"));
            }
            const QStringList before = everything(dir.path());

            const int left = (newFile ? point.leavesAFileNew : point.leavesAFileReplacing) ? 1 : 0;
            const pid_t child = commitStoppedAt(path, bytes, newFile, point);
            ASSERT_GT(child, 0) << "the commit never reached the point";
            EXPECT_EQ(leftovers(dir.path()).size(), left);
            // While its program lives, another commit in the folder keeps its file.
            ASSERT_EQ(commitFile(dir.filePath(QStringLiteral("other.png")), "other"), QString());
            EXPECT_EQ(leftovers(dir.path()).size(), left);
            ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("other.png"))));

            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(leftovers(dir.path()).size(), left);
            EXPECT_EQ(readFile(path), newFile ? QByteArray() : QByteArray("the file before"));

            // The next commit into the folder clears what the dead one left.
            ASSERT_EQ(commitFile(dir.filePath(QStringLiteral("next.png")), "next"), QString());
            QStringList expected = before;
            expected << QStringLiteral("next.png");
            expected.sort();
            EXPECT_EQ(everything(dir.path()).join(QLatin1Char(' ')).toStdString(),
                      expected.join(QLatin1Char(' ')).toStdString());
        }
    }
}

} // namespace
