/*
 * Gives a form a drop shadow made of two per-pixel-alpha helper windows, a right strip and a
 * bottom strip. It also fades the form in or out through a topmost copy of the screen whose
 * opacity falls on each 20 ms tick. Free functions compute the strips' rectangles, alpha ramps and
 * pixels. ucShadow stores the settings, installs a hook on the form the first time load runs with
 * a form, and moves, redraws, shows or hides the strips from the hooked events. A FadeRun owns
 * itself and reports its end to the control. Callbacks that wait for a fade queue in waiting_ and
 * run once no fade is running.
 */
#include "controls/ucshadow.h"

#include "platform/compositing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace marlo::controls {

// ---- Pure parts ---------------------------------------------------------------

QRect shadowStripRect(const QRect& form, int depth, ShadowStrip strip)
{
    // Worked example with a form at (100,50) sized 300 x 200 and depth 5: the right strip is
    // (400,55) sized 5 x 200, and the bottom strip is (105,250) sized 295 x 5.
    const int x = form.x();
    const int y = form.y();
    const int cx = form.width();
    const int cy = form.height();
    if (strip == ShadowStrip::Right)
        return {x + cx, y + depth, depth, cy};
    return {x + depth, y + cy, cx - depth, depth};
}

// Here y counts from the strip's bottom row. A soft right strip ramps up over its first w rows and
// down over its last w rows, then thins toward its outer edge; with w=5, y=2 and x=4, 2*255/5=102
// becomes 102*1/5=20. A soft bottom strip ramps over its first h columns and grows toward the
// form; with h=5, x=2 and y=4, 102*4/5=81.
int shadowStripAlpha(ShadowStrip strip, bool soft, int x, int y, int w, int h)
{
    if (!soft)
        return 255;
    if (strip == ShadowStrip::Right) {
        int a = 255;
        if (y < w)
            a = y * 255 / w;
        else if (y >= h - w)
            a = (h - y) * 255 / w;
        return a * (w - x) / w;
    }
    const int a = x < h ? x * 255 / h : 255;
    return a * y / h;
}

// Each colour channel is scaled by alpha/255 and rounded, then packed as 0xAARRGGBB, the word
// layout of Format_ARGB32_Premultiplied; alpha 128 with red 255 gives red 128.
std::uint32_t premultipliedPixel(int alpha, QRgb color)
{
    const double f = alpha / 255.0;
    const auto part = [f](int component) {
        return static_cast<std::uint32_t>(std::nearbyint(component * f));
    };
    return part(qBlue(color)) | (part(qGreen(color)) << 8) | (part(qRed(color)) << 16)
        | (static_cast<std::uint32_t>(alpha & 0xFF) << 24);
}

QImage renderShadowStrip(int w, int h, ShadowStrip strip, bool soft, bool luna, QRgb color)
{
    // An empty size gives a null image.
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < h; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
        // Rows are counted from the bottom so that y matches shadowStripAlpha.
        const int y = h - 1 - row;  // counted from the bottom row
        for (int x = 0; x < w; ++x)
            line[x] = premultipliedPixel(shadowStripAlpha(strip, soft, x, y, w, h), color);
    }
    // Up to five top rows lose their last 5, 3, 2, 1 and 1 pixels. The `w - i >= 0` check keeps
    // strips narrower than five pixels in bounds.
    if (luna && strip == ShadowStrip::Right) {
        // The rounded top right corner of the themed window frame.
        static constexpr int kCleared[5] = {5, 3, 2, 1, 1};
        for (int row = 0; row < 5 && row < h; ++row) {
            auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
            for (int i = 1; i <= kCleared[row]; ++i) {
                if (w - i >= 0)
                    line[w - i] = 0;
            }
        }
    }
    return image;
}

int clampShadowDepth(int depth)
{
    return std::clamp(depth, 0, 99);
}

// A remainder can be negative or up to 255; for example, 300 gives 44 and −10 stays −10.
// renderStrip later clamps the value to 0..255 for the opacity.
int reduceShadowTransparency(int transparency)
{
    return transparency % 256;  // keeps the sign, as the stored value did
}

