// The drop shadow and the fades: strip geometry and pixels, the fade step
// rule, the control on a test window with and without per-pixel alpha, and
// the one call each window makes.

#include "controls/windoweffects.h"
#include "helpercount.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace marlo::controls {
namespace {

// ---- Strips -----------------------------------------------------------------------

TEST(ShadowStrips, Geometry)
{
    // A 300 by 200 form at (100, 50) ends at x = 400 and y = 250. The right strip starts one depth
    // below the form's top and runs the form's height, so it reaches 10 past the bottom edge and
    // covers the corner. The bottom strip starts one depth in from the left and is the width minus
    // the depth, 290. A form 8 wide is narrower than the depth of 10, so its bottom strip comes
    // out empty.
    const QRect form(100, 50, 300, 200);
    EXPECT_EQ(shadowStripRect(form, 10, ShadowStrip::Right), QRect(400, 60, 10, 200));
    EXPECT_EQ(shadowStripRect(form, 10, ShadowStrip::Bottom), QRect(110, 250, 290, 10));
    EXPECT_TRUE(shadowStripRect(form, 0, ShadowStrip::Right).isEmpty());
    EXPECT_TRUE(shadowStripRect(QRect(0, 0, 8, 100), 10, ShadowStrip::Bottom).isEmpty());
}

TEST(ShadowStrips, AlphaRules)
{
    // One probe of shadowStripAlpha: the strip, soft or hard, the point (x, y) inside a strip of
    // size w by h, and the alpha expected there.
    struct Case {
        ShadowStrip strip;
        bool soft;
        int x, y, w, h;
        int alpha;
    };
    // The expected values follow from the arithmetic. On the right strip, y = 5 gives 5 * 255 / 10
    // = 127, rounded down, and y = 95 gives (100 - 95) * 255 / 10, also 127. At x = 9 only 1/10 of
    // 255 remains, which is 25. The 114 on the bottom strip is half of the 229 at x = 50, because
    // x = 5 lies halfway along a left-end fade as long as the strip's height.
    const Case cases[] = {
        // Right strip, 10 wide and 100 high: rising over the bottom 10 rows,
        // full in the middle, falling over the top 10, fading to the right.
        {ShadowStrip::Right, true, 0, 0, 10, 100, 0},
        {ShadowStrip::Right, true, 0, 5, 10, 100, 127},
        {ShadowStrip::Right, true, 0, 50, 10, 100, 255},
        {ShadowStrip::Right, true, 5, 50, 10, 100, 127},
        {ShadowStrip::Right, true, 9, 50, 10, 100, 25},
        {ShadowStrip::Right, true, 0, 95, 10, 100, 127},
        {ShadowStrip::Right, true, 0, 99, 10, 100, 25},
        // Shorter than twice the depth: the first rule below y = w, the
        // third above, never 255.
        {ShadowStrip::Right, true, 0, 9, 10, 15, 229},
        {ShadowStrip::Right, true, 0, 10, 10, 15, 127},
        // Bottom strip, 100 long and 10 high: fading downwards and to its
        // left end.
        {ShadowStrip::Bottom, true, 0, 9, 100, 10, 0},
        {ShadowStrip::Bottom, true, 5, 9, 100, 10, 114},
        {ShadowStrip::Bottom, true, 50, 9, 100, 10, 229},
        {ShadowStrip::Bottom, true, 50, 0, 100, 10, 0},
        {ShadowStrip::Bottom, true, 50, 5, 100, 10, 127},
        // Hard shadows are uniform.
        {ShadowStrip::Right, false, 9, 0, 10, 100, 255},
        {ShadowStrip::Bottom, false, 0, 0, 100, 10, 255},
    };
    // The streamed strip name and point tell which row of the table failed, since EXPECT_EQ alone
    // shows only the two alphas.
    for (const Case& c : cases) {
        EXPECT_EQ(shadowStripAlpha(c.strip, c.soft, c.x, c.y, c.w, c.h), c.alpha)
            << (c.strip == ShadowStrip::Right ? "right" : "bottom") << " " << c.x << "," << c.y;
    }
}

TEST(ShadowStrips, PremultipliedPixels)
{
    // The alpha goes in the top byte and each colour channel is scaled by alpha / 255. With alpha
    // 128, blue 3 gives 1.5 and is expected as 2, so channels round to nearest rather than
    // truncate. Red 255 gives exactly 128, or 0x80.
    EXPECT_EQ(premultipliedPixel(255, qRgb(10, 20, 30)), 0xFF0A141EU);
    EXPECT_EQ(premultipliedPixel(0, qRgb(255, 255, 255)), 0x00000000U);
    EXPECT_EQ(premultipliedPixel(128, qRgb(255, 100, 3)), 0x80803202U);
    EXPECT_EQ(premultipliedPixel(120, qRgb(0, 0, 0)), 0x78000000U);
}

TEST(ShadowStrips, PictureRowsStartAtTheTopAndLunaClearsTheCorner)
{
    // Image row 39 is the strip's bottom, where alpha is 0, and row 0 is its top. So picture rows
    // are the alpha rule's y mirrored, and pixel (9, 0) is the rule's (9, 39).
    const QImage strip = renderShadowStrip(10, 40, ShadowStrip::Right, true, false, qRgb(0, 0, 0));
    ASSERT_EQ(strip.size(), QSize(10, 40));
    EXPECT_EQ(qAlpha(strip.pixel(0, 39)), 0);    // bottom row
    EXPECT_EQ(qAlpha(strip.pixel(0, 20)), 255);  // middle
    EXPECT_EQ(qAlpha(strip.pixel(9, 0)), 2);     // top right, (40-39)*255/10 faded to the right

    // A hard strip with the Luna flag set: exactly 12 pixels become fully zero, transparent and
    // black. The boundary runs between x = 8 and x = 9 on row 4, which pins where the cleared
    // corner lies.
    const QImage luna = renderShadowStrip(10, 40, ShadowStrip::Right, false, true, qRgb(0, 0, 0));
    int cleared = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x)
            cleared += luna.pixel(x, y) == 0 ? 1 : 0;
    EXPECT_EQ(cleared, 12);
    EXPECT_EQ(luna.pixel(9, 4), 0U);
    EXPECT_NE(luna.pixel(8, 4), 0U);
    // Narrower than the corner: what lies outside is skipped.
    EXPECT_EQ(renderShadowStrip(3, 3, ShadowStrip::Right, false, true, 0).pixel(0, 0), 0U);
    // A zero-width strip yields a null image rather than an empty one of some size.
    EXPECT_TRUE(renderShadowStrip(0, 10, ShadowStrip::Bottom, true, false, 0).isNull());
}

