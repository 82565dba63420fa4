// The capture windows in a plain frame, for trying them by hand before they
// live in the main window.
//
//   captures_demo [VIDEO]   "Capture", "Save Capture" and "Print Frame" on a
//                           toolbar; the frame comes from VIDEO (playing) or
//                           from a drawn test picture.
// Settings come from the user's settings file as in the program.

#include "captures/ui/capturecommands.h"
#include "platform/imaging/picturefile.h"
#include "platform/player/videoplayer.h"
#include "shell/startup.h"
#include "shell/ui/messagewindow.h"
#include "shell/ui/qtfiledialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>

#include <array>

using namespace marlo;

namespace {

class DemoMain : public shell::MainHost {
public:
    explicit DemoMain(QMainWindow* window, QMdiArea* area) : window_(window), area_(area)
    {
        label_ = new QLabel(window);
        window->statusBar()->addWidget(label_);
    }
    std::array<QAction*, 10> cmds{};
    void setStatus(int index, const QString& text) override
    {
        if (index == 0)
            label_->setText(text);
    }
    QString status(int index) const override { return index == 0 ? label_->text() : QString(); }
    void setCmdsEnabled(int index, bool enabled) override
    {
        if (index >= 0 && index < 10 && cmds[static_cast<std::size_t>(index)] != nullptr)
            cmds[static_cast<std::size_t>(index)]->setEnabled(enabled);
    }
    void setCmd2Enabled(int, bool) override {}
    void setCmd3Enabled(int, bool) override {}
    QWidget* window() override { return window_; }
    QMdiArea* mdiArea() override { return area_; }

private:
    QMainWindow* window_;
    QMdiArea* area_;
    QLabel* label_;
};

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
    shell::LoadSettings(state);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Captures"));
    auto* area = new QMdiArea(&window);
    area->setBackground(QColor(0x2a, 0x2a, 0x2a));
    window.setCentralWidget(area);
    window.resize(1200, 860);

    shell::MessageWindows messages(state);
    shell::QtFileDialogs dialogs;
    DemoMain main(&window, area);
    state.services.messages = &messages;
    state.services.fileDialogs = &dialogs;
    state.services.main = &main;

    captures::CaptureCommands commands(state, area);
    DrawnFrames drawn;
    if (argc > 1) {
        auto* player = new platform::VideoPlayer;
        if (player->setSource(QString::fromLocal8Bit(argv[1]))) {
            QMdiSubWindow* sub = area->addSubWindow(player);
            sub->setWindowTitle(QStringLiteral("Video"));
            sub->resize(player->videoWidth() + 16, player->videoHeight() + 40);
            sub->show();
            player->run();
            commands.setPlayer(player);
        }
    } else {
        commands.services().frames = &drawn;
    }

    QToolBar* bar = window.addToolBar(QStringLiteral("Commands"));
    main.cmds[8] = bar->addAction(QStringLiteral("Capture"), [&commands] { commands.CaptureStill(); });
    main.cmds[9] = bar->addAction(QStringLiteral("Save Capture"), [&commands] { commands.SaveCapture(); });
    main.cmds[6] = bar->addAction(QStringLiteral("Print Frame"), [&commands] { commands.PrintFrame(); });
    main.cmds[9]->setEnabled(false);
    main.cmds[6]->setEnabled(false);

    window.show();
    return QApplication::exec();
}