// Each tick removes alpha divided by the ticks still left, and removes at least 1. With alpha 255,
// 500 ms and nothing elapsed, there are 25 ticks left, so the step is 10 and alpha becomes 245.
// The fade finishes once time is up or alpha would no longer stay above the step, and alpha is
// then returned unchanged.
FadeStepResult fadeStep(int alpha, std::uint32_t elapsed, std::uint32_t duration)
{
    if (elapsed < duration) {
        const double ticksLeft = static_cast<double>(duration - elapsed) / kFadeIntervalMs;
        int step = static_cast<int>(std::nearbyint(alpha / ticksLeft));
        step = std::max(step, 1);
        if (alpha > step)
            return {false, alpha - step};
    }
    return {true, alpha};
}

// ---- One fade -------------------------------------------------------------------

// A running fade: the topmost copy of the screen and its 20 ms timer. It
// owns itself, so that it can finish after its form has gone, and goes at
// its last tick or when the program's event loop ends.
class FadeRun : public QObject, private HelperWindowOwner
{
public:
    // The environment is copied so the run can go on after the control is gone. At quit the run is
    // cut from the control, stopped and deleted at once instead of through deleteLater.
    FadeRun(ucShadow* shadow, bool fadingIn, std::uint32_t duration, const QRect& area, QPixmap copy)
        : shadow_(shadow), env_(shadow->env_), screen_(shadow->formScreen()), fadingIn_(fadingIn),
          duration_(duration), area_(area), copy_(std::move(copy)), windows_(this)
    {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            shadow_ = nullptr;
            stop();
            delete this;
        });
    }

    bool fadingIn() const { return fadingIn_; }
    int alpha() const { return alpha_; }
    HelperWindow* window() const { return window_; }

    // Makes the copy; false when it cannot be had.
    bool start()
    {
        // Create and Timer are routed to windowProc. start() returns started_ straight after
        // windowCreate, so its result depends on startFade having run on Create within that call.
        windows_.addMsg(QEvent::Create);
        windows_.addMsg(QEvent::Timer);
        // The copy's opacity is drawn into its pixels: window managers pass
        // a window-wide opacity on to the compositor only when they take
        // the window on.
        HelperWindowStyle style;
        style.topmost = true;
        style.perPixelAlpha = true;
        window_ = windows_.windowCreate(style);
        return started_;
    }

    // Replaced by another fade: gone at once, without its event.
    void cancel()
    {
        shadow_ = nullptr;
        stop();
    }

private:
    void windowProc(bool& handled, QWidget* window, QEvent* event) override
    {
        (void)handled;
        if (event->type() == QEvent::Create)
            startFade(window);
        else if (event->type() == QEvent::Timer
                 && static_cast<QTimerEvent*>(event)->timerId() == timerId_)
            step();
    }

    void startFade(QWidget* window)
    {
        // A fade-in passes no copy, so the screen is grabbed now; a close passes the copy it took
        // before the form hid.
        if (copy_.isNull() && !area_.isEmpty())
            copy_ = env_.grabScreen(screen_, area_);
        if (copy_.isNull())
            return;
        auto* helper = static_cast<HelperWindow*>(window);
        // The copy, converted to premultiplied ARGB, covers the fade area (the form plus its
        // shadow). A timer ID of 0 means no timer, and the start fails.
        helper->setPicture(copy_.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
        helper->setGeometry(area_);
        helper->show();
        start_ = env_.tickCount();
        timerId_ = helper->startTimer(kFadeIntervalMs, Qt::PreciseTimer);
        started_ = timerId_ != 0;
    }

    void step()
    {
        // Elapsed time is measured from the tick count taken at Create. Each unfinished step is
        // written into the picture's opacity.
        const FadeStepResult next = fadeStep(alpha_, tickElapsed(start_, env_.tickCount()), duration_);
        if (!next.finished) {
            alpha_ = next.alpha;
            window_->setPictureOpacity(alpha_ / 255.0);
            return;
        }
        // The control pointer is taken and cleared before stop(), so fadeEnded runs with the copy
        // window already destroyed.
        ucShadow* shadow = shadow_.data();
        shadow_ = nullptr;
        stop();
        if (shadow != nullptr)
            shadow->fadeEnded(this);
    }

    // stop() may run more than once: stopped_ allows only one deleteLater.
    void stop()
    {
        if (window_ != nullptr && timerId_ != 0)
            window_->killTimer(timerId_);
        timerId_ = 0;
        if (window_ != nullptr)
            windows_.windowDestroy(window_);
        window_ = nullptr;
        if (!stopped_)
            deleteLater();
        stopped_ = true;
    }

    // This pointer becomes null when the control is deleted; a fade then ends without an event.
    QPointer<ucShadow> shadow_;
    ShadowEnvironment env_;
    QPointer<QScreen> screen_;
    bool fadingIn_;
    std::uint32_t duration_;
    QRect area_;
    QPixmap copy_;
    HelperWindows windows_;
    HelperWindow* window_ = nullptr;
    int alpha_ = 255;
    std::uint32_t start_ = 0;
    int timerId_ = 0;
    bool started_ = false;
    bool stopped_ = false;
};