TEST(ShadowStrips, StoredDepthAndTransparency)
{
    // Depth is held to the range 0 to 99.
    EXPECT_EQ(clampShadowDepth(150), 99);
    EXPECT_EQ(clampShadowDepth(-5), 0);
    EXPECT_EQ(clampShadowDepth(10), 10);
    // The expected transparencies equal the C++ remainder after division by 256, sign kept: 300
    // gives 44, 256 gives 0 and -300 gives -44.
    EXPECT_EQ(reduceShadowTransparency(300), 44);
    EXPECT_EQ(reduceShadowTransparency(256), 0);
    EXPECT_EQ(reduceShadowTransparency(-300), -44);
}

// ---- Fade steps -----------------------------------------------------------------

TEST(FadeSteps, StepRule)
{
    // One call of fadeStep: current alpha, milliseconds since the fade began, fade length, and the
    // expected end flag and next alpha.
    struct Case {
        int alpha;
        std::uint32_t elapsed, duration;
        bool finished;
        int next;
    };
    // In the first two rows the divisor is the number of ticks left at the 20 ms spacing these
    // cases imply, (500 - 20) / 20 = 24. The step, alpha divided by ticks left and rounded, is
    // taken off the alpha. A step that reaches or passes the current alpha ends the fade, as do a
    // zero or sub-tick duration and an elapsed time already past the duration.
    const Case cases[] = {
        {255, 20, 500, false, 244},  // 255 / 24 = 10.6 -> 11
        {255, 20, 400, false, 242},  // 255 / 19 = 13.4 -> 13
        {100, 380, 400, true, 100},  // one tick left: the step would take all
        {3, 100, 10000, false, 2},   // steps never go below 1
        {1, 100, 10000, true, 1},    // not above the step: the end
        {255, 20, 0, true, 255},     // no time at all
        {255, 20, 15, true, 255},    // less than one tick
        {255, 500, 400, true, 255},  // late
    };
    for (const Case& c : cases) {
        const FadeStepResult r = fadeStep(c.alpha, c.elapsed, c.duration);
        EXPECT_EQ(r.finished, c.finished) << c.alpha << " " << c.elapsed << "/" << c.duration;
        // A finished result's alpha is not checked, because the fade ends there and no further
        // value is used.
        if (!r.finished) {
            EXPECT_EQ(r.alpha, c.next) << c.alpha << " " << c.elapsed << "/" << c.duration;
        }
    }
}

