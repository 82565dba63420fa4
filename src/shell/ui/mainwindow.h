#pragma once

#include "shell/appstate.h"
#include "shell/mainform.h"
#include "shell/services.h"

#include <QMainWindow>
#include <QPoint>
#include <QRect>

#include <array>

class QLabel;
class QMdiArea;
class QSlider;

namespace marlo::controls {
class Marlobutton;
class Videobuttons;
class VideoEditButtons;
class smallXPbuttons;
class xptopbuttons;
class xphelp;
class Front;
class WindowDragger;
} // namespace marlo::controls

namespace marlo::platform {
class ImagingControl;
}

namespace marlo::shell {

// The main window: the frameless multiple-document parent of the video
// window, the gallery and the capture windows, with its title area, toolbar,
// transport bar and status line. Creating it runs the start-up load; the
// logic is MainForm.
class Main : public QMainWindow, public MainView {
    Q_OBJECT
public:
    explicit Main(AppState& state, QWidget* parent = nullptr);
    ~Main() override;

    MainForm& form() { return form_; }

    QMdiArea* mdiArea() const { return mdi_; }
    controls::WindowDragger& dragger() const { return *dragger_; }

    // Controls, by the names and indexes the other windows use.
    QWidget* TopBack = nullptr;
    QWidget* LeftBack = nullptr;
    QWidget* Picture1 = nullptr;
    QWidget* VideoSoftElastic3 = nullptr;
    QWidget* BottomPane = nullptr;
    QWidget* Image2 = nullptr;  // the sizing grip
    QWidget* Image3 = nullptr;  // the popup-menu button
    QWidget* Line1 = nullptr;
    std::array<controls::xptopbuttons*, 3> ToolBarPic{};
    controls::xphelp* xphelp1 = nullptr;
    controls::Front* front1 = nullptr;
    std::array<controls::Marlobutton*, 10> Cmds{};
    std::array<controls::Videobuttons*, 4> Cmd2{};
    std::array<controls::Videobuttons*, 2> CmdList{};
    std::array<controls::VideoEditButtons*, 7> Cmd3{};
    std::array<controls::smallXPbuttons*, 2> speedbtn{};
    QSlider* trkPosition = nullptr;
    std::array<QLabel*, 4> LblMsg1{};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* LblWatermark = nullptr;
    platform::ImagingControl* ThumbHold = nullptr;
    platform::ImagingControl* Lead1 = nullptr;

    // The public procedures other windows call.
    void OpenVisual() { form_.OpenVisual(); }
    void StartDoc(const QString& docName, std::function<void(int result)> done)
    {
        form_.StartDoc(docName, std::move(done));
    }

    // MainHost
    void setStatus(int index, const QString& text) override;
    QString status(int index) const override;
    void setCmdsEnabled(int index, bool enabled) override;
    void setCmd2Enabled(int index, bool enabled) override;
    void setCmd3Enabled(int index, bool enabled) override;
    QWidget* window() override { return this; }
    QMdiArea* mdiArea() override { return mdi_; }

    // MainView
    void setWindowText(const QString& text) override;
    FrameState frameState() const override;
    void setFrameState(FrameState state) override;
    void setGripVisible(bool visible) override;
    void layoutFrame() override;
    int captionButtonValue(int index) const override;
    void setCaptionButtonValue(int index, int value) override;
    QSize clientAreaPixels() const override;
    void setClientBackground(const QImage& background) override;
    void showSystemMessage(const QString& text) override;
    void openDocument(const QString& path, std::function<void(bool opened)> done) override;
    std::vector<QPointer<QWidget>> otherWindows() override;
    void applyToolTips(bool on) override;

    // Shows or hides the transport bar; the client area gives it room.
    void setBottomPaneVisible(bool visible);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeStatusLine();
    void buildTitleArea();
    void buildToolbar();
    void buildTransportBar();
    void buildFooter();
    void placePanels();
    void syncCaptionButtons();

    AppState& state_;
    MainForm form_;
    QWidget* client_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    bool activated_ = false;
    bool unloaded_ = false;
    controls::WindowDragger* dragger_ = nullptr;
};

} // namespace marlo::shell
