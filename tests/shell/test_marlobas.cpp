#include "shell/marlobas.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace marlo::shell;

namespace {

TEST(Marlobas, FileExistsNeedsANonEmptyFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("full.bin"), "12345"));
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("empty.bin"), ""));
    AppState s;
    EXPECT_TRUE(FileExists(s, dir.filePath("full.bin")));
    EXPECT_EQ(s.ApiResult, 5);
    EXPECT_FALSE(FileExists(s, dir.filePath("empty.bin")));
    EXPECT_EQ(s.ApiResult, 0);
    EXPECT_FALSE(FileExists(s, dir.filePath("missing.bin")));
    EXPECT_FALSE(FileExists(s, dir.path()));
    EXPECT_FALSE(FileExists(s, QString()));
    EXPECT_TRUE(FileExists(dir.filePath("full.bin")));
    EXPECT_FALSE(FileExists(dir.filePath("empty.bin")));
}

TEST(Marlobas, ClassifyVideoFileLooksAtTheLastFourCharacters)
{
    const std::pair<const char*, bool> cases[] = {
        {"/v/a.MPEG", false}, {"/v/a.mpg", false}, {"C:\\v\\A.MPG", false}, {"/v/a.avi", false},
        {"/v/a.swf", false}, {"/v/a.mpa", false}, {"/v/a.wmv", false}, {"/v/a.asx", false},
        {"/v/a.mp4", true}, {"/v/a.mov", true}, {"/v/a.wmv ", true}, {"/v/a.png", true},
        {"avi", true}, {"", true}, {" .avi", false},
    };
    for (const auto& [path, notAVideo] : cases) {
        AppState s;
        s.NotAVideo = !notAVideo;
        ClassifyVideoFile(s, QString::fromUtf8(path));
        EXPECT_EQ(s.NotAVideo, notAVideo) << path;
    }
}

TEST(Marlobas, SplitVideoPath)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\v\\clip.avi", "clip.avi", "C:\\v"},
        {"C:\\clip.avi", "clip.avi", "C:"},
        {"C:\\v\\", "", "C:\\v"},
        {"/home/u/videos/clip.mpg", "clip.mpg", "/home/u/videos"},
        {"  /clip.avi  ", "clip.avi", ""},
        {"/home/u/a\\b.avi", "b.avi", "/home/u/a"},
        // Unchanged: a bare name and an address.
        {"clip.avi", "old name", "old folder"},
        {"http://example.org/v/clip.wmv", "old name", "old folder"},
        {"mms://host/stream.asx", "old name", "old folder"},
    };
    for (const Case& c : cases) {
        AppState s;
        s.CurrentVideoName = QStringLiteral("old name");
        s.ScratchPath = QStringLiteral("old folder");
        SplitVideoPath(s, QString::fromUtf8(c.path));
        EXPECT_EQ(s.CurrentVideoName, QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(s.ScratchPath, QString::fromUtf8(c.folder)) << c.path;
    }
    AppState s;
    SplitVideoPath(s, QStringLiteral("/v/clip.avi") + QChar(u'\0') + QStringLiteral("junk"));
    EXPECT_EQ(s.CurrentVideoName, "clip.avi");
}

TEST(Marlobas, StripAtNullAndShortPathName)
{
    EXPECT_EQ(StripAtNull(u"plain"), "plain");
    EXPECT_EQ(StripAtNull(QString(QChar(u'\0')) + "after"), "");
    EXPECT_EQ(StripAtNull(QStringLiteral("ab") + QChar(u'\0') + "cd"), "ab");
    EXPECT_EQ(ShortPathName(QString()), "");
    EXPECT_EQ(ShortPathName(QStringLiteral("/no/such/file.avi")), "/no/such/file.avi");
    EXPECT_FALSE(GetWindowsFolder().endsWith('/'));
}

} // namespace
