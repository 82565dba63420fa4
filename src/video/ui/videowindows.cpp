#include "video/ui/videowindows.h"

#include "shell/services.h"
#include "video/ui/urlwindow.h"
#include "video/ui/videolistwindow.h"
#include "video/ui/videowindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace marlo::video {

VideoUi::VideoUi(shell::AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
    , commands_(state, *this)
{
}

VideoUi::~VideoUi()
{
    delete list_.data();
    if (window_) {
        QWidget* frame = window_->frame();
        if (frame != window_.data())
            delete frame;
        else
            delete window_.data();
    }
}

VideoWindow* VideoUi::videoWindowWidget() const { return window_.data(); }

VideoList* VideoUi::videoList() const { return list_.data(); }

VideoWindowLogic& VideoUi::loadVideoWindow()
{
    VideoWindow* window = window_.data();
    if (!window) {
        shell::MainHost* main = state_.services.main;
        window = new VideoWindow(state_, commands_, main ? main->mdiArea() : nullptr);
        window_ = window;
    }
    return window->logic();
}

VideoWindowLogic* VideoUi::videoWindow()
{
    VideoWindow* window = window_.data();
    return window ? &window->logic() : nullptr;
}

void VideoUi::showVideoWindow()
{
    loadVideoWindow();
    window_->showWindow();
}

void VideoUi::showVideoList()
{
    if (!list_) {
        shell::MainHost* main = state_.services.main;
        list_ = new VideoList(state_, *this, main ? main->window() : nullptr);
        placeVideoList();
        // The opening sizes the video window after showing the list: place
        // it again under the window's new size.
        QTimer::singleShot(0, list_.data(), [this] { placeVideoList(); });
    }
    // A list the user minimised comes back when asked for again.
    list_->setWindowState(list_->windowState() & ~Qt::WindowMinimized);
    list_->show();
    list_->raise();
}

void VideoUi::placeVideoList()
{
    if (!list_)
        return;
    shell::MainHost* main = state_.services.main;
    QWidget* active = window_ ? window_->frame() : nullptr;
    if (main && main->mdiArea() && main->mdiArea()->activeSubWindow())
        active = main->mdiArea()->activeSubWindow();
    list_->place(main ? main->window() : nullptr, active);
}

void VideoUi::closeVideoList()
{
    // The closed list goes once control is back in the event loop; a list
    // shown before then (an opening right after) is a new one.
    if (VideoList* list = list_.data()) {
        list_.clear();
        list->close();
    }
}

void VideoUi::showUrlDialog()
{
    shell::MainHost* main = state_.services.main;
    URLfrm dialog(state_, commands_, main ? main->window() : nullptr);
    dialog.place(main ? main->mdiArea() : nullptr, window_ ? window_->frame() : nullptr);
    dialog.exec();
}

void VideoUi::sliderMoved(int value)
{
    const bool idle = pendingSlider_ < 0;
    pendingSlider_ = value;
    if (idle)
        QTimer::singleShot(0, this, &VideoUi::applySlider);
}

void VideoUi::applySlider()
{
    const int value = pendingSlider_;
    pendingSlider_ = -1;
    if (value >= 0)
        commands_.trkPosition_Scroll(value);
}

} // namespace marlo::video
