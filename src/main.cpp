#include "platform/programfolder.h"
#include "shell/appstate.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(marlo::platform::kCompanyName));
    QCoreApplication::setApplicationName(QString::fromLatin1(marlo::platform::kApplicationName));

    marlo::shell::AppState state = marlo::shell::makeAppState();
    marlo::shell::Main mainWindow(state);
    mainWindow.show();
    return QApplication::exec();
}
