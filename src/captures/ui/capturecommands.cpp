/*
 * Builds the capture commands around one CaptureServices table. The constructor fills its hooks
 * from the desk, saver and wallpaper commands and publishes the table in AppState, and attach
 * wires the toolbar buttons and the two widgets the capture windows show and hide.
 */
#include "captures/ui/capturecommands.h"

#include "captures/ui/viewerwindow.h"
#include "controls/skinnedcontrol.h"

namespace marlo::captures {

// frames_ and services_ are declared before the members that take them, so they exist when those
// are built; the hooks are filled in below, before any command can run.
CaptureCommands::CaptureCommands(shell::AppState& state, QMdiArea* area, QObject* parent)
    : QObject(parent)
    , state_(state)
    , desk_(state, services_, area)
    , capture_(state, services_)
    , saver_(state, services_)
    , wallpaper_(state, platform::systemProgramRunner())
{
    services_.frames = &frames_;
    services_.windows = &desk_;
    // Through QPointer: before attach, or once the widget is gone, showing and hiding does
    // nothing.
    services_.setFrontVisible = [this](bool visible) {
        if (QWidget* front = front_.data())
            front->setVisible(visible);
    };
    services_.setHintVisible = [this](bool visible) {
        if (QWidget* hint = hint_.data())
            hint->setVisible(visible);
    };
    services_.openTools = [this](shell::KidHandle handle) {
        // Only the handle of an open capture window, with an editor present, opens the tools;
        // anything else is ignored.
        auto* viewer = dynamic_cast<Viewer*>(desk_.capture(handle));
        if (viewer != nullptr && state_.services.editor != nullptr)
            state_.services.editor->LTools(viewer);
    };
    services_.closeTools = [this] {
        if (state_.services.editor != nullptr)
            state_.services.editor->UnloadLTools();
    };
    services_.saveCapture = [this](std::function<void(bool)> done) { saver_.SaveCapture(std::move(done)); };
    services_.saveAsBackground = [this](const QImage& picture) { wallpaper_.SaveAsBackground(picture); };
    services_.setAsSystemWallpaper = [this](const QImage& picture) { wallpaper_.SetAsSystemWallpaper(picture); };
    state_.services.captures = &services_;
}

CaptureCommands::~CaptureCommands()
{
    // Cleared only while it still points here, so a table published later by another object is
    // left in place.
    if (state_.services.captures == &services_)
        state_.services.captures = nullptr;
}

void CaptureCommands::attach(controls::SkinnedControl* capture, controls::SkinnedControl* saveCapture,
                             controls::SkinnedControl* printFrame, QWidget* front, QWidget* hint)
{
    front_ = front;
    hint_ = hint;
    // With this as context, the connections end when this object goes.
    connect(capture, &controls::SkinnedControl::MouseDown, this, [this] { CaptureStill(); });
    connect(saveCapture, &controls::SkinnedControl::MouseDown, this, [this] { SaveCapture(); });
    connect(printFrame, &controls::SkinnedControl::MouseDown, this, [this] { PrintFrame(); });
}

} // namespace marlo::captures