// ---- The control ----------------------------------------------------------------

ucShadow::ucShadow(QWidget* form, ShadowEnvironment environment)
    : QObject(form), form_(form), env_(std::move(environment))
{
    // Environment functions left empty are filled with the platform's queries, Qt's precise clock
    // in ms truncated to 32 bits, and a screen grab.
    if (!env_.perPixelAlpha)
        env_.perPixelAlpha = [](const QScreen* screen) { return platform::perPixelAlphaAvailable(screen); };
    if (!env_.animationsEnabled)
        env_.animationsEnabled = [] { return platform::desktopAnimationsEnabled(); };
    if (!env_.tickCount) {
        env_.tickCount = [] {
            return static_cast<std::uint32_t>(QDeadlineTimer::current(Qt::PreciseTimer).deadline());
        };
    }
    if (!env_.grabScreen) {
        env_.grabScreen = [](QScreen* screen, const QRect& area) {
            // The global area is moved into the screen's own coordinates, and window 0 grabs from
            // the whole screen; a missing screen falls back to the primary one and then to a null
            // pixmap.
            if (screen == nullptr)
                screen = QGuiApplication::primaryScreen();
            if (screen == nullptr)
                return QPixmap();
            const QPoint origin = screen->geometry().topLeft();
            return screen->grabWindow(0, area.x() - origin.x(), area.y() - origin.y(),
                                      area.width(), area.height());
        };
    }
    settle_.setSingleShot(true);
    // A move or resize counts as over once no such event has come for 200 ms.
    settle_.setInterval(200);
    connect(&settle_, &QTimer::timeout, this, &ucShadow::settleAfterMove);
}

// A running fade goes on after the control has gone (its form closing
// during a fade-out); it only raises no event any more.
ucShadow::~ucShadow() = default;

// The stored values are taken as they are, without clamping. The capability check, the colour
// resolution and the hook happen only on the first call made while the form exists.
void ucShadow::load(const ucShadowStored& stored)
{
    color_ = stored.Color;
    depth_ = stored.Depth;
    fadeIn_ = stored.FadeIn;
    fadeTime_ = stored.FadeTime;
    hideMove_ = stored.HideMove;
    hideSize_ = stored.HideSize;
    softShadow_ = stored.SoftShadow;
    transparency_ = stored.Transparency;
    visible_ = stored.Visible;
    QWidget* form = form_.data();
    if (started_ || form == nullptr)
        return;
    started_ = true;
    detectCapabilities();
    resolved_ = resolvedColor();
    // The hook also serves the form when the desktop cannot draw the effects
    // yet, so that a compositing manager started later is noticed at the
    // next show or screen change.
    hook_ = std::make_unique<WindowHook>();
    // Each event type is seen before the form handles it, and Close is seen after it as well,
    // which lets the close fade read the outcome.
    for (QEvent::Type type : {QEvent::Move, QEvent::Resize, QEvent::Show, QEvent::ShowToParent, QEvent::Hide,
                              QEvent::WindowStateChange, QEvent::Close})
        hook_->addMsg(type, HookWhen::Before);
    hook_->addMsg(QEvent::Close, HookWhen::After);
    hook_->subclass(form, this);
    if (isLayered_)
        createShadowWindows();
}

QRgb ucShadow::resolvedColor() const
{
    return platform::oleToColor(color_).rgb();
}

