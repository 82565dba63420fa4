// What the desktop offers the window effects.

#include "platform/compositing.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace marlo::platform {
namespace {

TEST(Compositing, NoPerPixelAlphaWithoutADisplayServer)
{
    // The tests run on the offscreen platform.
    EXPECT_FALSE(perPixelAlphaAvailable());
}

TEST(Compositing, DesktopAnimationSettings)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config + "/gtk-3.0"));
    const QString kde = config + "/kdeglobals";
    const QString gtk = config + "/gtk-3.0/settings.ini";
    // Both files are removed here and again at the end, so the first check sees neither and no
    // later run inherits them.
    QFile::remove(kde);
    QFile::remove(gtk);
    // An ASSERT inside this lambda only leaves the lambda on failure; the test itself goes on to
    // the next check.
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };

    EXPECT_TRUE(desktopAnimationsEnabled());  // nothing says otherwise
    write(gtk, "[Settings]\ngtk-enable-animations=false\n");
    EXPECT_FALSE(desktopAnimationsEnabled());
    // The GTK value is read as a boolean: "false" turns animations off and "1" turns them on
    // again.
    write(gtk, "[Settings]\ngtk-enable-animations=1\n");
    EXPECT_TRUE(desktopAnimationsEnabled());
    write(kde, "[KDE]\nAnimationDurationFactor=0\n");
    EXPECT_FALSE(desktopAnimationsEnabled());  // KDE's own switch comes first
    // A duration factor of 0.5 is not zero, so animations count as on again.
    write(kde, "[KDE]\nAnimationDurationFactor=0.5\n");
    EXPECT_TRUE(desktopAnimationsEnabled());
    QFile::remove(kde);
    QFile::remove(gtk);
}

} // namespace
} // namespace marlo::platform
