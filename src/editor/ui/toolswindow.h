#pragma once

#include "editor/resizelogic.h"
#include "editor/toolslogic.h"
#include "shell/appstate.h"
#include "shell/services.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QSlider;

namespace marlo::controls {
class Marlobutton;
class xpcheckbox;
class smallXPbuttons;
class ToolButtons;
} // namespace marlo::controls

namespace marlo::editor {

// The resize dialog: a modal window that only collects the new size
// (ResizeLogic decides); `chosen` reports Accept, closing after Cancel says
// nothing.
class ResizeDialog : public QWidget {
    Q_OBJECT
public:
    ResizeDialog(shell::AppState& state, QWidget* owner);
    // Prepares for a picture of this size; false for an empty picture.
    bool InitTheForm(int pictureWidth, int pictureHeight);
    ResizeLogic& logic() { return logic_; }
    QLineEdit* box(int side) const { return boxes_[side]; }
    QSlider* bar(int side) const { return bars_[side]; }
    // 0 "Maintain Aspect-Ratio", 1 "Resample".
    controls::xpcheckbox* check(int which) const { return which == 0 ? AspectRatioBox : ResampleBox; }
    controls::Marlobutton* acceptButton() const { return Ok; }
    void accept();

signals:
    void chosen(int width, int height, bool resample);

protected:
    // Each activation puts the keyboard focus into the width box.
    bool event(QEvent* event) override;

private:
    void show_();

    ResizeLogic logic_;
    std::array<QLineEdit*, 2> boxes_{};
    std::array<QSlider*, 2> bars_{};
    controls::xpcheckbox* AspectRatioBox = nullptr;
    controls::xpcheckbox* ResampleBox = nullptr;
    controls::Marlobutton* Ok = nullptr;
    bool showing_ = false;
};

// The graphic tools window, "Graphic Edit Tools": six command buttons, Edit,
// close and the brightness and contrast sliders over ToolsLogic. A tool
// window of the main window (above it, minimised with it).
class Tools : public QWidget {
    Q_OBJECT
public:
    Tools(shell::AppState& state, QWidget* mainWindow);
    ~Tools() override;

    ToolsLogic& logic() { return logic_; }
    // Places the window under the capture window `frm`, kept on screen.
    void placeUnder(QWidget* frm);
    void setOwnerForm(QWidget* frm) { OwnerForm = frm; }
    // The buttons' commands as a click runs them.
    void Cmd2Click(int index);
    void ImageResize_Click();
    ResizeDialog* resizeDialog() const { return resize_.data(); }
    QSlider* slider(int index) const { return HSlider1[index]; }
    // The command buttons, by ToolCommand; 6 is Edit.
    controls::ToolButtons* button(int index) const { return index == 6 ? ToolButtons1 : Cmd2[index]; }
    QLabel* LblBright = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    shell::AppState& state_;
    ToolsLogic logic_;
    QPointer<QWidget> OwnerForm;
    QPointer<ResizeDialog> resize_;
    std::array<controls::ToolButtons*, 6> Cmd2{};
    controls::ToolButtons* ToolButtons1 = nullptr;
    controls::smallXPbuttons* Cmds0 = nullptr;
    std::array<QSlider*, 2> HSlider1{};
};

// The image editor's windows as the shell reaches them: the graphic tools
// window; the visual editor is not here yet (it never gets ready).
class EditorWindowsImpl : public shell::EditorWindows {
public:
    EditorWindowsImpl(shell::AppState& state, QWidget* mainWindow);
    ~EditorWindowsImpl() override;
    void LTools(QWidget* frm) override;
    void UnloadLTools() override;
    QWidget* Tools() override;
    void loadVisual() override { state_.VisualReady = false; }
    void unloadVisual() override {}

private:
    shell::AppState& state_;
    QPointer<QWidget> main_;
    QPointer<editor::Tools> tools_;
};

} // namespace marlo::editor
