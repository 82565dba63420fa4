#pragma once

// The drop shadow and fades of a window.
//
// A ucShadow gives the window it serves (its form) a soft shadow along the
// right and bottom edges, drawn by two click-through helper windows that
// follow the form, fades the form in when it is shown and fades it out on
// request. Every effect needs per-pixel alpha (a compositing manager); where
// the desktop has none, the control draws nothing and nothing waits.

#include "controls/helperwindows.h"
#include "controls/windowhook.h"
#include "platform/olecolor.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QScreen;

namespace marlo::controls {

// ---- Shadow strips: pure geometry and pixels -------------------------------

enum class ShadowStrip { Right, Bottom };

// Where a strip goes for a form at `form` (global pixels) and a depth.
QRect shadowStripRect(const QRect& form, int depth, ShadowStrip strip);

// The alpha (0..255) of pixel (x, y) of a w × h strip, x from the left and y
// from the bottom row.
int shadowStripAlpha(ShadowStrip strip, bool soft, int x, int y, int w, int h);

// One premultiplied 32-bit pixel (blue in the lowest byte, alpha in the
// highest) of the colour at the alpha.
std::uint32_t premultipliedPixel(int alpha, QRgb color);

// A whole strip, top row first, as premultiplied ARGB; `luna` clears the
// rounded top right corner of the right strip.
QImage renderShadowStrip(int w, int h, ShadowStrip strip, bool soft, bool luna, QRgb color);

// The stored forms of Depth and Transparency.
int clampShadowDepth(int depth);
int reduceShadowTransparency(int transparency);

// ---- Fades: pure step rule ---------------------------------------------------

inline constexpr int kFadeIntervalMs = 20;

struct FadeStepResult {
    bool finished = false;
    int alpha = 255;  // the new opacity while not finished
};

// One 20 ms tick of a fade at opacity `alpha`.
FadeStepResult fadeStep(int alpha, std::uint32_t elapsed, std::uint32_t duration);

// Milliseconds between two readings of the 32-bit tick counter, across its
// wrap-around.
inline std::uint32_t tickElapsed(std::uint32_t start, std::uint32_t now) { return now - start; }

// ---- The control --------------------------------------------------------------

// The stored properties; a missing value reads as its default.
struct ucShadowStored {
    platform::OleColor Color = 0;
    int Depth = 10;
    bool FadeIn = true;
    int FadeTime = 500;
    bool HideMove = false;
    bool HideSize = false;
    bool SoftShadow = true;
    int Transparency = 120;
    bool Visible = true;
};

// What the control asks of the desktop. Every member left empty takes the
// platform's own answer; tests give their own.
struct ShadowEnvironment {
    std::function<bool(const QScreen*)> perPixelAlpha;
    std::function<bool()> animationsEnabled;
    std::function<std::uint32_t()> tickCount;
    // A copy of the screen at `area` (global pixels); null when none can be had.
    std::function<QPixmap(QScreen*, const QRect& area)> grabScreen;
};

class FadeRun;

class ucShadow : public QObject, private WindowHookOwner
{
    Q_OBJECT
    // What each property, method and event is for, as a property browser
    // shows it.
    Q_CLASSINFO("Color", "Return/set the shadow color.")
    Q_CLASSINFO("Depth", "Return/set the shadow depth")
    Q_CLASSINFO("FadeIn", "Return/set whether the parent form will be faded in on show.")
    Q_CLASSINFO("FadeTime", "Return/set the duration in milliseconds of a fade in.")
    Q_CLASSINFO("HideMove", "Return/set whether the shadows should disappear whilst the parent form is being moved.")
    Q_CLASSINFO("HideSize", "Return/set whether the shadows should disappear whilst the parent form is being sized.")
    Q_CLASSINFO("IsLayered", "Return whether layered windows are supported. OS / color depth.")
    Q_CLASSINFO("IsLuna", "If running on Windows XP returns whether the Luna theme is active.")
    Q_CLASSINFO("IsSysFadeEnabled", "Return whether fading is enabled at the OS level. It is up to the programmer to "
                                    "decide whether this setting is honored.")
    Q_CLASSINFO("IsSysShadowEnabled", "Return whether menu shadows are enabled at the OS level (only valid on "
                                      "Windows XP). It is up to the programmer to decide whether this setting is "
                                      "honored.")
    Q_CLASSINFO("IsXP", "Return whether Windows XP is the OS.")
    Q_CLASSINFO("SoftShadow", "Return/set whether to display the shadow with soft edges.")
    Q_CLASSINFO("Transparency", "Return/set the shadow transparency.")
    Q_CLASSINFO("Visible", "Return/set whether the shadow is visiblle.")
    Q_CLASSINFO("FadeOut", "Method called to fade the form out.")
    Q_CLASSINFO("FadedIn", "Event raised on completion of fade in.")
    Q_CLASSINFO("FadedOut", "Event raised on completion of fade out.")

public:
    // Serves `form`; a child of it. Nothing happens before load().
    explicit ucShadow(QWidget* form, ShadowEnvironment environment = {});
    ~ucShadow() override;

