#pragma once

#include "shell/appstate.h"

#include <QImage>
#include <QSizeF>

#include <functional>

// What the main window's capture commands ("Capture", "Save Capture", "Print
// Frame") need of the windows around them: the frame on screen, the capture
// windows and the gallery, and a few controls of the main window. The windows
// implement these; tests answer them.

namespace marlo::shell {

// How long a command waits for the player's still frame.
inline constexpr int kStillTimeoutMs = 5000;

// The frame on screen, as the video window's player gives it.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The frame on screen at its video size; a null picture when the player
    // has none (no video, a format without stills, a time-out).
    virtual QImage stillAsPicture(int timeoutMs) = 0;
    // After a null still: the source is still opening or counting its
    // frames, so a still may come later.
    virtual bool stillPending() const { return false; }
};

// Where a new capture window's picture comes from.
enum class CaptureOrigin {
    Player,   // a manual capture: the frame handed over
    Gallery,  // the highlighted thumbnail (ThumbBitmap)
    Clipboard, // whatever picture the clipboard holds
    Editor,    // a picture the image editor hands back, handed over as a value
    Resized    // the same from the resize command: its window is fitted to it
};

// One open capture window, as the commands see it.
class CaptureView {
public:
    virtual ~CaptureView() = default;
    virtual KidHandle handle() const = 0;
    // The picture shown and saved (`Lead1`).
    virtual QImage picture() const = 0;
    // The copy the gallery and the editors read (`ClipPic`).
    virtual QImage clipPicture() const = 0;
    // Replaces the picture (both copies) and shows it; the editor's commands.
    virtual void setPicture(const QImage& picture) = 0;
    // The size the picture is drawn at, in pixels: the watermark's text box.
    virtual QSizeF destinationSize() const = 0;
    virtual void PrintMe() = 0;
    // Closes the window (its own close runs; it goes away later).
    virtual void closeWindow() = 0;
};

// The capture windows and the gallery.
class CaptureWindows {
public:
    virtual ~CaptureWindows() = default;
    // The main window's active child when it is a capture window, else null.
    virtual CaptureView* activeCapture() = 0;
    // The capture window "Print Frame" prints: the active one, or with the
    // gallery in front the capture window that was in front last.
    virtual CaptureView* printTarget() { return activeCapture(); }
    // The open capture window with this handle; null once it has closed.
    virtual CaptureView* capture(KidHandle handle) = 0;
    // Makes, loads and shows a new capture window, which becomes the active
    // child. `picture` is the picture handed over (origins Player, Editor
    // and Resized); the other origins find their own picture.
    virtual void openCaptureWindow(CaptureOrigin origin, const QImage& picture = {}) = 0;
    // Loads the gallery when needed, adds the picture as its newest thumbnail
    // and shows the gallery behind the other child windows.
    virtual void addToGallery(const QImage& picture) = 0;
    // Shows the watermark text dialog modally; `done` runs once it has closed.
    virtual void askWatermarkText(std::function<void()> done) = 0;
    // Asks whether an existing file may be replaced.
    virtual void askReplace(const QString& path, std::function<void(bool replace)> answer) = 0;
};

// The capture commands' links to the rest of the program. The main window
// fills them; the video window sets `frames` while it is loaded.
struct CaptureServices {
    FrameSource* frames = nullptr;
    CaptureWindows* windows = nullptr;
    // The main window's "Bring video to front" button (`front1`) and its
    // hint label (`Label2`).
    std::function<void(bool visible)> setFrontVisible;
    std::function<void(bool visible)> setHintVisible;
    // The graphic tools window: open it for a capture window, close it.
    std::function<void(KidHandle forWindow)> openTools;
    std::function<void()> closeTools;
    // Runs "Save Capture" (the capture window's button and menu call it).
    std::function<void(std::function<void(bool saved)> done)> saveCapture;
    // Makes a picture the program background or the desktop wallpaper.
    std::function<void(const QImage& picture)> saveAsBackground;
    std::function<void(const QImage& picture)> setAsSystemWallpaper;
};

// The main window's toolbar buttons the capture commands change.
inline constexpr int kCmdPrintFrame = 6;
inline constexpr int kCmdSaveCapture = 9;

} // namespace marlo::shell
