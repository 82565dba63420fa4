#include "shell/ui/mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace marlo::shell;

TEST(MainWindow, OpensTitledAndRunsTheStartUpLoad)
{
    QTemporaryDir dir;
    AppState state = makeAppState(dir.filePath("data"), dir.filePath("config/marlo.conf"));
    Main window(state);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Marlo v2.1");
    EXPECT_NE(window.mdiArea(), nullptr);
    EXPECT_EQ(state.Ext, ".bmp");
    EXPECT_TRUE(QFileInfo(dir.filePath("data/AutoFrame")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("config/marlo.conf")));
    window.close();
}
