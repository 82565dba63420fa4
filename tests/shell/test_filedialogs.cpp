/*
 * Tests the shell's file dialog helpers with ScriptedDialogs in place of the dialog service.
 * ScriptedDialogs answers from queued replies and keeps each request, so a test checks both what
 * was asked and what the helper did with the answer. The tests cover filter strings turned into Qt
 * name filters, the open-videos dialog, parsing of multi-file names, the open and save modes, the
 * folder and colour pickers, and names typed into the name box. The fixture builds a program state
 * on a temporary folder with a settings store, where the open-videos dialog keeps its folder under
 * "OldDir".
 */
#include "shell/filedialogs.h"

#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

using namespace marlo::shell;

namespace {

// Answers the dialogs from a script and keeps every request.
class ScriptedDialogs : public FileDialogs {
public:
    // Replies are used front first, one per choose call. An empty queue answers with an empty
    // list, which the helpers treat as a cancel.
    std::deque<QStringList> answers;
    std::vector<FileDialogRequest> requests;
    QString folderAnswer;
    QString folderTitle;
    QString folderStart;
    // An empty optional stands for a cancelled colour picker.
    std::optional<QColor> colorAnswer;
    QColor colorStart;

    QStringList choose(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return {};
        QStringList answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString chooseFolder(const QString& title, const QString& start, QWidget*) override
    {
        folderTitle = title;
        folderStart = start;
        return folderAnswer;
    }
    std::optional<QColor> chooseColor(const QColor& start, QWidget*) override
    {
        colorStart = start;
        return colorAnswer;
    }
};

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = makeAppState(dir.filePath("data"), dir.filePath("config/marlo.conf"));
        // The settings store is set up before any test reads or writes OldDir.
        InitSettingsStore(state);
        state.CurrentFolder = dir.path();
        state.services.fileDialogs = &dialogs;
    }
    QString storedOldDir() const
    {
        return state.Settings->GetSetting(state.SettingsSection, "OldDir", "<none>");
    }

    QTemporaryDir dir;
    AppState state;
    ScriptedDialogs dialogs;
};

// Takes the text inside the last parentheses as blank-separated wildcard patterns and tests the
// name against each. Qt builds anchored expressions from wildcards, so "clip.avi.txt" does not
// match "*.avi".
bool matches(const QStringList& qtFilters, int index, const QString& name)
{
    // Qt's filter form: "Description (p1 p2 ...)".
    const QString filter = qtFilters.at(index);
    const qsizetype open = filter.lastIndexOf('(');
    const QStringList patterns = filter.mid(open + 1, filter.size() - open - 2).split(' ');
    for (const QString& pattern : patterns) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
        if (re.match(name).hasMatch())
            return true;
    }
    return false;
}

} // namespace

TEST(FileDialogFilters, BecomeQtFiltersThatMatchEveryLetterCase)
{
    const QStringList filters = qtNameFilters(QString::fromLatin1(kVideoFilesFilter));
    // Each of the 7 choices keeps its original description and gains a second parenthesised list
    // of Qt patterns.
    ASSERT_EQ(filters.size(), 7);
    EXPECT_TRUE(filters[0].startsWith("Video Files (*.avi;*.mpeg;*.mpg;*.mpa;*.wmv) ("));
    EXPECT_TRUE(filters[6].startsWith("All Files (*.*) ("));

    struct Case {
        int filter;
        const char* name;
        bool match;
    };
    // The expressions are matched with case sensitivity, so "CLIP.AVI" matching shows the
    // generated patterns cover each letter case. "README" fails "*.*" because it has no dot.
    const Case cases[] = {
        {0, "clip.avi", true},      {0, "CLIP.AVI", true},        {0, "Mixed.Mpeg", true},
        {0, "song.mp3", false},     {0, "clip.avi.txt", false},   {1, "Ferien im Süden.AVI", true},
        {1, "clip.mpg", false},     {5, "talk.WMV", true},        {6, "README", false},
        {6, "any.thing", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(filters, c.filter, QString::fromUtf8(c.name)), c.match) << c.filter << " " << c.name;
}

TEST(FileDialogFilters, SplitAtBarsAndNulsAndAtColonsOnlyWhenAsked)
{
    // NUL characters separate alternating descriptions and pattern lists, giving two choices here.
    const QString nulSeparated = QString("Bitmap") + QChar(0) + "*.bmp" + QChar(0) + "JPEG" + QChar(0) + "*.jpg;*.jpeg";
    const std::vector<FilterChoice> choices = parseFilter(nulSeparated);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1].description, "JPEG");
    EXPECT_EQ(choices[1].patterns, (QStringList{"*.jpg", "*.jpeg"}));

    // With colons allowed, ":" and "|" both split, giving four parts and so two choices. Without
    // them the text is one part with no pattern list, and yields nothing.
    EXPECT_EQ(parseFilter("Pictures:*.png:Bitmaps|*.bmp", true).size(), 2u);
    EXPECT_EQ(parseFilter("Pictures:*.png", false).size(), 0u); // one part only: no patterns
    EXPECT_TRUE(qtNameFilters("").isEmpty());
}