    // Replaces the answers of the desktop that `environment` gives (members
    // left empty keep theirs) and looks at the desktop again.
    void setEnvironment(const ShadowEnvironment& environment);

    // Sets the stored values as the window does when it loads, and starts
    // the control: it looks at the desktop and, with per-pixel alpha, makes
    // the two strips. A second load only sets the values.
    void load(const ucShadowStored& stored = {});

    platform::OleColor Color() const { return color_; }
    void setColor(platform::OleColor color);
    int Depth() const { return depth_; }
    void setDepth(int depth);
    bool FadeIn() const { return fadeIn_; }
    void setFadeIn(bool fadeIn) { fadeIn_ = fadeIn; }
    int FadeTime() const { return fadeTime_; }
    void setFadeTime(int ms) { fadeTime_ = ms; }
    bool HideMove() const { return hideMove_; }
    void setHideMove(bool hide) { hideMove_ = hide; }
    bool HideSize() const { return hideSize_; }
    void setHideSize(bool hide) { hideSize_ = hide; }
    bool SoftShadow() const { return softShadow_; }
    void setSoftShadow(bool soft);
    int Transparency() const { return transparency_; }
    void setTransparency(int transparency);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);

    bool IsLayered() const { return isLayered_; }
    bool IsLuna() const { return isLuna_; }
    bool IsXP() const { return isXP_; }
    bool IsSysFadeEnabled() const;
    bool IsSysShadowEnabled() const;

    // Covers the form with a copy of its picture, hides the form and fades
    // the copy out over nTimeMS. Without per-pixel alpha nothing happens.
    // `then` runs exactly once: with Block at the end of the fade (after
    // FadedOut), otherwise (or when nothing fades) at once. Nothing waits
    // inside this call.
    void FadeOut(int nTimeMS = 500, bool Block = true, std::function<void()> then = {});

    // Closing the form (its Close event, when the form lets it close) fades
    // it out over `ms` first; with `block` the close goes on once the fade
    // has ended, otherwise at once. 0 switches this off (the default).
    void setFadeOutOnClose(int ms, bool block = true);

    // The same close fade for a way out that sends no Close event (a
    // dialog's done(), through accept(), reject() or Escape): fades the
    // shown form out as a close does and runs `goOn`, the rest of that way
    // out, when the close would go on. False, with `goOn` not run, when no
    // close fade is set up or nothing can fade; the caller then goes on.
    bool fadeOutOnDone(std::function<void()> goOn);

    // What is on screen, for tests and the demo.
    bool isStarted() const { return started_; }
    bool isFading() const;
    bool isFadingIn() const;
    bool isBusy() const { return busy_; }
    bool stripsShown() const { return shown_; }
    QWidget* form() const { return form_; }
    HelperWindow* rightStrip() const;
    HelperWindow* bottomStrip() const;
    HelperWindow* fadeWindow() const;
    // The fade's current opacity (255 at the start).
    int fadeAlpha() const;

signals:
    void FadedIn();
    void FadedOut();

private:
    friend class FadeRun;

    void hookProc(bool before, bool& handled, QWidget* window, QEvent* event) override;
    void onBefore(QWidget* window, QEvent* event, bool& handled);
    void onAfterClose(QEvent* event);

    void detectCapabilities();
    void redetect();
    void createShadowWindows();
    void releaseShadowWindows();
    void windowPosChanged(bool showing, bool hiding);
    void positionShadows(bool showing, bool hiding);
    void showShadows(bool show, bool forced);
    void drawShadows();
    void renderStrip(ShadowStrip strip);
    void settleAfterMove();
    QRect formRect() const;
    bool formVisible() const;
    // The form's own window is on screen (shown after its Show event).
    bool formWindowShown() const;
    QScreen* formScreen() const;
    QRgb resolvedColor() const;

    QRect fadeArea() const;
    QPixmap grabArea(const QRect& area) const;
    bool startFade(bool fadingIn, int duration, const QPixmap& copy);
    bool fadeOutNow(int ms, bool block, const QPixmap& copy);
    void fadeEnded(FadeRun* run);
    void runWaiting();
    void applyStripVisibility();

    QPointer<QWidget> form_;
    ShadowEnvironment env_;
    std::unique_ptr<WindowHook> hook_;
    std::unique_ptr<HelperWindows> strips_;

    platform::OleColor color_ = 0;
    int depth_ = 10;
    bool fadeIn_ = true;
    int fadeTime_ = 500;
    bool hideMove_ = false;
    bool hideSize_ = false;
    bool softShadow_ = true;
    int transparency_ = 120;
    bool visible_ = true;

    bool started_ = false;
    bool isLayered_ = false;
    bool isLuna_ = false;
    bool isXP_ = false;
    QRgb resolved_ = 0;

    QRect lastPos_;
    bool hiddenWhileMoving_ = false;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool shown_ = false;
    QTimer settle_;
    bool screenWatched_ = false;

    QPointer<FadeRun> fade_;
    bool busy_ = false;
    std::vector<std::function<void()>> waiting_;
    int closeFadeMs_ = 0;
    bool closeBlocks_ = true;
    bool closingNow_ = false;
    QPixmap closeCopy_;
};

} // namespace marlo::controls
