/*
 * Carries out the graphic tools' commands and sliders on the shell's active capture window. Each
 * picture operation goes to the EditRunner, and its result is applied when `done` runs on the
 * user-interface thread. Button commands and resize show the hourglass from startOperation() to
 * finishOperation(). Slider moves recompute from base_ instead: generation_ drops results that
 * arrive after a reset, and sliderRunning_ with sliderPending_ keep at most one recomputation
 * waiting. Undo steps go to history_, keyed by window handle, when a button result arrives or on a
 * slider's first move.
 */
#include "editor/toolslogic.h"

#include "editor/handback.h"
#include "editor/operations.h"
#include "platform/cursors.h"

#include <algorithm>

namespace marlo::editor {

ToolsLogic::ToolsLogic(shell::AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
    , runner_(this)
{
    // Each time the runner drains, listeners re-read enabled() and busy(), so the buttons come
    // back on.
    connect(&runner_, &EditRunner::idle, this, &ToolsLogic::changed);
}

ToolsLogic::~ToolsLogic()
{
    if (hourglass_)
        platform::DefaultCursor();
}

shell::CaptureWindows* ToolsLogic::windows()
{
    return state_.services.captures != nullptr ? state_.services.captures->windows : nullptr;
}

shell::CaptureView* ToolsLogic::activeCapture()
{
    shell::CaptureWindows* all = windows();
    return all != nullptr ? all->activeCapture() : nullptr;
}

bool ToolsLogic::enabled()
{
    return !busy() && activeCapture() != nullptr;
}

QString ToolsLogic::sliderLabel(int index) const
{
    return QString::number(slider(index)) + QLatin1Char('%');
}

void ToolsLogic::startOperation()
{
    hourglass_ = true;
    platform::HourglassCursor();
}

void ToolsLogic::finishOperation()
{
    hourglass_ = false;
    platform::DefaultCursor();
}

bool ToolsLogic::command(ToolCommand command)
{
    // enabled() already requires an active capture and an idle runner. The handle taken here is
    // how the result finds its window again later.
    shell::CaptureView* view = enabled() ? activeCapture() : nullptr;
    if (view == nullptr)
        return false;
    const shell::KidHandle window = view->handle();

    if (command == ToolCommand::Undo) {
        // Undo runs at once, without the runner; a null image from pop() means this window has no
        // steps left.
        const QImage before = history_.pop(window);
        if (before.isNull())
            return false;
        view->setPicture(before);
        resetSliders();
        return true;
    }

    // Each lambda captures its own QImage value, so the worker never reads through the view.
    const QImage picture = view->picture();
    EditRunner::Operation operation;
    switch (command) {
    case ToolCommand::Flip:
        operation = [picture](const Progress& p) { return flip(picture, p); };
        break;
    case ToolCommand::Rotate:
        operation = [picture](const Progress& p) { return rotate(picture, 9000, true, qRgb(255, 255, 255), p); };
        break;
    case ToolCommand::Reverse:
        operation = [picture](const Progress& p) { return reverse(picture, p); };
        break;
    case ToolCommand::Grayscale:
        operation = [picture](const Progress& p) { return grayscale(picture, p); };
        break;
    default:
        // Resize and any other value start nothing; Undo has already returned above.
        return false;
    }
    startOperation();
    runner_.start(std::move(operation), [this, window, picture](const EditResult& result) {
        finishOperation();
        shell::CaptureWindows* all = windows();
        shell::CaptureView* target = all != nullptr ? all->capture(window) : nullptr;
        if (!result.ok() || target == nullptr)
            return;
        // The picture from before the operation becomes an undo step only when the operation
        // succeeded and its window still exists.
        history_.push(window, picture);
        target->setPicture(result.picture);
        resetSliders();
    });
    emit changed();
    return true;
}

void ToolsLogic::resetSliders()
{
    gamma_ = kGammaNeutral;
    contrast_ = 0;
    base_ = QImage();
    baseWindow_ = 0;
    // Bumping generation_ makes any slider result already on its way be discarded when it arrives.
    ++generation_;
    sliderPending_ = false;
    emit changed();
}

void ToolsLogic::activeChanged()
{
    // A window that closed takes its undo steps with it.
    if (shell::CaptureWindows* all = windows()) {
        for (shell::KidHandle held : history_.windows()) {
            if (all->capture(held) == nullptr)
                history_.forget(held);
        }
    }
    shell::CaptureView* view = activeCapture();
    const shell::KidHandle now = view != nullptr ? view->handle() : 0;
    // With no base yet (baseWindow_ 0) nothing resets; a switch to another window, or to none (now
    // 0), resets the sliders.
    if (baseWindow_ != 0 && now != baseWindow_)
        resetSliders();
    else
        emit changed();
}

void ToolsLogic::setSlider(int index, int value)
{
    // For example, 130 becomes 100 and -5 becomes 0; a value equal to the current one does
    // nothing.
    value = std::clamp(value, 0, kSliderMax);
    if (slider(index) == value)
        return;
    shell::CaptureView* view = activeCapture();
    if (view == nullptr)
        return;
    // The first move on a window takes its current picture as the base and pushes it as one undo
    // step; a base from another window is reset first.
    if (base_.isNull() || baseWindow_ != view->handle()) {
        if (baseWindow_ != 0)
            resetSliders();
        base_ = view->picture();
        if (base_.isNull())
            return;
        baseWindow_ = view->handle();
        history_.push(baseWindow_, base_);
    }
    (index == 0 ? gamma_ : contrast_) = value;
    emit changed();
    // While a recomputation runs, only the newest values matter: startSlider() reads gamma_ and
    // contrast_ again when it restarts.
    if (sliderRunning_)
        sliderPending_ = true;
    else
        startSlider();
}

void ToolsLogic::startSlider()
{
    sliderRunning_ = true;
    sliderPending_ = false;
    const QImage base = base_;
    const int g = gamma_;
    const int c = contrast_;
    const shell::KidHandle window = baseWindow_;
    const unsigned generation = generation_;
    runner_.start(
        [base, g, c](const Progress& p) -> EditResult {
            EditResult result{base};
            // A gamma of 0 is raised to 1 before use; contrast gets the slider value times ten and
            // works on the gamma result.
            if (g != kGammaNeutral)
                result = gamma(base, std::max(1, g), p);
            if (result.ok() && c != 0)
                result = contrast(result.picture, c * 10, p);
            return result;
        },
        [this, window, generation](const EditResult& result) {
            sliderRunning_ = false;
            // A reset since this recomputation started (a button, an Undo, another window)
            // discards the result and skips any restart.
            if (generation != generation_)
                return;
            shell::CaptureWindows* all = windows();
            shell::CaptureView* target = all != nullptr ? all->capture(window) : nullptr;
            if (result.ok() && target != nullptr)
                target->setPicture(result.picture);
            if (sliderPending_)
                startSlider();
        });
}

bool ToolsLogic::resize(int width, int height, bool resample, std::function<void(const QString&)> failed)
{
    shell::CaptureView* view = enabled() ? activeCapture() : nullptr;
    if (view == nullptr)
        return false;
    const QImage picture = view->picture();
    startOperation();
    runner_.start([=](const Progress& p) { return resizeBitmap(picture, width, height, resample, p); },
                  [this, failed = std::move(failed)](const EditResult& result) {
                      finishOperation();
                      if (!result.ok()) {
                          if (failed)
                              failed(errorText(result.error));
                          return;
                      }
                      // On success the resized picture goes to a new capture, and the source is
                      // left unchanged; a failure reaches `failed` as text from errorText().
                      PictureHandBack(result.picture, state_, true);
                      // The main window's hint that a capture has the video's size.
                      if (state_.services.captures != nullptr && state_.services.captures->setHintVisible)
                          state_.services.captures->setHintVisible(false);
                      resetSliders();
                  });
    emit changed();
    return true;
}

} // namespace marlo::editor
