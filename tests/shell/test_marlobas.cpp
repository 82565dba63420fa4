/*
 * Checks the marlobas helpers through an AppState: file existence with the size left in ApiResult,
 * classification of video names by ending into NotAVideo, and splitting a path into
 * CurrentVideoName and ScratchPath, along with null stripping and path helpers. Two tests compare
 * the accepted endings with the README and with the MimeType line of the desktop entry in the
 * source tree, so any drift between those texts and the behaviour fails a test.
 */
#include "shell/marlobas.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <set>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace marlo::shell;

namespace {

// Only a non-empty regular file counts; the AppState form leaves the size in ApiResult (5 for
// "12345", 0 for an empty file), and a missing file, a directory or an empty path all give false.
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
    // Each pair is a path and the expected NotAVideo. .mpeg, .mpg, .avi, .swf, .mpa, .wmv and .asx
    // are accepted in any case; a trailing blank or a name too short is refused, while " .avi" is
    // accepted because only the ending counts.
    const std::pair<const char*, bool> cases[] = {
        {"/v/a.MPEG", false}, {"/v/a.mpg", false}, {"C:\\v\\A.MPG", false}, {"/v/a.avi", false},
        {"/v/a.swf", false}, {"/v/a.mpa", false}, {"/v/a.wmv", false}, {"/v/a.asx", false},
        {"/v/a.mp4", true}, {"/v/a.mov", true}, {"/v/a.wmv ", true}, {"/v/a.png", true},
        {"avi", true}, {"", true}, {" .avi", false},
    };
    for (const auto& [path, notAVideo] : cases) {
        AppState s;
        // NotAVideo starts at the opposite of the expected value, so a pass shows that the call
        // set it.
        s.NotAVideo = !notAVideo;
        ClassifyVideoFile(s, QString::fromUtf8(path));
        EXPECT_EQ(s.NotAVideo, notAVideo) << path;
    }
}

// The README tells a newcomer which videos open: every ending it names as
// known is accepted, every other one of the usual video endings is passed
// over, and the README names some of those.
TEST(Marlobas, TheReadmeNamesTheVideoEndingsThatOpen)
{
    QFile readme(QStringLiteral(MARLO_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    // Joins wrapped lines (a newline plus the two-space list indent) so the sentence can be
    // matched as one line.
    const QString text = QString::fromUtf8(readme.readAll()).replace(QStringLiteral("\n  "), QStringLiteral(" "));
    // Keeps only the text from the "What it does not do" heading up to the next "## " heading.
    const QString section = text.section(QStringLiteral("## What it does not do"), 1).section(QStringLiteral("\n## "), 0, 0);
    // Group 1 holds the known endings and group 3 the refused endings the README names, up to the
    // semicolon.
    const QRegularExpression sentence(QStringLiteral("- It opens videos by the ending of their names, and knows these: ([^\n]*?)\\. "
                                                     "Every other file ([^\n]*?) is passed over, ([^;]*);"));
    const QRegularExpressionMatch match = sentence.match(section);
    ASSERT_TRUE(match.hasMatch()) << "the README does not say which videos open";
    const auto endings = [](const QString& words) {
        QStringList found;
        // Endings are read from backticked lower-case tokens that start with a dot.
        const QRegularExpression ending(QStringLiteral("`(\\.[a-z0-9]+)`"));
        for (auto it = ending.globalMatch(words); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    const QStringList known = endings(match.captured(1));
    const QStringList refusedNamed = endings(match.captured(3));
    ASSERT_FALSE(known.isEmpty());
    ASSERT_FALSE(refusedNamed.isEmpty());
    const QStringList usual = {".mpg", ".mpeg", ".avi", ".wmv", ".asx", ".mpa", ".swf", ".mp4", ".mkv", ".mov",
                               ".webm", ".m4v", ".flv", ".ts", ".m2ts", ".mts", ".vob", ".ogv", ".3gp", ".asf",
                               ".divx", ".m1v", ".m2v", ".mp3", ".wav"};
    // Every usual, known and named ending is tried on a sample path; it must be accepted exactly
    // when the README lists it as known.
    for (const QString& name : usual + known + refusedNamed) {
        AppState s;
        ClassifyVideoFile(s, QStringLiteral("/videos/clip") + name);
        EXPECT_EQ(!s.NotAVideo, known.contains(name)) << name.toStdString();
    }
}

// "Open with" offers the program for the types its desktop entry lists: each
// of them (or the type it is another name for) must be the type of a name
// the program opens, and each such type must be listed. An ending the MIME
// database gives no type of its own is reached by no listed type.
TEST(Marlobas, TheDesktopEntryListsTheTypesOfTheVideosThatOpen)
{
    // opened collects the MIME type names of the program's endings; an ending that only gets the
    // default type goes to untyped instead.
    const QMimeDatabase mime;
    std::set<QString> opened;
    QStringList untyped;
    for (const char* ending : kVideoEndings) {
        // The dot is removed and the rest added after "clip.", giving a file name for matching by
        // extension.
        const QString name = QStringLiteral("clip.") + QString::fromLatin1(ending).remove(QLatin1Char('.'));
        const QMimeType type = mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (type.isDefault())
            untyped << name;
        else
            opened.insert(type.name());
    }
    EXPECT_EQ(untyped, QStringList{QStringLiteral("clip.mpa")});

    QFile file(QStringLiteral(MARLO_SOURCE_DIR "/resources/desktop/marlo.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QRegularExpression line(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(match.hasMatch());
    std::set<QString> listed;
    // Each listed name is resolved, so an alias becomes its canonical type name before being
    // compared with opened.
    for (const QString& name : match.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QMimeType type = mime.mimeTypeForName(name);
        EXPECT_TRUE(type.isValid()) << name.toStdString() << " is no type the MIME database knows";
        if (!type.isValid())
            continue;
        EXPECT_TRUE(opened.count(type.name()) == 1) << name.toStdString() << " (" << type.name().toStdString()
                                                   << ") is the type of no video the program opens";
        listed.insert(type.name());
    }
    // The reverse direction: every type of an opened ending must appear in the desktop entry.
    for (const QString& type : opened)
        EXPECT_TRUE(listed.count(type) == 1) << type.toStdString() << " is not listed";
}

TEST(Marlobas, SplitVideoPath)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // Paths split at the last slash or backslash after trimming, so "  /clip.avi  " gives an empty
    // folder; a bare name or an address with a scheme leaves both fields as they were.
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
    // Whatever follows an embedded null is ignored when splitting.
    SplitVideoPath(s, QStringLiteral("/v/clip.avi") + QChar(u'\0') + QStringLiteral("junk"));
    EXPECT_EQ(s.CurrentVideoName, "clip.avi");
}

TEST(Marlobas, StripAtNullAndShortPathName)
{
    // StripAtNull keeps what comes before the first null; ShortPathName gives an empty string for
    // an empty path and a missing path back unchanged; GetWindowsFolder has no trailing slash.
    EXPECT_EQ(StripAtNull(u"plain"), "plain");
    EXPECT_EQ(StripAtNull(QString(QChar(u'\0')) + "after"), "");
    EXPECT_EQ(StripAtNull(QStringLiteral("ab") + QChar(u'\0') + "cd"), "ab");
    EXPECT_EQ(ShortPathName(QString()), "");
    EXPECT_EQ(ShortPathName(QStringLiteral("/no/such/file.avi")), "/no/such/file.avi");
    EXPECT_FALSE(GetWindowsFolder().endsWith('/'));
}

} // namespace
