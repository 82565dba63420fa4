#pragma once

#include "editor/runner.h"
#include "editor/undohistory.h"
#include "shell/appstate.h"
#include "shell/capturehost.h"

#include <QObject>
#include <QString>

#include <algorithm>

#include <functional>

namespace marlo::editor {

// The graphic tools' buttons, by their place in the window.
enum class ToolCommand { Resize = 0, Flip = 1, Rotate = 2, Reverse = 3, Grayscale = 4, Undo = 5 };

// The work of the graphic tools window, without the window.
//
// It acts on the active capture window as the shell gives it
// (CaptureWindows::activeCapture, none while the video window or the gallery
// is in front), and on nothing else: with none, every command does nothing.
// A result is written back to the capture window it was started on, looked up
// again by its handle when it arrives, so a window closed meanwhile gets
// nothing.
//
// One picture per capture: the buttons and the sliders change the picture the
// capture window shows, saves and prints. The sliders work from a base, the
// picture before their first move: gamma first, then contrast, both applied to
// the base, so the two add up. The base and the sliders reset after a button
// command, an Undo and a change of active capture window; the first move of a
// slider takes one undo step.
//
// Every operation runs on the EditRunner; while it is busy the buttons do
// nothing (the window disables them). A slider moved while its last change is
// still being worked out keeps only its newest value, so at most one
// recomputation waits.
class ToolsLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int kGammaNeutral = 100;
    static constexpr int kSliderMax = 100;

    explicit ToolsLogic(shell::AppState& state, QObject* parent = nullptr);
    // An operation still under way is dropped; its hourglass goes with it.
    ~ToolsLogic() override;

    // Flip, Rotate (90 degrees clockwise, the picture turns with its frame),
    // Reverse, Grayscale and Undo on the active capture window. False when
    // nothing was started (no active capture, busy, nothing to undo).
    // Resize is not one of these: see resize().
    bool command(ToolCommand command);

    // Moves slider 0 (brightness, gamma) or 1 (contrast) to `value` (0..100).
    void setSlider(int index, int value);
    int slider(int index) const { return index == 0 ? gamma_ : contrast_; }
    // The slider's label: its value followed by "%".
    QString sliderLabel(int index) const;

    // Resizes the active capture's picture into a new capture (PictureHandBack).
    // `failed` gets the message text when the resize fails.
    bool resize(int width, int height, bool resample, std::function<void(const QString& error)> failed = {});

    // The active capture window changed (or may have): the sliders reset when
    // it is another window than the one they worked on, and the undo steps of
    // windows that have closed go.
    void activeChanged();
    // A capture window closed: its undo steps go.
    void windowClosed(shell::KidHandle window) { history_.forget(window); }

    // True when commands can run: a capture window is active and nothing runs.
    bool enabled();
    bool busy() const { return runner_.busy(); }
    // Recomputations of the sliders' picture that wait for the one under way:
    // the operations queued behind it on the runner plus a newest value kept
    // back. Never more than one.
    int slidersWaiting() const { return std::max(0, runner_.pending() - 1) + (sliderPending_ ? 1 : 0); }
    shell::CaptureView* activeCapture();

    UndoHistory& history() { return history_; }
    EditRunner& runner() { return runner_; }

signals:
    // Enabled state, slider values or labels changed.
    void changed();

private:
    shell::CaptureWindows* windows();
    void resetSliders();
    void startSlider();
    // The hourglass shows from the start of a command's operation to its end.
    void startOperation();
    void finishOperation();

    shell::AppState& state_;
    EditRunner runner_;
    UndoHistory history_;
    int gamma_ = kGammaNeutral;
    int contrast_ = 0;
    QImage base_;
    shell::KidHandle baseWindow_ = 0;
    unsigned generation_ = 0; // bumped at every reset; older slider results are dropped
    bool sliderRunning_ = false;
    bool sliderPending_ = false;
    bool hourglass_ = false;
};

} // namespace marlo::editor
