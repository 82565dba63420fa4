/*
 * Checks LoadSettings, the settings table and the single-setting reload helpers against a settings
 * file kept in a temporary folder. The fixture builds an AppState whose program folder and
 * settings file both lie under that folder, in names that contain a space and a dot. writeSettings
 * puts the Options section header the reader expects in front of raw key lines. The tests cover a
 * first run without a file, rejected values, folders that already exist, a save-then-load round
 * trip over every table entry, and reloads that respect values toggled for the run.
 */
#include "platform/programfolder.h"
#include "shell/settingsvalues.h"
#include "shell/startup.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace marlo::shell;

namespace {

class StartupTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString programFolder() const { return dir.filePath(QStringLiteral("data/Marlo v2.1")); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("config/Marlo v2.1.conf")); }
    // Declared after dir, so dir is built first; member order decides that.
    AppState state = makeAppState(programFolder(), settingsFile());

    void writeSettings(const QByteArray& values)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        // Stored values are read only under this section header; the override test depends on it.
        ASSERT_TRUE(marlo::test::writeFile(settingsFile(),
            "[Software\\Fenwright Software\\Marlo v2.1\\Options]\n" + values));
    }
};

TEST_F(StartupTest, FirstRunTakesTheDefaultsMakesTheFoldersAndWritesNoSettings)
{
    bool toolTipsPassed = false;
    LoadSettings(state, [&](bool on) { toolTipsPassed = on; });

    EXPECT_TRUE(state.FadeOuts);
    EXPECT_FALSE(state.AutoSave);
    EXPECT_EQ(state.OldFolder, programFolder() + "/AutoSave");
    EXPECT_EQ(state.Ext, ".bmp");
    EXPECT_TRUE(state.HighQ);
    EXPECT_EQ(state.AutoNumber, 10);
    EXPECT_EQ(state.PPosition, 4);
    EXPECT_EQ(state.OpThumb, 1); // a first run shows the capture window and the thumbnail
    EXPECT_TRUE(state.OpenVidList);
    EXPECT_FLOAT_EQ(state.PositionX, 40.0f);
    EXPECT_FLOAT_EQ(state.SFontSize, 10.0f);
    EXPECT_EQ(state.SFontName, "Arial");
    EXPECT_EQ(state.sFontText, "This text is using the Arial font.");
    EXPECT_EQ(state.TextShadowPosX, 2);
    EXPECT_EQ(state.TextShadowPosY, 3);
    EXPECT_TRUE(state.ToolTip);
    EXPECT_TRUE(toolTipsPassed);
    EXPECT_EQ(state.UsersCaptureTime, 0); // read only when timed capture runs

    // Run-time state.
    EXPECT_EQ(state.KidCount, 0);
    EXPECT_TRUE(state.ShowMessageAgain);
    EXPECT_EQ(state.HelpFilePath, programFolder() + "/Help/Marlo.HLP");
    EXPECT_FALSE(state.SelectionMarked);
    EXPECT_EQ(state.VideoIndex, 1);
    ASSERT_TRUE(state.Settings);
    EXPECT_EQ(state.SettingsSection, "Options");

    for (const char* folder : {"AutoSave", "AutoFrame", "WallPaper", "Help"})
        EXPECT_TRUE(QFileInfo(programFolder() + "/" + folder).isDir()) << folder;
    // Loading only reads: defaults are not written back, so a first run leaves no settings file.
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(StartupTest, StoredTextsOverrideDefaultsAndRejectedOnesKeepThePreviousValue)
{
    writeSettings(
        "FadeOuts=maybe\n"
        "\"Ext\"=\".png\"\n"
        "AutoSave=true\n"
        "AutoNumber=40000\n" // out of range for a 16-bit integer
        "PPosition=7\n"
        "PositionX=10.5\n"
        "PositionY=10,5\n" // never a number
        "sFontColor=&HFF\n"
        "ToolTip=0\n"
        "OpThumb=2\n"
        "SFontName=DejaVu Sans\n");
    bool toolTipsOn = true;
    LoadSettings(state, [&](bool on) { toolTipsOn = on; });

    EXPECT_FALSE(state.FadeOuts); // kept its start value, not the default True
    EXPECT_EQ(state.Ext, ".png");
    EXPECT_TRUE(state.AutoSave);
    // A rejected AutoNumber ends as 0, not the default 10: the AppState's start value stays.
    EXPECT_EQ(state.AutoNumber, 0);
    EXPECT_EQ(state.PPosition, 7);
    EXPECT_FLOAT_EQ(state.PositionX, 10.5f);
    // 10,5 is rejected, so PositionY keeps its start value 0 rather than being read as 10.
    EXPECT_FLOAT_EQ(state.PositionY, 0.0f);
    // &HFF is read as hexadecimal, giving 255.
    EXPECT_EQ(state.sFontColor, 255);
    EXPECT_FALSE(state.ToolTip);
    EXPECT_FALSE(toolTipsOn);
    EXPECT_EQ(state.OpThumb, 2);
    EXPECT_EQ(state.SFontName, "DejaVu Sans");
}

TEST_F(StartupTest, ExistingFoldersAreLeftAsTheyAre)
{
    QDir().mkpath(programFolder() + "/AutoSave");
    ASSERT_TRUE(marlo::test::writeFile(programFolder() + "/AutoSave/auto1.bmp", "x"));
    LoadSettings(state);
    EXPECT_EQ(marlo::test::readFile(programFolder() + "/AutoSave/auto1.bmp"), "x");
}

TEST_F(StartupTest, SettingsTableIsInLoadOrderAndRoundTripsThroughText)
{
    const auto values = startupSettings();
    // 42 entries; the positions of the first, ninth and last keys pin the load order.
    ASSERT_EQ(values.size(), 42u);
    EXPECT_STREQ(values.front().Key, "FadeOuts");
    EXPECT_STREQ(values[8].Key, "Ext");
    EXPECT_STREQ(values.back().Key, "ToolTip");

    // Loaded first so that every field holds a value settingText can write.
    LoadSettings(state);
    // Saving every variable and loading again gives the same values.
    for (const auto& v : values)
        ASSERT_TRUE(state.Settings->SaveSetting("Options", v.Key, settingText(state, v.Field)));
    AppState again = makeAppState(programFolder(), settingsFile());
    LoadSettings(again);
    for (const auto& v : values)
        EXPECT_EQ(settingText(again, v.Field), settingText(state, v.Field)) << v.Key;
}

TEST_F(StartupTest, ReloadSettingUsesTheReadersDefaultAndKeepsQuickToggles)
{
    LoadSettings(state);
    // No file stores AutoNumber, so the given text 25 is what ends up in the field.
    ASSERT_TRUE(reloadSetting(state, "AutoNumber", &AppState::AutoNumber, QStringLiteral("25")));
    EXPECT_EQ(state.AutoNumber, 25);
    // A value switched for this run keeps its switched value.
    state.OpThumb = 2;
    state.QuickToggled << QStringLiteral("OpThumb");
    ASSERT_TRUE(reloadUnlessToggled(state, "OpThumb", &AppState::OpThumb, QStringLiteral("1")));
    EXPECT_EQ(state.OpThumb, 2);
    state.QuickToggled.clear();
    // Once OpThumb is no longer listed as toggled, the reload sets it to 1.
    ASSERT_TRUE(reloadUnlessToggled(state, "OpThumb", &AppState::OpThumb, QStringLiteral("1")));
    EXPECT_EQ(state.OpThumb, 1);
}

} // namespace
