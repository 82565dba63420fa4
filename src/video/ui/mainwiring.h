#pragma once

#include "shell/services.h"

#include <QObject>

namespace marlo::shell {
class Main;
struct AppState;
}

namespace marlo::video {

class VideoUi;

// The main window as the video windows drive it: its status line, transport
// buttons, slider and labels. The plain calls go to the main window itself.
class MainVideoHost final : public QObject, public shell::MainHost {
    Q_OBJECT
public:
    MainVideoHost(shell::AppState& state, shell::Main& main);

    void setStatus(int index, const QString& text) override;
    QString status(int index) const override;
    void setCmdsEnabled(int index, bool enabled) override;
    void setCmd2Enabled(int index, bool enabled) override;
    void setCmd3Enabled(int index, bool enabled) override;
    QWidget* window() override;
    QMdiArea* mdiArea() override;

    void setStatusVisible(int index, bool visible) override;
    void setLabel2Visible(bool visible) override;
    void setLabel2(const QString& text) override;
    void setLabel3(const QString& text) override;
    void setLabel3Visible(bool visible) override;
    void setCmdListEnabled(int index, bool enabled) override;
    bool cmd2Toggle(int index) const override;
    void setCmd2Toggle(int index, bool toggle) override;
    bool cmd3Toggle(int index) const override;
    void setCmd3Toggle(int index, bool toggle) override;
    void setCmd3ToolTip(int index, const QString& text) override;
    void setSpeedToolTip(int index, const QString& text) override;
    void setSliderMaximum(int maximum) override;
    void setSliderValue(int value) override;
    void setBottomPaneVisible(bool visible) override;

private:
    void setTip(QWidget* control, const QString& text);

    shell::AppState& state_;
    shell::Main& main_;
};

// Hands the main window's toolbar, transport bar, rate buttons, slider, list
// buttons, Ctrl+O, dropped files and front button to the video commands.
void connectVideoCommands(shell::Main& main, VideoUi& ui);

} // namespace marlo::video