// Before load, only the value is stored; the colour is resolved when load runs.
void ucShadow::setColor(platform::OleColor color)
{
    if (color == color_)
        return;
    color_ = color;
    if (!started_)
        return;
    resolved_ = resolvedColor();
    drawShadows();
}

// drawShadows returns at once unless the strips exist and the form is visible, so these setters
// only store a value until then.
void ucShadow::setDepth(int depth)
{
    depth = clampShadowDepth(depth);
    if (depth == depth_)
        return;
    depth_ = depth;
    drawShadows();
}

void ucShadow::setSoftShadow(bool soft)
{
    if (soft == softShadow_)
        return;
    softShadow_ = soft;
    drawShadows();
}

void ucShadow::setTransparency(int transparency)
{
    transparency = reduceShadowTransparency(transparency);
    if (transparency == transparency_)
        return;
    transparency_ = transparency;
    drawShadows();
}

// Forced, so the strips follow even when shown_ already holds the same value.
void ucShadow::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    if (formVisible())
        showShadows(visible, true);
}

// Both queries report the desktop's animations setting.
bool ucShadow::IsSysFadeEnabled() const
{
    return env_.animationsEnabled();
}

bool ucShadow::IsSysShadowEnabled() const
{
    return env_.animationsEnabled();
}

// ---- Hooked events of the form ----------------------------------------------------

void ucShadow::hookProc(bool before, bool& handled, QWidget* window, QEvent* event)
{
    if (before)
        onBefore(window, event, handled);
    else if (event->type() == QEvent::Close)
        onAfterClose(event);
}

void ucShadow::onBefore(QWidget* window, QEvent* event, bool& handled)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize: {
        const bool moving = event->type() == QEvent::Move;
        // Only the first move or resize that the settings cover hides the strips. Every further
        // event restarts the 200 ms timer, and settleAfterMove brings the strips back.
        if (!hiddenWhileMoving_ && ((moving && hideMove_) || (!moving && hideSize_))
            && window->isVisible()) {
            hiddenWhileMoving_ = true;
            showShadows(false, false);
        }
        if (hiddenWhileMoving_)
            settle_.start();  // the move or sizing ends when the events stop
        // The position is recorded even while the strips are hidden, but they are not repositioned
        // until the moving ends.
        windowPosChanged(false, false);
        break;
    }
    case QEvent::Show:
        // On each program-made show the capabilities are checked again. The screen watch is
        // connected once, and a fade-in starts with no copy, so the screen is grabbed when the
        // copy window is created.
        if (!event->spontaneous()) {
            // Shown by the program, not given back by the window manager.
            redetect();
            if (!screenWatched_ && window->window()->windowHandle() != nullptr) {
                screenWatched_ = true;
                connect(window->window()->windowHandle(), &QWindow::screenChanged, this,
                        &ucShadow::redetect);
            }
            if (fadeIn_ && isLayered_)
                startFade(true, fadeTime_, {});
        }
        windowPosChanged(true, false);
        break;
    case QEvent::ShowToParent:
        // The form's own window is on screen now: the strips may follow.
        applyStripVisibility();
        break;
    case QEvent::Hide:
        windowPosChanged(false, true);
        break;
    // Minimizing hides the strips; restoring shows them again unless a move is still settling.
    case QEvent::WindowStateChange:
        if (window->isMinimized())
            showShadows(false, false);
        else if (window->isVisible() && !hiddenWhileMoving_)
            showShadows(true, false);
        break;
    case QEvent::Close:
        // closingNow_ is set only while a queued close re-runs. The close is then accepted and
        // marked handled, so it neither fades nor waits again.
        if (closingNow_) {
            // The form's own close handling ran before its fade.
            event->accept();
            handled = true;
        } else if (closeFadeMs_ > 0 && isLayered_ && window->isVisible()) {
            // Taken now: the form's own handling may hide it.
            closeCopy_ = grabArea(fadeArea());
        }
        break;
    default:
        break;
    }
}

