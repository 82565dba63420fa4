#pragma once

#include "captures/saveall.h"
#include "shell/appstate.h"
#include "shell/capturehost.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QMdiArea;
class QWidget;

namespace marlo::captures {

class QuickShots;
class Viewer;

// The capture windows and the gallery inside the main window's client area:
// what the capture commands reach through shell::CaptureWindows.
class CaptureDesk : public QObject, public shell::CaptureWindows {
    Q_OBJECT
public:
    CaptureDesk(shell::AppState& state, shell::CaptureServices& services, QMdiArea* area,
                QObject* parent = nullptr);

    // shell::CaptureWindows
    shell::CaptureView* activeCapture() override;
    shell::CaptureView* printTarget() override;
    shell::CaptureView* capture(shell::KidHandle handle) override;
    void openCaptureWindow(shell::CaptureOrigin origin, const QImage& picture = {}) override;
    void addToGallery(const QImage& picture) override;
    void askWatermarkText(std::function<void()> done) override;
    void askReplace(const QString& path, std::function<void(bool replace)> answer) override;

    // The gallery while it is open.
    QuickShots* gallery() const;
    // The open capture windows, oldest first.
    std::vector<Viewer*> viewers() const;
    // The gallery's "Save ALL pictures to the AutoFolder".
    SaveAllThumbs& saveAll() { return saveAll_; }

private:
    QuickShots* loadGallery();
    void sendGalleryToBack();

    shell::AppState& state_;
    shell::CaptureServices& services_;
    QMdiArea* area_;
    QPointer<QuickShots> gallery_;
    std::vector<QPointer<Viewer>> viewers_;
    shell::KidHandle nextHandle_ = 1;
    SaveAllThumbs saveAll_;
};

} // namespace marlo::captures