TEST(FadeSteps, WholeFadesTakeTheirTicks)
{
    // Runs whole fades the way the control's timer does, one interval per tick. Each step must
    // lower the alpha strictly. The number of ticks must land within one of duration / interval,
    // and the last alpha kept must be small, because the fade ends when one step would take
    // everything left.
    for (const std::uint32_t duration : {400U, 500U}) {
        int alpha = 255;
        std::uint32_t elapsed = 0;
        int ticks = 0;
        for (;;) {
            elapsed += kFadeIntervalMs;
            ++ticks;
            const FadeStepResult r = fadeStep(alpha, elapsed, duration);
            if (r.finished)
                break;
            ASSERT_LT(r.alpha, alpha);
            alpha = r.alpha;
        }
        EXPECT_NEAR(ticks, static_cast<int>(duration / kFadeIntervalMs), 1) << duration;
        EXPECT_LT(alpha, 30);
    }
}

TEST(FadeSteps, ElapsedAcrossTheTickWrap)
{
    // Unsigned 32-bit subtraction carries across the counter's wrap: from 0xFFFFFFF0 to 0x10 is
    // 0x20 ms.
    EXPECT_EQ(tickElapsed(0xFFFFFFF0U, 0x10U), 0x20U);
    EXPECT_EQ(tickElapsed(100U, 120U), 20U);
    // 0xFFFFFFF0 to 0x4 is 20 ms, a single tick into a 400 ms fade, so it must not read as late
    // and end the fade.
    EXPECT_FALSE(fadeStep(255, tickElapsed(0xFFFFFFF0U, 0x4U), 400).finished);
}

// ---- The control on a window ------------------------------------------------------

int helperWindowsAlive()
{
    // Counts only helper windows on screen, such as shown strips or a fade copy.
    return test::helperWindowCount(true);
}

int helperWindowsMade()
{
    // Counts every helper window that still exists, hidden ones included, so it catches windows
    // left behind.
    return test::helperWindowCount();
}

// Fake desktop for the control. Per-pixel alpha is reported as `layered` for any screen,
// animations are on, and a screen grab returns a dark cyan pixmap of the asked size. When
// `grabbed` is given, the fake records that a grab happened.
ShadowEnvironment desktop(bool layered, bool* grabbed = nullptr)
{
    ShadowEnvironment env;
    env.perPixelAlpha = [layered](const QScreen*) { return layered; };
    env.animationsEnabled = [] { return true; };
    env.grabScreen = [grabbed](QScreen*, const QRect& area) {
        if (grabbed != nullptr)
            *grabbed = true;
        QPixmap copy(area.size());
        copy.fill(Qt::darkCyan);
        return copy;
    };
    return env;
}

std::unique_ptr<QWidget> makeForm()
{
    // A frameless top-level window, so its frame geometry is its geometry, at (200, 150) and 300
    // by 120.
    auto form = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    form->setGeometry(200, 150, 300, 120);
    return form;
}

// With no per-pixel alpha the control makes no helper windows and takes no screen copy. FadeOut
// runs its continuation before returning and leaves the form shown.
TEST(ShadowControl, WithoutPerPixelAlphaNothingIsMadeAndNothingWaits)
{
    ASSERT_EQ(helperWindowsMade(), 0);
    auto form = makeForm();
    bool grabbed = false;
    auto* shadow = new ucShadow(form.get(), desktop(false, &grabbed));
    shadow->load();
    form->show();
    EXPECT_FALSE(shadow->IsLayered());
    EXPECT_FALSE(shadow->isFading());
    bool continued = false;
    shadow->FadeOut(400, true, [&continued] { continued = true; });
    EXPECT_TRUE(continued);
    EXPECT_TRUE(form->isVisible());  // not even hidden
    EXPECT_TRUE(form->close());
    EXPECT_EQ(helperWindowsMade(), 0);
    EXPECT_FALSE(grabbed);
    EXPECT_FALSE(shadow->IsXP());
    EXPECT_FALSE(shadow->IsLuna());
    EXPECT_TRUE(shadow->IsSysShadowEnabled());
}

