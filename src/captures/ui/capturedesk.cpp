#include "captures/ui/capturedesk.h"

#include "captures/ui/chrome.h"
#include "captures/ui/fullscreenwindow.h"
#include "captures/ui/quickshotswindow.h"
#include "captures/ui/viewerwindow.h"
#include "captures/ui/watermarkwindow.h"
#include "controls/windoweffects.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>

namespace marlo::captures {

CaptureDesk::CaptureDesk(shell::AppState& state, shell::CaptureServices& services, QMdiArea* area, QObject* parent)
    : QObject(parent)
    , state_(state)
    , services_(services)
    , area_(area)
    , saveAll_(state)
{
}

QuickShots* CaptureDesk::gallery() const
{
    QuickShots* gallery = gallery_.data();
    return gallery != nullptr && !gallery->isClosed() ? gallery : nullptr;
}

std::vector<Viewer*> CaptureDesk::viewers() const
{
    std::vector<Viewer*> open;
    for (const QPointer<Viewer>& viewer : viewers_) {
        Viewer* window = viewer.data();
        if (window != nullptr && !window->isClosed())
            open.push_back(window);
    }
    return open;
}

shell::CaptureView* CaptureDesk::activeCapture()
{
    QMdiSubWindow* sub = area_ != nullptr ? area_->currentSubWindow() : nullptr;
    auto* viewer = sub != nullptr ? qobject_cast<Viewer*>(sub->widget()) : nullptr;
    return viewer != nullptr && !viewer->isClosed() ? viewer : nullptr;
}

shell::CaptureView* CaptureDesk::printTarget()
{
    if (shell::CaptureView* active = activeCapture())
        return active;
    QMdiSubWindow* sub = area_ != nullptr ? area_->currentSubWindow() : nullptr;
    if (sub == nullptr || qobject_cast<QuickShots*>(sub->widget()) == nullptr)
        return nullptr;
    // With the gallery in front: the capture window that was in front last.
    const QList<QMdiSubWindow*> history = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* viewer = qobject_cast<Viewer*>((*it)->widget());
        if (viewer != nullptr && !viewer->isClosed())
            return viewer;
    }
    return nullptr;
}

shell::CaptureView* CaptureDesk::capture(shell::KidHandle handle)
{
    for (Viewer* viewer : viewers()) {
        if (viewer->handle() == handle)
            return viewer;
    }
    return nullptr;
}

void CaptureDesk::openCaptureWindow(shell::CaptureOrigin origin, const QImage& picture)
{
    auto* viewer = new Viewer(state_, services_, nextHandle_++);
    viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), nullptr), viewers_.end());
    viewers_.emplace_back(viewer);
    QMdiSubWindow* sub = area_->addSubWindow(viewer, Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The fades of the frame: in when shown, out over 400 ms when it closes
    // with FadeOuts on (its close goes on once the fade has ended).
    controls::applyWindowEffects(sub, controls::WindowKind::Viewer, state_.FadeOuts);
    sub->resize(viewer->size());
    // The graphic tools keep their place when a further capture window
    // opens (a resized picture, the editor's): it must not open under them.
    shell::EditorWindows* editor = state_.services.editor;
    QWidget* shownTools = editor != nullptr ? editor->Tools() : nullptr;
    if (shownTools != nullptr && !shownTools->isVisible())
        shownTools = nullptr;
    const QPointer<QWidget> tools(shownTools);
    viewer->Load(origin, picture);
    sub->show();
    // Keep the title-bar buttons on screen: a window that would stick out on
    // the right or at the bottom moves in as far as it can.
    const QSize room = area_->viewport()->size();
    QPoint place = sub->pos();
    place.setX(std::max(0, std::min(place.x(), room.width() - sub->width())));
    place.setY(std::max(0, std::min(place.y(), room.height() - sub->height())));
    if (QWidget* over = tools.data(); over != nullptr && over->isVisible()) {
        const QRect frame = over->frameGeometry();
        const QRect cover(area_->viewport()->mapFromGlobal(frame.topLeft()), frame.size());
        place = placeClearOf(QRect(place, sub->size()), cover, room);
    }
    sub->move(place);
    area_->setActiveSubWindow(sub);
}

QuickShots* CaptureDesk::loadGallery()
{
    if (QuickShots* open = gallery())
        return open;
    auto* gallery = new QuickShots(state_);
    gallery_ = gallery;
    QMdiSubWindow* sub = area_->addSubWindow(gallery, Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(gallery->size());
    connect(gallery, &QuickShots::sendToBack, this, &CaptureDesk::sendGalleryToBack);
    shell::AppState* shared = &state_;
    controls::focusOnHover(gallery, [shared] { return shared->SetFocusYES; });
    gallery->openCapture = [this] { openCaptureWindow(shell::CaptureOrigin::Gallery); };
    gallery->showFullScreen = [this](const QImage& picture, std::function<void()> closed) {
        openFullScreen(picture, area_ != nullptr ? area_->window() : nullptr, std::move(closed));
    };
    gallery->saveAsBackground = [this](const QImage& picture) {
        if (services_.saveAsBackground)
            services_.saveAsBackground(picture);
    };
    gallery->setAsSystemWallpaper = [this](const QImage& picture) {
        if (services_.setAsSystemWallpaper)
            services_.setAsSystemWallpaper(picture);
    };
    gallery->saveAll = [this](std::vector<QImage> pictures) { saveAll_.SaveAll(std::move(pictures)); };
    sub->show();
    gallery->Load();
    return gallery;
}

void CaptureDesk::sendGalleryToBack()
{
    if (QMdiSubWindow* sub = subWindow(gallery()))
        sub->lower();
}

void CaptureDesk::addToGallery(const QImage& picture)
{
    QMdiSubWindow* active = area_->currentSubWindow();
    const bool made = gallery() == nullptr;
    QuickShots* gallery = loadGallery();
    gallery->mnuControlsAdd2(picture);
    if (QMdiSubWindow* sub = subWindow(gallery))
        sub->show();
    // The gallery stays behind: the window that was active stays active.
    if (active != nullptr && active != subWindow(gallery)) {
        // The area counts a child it has just taken as the one active last,
        // and activates it (bringing it to the front) when the main window is
        // activated again: the window that was active is made the last one
        // active once more.
        if (made)
            area_->setActiveSubWindow(nullptr);
        area_->setActiveSubWindow(active);
    }
    sendGalleryToBack();
}

void CaptureDesk::askWatermarkText(std::function<void()> done)
{
    auto* dialog = new frmWatermark(state_, area_ != nullptr ? area_->window() : nullptr);
    connect(dialog, &frmWatermark::closed, this, [done = std::move(done)] {
        if (done)
            done();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CaptureDesk::askReplace(const QString& path, std::function<void(bool replace)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Save Capture"),
                                path + QStringLiteral(" already exists.\nDo you want to replace it?"),
                                QMessageBox::Yes | QMessageBox::No, area_ != nullptr ? area_->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::No);
    connect(box, &QMessageBox::finished, this, [answer = std::move(answer), box](int) {
        if (answer)
            answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
}

} // namespace marlo::captures
