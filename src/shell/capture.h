#pragma once

#include "shell/appstate.h"
#include "shell/capturehost.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>

namespace marlo::platform {
class VideoPlayer;
}

namespace marlo::shell {

// The frame on screen of the video window's player (`ltmmPlay`), looked up at
// every capture because the video window comes and goes; no frame while
// there is no player.
class PlayerFrameSource : public FrameSource {
public:
    using Lookup = std::function<platform::VideoPlayer*()>;
    explicit PlayerFrameSource(Lookup lookup = {});
    void setLookup(Lookup lookup) { lookup_ = std::move(lookup); }
    // One fixed player (kept until it is destroyed).
    void setPlayer(platform::VideoPlayer* player);
    QImage stillAsPicture(int timeoutMs) override;
    bool stillPending() const override;

private:
    Lookup lookup_;
};

// Asks for the frame on screen without waiting for it. A source still opening
// is looked at again every few milliseconds while the window goes on, up to
// `timeoutMs`; `done` then gets the frame, or a null picture when none came.
// `frames` is looked up at every look (the video window comes and goes);
// nothing more runs once `context` is gone. A frame already there, or a
// source that will give none, is answered before this returns.
void askStill(std::function<FrameSource*()> frames, QObject* context, std::function<void(const QImage&)> done,
              int timeoutMs = kStillTimeoutMs);

// Where a new picture goes, by OpThumb read again from the store (key
// "OpThumb", default "1"): 0 the gallery only, 1 a new capture window (which
// becomes the active one) and the gallery, with "Save Capture" enabled and the
// "Bring video to front" button shown, 2 a new capture window only. Any other
// value places nothing. `origin` tells the new window where its picture came
// from. Returns the OpThumb read.
int placeNewPicture(AppState& state, CaptureServices& services, const QImage& picture, CaptureOrigin origin);

// The main window's "Capture": the frame on screen goes onto the clipboard and
// then, by OpThumb (read again from the store each time), into the gallery,
// a new capture window, or both.
class ManualCapture {
public:
    using Post = std::function<void(std::function<void()>)>;
    using PutOnClipboard = std::function<bool(const QImage&)>;

    ManualCapture(AppState& state, CaptureServices& services);

    // Starts a capture. The frame on screen is taken and put on the
    // clipboard at once; the rest runs after queued events have had their
    // turn. A source still opening is never waited for here: the capture
    // looks again while the window goes on, up to the still time-out. False
    // (and nothing happens) while a capture is still under way.
    bool CaptureStill();
    bool busy() const { return busy_; }

    // The picture the main window's hidden `ThumbHold` holds for the gallery.
    const QImage& thumbHold() const { return thumbHold_; }

    // How the rest of a capture is queued behind pending events (default: a
    // zero-time timer) and how the frame reaches the clipboard (default: the
    // system clipboard). Tests replace them.
    void setPost(Post post) { post_ = std::move(post); }
    void setPutOnClipboard(PutOnClipboard put) { put_ = std::move(put); }

private:
    void take(const QImage& frame);
    void place(const QImage& frame);
    void fail();
    void finish();

    AppState& state_;
    CaptureServices& services_;
    QObject guard_; // queued work dies with this object
    Post post_;
    PutOnClipboard put_;
    QImage thumbHold_;
    bool busy_ = false;
};

// "Print Frame": prints the active capture window; nothing without one.
void PrintFrame(CaptureServices& services);

} // namespace marlo::shell
