/*
 * Carries out the popup menu's commands by handing each one to the video windows, the capture
 * commands, the panels or the main window. Player commands look up the video window at each call,
 * and without one they do nothing or answer false or -1. Capture commands act only when the target
 * is a capture viewer that is still open.
 */
#include "menuactions.h"

#include "captures/ui/capturecommands.h"
#include "captures/ui/viewerwindow.h"
#include "controls/windowdrag.h"
#include "platform/player/videoplayer.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/popuppanels.h"
#include "video/ui/videowindow.h"
#include "video/ui/videowindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace marlo {

namespace {

captures::Viewer* captureWindow(QWidget* target)
{
    // Returns null for a null target, a widget of another kind or a viewer already closed, so the
    // callers below can simply return.
    auto* viewer = qobject_cast<captures::Viewer*>(target);
    return viewer != nullptr && !viewer->isClosed() ? viewer : nullptr;
}

} // namespace

AppMenuActions::AppMenuActions(shell::AppState& state, shell::Main& main, video::VideoUi& video,
                               captures::CaptureCommands& captures)
    : state_(state)
    , main_(main)
    , video_(video)
    , captures_(captures)
{
}

void AppMenuActions::showVideoList() { video_.showVideoList(); }

void AppMenuActions::viewFullScreen() { video_.commands().mnuFullScreen_Click(); }

void AppMenuActions::closeAllWindows()
{
    captures::CaptureDesk& desk = captures_.desk();
    shell::CloseAllWindows(state_, &desk, [&desk] { desk.sendGalleryToBack(); });
}

void AppMenuActions::openControlPanel()
{
    // This stays null until setPanels is called, and until then the row does nothing.
    if (panels_ != nullptr)
        panels_->openControlPanel();
}

void AppMenuActions::setPlayerSizeMode(int mode)
{
    if (video::VideoWindow* window = video_.videoWindowWidget())
        window->ltmmPlay().setSizeMode(mode);
}

void AppMenuActions::toggleClosedCaptions()
{
    if (video::VideoWindow* window = video_.videoWindowWidget())
        window->ltmmPlay().toggleClosedCaptions();
}

bool AppMenuActions::closedCaptionsOn()
{
    video::VideoWindow* window = video_.videoWindowWidget();
    return window != nullptr && window->ltmmPlay().closedCaptions();
}

int AppMenuActions::playerSizeMode()
{
    video::VideoWindow* window = video_.videoWindowWidget();
    return window != nullptr ? window->ltmmPlay().sizeMode() : -1;
}

void AppMenuActions::saveCapture(QWidget* target)
{
    // "Save Capture" saves the active capture window: this one.
    captures::Viewer* viewer = captureWindow(target);
    if (viewer == nullptr)
        return;
    // SaveCapture takes no window, so the target is made active first. For a viewer outside any
    // MDI area, that step is skipped and SaveCapture still runs.
    if (QMdiSubWindow* sub = controls::subWindow(viewer); sub != nullptr && sub->mdiArea() != nullptr)
        sub->mdiArea()->setActiveSubWindow(sub);
    captures_.SaveCapture();
}

void AppMenuActions::editTools(QWidget* target)
{
    captures::Viewer* viewer = captureWindow(target);
    // openTools is an optional callback, and without it the row does nothing.
    if (viewer != nullptr && captures_.services().openTools)
        captures_.services().openTools(viewer->handle());
}

void AppMenuActions::help() { main_.form().xphelp1_Click(); }

void AppMenuActions::exitViewer(QWidget* target)
{
    if (captures::Viewer* viewer = captureWindow(target))
        viewer->closeWindow();
}

} // namespace marlo
