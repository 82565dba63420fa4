// The desktop wallpaper on GNOME for real: GIO in the process, the dconf
// settings service on a private session bus (scripts/with-session-bus.sh),
// read back by the gsettings program as the desktop would read it.
#include "../shell/capturefakes.h"

#include "captures/wallpaper.h"
#include "platform/desktopwallpaper.h"
#include "platform/imaging/picturefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace marlo;
using namespace marlo::captures;

namespace {

const QString kSchema = QStringLiteral("org.gnome.desktop.background");

// What `gsettings get` prints for a key, without the quotes of a text value
// (the names here hold no backslash, so nothing else is escaped).
QString gsettingsGet(const QString& key)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), kSchema, key});
    if (!process.waitForFinished(10000))
        return QStringLiteral("<no answer>");
    QString text = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // A text holding a ' is printed between double quotes.
    for (const QLatin1Char quote : {QLatin1Char('\''), QLatin1Char('"')}) {
        if (text.size() >= 2 && text.startsWith(quote) && text.endsWith(quote))
            return text.mid(1, text.size() - 2);
    }
    return text;
}

bool gsettingsSet(const QString& key, const QString& value)
{
    return QProcess::execute(QStringLiteral("gsettings"), {QStringLiteral("set"), kSchema, key, value}) == 0;
}

struct GnomeWallpaper : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(qEnvironmentVariable("GSETTINGS_BACKEND"), "dconf")
            << "run this test through scripts/with-session-bus.sh";
        ASSERT_FALSE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty());
    }
};

// Sets the wallpaper twice from a program folder named `folderName` and
// checks what the desktop reads back.
void setTwiceFrom(test::CaptureFixture& f, const QString& folder)
{
    f.state.ProgramFolder = folder;
    ASSERT_TRUE(QDir().mkpath(folder));
    WallpaperCommands commands(f.state, platform::systemProgramRunner());
    commands.desktopName = QStringLiteral("GNOME");
    const QImage picture = test::testFrame(320, 180);
    ASSERT_TRUE(commands.SetAsSystemWallpaper(picture));
    ASSERT_TRUE(f.messages.shown.empty()) << qPrintable(f.messages.shown.front().text);
    const QString uri = gsettingsGet(QStringLiteral("picture-uri"));
    EXPECT_EQ(gsettingsGet(QStringLiteral("picture-uri-dark")), uri);
    const QString first = QUrl(uri).toLocalFile();
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(folder).absoluteFilePath()) << qPrintable(uri);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("Marlo Wallpaper "))) << qPrintable(uri);
    const platform::PictureLoad load = platform::loadPicture(first);
    ASSERT_TRUE(load.ok()) << qPrintable(load.error);
    EXPECT_EQ(load.picture.convertToFormat(QImage::Format_RGB32), picture);

    ASSERT_TRUE(commands.SetAsSystemWallpaper(test::testFrame(64, 64, QColor(1, 2, 3))));
    const QString second = QUrl(gsettingsGet(QStringLiteral("picture-uri"))).toLocalFile();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(first)); // removed after the switch
}

TEST_F(GnomeWallpaper, KeysReadBackAndTheFileHoldsThePicture)
{
    test::CaptureFixture f;
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-options"), QStringLiteral("scaled")));
    setTwiceFrom(f, f.dir.path() + QStringLiteral("/plain"));
    // The user's choice of how the picture fills the screen stays.
    EXPECT_EQ(gsettingsGet(QStringLiteral("picture-options")), "scaled");
}

TEST_F(GnomeWallpaper, AwkwardFolderNamesRoundTripAndRunNothing)
{
    test::CaptureFixture f;
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const QString folder =
        work.path() + QStringLiteral("/a blank 'quote' #hash %25 \u00e9t\u00e9 \u6f22 $(touch x) `touch y`");
    setTwiceFrom(f, folder);
    QDir::setCurrent(before);
    // Nothing was run: no file made by the names' commands anywhere near.
    for (const QString& place : {work.path(), folder, before}) {
        EXPECT_FALSE(QFileInfo::exists(place + QStringLiteral("/x"))) << qPrintable(place);
        EXPECT_FALSE(QFileInfo::exists(place + QStringLiteral("/y"))) << qPrintable(place);
    }
}

TEST_F(GnomeWallpaper, MissingSchemaIsReportedNotOpened)
{
    const QString said = platform::setSettingsText(QStringLiteral("org.example.marlo.NotInstalled"),
                                                   {QStringLiteral("picture-uri")}, QStringLiteral("file:///x"));
    EXPECT_TRUE(said.contains(QStringLiteral("org.example.marlo.NotInstalled"))) << qPrintable(said);
    const QString noKey = platform::setSettingsText(kSchema, {QStringLiteral("no-such-key")}, QStringLiteral("x"));
    EXPECT_TRUE(noKey.contains(QStringLiteral("no-such-key"))) << qPrintable(noKey);
}

// The command on a desktop whose settings are not installed: this test runs
// itself again with no schemas to be found.
TEST_F(GnomeWallpaper, MissingSchemaGivesTheMessage)
{
    if (qEnvironmentVariableIsEmpty("MARLO_TEST_NO_SCHEMAS")) {
        QTemporaryDir empty;
        QProcess self;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MARLO_TEST_NO_SCHEMAS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), empty.path());
        environment.remove(QStringLiteral("GSETTINGS_SCHEMA_DIR"));
        self.setProcessEnvironment(environment);
        self.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=GnomeWallpaper.MissingSchemaGivesTheMessage")});
        ASSERT_TRUE(self.waitForFinished(60000));
        EXPECT_EQ(self.exitCode(), 0) << self.readAllStandardOutput().constData();
        return;
    }
    test::CaptureFixture f;
    WallpaperCommands commands(f.state, platform::systemProgramRunner());
    commands.desktopName = QStringLiteral("GNOME");
    EXPECT_FALSE(commands.SetAsSystemWallpaper(test::testFrame()));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, "Wallpaper Error!");
    EXPECT_TRUE(f.messages.shown[0].text.contains(kSchema)) << qPrintable(f.messages.shown[0].text);
    EXPECT_TRUE(QDir(f.state.ProgramFolder).entryList({QStringLiteral("Marlo Wallpaper *")}, QDir::Files).isEmpty());
}

} // namespace