// FadeIn is switched off so that showing the form shows the strips at once and no fade copy gets
// in the way.
TEST(ShadowControl, StripsFollowTheForm)
{
    auto form = makeForm();
    auto* shadow = new ucShadow(form.get(), desktop(true));
    ucShadowStored stored;
    stored.FadeIn = false;
    shadow->load(stored);
    // The strips exist once load has run, but they stay hidden until the form itself shows.
    ASSERT_NE(shadow->rightStrip(), nullptr);
    EXPECT_FALSE(shadow->rightStrip()->isVisible());
    form->show();
    const QRect at = form->frameGeometry();
    EXPECT_TRUE(shadow->rightStrip()->isVisible());
    EXPECT_TRUE(shadow->bottomStrip()->isVisible());
    EXPECT_EQ(shadow->rightStrip()->geometry(), shadowStripRect(at, 10, ShadowStrip::Right));
    EXPECT_EQ(shadow->bottomStrip()->geometry(), shadowStripRect(at, 10, ShadowStrip::Bottom));
    // Strip opacity comes from the transparency: the 120 used here becomes 120 / 255.
    EXPECT_NEAR(shadow->rightStrip()->pictureOpacity(), 120 / 255.0, 1e-9);

    form->move(260, 180);
    form->resize(320, 140);
    const QRect moved = form->frameGeometry();
    EXPECT_EQ(shadow->rightStrip()->geometry(), shadowStripRect(moved, 10, ShadowStrip::Right));
    // After the resize to 320 wide, the bottom picture is re-rendered at the new strip length, 320
    // - 10 = 310.
    EXPECT_EQ(shadow->bottomStrip()->picture().width(), 310);

    // Depth is clamped on the way in, and the strip geometry follows the clamped value, not 150.
    shadow->setDepth(150);
    EXPECT_EQ(shadow->Depth(), 99);
    EXPECT_EQ(shadow->rightStrip()->geometry().width(), 99);
    shadow->setTransparency(300);
    EXPECT_EQ(shadow->Transparency(), 44);

    // Visible false hides the strips and keeps them hidden across later shows of the form. Only
    // setVisible(true) brings them back, and even then only while the form is on screen.
    shadow->setVisible(false);
    EXPECT_FALSE(shadow->rightStrip()->isVisible());
    form->hide();
    form->show();
    EXPECT_FALSE(shadow->rightStrip()->isVisible());  // Visible False keeps them hidden
    shadow->setVisible(true);
    EXPECT_TRUE(shadow->rightStrip()->isVisible());
    form->hide();
    EXPECT_FALSE(shadow->rightStrip()->isVisible());
    EXPECT_FALSE(shadow->bottomStrip()->isVisible());

    // Destroying the form must also take its strips down, once deferred deletions have run.
    form.reset();
    EXPECT_EQ(helperWindowsMade(), 0);
}

// A window manager takes a strip as a transient of its form only when the
// form is already on screen as the strip maps; a strip mapped first is a
// window of its own, which the manager stacks below the form's owner when
// the form is a modal dialog. So each strip must be mapped after its form's
// own window, for a plain window and for a modal dialog alike, every time
// the form shows.
TEST(ShadowControl, StripsMapOnlyAfterTheirFormAsItsTransients)
{
    // Watches strip Show events. At each one it notes a fault if the form's native window is not
    // yet visible, or if the strip's window is not a transient of the form's window. It returns
    // false so the strip still handles the event.
    struct StripWatch : QObject {
        QWidget* form = nullptr;
        QStringList faults;
        int shows = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Show)
                return false;
            ++shows;
            auto* strip = static_cast<QWidget*>(watched);
            if (form->windowHandle() == nullptr || !form->windowHandle()->isVisible())
                faults << QStringLiteral("mapped before its form");
            if (strip->windowHandle() == nullptr || strip->windowHandle()->transientParent() != form->windowHandle())
                faults << QStringLiteral("not the form's transient");
            return false;
        }
    };
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    for (const bool modalDialog : {false, true}) {
        SCOPED_TRACE(modalDialog ? "modal tool dialog" : "plain window");
        std::unique_ptr<QWidget> form;
        if (modalDialog) {
            // As the options dialog is made.
            form = std::make_unique<QWidget>(&owner, Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
            form->setWindowModality(Qt::WindowModal);
            form->setGeometry(200, 150, 300, 120);
        } else {
            form = makeForm();
        }
        // Options has a visible shadow, and with fade-outs off its FadeIn is off too, so strips
        // map directly when the form shows.
        ucShadow* shadow = applyWindowEffects(form.get(), WindowKind::Options, false, desktop(true));
        StripWatch watch;
        watch.form = form.get();
        shadow->rightStrip()->installEventFilter(&watch);
        shadow->bottomStrip()->installEventFilter(&watch);
        for (int round = 0; round < 2; ++round) {
            form->show();
            EXPECT_TRUE(shadow->rightStrip()->isVisible());
            EXPECT_TRUE(shadow->bottomStrip()->isVisible());
            form->hide();
        }
        // Two strips shown in each of two rounds: four Show events, each of which must pass both
        // checks.
        EXPECT_EQ(watch.shows, 4);
        EXPECT_TRUE(watch.faults.isEmpty()) << watch.faults.join(QStringLiteral(", ")).toStdString();
    }
}

