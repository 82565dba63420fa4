// The main window with the capture commands and a stand-in video window, for
// trying the capture windows by hand before the real video window joins them.
//
//   captures_demo [VIDEO]   plays VIDEO (or shows a drawn picture with the
//                           time on it) and enables "Capture".
// Settings come from the user's settings file as in the program.

#include "captures/ui/capturecommands.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/player/videoplayer.h"
#include "shell/editorstandin.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagewindow.h"
#include "shell/ui/qtfiledialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTime>

using namespace marlo;

namespace {

// A drawn picture with the time on it, for trying without a video.
class DrawnFrames : public shell::FrameSource {
public:
    QImage stillAsPicture(int) override
    {
        QImage image(480, 270, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 270);
        sky.setColorAt(0, QColor(60, 110, 180));
        sky.setColorAt(1, QColor(230, 180, 120));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(40, 70, 40));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(120, 330), 260, 140);
        painter.drawEllipse(QPoint(420, 340), 220, 130);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(28);
        painter.setFont(font);
        painter.drawText(image.rect().adjusted(0, 20, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        return image;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    shell::AppState state = shell::makeAppState();
    shell::MessageWindows messages(state);
    shell::QtFileDialogs dialogs;
    shell::EditorStandIn editor(state);
    state.services.messages = &messages;
    state.services.fileDialogs = &dialogs;
    state.services.editor = &editor;

    shell::Main window(state);
    state.services.main = &window;
    captures::CaptureCommands commands(state, window.mdiArea());
    commands.attach(window.Cmds[8], window.Cmds[9], window.Cmds[6], window.front1, window.Label2);

    DrawnFrames drawn;
    if (argc > 1) {
        auto* player = new platform::VideoPlayer;
        if (player->setSource(QString::fromLocal8Bit(argv[1]))) {
            QMdiSubWindow* sub = window.mdiArea()->addSubWindow(player);
            sub->setWindowTitle(QStringLiteral("Video"));
            sub->resize(player->videoWidth() + 16, player->videoHeight() + 40);
            sub->show();
            player->run();
            commands.setPlayer(player);
        }
    } else {
        commands.services().frames = &drawn;
    }
    window.setCmdsEnabled(8, true);
    window.show();
    const int result = QApplication::exec();
    state.services = {};
    return result;
}