// A close fades only when it was accepted and a copy was taken. Without blocking, the fade starts
// and the close goes on. With blocking, the close is refused, and a callback closes the form again
// once the fade ends, with closingNow_ set.
void ucShadow::onAfterClose(QEvent* event)
{
    QPixmap copy = std::exchange(closeCopy_, QPixmap());
    if (closingNow_ || closeFadeMs_ <= 0 || !event->isAccepted() || copy.isNull())
        return;
    if (!closeBlocks_) {
        fadeOutNow(closeFadeMs_, false, copy);
        return;
    }
    if (!fadeOutNow(closeFadeMs_, true, copy))
        return;  // nothing fades: the close goes on at once
    event->ignore();
    waiting_.emplace_back([this] {
        QWidget* form = form_.data();
        if (form == nullptr)
            return;
        closingNow_ = true;
        form->close();
        closingNow_ = false;
    });
}

// False means nothing fades and the caller finishes by itself. Otherwise goOn runs with
// closingNow_ set, either at once or after a blocking fade ends.
bool ucShadow::fadeOutOnDone(std::function<void()> goOn)
{
    QWidget* form = form_.data();
    if (closingNow_ || closeFadeMs_ <= 0 || !isLayered_ || form == nullptr || !form->isVisible())
        return false;
    // Within a close (a dialog's close event ends in done()) the copy taken
    // before the form's own handling serves, and the close fades no more.
    QPixmap copy = std::exchange(closeCopy_, QPixmap());
    if (copy.isNull())
        copy = grabArea(fadeArea());
    if (copy.isNull() || !fadeOutNow(closeFadeMs_, closeBlocks_, copy))
        return false;
    auto finish = [self = QPointer<ucShadow>(this), goOn = std::move(goOn)] {
        if (ucShadow* shadow = self.data())
            shadow->closingNow_ = true;
        goOn();
        if (ucShadow* shadow = self.data())
            shadow->closingNow_ = false;
    };
    if (closeBlocks_)
        waiting_.emplace_back(std::move(finish));
    else
        finish();
    return true;
}

// A negative time becomes 0, which turns the close fade off.
void ucShadow::setFadeOutOnClose(int ms, bool block)
{
    closeFadeMs_ = std::max(ms, 0);
    closeBlocks_ = block;
}

// ---- Strips -------------------------------------------------------------------

void ucShadow::detectCapabilities()
{
    // The strips and fades are used only where the form's screen offers per-pixel alpha.
    isLayered_ = env_.perPixelAlpha(formScreen());
}

// Only the functions given replace the current ones. After load, the capabilities are checked
// again at once.
void ucShadow::setEnvironment(const ShadowEnvironment& environment)
{
    if (environment.perPixelAlpha)
        env_.perPixelAlpha = environment.perPixelAlpha;
    if (environment.animationsEnabled)
        env_.animationsEnabled = environment.animationsEnabled;
    if (environment.tickCount)
        env_.tickCount = environment.tickCount;
    if (environment.grabScreen)
        env_.grabScreen = environment.grabScreen;
    if (started_)
        redetect();
}

// Losing the capability releases the strips. Gaining it creates them, records the position, draws
// them and shows them if wanted.
void ucShadow::redetect()
{
    const bool wasLayered = isLayered_;
    detectCapabilities();
    if (wasLayered && !isLayered_) {
        releaseShadowWindows();
    } else if (!wasLayered && isLayered_) {
        createShadowWindows();
        lastPos_ = formRect();
        drawShadows();
        if (visible_ && formVisible())
            showShadows(true, true);
    }
}

void ucShadow::createShadowWindows()
{
    QWidget* form = form_.data();
    if (form == nullptr)
        return;
    strips_ = std::make_unique<HelperWindows>();
    HelperWindowStyle style;
    style.perPixelAlpha = true;
    style.ownerWindow = form->window();
    // The order matters: rightStrip reads window 0 and bottomStrip reads window 1.
    strips_->windowCreate(style);  // right
    strips_->windowCreate(style);  // bottom
    // The stored sizes are zeroed so the next positioning renders both strips.
    lastWidth_ = 0;
    lastHeight_ = 0;
}

void ucShadow::releaseShadowWindows()
{
    strips_.reset();
    lastWidth_ = 0;
    lastHeight_ = 0;
}

HelperWindow* ucShadow::rightStrip() const
{
    if (!strips_)
        return nullptr;
    const auto windows = strips_->windows();
    return !windows.empty() ? windows[0] : nullptr;
}

