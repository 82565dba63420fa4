#include "platform/settingsstore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using marlo::platform::CRegSettings;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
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
    EXPECT_EQ(s.GetSetting("Options", "Ext", ".bmp"), ".bmp");
    EXPECT_EQ(s.GetSetting("Options", "Missing"), "");
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(SettingsStoreTest, AwkwardTextsRoundTrip)
{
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
    const CRegSettings fresh = store();
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(fresh.GetSetting("Options", QStringLiteral("Key%1").arg(i), "default"), values[i]) << i;
}

TEST_F(SettingsStoreTest, KeysThemselvesMayHoldAwkwardCharacters)
{
    CRegSettings s = store();
    const QString key = QStringLiteral("we=ird \"key\" [x]");
    ASSERT_TRUE(s.SaveSetting("Options", key, "v"));
    EXPECT_EQ(store().GetSetting("Options", key), "v");
}

TEST_F(SettingsStoreTest, EmptyValueReadsAsTheDefault)
{
    CRegSettings s = store();
    s.SaveSetting("Options", "OldFolder", "/somewhere");
    s.SaveSetting("Options", "OldFolder", "");
    EXPECT_EQ(s.GetSetting("Options", "OldFolder", "/default"), "/default");
}

TEST_F(SettingsStoreTest, TextEndsAtFirstNul)
{
    CRegSettings s = store();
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
    s.SaveSetting("", "Top", "root value");
    s.SaveSetting("Options", "*", "unnamed");
    s.SaveSetting("Options", "Top", "options value");
    EXPECT_EQ(s.GetSetting("", "Top"), "root value");
    EXPECT_EQ(s.GetSetting("Options", "*"), "unnamed");
    EXPECT_EQ(s.GetSetting("Options", "Top"), "options value");

    const QString text = QString::fromUtf8(marlo::test::readFile(file()));
    EXPECT_TRUE(text.contains("[Software\\Fenwright Software\\Marlo v2.1]"));
    EXPECT_TRUE(text.contains("[Software\\Fenwright Software\\Marlo v2.1\\Options]"));
    EXPECT_TRUE(text.contains("@=\"unnamed\""));
}

TEST_F(SettingsStoreTest, CompanyAndAppNameAreTrimmedAndEmptyRestoresDefaults)
{
    CRegSettings s(file());
    s.setCompany(QStringLiteral("  Acme  "));
    s.setAppName(QStringLiteral(" Tool "));
    EXPECT_EQ(s.Company(), "Acme");
    EXPECT_EQ(s.AppName(), "Tool");
    s.SaveSetting("Options", "K", "v");
    EXPECT_TRUE(QString::fromUtf8(marlo::test::readFile(file())).contains("[Software\\Acme\\Tool\\Options]"));

    s.setCompany(QString());
    EXPECT_EQ(s.Company(), "Fenwright Software");
    s.setAppName(QString());
    EXPECT_FALSE(s.AppName().isEmpty());
}

TEST_F(SettingsStoreTest, TwoCopiesKeepEachOthersValues)
{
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
    ASSERT_TRUE(marlo::test::writeFile(file(),
        "; edited by hand\n"
        "[software\\fenwright software\\marlo v2.1\\options]\n"
        "fadeouts = maybe\n"
        "\"Ext\"=\".png\"\n"
        "   SFontName=Deja Vu Sans   \n"
        "garbage line without equals\n"));
    const CRegSettings s = store();
    EXPECT_EQ(s.GetSetting("Options", "FadeOuts"), "maybe");
    EXPECT_EQ(s.GetSetting("Options", "Ext"), ".png");
    EXPECT_EQ(s.GetSetting("Options", "SFontName"), "Deja Vu Sans");
}

TEST_F(SettingsStoreTest, WriteThatCannotHappenReportsFailureAndLeavesNoFile)
{
    // The folder the file should live in is a plain file.
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("cfg"), "not a folder"));
    CRegSettings s = store();
    EXPECT_FALSE(s.SaveSetting("Options", "Ext", ".png"));
    EXPECT_EQ(s.GetSetting("Options", "Ext", ".bmp"), ".bmp");
}

TEST_F(SettingsStoreTest, ReplacingAValueLeavesNoTemporaryFilesBehind)
{
    CRegSettings s = store();
    for (int i = 0; i < 5; ++i)
        s.SaveSetting("Options", "Counter", QString::number(i));
    const QStringList entries = QDir(dir.filePath("cfg")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{QStringLiteral("Marlo.conf")});
    EXPECT_EQ(s.GetSetting("Options", "Counter"), "4");
}

} // namespace
