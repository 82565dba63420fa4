#pragma once

#include "shell/appstate.h"
#include "shell/services.h"
#include "video/ui/videowindows.h"

#include <QMdiArea>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace marlo::test {

// The main window's controls as the video commands set them.
class RecordingMainHost : public shell::MainHost {
public:
    RecordingMainHost();

    std::array<QString, 4> statusText;
    std::array<bool, 4> statusShown{};
    std::array<bool, 10> cmds{};
    std::array<bool, 4> cmd2{};
    std::array<bool, 7> cmd3{};
    std::array<bool, 2> cmdList{};
    std::array<bool, 4> cmd2Toggled{};
    std::array<bool, 7> cmd3Toggled{};
    std::array<QString, 7> cmd3Tip;
    std::array<QString, 2> speedTip;
    int sliderMaximum = 0;
    int sliderValue = -1;
    int selectionStart = 0;
    int selectionLength = 0;
    bool bottomPane = false;
    bool label2Shown = false;
    QString label2;
    QString label3;
    bool label3Shown = true;
    QStringList status0Log; // every text set into LblMsg1(0)

    void setStatus(int index, const QString& text) override;
    QString status(int index) const override { return statusText.at(static_cast<std::size_t>(index)); }
    void setCmdsEnabled(int index, bool enabled) override { cmds.at(static_cast<std::size_t>(index)) = enabled; }
    void setCmd2Enabled(int index, bool enabled) override { cmd2.at(static_cast<std::size_t>(index)) = enabled; }
    void setCmd3Enabled(int index, bool enabled) override { cmd3.at(static_cast<std::size_t>(index)) = enabled; }
    QWidget* window() override { return &window_; }
    QMdiArea* mdiArea() override { return mdi_; }
    void setStatusVisible(int index, bool visible) override { statusShown.at(static_cast<std::size_t>(index)) = visible; }
    void setLabel2Visible(bool visible) override { label2Shown = visible; }
    void setLabel2(const QString& text) override { label2 = text; }
    void setLabel3(const QString& text) override { label3 = text; }
    void setLabel3Visible(bool visible) override { label3Shown = visible; }
    void setCmdListEnabled(int index, bool enabled) override { cmdList.at(static_cast<std::size_t>(index)) = enabled; }
    bool cmd2Toggle(int index) const override { return cmd2Toggled.at(static_cast<std::size_t>(index)); }
    void setCmd2Toggle(int index, bool toggle) override { cmd2Toggled.at(static_cast<std::size_t>(index)) = toggle; }
    bool cmd3Toggle(int index) const override { return cmd3Toggled.at(static_cast<std::size_t>(index)); }
    void setCmd3Toggle(int index, bool toggle) override { cmd3Toggled.at(static_cast<std::size_t>(index)) = toggle; }
    void setCmd3ToolTip(int index, const QString& text) override { cmd3Tip.at(static_cast<std::size_t>(index)) = text; }
    void setSpeedToolTip(int index, const QString& text) override { speedTip.at(static_cast<std::size_t>(index)) = text; }
    void setSliderMaximum(int maximum) override { sliderMaximum = maximum; }
    void setSliderValue(int value) override { sliderValue = value; }
    void setSliderSelection(int start, int length) override
    {
        selectionStart = start;
        selectionLength = length;
    }
    void setBottomPaneVisible(bool visible) override { bottomPane = visible; }

private:
    QWidget window_;
    QMdiArea* mdi_;
};

// The message window: keeps what was shown; a test closes it.
class RecordingMessages : public shell::Messages {
public:
    explicit RecordingMessages(shell::AppState& state) : state_(state) {}
    std::vector<shell::Message> shown;
    void show(const shell::Message& message, std::function<void()> closed) override;
    // Closes the oldest open message, ticking the don't-show-again box or not.
    void close(bool dontShowAgain = false);
    std::size_t open() const { return pending_.size(); }

private:
    shell::AppState& state_;
    std::vector<std::function<void()>> pending_;
};

// A program state with the recorders and the video windows inside a main
// window stand-in. The open dialog answers with `nextChoice` (names in
// `folder`), or is cancelled when it is empty.
struct VideoHarness {
    VideoHarness();
    ~VideoHarness();

    QTemporaryDir dir;
    shell::AppState state;
    RecordingMainHost host;
    RecordingMessages messages{state};
    std::unique_ptr<video::VideoUi> ui;
    QStringList nextChoice;
    QString folder;
    int dialogShown = 0;

    video::PlayerCommands& commands() { return ui->commands(); }
    platform::VideoPlayer& player();
    // Copies a file into the harness folder under a new name.
    QString place(const QString& source, const QString& name);
    // Opens these names (in the folder) through the open command.
    void open(const QStringList& names);
    // Writes a stored settings value.
    void store(const QString& key, const QString& value);
};

// Fixture videos (made once per build folder).
QString mpgVideo();
QString aviVideo();
QString wmvVideo();
// 500 frames at 5 frames a second: 100 seconds.
QString longVideo();

} // namespace marlo::test