TEST_F(FileDialogsTest, OpenVideosCancelledKeepsNothingButStillStoresTheFolder)
{
    // No reply is queued, so the dialog is cancelled.
    ShowOpenVideosDialog(state);

    ASSERT_EQ(dialogs.requests.size(), 1u);
    const FileDialogRequest& request = dialogs.requests[0];
    EXPECT_EQ(request.title, "Open Videos To Capture");
    EXPECT_EQ(request.filter, QString::fromLatin1(kVideoFilesFilter));
    EXPECT_TRUE(request.multiple);
    EXPECT_FALSE(request.save);
    // First use: no stored folder, so the program's current folder.
    EXPECT_EQ(request.initialFolder, dir.path());

    EXPECT_TRUE(state.OpenCancelled);
    EXPECT_EQ(state.SelectedFileCount, 0);
    // The start folder is stored even when the dialog is cancelled.
    EXPECT_EQ(storedOldDir(), dir.path());
    EXPECT_EQ(state.CurrentFolder, dir.path());
}

TEST_F(FileDialogsTest, OpenVideosRemembersTheChosenFolderWithBlanksAndAccents)
{
    const QString folder = dir.filePath("Mes vidéos 2");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString cwd = QDir::currentPath();

    dialogs.answers.push_back({folder + "/Été à Paris.avi"});
    ShowOpenVideosDialog(state);
    EXPECT_FALSE(state.OpenCancelled);
    EXPECT_EQ(state.SelectedFileCount, 1);
    // Selected files hold bare names, while the folder is kept separately.
    EXPECT_EQ(state.SelectedFiles, QStringList{"Été à Paris.avi"});
    EXPECT_EQ(state.SelectedFolder, folder);
    EXPECT_EQ(state.CurrentFolder, folder);
    EXPECT_EQ(storedOldDir(), folder);

    // The next dialog opens there; three files keep the dialog's order.
    state.SelectedFileCount = 0;
    state.SelectedFiles.clear();
    dialogs.answers.push_back({folder + "/c.MPG", folder + "/a b.wmv", folder + "/b.avi"});
    ShowOpenVideosDialog(state);
    EXPECT_EQ(dialogs.requests[1].initialFolder, folder);
    EXPECT_EQ(state.SelectedFileCount, 3);
    EXPECT_EQ(state.SelectedFiles, (QStringList{"c.MPG", "a b.wmv", "b.avi"}));
    EXPECT_EQ(state.SelectedFolder, folder);

    // The process's own working folder never moves.
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST_F(FileDialogsTest, ParsingAddsToTheCountItIsGiven)
{
    cFileDialog dialog(state);
    // The folder comes first, then each name, with a double NUL at the end. Starting from 2, the
    // two names raise the count to 4 and put "b.avi" at index 3.
    dialog.setFilename(QString("/v") + QChar(0) + "a.avi" + QChar(0) + "b.avi" + QChar(0) + QChar(0));
    QString folder;
    QStringList files;
    std::int32_t count = 2;
    dialog.ParseMultiFileName(folder, files, count);
    EXPECT_EQ(folder, "/v");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(files.at(3), "b.avi");
    EXPECT_FALSE(state.OpenCancelled);

    // A name without NUL separators gives an empty folder and that single name.
    dialog.setFilename("bare.avi");
    count = 0;
    dialog.ParseMultiFileName(folder, files, count);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(files, QStringList{"bare.avi"});
}

TEST_F(FileDialogsTest, FileDialogOpenAndSaveModes)
{
    QString outFolder = "unchanged";
    // Cancel leaves the folder alone.
    EXPECT_EQ(ShowFileDialog(state, nullptr, 1, "Pick", "", "Pictures|*.jpg", "/pics", ".jpg", outFolder), "");
    EXPECT_EQ(outFolder, "unchanged");
    EXPECT_TRUE(dialogs.requests[0].mustExist);
    EXPECT_FALSE(dialogs.requests[0].save);
    EXPECT_EQ(dialogs.requests[0].initialFolder, "/pics");
    EXPECT_EQ(dialogs.requests[0].defaultSuffix, ".jpg");

    dialogs.answers.push_back({dir.filePath("my pics/ü.png")});
    // Mode 2 is a save dialog with an overwrite prompt. outFolder gets the chosen file's folder
    // with a trailing slash.
    EXPECT_EQ(ShowFileDialog(state, nullptr, 2, "Save", "x.png", "PNG|*.png", "", "", outFolder),
              dir.filePath("my pics/ü.png"));
    EXPECT_EQ(outFolder, dir.filePath("my pics") + "/");
    EXPECT_TRUE(dialogs.requests[1].save);
    EXPECT_TRUE(dialogs.requests[1].confirmOverwrite);
    EXPECT_FALSE(dialogs.requests[1].mustExist);
    EXPECT_EQ(dialogs.requests[1].initialFolder, dir.path()); // none given: the current folder
    EXPECT_EQ(dialogs.requests[1].fileName, "x.png");
}

TEST_F(FileDialogsTest, SaveDialogStartsInTheCurrentFolderAndGivesFullPaths)
{
    dialogs.answers.push_back({"relative.bmp"});
    // A relative answer is resolved against the current folder. The second call has no reply
    // queued and returns an empty string.
    EXPECT_EQ(ShowSaveDialog(state, "Save Video Frame to Preselected Format", "Bitmap|*.bmp"),
              dir.filePath("relative.bmp"));
    EXPECT_EQ(dialogs.requests[0].initialFolder, dir.path());
    EXPECT_TRUE(dialogs.requests[0].confirmOverwrite);
    EXPECT_EQ(ShowSaveDialog(state, "again", "Bitmap|*.bmp"), "");
}

TEST_F(FileDialogsTest, FolderAndColourPickersKeepTheValueOnCancel)
{
    QString folder = "/old place";
    // The folder picker's title shows the current value, and an empty answer leaves the value as
    // it was.
    EXPECT_FALSE(BrowseForFolder(state, nullptr, folder));
    EXPECT_EQ(folder, "/old place");
    EXPECT_EQ(dialogs.folderTitle, "Current: /old place");

    dialogs.folderAnswer = "/new place";
    EXPECT_TRUE(BrowseForFolder(state, nullptr, folder));
    EXPECT_EQ(folder, "/new place");

    EXPECT_EQ(PickColor(state, nullptr, 0x00FF00), 0x00FF00);
    EXPECT_EQ(state.ApiResult, 0);
    EXPECT_EQ(dialogs.colorStart, QColor(0, 255, 0));

    dialogs.colorAnswer = QColor(1, 2, 3);
    // QColor(1, 2, 3) becomes 0x030201, red in the low byte. ApiResult is 1 after a choice and 0
    // after a cancel.
    EXPECT_EQ(PickColor(state, nullptr, 0), 0x030201);
    EXPECT_EQ(state.ApiResult, 1);

    // Without a dialog service nothing is chosen.
    state.services.fileDialogs = nullptr;
    EXPECT_EQ(PickColor(state, nullptr, 7), 7);
    EXPECT_FALSE(BrowseForFolder(state, nullptr, folder));
}

// What an open dialog takes of the names typed into its name box: every name
// as typed, whatever the filter shows, once each one exists and is no folder.
TEST_F(FileDialogsTest, TypedNamesAreTakenInOrderWhenEachIsAnExistingFile)
{
    for (const char* name : {"test_mjpeg.avi", "test_flv1.swf", "notes.txt", "a b.avi"})
        ASSERT_TRUE(QFile(dir.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));
    // sub.avi is made as a folder, to check that a folder name is refused.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub.avi"));
    const QString full = dir.filePath("notes.txt");
    // Quoted names are split and kept in typed order. An unquoted name with a blank is taken
    // whole, and a full path is accepted. One missing name, folder or empty quoted name makes the
    // whole result empty.
    const std::pair<QString, QStringList> cases[] = {
        {R"("test_mjpeg.avi" "test_flv1.swf")", {"test_mjpeg.avi", "test_flv1.swf"}},
        {R"("test_flv1.swf" "test_mjpeg.avi")", {"test_flv1.swf", "test_mjpeg.avi"}},
        {"test_flv1.swf", {"test_flv1.swf"}},
        {"a b.avi", {"a b.avi"}},
        {R"("a b.avi")", {"a b.avi"}},
        {QStringLiteral("\"%1\" \"test_mjpeg.avi\"").arg(full), {"notes.txt", "test_mjpeg.avi"}},
        {R"("test_mjpeg.avi" "gone.swf")", {}}, // the dialog reports the missing one
        {R"("test_mjpeg.avi" "sub.avi")", {}},  // and enters a folder
        {R"("test_mjpeg.avi" "")", {}},
        {"", {}},
    };
    for (const auto& [typed, taken] : cases) {
        QStringList expected;
        for (const QString& name : taken)
            expected << dir.filePath(name);
        EXPECT_EQ(typedExistingFiles(typed, dir.path()).join('|').toStdString(), expected.join('|').toStdString())
            << typed.toStdString();
    }
    EXPECT_EQ(typedFileNames(R"("a.avi" "b.swf")"), (QStringList{"a.avi", "b.swf"}));
    // Unquoted text is kept exactly as typed, leading blanks included.
    EXPECT_EQ(typedFileNames("  a.avi"), QStringList{"  a.avi"});
    EXPECT_EQ(typedFileNames(""), QStringList());
}