// HideMove takes the strips down at the first move and keeps them down while moves continue.
TEST(ShadowControl, HideMoveHidesUntilTheMoveEnds)
{
    auto form = makeForm();
    auto* shadow = new ucShadow(form.get(), desktop(true));
    ucShadowStored stored;
    stored.FadeIn = false;
    stored.HideMove = true;
    shadow->load(stored);
    form->show();
    ASSERT_TRUE(shadow->rightStrip()->isVisible());
    form->move(300, 300);
    EXPECT_FALSE(shadow->rightStrip()->isVisible());
    form->move(320, 310);
    EXPECT_FALSE(shadow->rightStrip()->isVisible());
    // The strips come back on their own after the moves stop, at the form's final geometry. The
    // wait is polled for up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(shadow->rightStrip()->isVisible(), 2000);
    EXPECT_EQ(shadow->rightStrip()->geometry(), shadowStripRect(form->frameGeometry(), 10, ShadowStrip::Right));
}

TEST(ShadowControl, FadeInAtShowOnlyWhenAsked)
{
    auto form = makeForm();
    auto* shadow = new ucShadow(form.get(), desktop(true));
    // The plain load() leaves FadeIn on, so showing the form starts a fade-in with a screen-copy
    // window.
    shadow->load();
    QSignalSpy fadedIn(shadow, &ucShadow::FadedIn);
    shadow->setFadeTime(100);
    form->show();
    ASSERT_TRUE(shadow->isFadingIn());
    HelperWindow* copy = shadow->fadeWindow();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_TRUE(copy->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The copy covers the shadow too.
    EXPECT_EQ(copy->geometry(), QRect(form->frameGeometry().topLeft(), form->frameGeometry().size() + QSize(10, 10)));
    EXPECT_TRUE(fadedIn.wait(2000));
    EXPECT_EQ(fadedIn.count(), 1);
    EXPECT_FALSE(shadow->isFading());

    // With FadeIn switched off, the next show starts no fade.
    form->hide();
    shadow->setFadeIn(false);
    form->show();
    EXPECT_FALSE(shadow->isFading());
}

TEST(ShadowControl, AFadeOutReplacesAFadeInAndRaisesOnlyItsOwnEvent)
{
    auto form = makeForm();
    auto* shadow = new ucShadow(form.get(), desktop(true));
    shadow->load();
    QSignalSpy fadedIn(shadow, &ucShadow::FadedIn);
    QSignalSpy fadedOut(shadow, &ucShadow::FadedOut);
    form->show();
    ASSERT_TRUE(shadow->isFadingIn());
    bool continued = false;
    // Starting a fade-out during the fade-in hides the form at once. The continuation runs only
    // when FadedOut is emitted, from the event loop.
    shadow->FadeOut(60, true, [&continued] { continued = true; });
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(shadow->isBusy());
    EXPECT_FALSE(continued);  // nothing waits inside the call
    EXPECT_TRUE(fadedOut.wait(2000));
    EXPECT_TRUE(continued);
    EXPECT_FALSE(shadow->isBusy());
    // The replaced fade-in is cancelled and nothing of it is left to end.
    EXPECT_FALSE(shadow->isFadingIn());
    // The strips went hidden with the form, and the fade copy must also leave the screen.
    EXPECT_TRUE(QTest::qWaitFor([] { return helperWindowsAlive() == 0; }, 2000));  // strips hidden with the form, copy gone
    EXPECT_EQ(fadedIn.count(), 0);
    EXPECT_EQ(fadedOut.count(), 1);
}

TEST(ShadowControl, ShortFadesEndAtTheFirstTick)
{
    auto form = makeForm();
    // A clock that stands still and counts its readings: one per tick.
    ShadowEnvironment env = desktop(true);
    int readings = 0;
    // The clock never moves and counts its readings, so one reading after FadeOut returns means
    // the fade ended on its first timer tick.
    env.tickCount = [&readings] {
        ++readings;
        return 1000U;
    };
    auto* shadow = new ucShadow(form.get(), env);
    ucShadowStored stored;
    stored.FadeIn = false;
    shadow->load(stored);
    form->show();
    // Zero and 15 ms are the "no time" and "less than one tick" cases of the step rule. The form
    // is shown again each round because the previous fade-out may have hidden it.
    for (const int ms : {0, 15}) {
        form->show();
        QSignalSpy fadedOut(shadow, &ucShadow::FadedOut);
        shadow->FadeOut(ms, false);
        const int started = readings;
        EXPECT_EQ(shadow->fadeAlpha(), 255);
        EXPECT_TRUE(fadedOut.wait(60000));
        EXPECT_EQ(readings, started + 1) << "ended at the first tick";
        EXPECT_EQ(fadedOut.count(), 1);
    }
}

TEST(ShadowControl, AFadeAcrossTheTickWrapRunsItsCourse)
{
    auto form = makeForm();
    ShadowEnvironment env = desktop(true);
    // The tick counter 64 ms before it wraps, moving on one tick per reading.
    std::uint32_t now = 0xFFFFFFC0U;
    // std::exchange returns the current value and advances the clock by one interval, so each
    // reading is one tick later. Starting at 0xFFFFFFC0, a 200 ms fade crosses the wrap.
    env.tickCount = [&now] { return std::exchange(now, now + kFadeIntervalMs); };
    auto* shadow = new ucShadow(form.get(), env);
    ucShadowStored stored;
    stored.FadeIn = false;
    shadow->load(stored);
    form->show();
    QSignalSpy fadedOut(shadow, &ucShadow::FadedOut);
    shadow->FadeOut(200, false);
    const std::uint32_t start = now;
    // A drop below 255 shows a real step was taken. Elapsed time read as huge across the wrap
    // would hit the "late" rule and end the fade with no step.
    QTRY_VERIFY_WITH_TIMEOUT(shadow->fadeAlpha() < 255, 60000);  // steps, not an early end
    EXPECT_TRUE(fadedOut.wait(60000));
    // Unsigned subtraction measures the clock's advance across the wrap. The fade must have lasted
    // at least its length less one tick.
    EXPECT_GE(now - start, 200U - kFadeIntervalMs) << "ran its course across the wrap";
}

TEST(ShadowControl, BlockingCloseGoesOnAfterTheFadeAndLeavesNothingBehind)
{
    // The unique_ptr is released because WA_DeleteOnClose deletes the form. QPointer turns null
    // once that happens.
    auto* form = makeForm().release();
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> alive(form);
    ucShadow* shadow = applyWindowEffects(form, WindowKind::Viewer, true, desktop(true));
    ASSERT_NE(shadow, nullptr);
    form->show();
    QSignalSpy fadedOut(shadow, &ucShadow::FadedOut);
    // Viewer closes wait for the fade: the first close is refused and the form is hidden. The form
    // is deleted only after FadedOut.
    EXPECT_FALSE(form->close());  // not yet: the fade runs first
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(alive);
    EXPECT_NE(shadow->fadeWindow(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 3000);
    EXPECT_EQ(fadedOut.count(), 1);
    EXPECT_EQ(helperWindowsMade(), 0);
}

// ErrFrm does not wait for its fade. The form closes and is deleted at once, while the screen copy
// fades on by itself and then goes away.
TEST(ShadowControl, MessageWindowClosesAtOnceWhileItsCopyFades)
{
    auto* form = makeForm().release();
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> alive(form);
    ucShadow* shadow = applyWindowEffects(form, WindowKind::ErrFrm, true, desktop(true));
    form->show();
    // Lets the fade-in finish first so that the one helper window counted afterwards is the
    // fade-out copy.
    QTRY_VERIFY_WITH_TIMEOUT(!shadow->isFading(), 3000);
    EXPECT_TRUE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(helperWindowsAlive(), 1);  // the copy, fading on its own
    QTRY_COMPARE_WITH_TIMEOUT(helperWindowsMade(), 0, 3000);
}

// Options would fade on close by its rule, but fadeOuts false switches both fades off. The form
// closes at once and no screen copy is taken.
TEST(ShadowControl, FadeOutsOffClosesAtOnceWithoutFades)
{
    auto form = makeForm();
    bool grabbed = false;
    ucShadow* shadow = applyWindowEffects(form.get(), WindowKind::Options, false, desktop(true, &grabbed));
    EXPECT_FALSE(shadow->FadeIn());
    form->show();
    EXPECT_FALSE(shadow->isFading());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(shadow->isFading());
    EXPECT_FALSE(grabbed);
}

TEST(ShadowControl, FormsThatCloseInTheirOwnWayKeepTheirAnswer)
{
    // A window that refuses to close is not faded.
    class Stubborn : public QWidget
    {
    protected:
        // Refusing every close means the close event is ignored; the control must then leave the
        // form shown and start no fade.
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };
    Stubborn form;
    form.setGeometry(10, 10, 100, 80);
    ucShadow* shadow = applyWindowEffects(&form, WindowKind::Tools, true, desktop(true));
    shadow->setFadeIn(false);
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(shadow->isFading());
}

// ---- The one call ---------------------------------------------------------------------

TEST(WindowEffects, RulesByKind)
{
    // Expected values of each WindowEffectRule field for one window kind.
    struct Case {
        WindowKind kind;
        bool shadow, fadeInFollows, fadeOut, waits;
    };
    const Case cases[] = {
        {WindowKind::VideoWindow, false, true, true, true},
        {WindowKind::ErrFrm, true, true, true, false},
        {WindowKind::Tools, false, true, true, true},
        {WindowKind::Viewer, false, true, true, true},
        {WindowKind::URLfrm, false, true, true, true},
        {WindowKind::Options, true, true, true, true},
        {WindowKind::frmWatermark, false, true, true, true},
        {WindowKind::VideoList, false, true, false, false},
        {WindowKind::ColorRes, false, false, false, false},
        {WindowKind::Resize, false, false, false, false},
        {WindowKind::GetFonts, false, false, false, false},
        {WindowKind::Power, false, false, false, false},
        {WindowKind::Visual, false, false, false, false},
    };
    for (const Case& c : cases) {
        const WindowEffectRule rule = windowEffectRule(c.kind);
        const int k = static_cast<int>(c.kind);
        EXPECT_EQ(rule.shadowVisible, c.shadow) << k;
        EXPECT_EQ(rule.fadeInFollowsFadeOuts, c.fadeInFollows) << k;
        EXPECT_EQ(rule.fadeOutOnClose, c.fadeOut) << k;
        EXPECT_EQ(rule.closeWaitsForFade, c.waits) << k;

        // With fadeOuts true FadeIn is always on. With it false, FadeIn is on only for kinds whose
        // fade-in does not follow fade-outs; ColorRes, for example, still fades in. desktop(false)
        // keeps helper windows out of the loop.
        for (const bool fadeOuts : {false, true}) {
            QWidget form;
            ucShadow* shadow = applyWindowEffects(&form, c.kind, fadeOuts, desktop(false));
            ASSERT_NE(shadow, nullptr);
            // The shadow is a child of its form named "Shadow", with depth 10, fade time 500 and
            // transparency 120 whatever the kind.
            EXPECT_EQ(shadow->parent(), &form);
            EXPECT_EQ(shadow->objectName(), QStringLiteral("Shadow"));
            EXPECT_EQ(shadow->Visible(), c.shadow) << k;
            EXPECT_EQ(shadow->FadeIn(), fadeOuts || !c.fadeInFollows) << k << " " << fadeOuts;
            EXPECT_EQ(shadow->Depth(), 10);
            EXPECT_EQ(shadow->FadeTime(), 500);
            EXPECT_EQ(shadow->Transparency(), 120);
        }
    }
    // No form means no shadow. The environment argument may be left out.
    EXPECT_EQ(applyWindowEffects(nullptr, WindowKind::ErrFrm, true), nullptr);
}

} // namespace
} // namespace marlo::controls