HelperWindow* ucShadow::bottomStrip() const
{
    if (!strips_)
        return nullptr;
    const auto windows = strips_->windows();
    return windows.size() > 1 ? windows[1] : nullptr;
}

// A top-level form uses its frame geometry, decorations included; a child form uses the screen
// position of its top-left corner with its size.
QRect ucShadow::formRect() const
{
    const QWidget* form = form_.data();
    if (form == nullptr)
        return {};
    if (form->isWindow())
        return form->frameGeometry();
    return {form->mapToGlobal(QPoint(0, 0)), form->size()};
}

void ucShadow::windowPosChanged(bool showing, bool hiding)
{
    lastPos_ = formRect();
    if (!hiddenWhileMoving_ || hiding)
        positionShadows(showing, hiding);
}

void ucShadow::positionShadows(bool showing, bool hiding)
{
    if (hiding) {
        showShadows(false, false);
        return;
    }
    if (!strips_)
        return;
    // A strip is re-rendered only when its length changes: a width change redraws the bottom strip
    // and a height change the right one. A plain move only sets the geometry.
    if (lastPos_.width() != lastWidth_) {
        lastWidth_ = lastPos_.width();
        renderStrip(ShadowStrip::Bottom);
    }
    if (lastPos_.height() != lastHeight_) {
        lastHeight_ = lastPos_.height();
        renderStrip(ShadowStrip::Right);
    }
    for (ShadowStrip strip : {ShadowStrip::Right, ShadowStrip::Bottom}) {
        HelperWindow* window = strip == ShadowStrip::Right ? rightStrip() : bottomStrip();
        const QRect rect = shadowStripRect(lastPos_, depth_, strip);
        if (window != nullptr && !rect.isEmpty())
            window->setGeometry(rect);
    }
    if (showing)
        showShadows(true, false);
    else
        applyStripVisibility();
}

void ucShadow::showShadows(bool show, bool forced)
{
    if (!forced && show == shown_)
        return;
    shown_ = show;
    applyStripVisibility();
}

void ucShadow::applyStripVisibility()
{
    // A strip maps only after its form's own window. The window manager
    // takes it for the form's transient, which it keeps just above the form
    // however the form is raised, only when the form is on screen by then; a
    // strip mapped first stays a window of its own, stacked by other rules
    // (below the owner of a modal dialog).
    const bool formOnScreen = formWindowShown();
    for (ShadowStrip strip : {ShadowStrip::Right, ShadowStrip::Bottom}) {
        HelperWindow* window = strip == ShadowStrip::Right ? rightStrip() : bottomStrip();
        if (window == nullptr)
            continue;
        // A strip is wanted only while shown_ and visible_ hold, its rectangle is non-empty and it
        // has a picture.
        const bool wanted = shown_ && visible_ && !shadowStripRect(lastPos_, depth_, strip).isEmpty()
            && !window->picture().isNull();
        if (wanted && !window->isVisible() && formOnScreen)
            window->show();
        else if (!wanted && window->isVisible())
            window->hide();
    }
}

void ucShadow::drawShadows()
{
    if (!isLayered_ || !strips_ || !formVisible())
        return;
    renderStrip(ShadowStrip::Right);
    renderStrip(ShadowStrip::Bottom);
    applyStripVisibility();
}

void ucShadow::renderStrip(ShadowStrip strip)
{
    HelperWindow* window = strip == ShadowStrip::Right ? rightStrip() : bottomStrip();
    if (window == nullptr)
        return;
    const QRect rect = shadowStripRect(lastPos_, depth_, strip);
    if (rect.isEmpty()) {
        window->setPicture({});
        return;
    }
    window->setGeometry(rect);
    // The opacity is the clamped transparency over 255, so 128 gives about 0.5 and any negative
    // value gives 0.
    window->setPicture(renderShadowStrip(rect.width(), rect.height(), strip, softShadow_, isLuna_, resolved_),
                       std::clamp(transparency_, 0, 255) / 255.0);
}

// The timer fires 200 ms after the last move or resize; the strips are placed at the new position
// and shown again if the form is still visible.
void ucShadow::settleAfterMove()
{
    if (!hiddenWhileMoving_)
        return;
    hiddenWhileMoving_ = false;
    lastPos_ = formRect();
    positionShadows(false, false);
    if (formVisible())
        showShadows(true, false);
}

// ---- Fades ----------------------------------------------------------------------

QRect ucShadow::fadeArea() const
{
    // With the shadow visible, the area grows by the depth: a 300 x 200 form with depth 5 gives
    // 305 x 205.
    QRect area = formRect();
    if (visible_)
        area.setSize(area.size() + QSize(depth_, depth_));
    return area;
}

QPixmap ucShadow::grabArea(const QRect& area) const
{
    if (area.isEmpty())
        return {};
    return env_.grabScreen(formScreen(), area);
}

// A start that fails still runs the waiting callbacks, since no fade is left for them to wait on.
bool ucShadow::startFade(bool fadingIn, int duration, const QPixmap& copy)
{
    if (FadeRun* running = fade_.data()) {
        // One fade at a time: the running one goes without its event.
        running->cancel();
        fade_ = nullptr;
        busy_ = false;
    }
    auto* run = new FadeRun(this, fadingIn, static_cast<std::uint32_t>(std::max(duration, 0)),
                            fadeArea(), copy);
    fade_ = run;
    if (!run->start()) {
        run->cancel();
        fade_ = nullptr;
        runWaiting();
        return false;
    }
    return true;
}

bool ucShadow::fadeOutNow(int ms, bool block, const QPixmap& copy)
{
    QWidget* form = form_.data();
    if (!isLayered_ || form == nullptr)
        return false;
    // The fade starts before the form hides, so its copy covers the form's place. busy_ holds only
    // for a blocking fade that started. The form hides even when the fade fails.
    const bool started = startFade(false, ms, copy);
    busy_ = started && block;
    form->hide();
    return started;
}

// `then` waits only for a blocking fade that started; in every other case it runs at once.
void ucShadow::FadeOut(int nTimeMS, bool Block, std::function<void()> then)
{
    const bool started = fadeOutNow(nTimeMS, Block, {});
    if (started && Block) {
        if (then)
            waiting_.push_back(std::move(then));
        return;
    }
    if (then)
        then();
}

// A run that is no longer current is ignored. The control may be deleted by a FadedIn or FadedOut
// handler, so `self` guards what follows.
void ucShadow::fadeEnded(FadeRun* run)
{
    if (fade_ != run)
        return;
    fade_ = nullptr;
    QPointer<ucShadow> self(this);
    if (run->fadingIn()) {
        emit FadedIn();
    } else {
        emit FadedOut();
        if (self)
            busy_ = false;
    }
    if (self)
        runWaiting();
}

void ucShadow::runWaiting()
{
    // What waited for the fades goes on once none runs any more.
    if (fade_)
        return;
    // The queue is taken out before the callbacks run, so a callback that queues another one
    // leaves it for the next fade's end.
    std::vector<std::function<void()>> waiting = std::exchange(waiting_, {});
    for (auto& then : waiting)
        then();
}

bool ucShadow::isFading() const
{
    return !fade_.isNull();
}

bool ucShadow::isFadingIn() const
{
    const FadeRun* run = fade_.data();
    return run != nullptr && run->fadingIn();
}

HelperWindow* ucShadow::fadeWindow() const
{
    const FadeRun* run = fade_.data();
    return run != nullptr ? run->window() : nullptr;
}

// With no fade running, the alpha is full (255).
int ucShadow::fadeAlpha() const
{
    const FadeRun* run = fade_.data();
    return run != nullptr ? run->alpha() : 255;
}

// This checks the form's native window, which can still be off screen while the widget already
// counts as visible.
bool ucShadow::formWindowShown() const
{
    const QWidget* form = form_.data();
    const QWindow* window = form != nullptr ? form->window()->windowHandle() : nullptr;
    return window != nullptr && window->isVisible();
}

bool ucShadow::formVisible() const
{
    const QWidget* form = form_.data();
    return form != nullptr && form->isVisible();
}

QScreen* ucShadow::formScreen() const
{
    const QWidget* form = form_.data();
    return form != nullptr ? form->screen() : nullptr;
}

} // namespace marlo::controls
