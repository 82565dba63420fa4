/*
 * Decides what a capture window shows and does, apart from its widget: where the caption buttons
 * sit, where a new window goes so the tools window does not cover it, and the texts after
 * printing. ViewerLogic shares the program's AppState with the other capture windows. Load raises
 * KidCount and registers the window, and QueryUnload undoes both once. When the last window
 * closes, QueryUnload also resets the main window's capture commands. Load must run before
 * windowSizeTwips can give more than the design size. The save and print callbacks capture the
 * shared AppState rather than the logic object.
 */
#include "captures/viewer.h"

#include "platform/cursors.h"
#include "platform/imaging/clipboard.h"
#include "platform/imaging/picturefile.h"
#include "platform/programfolder.h"
#include "platform/twips.h"
#include "shell/captureformats.h"
#include "shell/kids.h"
#include "shell/settingsvalues.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace marlo::captures {

using shell::CaptureOrigin;

// Works from the right edge leftwards. For example, at 2000 twips Close sits at 2000-165-80 = 1755
// and the menu icon needs 60+255+45 = 360, so the menu shows. The next buttons fall at 1545, 1335,
// 915 (the 420 step), 705 and 495. The last would be at 285, below 360, so it gets -1.
CaptionLayout captionLayout(int widthTwips)
{
    // Room kept between the menu icon and the first button right of it.
    constexpr int kGap = 45;
    CaptionLayout layout;
    // Clamped at 0 so a width below kMinimumWidth still puts Close at the left edge instead of a
    // negative place.
    int left = std::max(0, widthTwips - viewer::kButtonSize - viewer::kCloseMargin);
    layout.menuShown = left >= viewer::kMenuLeft + viewer::kMenuSize + kGap;
    for (std::size_t i = 0; i < layout.left.size(); ++i) {
        if (i > 0)
            left -= i == 3 ? 420 : 210;
        // Edges only decrease, so once a button fails the test every later one fails too; a hidden
        // menu hides every button but Close.
        const bool shown = i == 0 || (layout.menuShown && left >= viewer::kMenuLeft + viewer::kMenuSize + kGap);
        layout.left[i] = shown ? left : -1;
    }
    return layout;
}

// Example: window (100,100) 200x100, cover (150,50) 100x100, room 800x600. The candidates are
// (100,-50), (100,150), (-100,100) and (250,100). The first and third leave the area. The others
// are 50 and 150 away, so (100,150) is returned.
QPoint placeClearOf(const QRect& window, const QRect& cover, const QSize& room)
{
    if (!window.intersects(cover))
        return window.topLeft();
    // QRect's bottom() and right() are the last pixels inside, hence the +1 to land just clear of
    // the cover.
    const QPoint candidates[] = {
        {window.x(), cover.top() - window.height()},
        {window.x(), cover.bottom() + 1},
        {cover.left() - window.width(), window.y()},
        {cover.right() + 1, window.y()},
    };
    const QRect area(QPoint(0, 0), room);
    QPoint best = window.topLeft();
    int bestDistance = -1;
    for (const QPoint& place : candidates) {
        if (!area.contains(QRect(place, window.size())))
            continue;
        const int distance = (place - window.topLeft()).manhattanLength();
        // The strict comparison keeps the earlier candidate on a tie, so the order is above,
        // below, left, then right.
        if (bestDistance < 0 || distance < bestDistance) {
            best = place;
            bestDistance = distance;
        }
    }
    return best;
}

QString printedText(const platform::PrintResult& result)
{
    // A stopped printer keeps the job until someone starts it again.
    if (result.printerStopped)
        return QStringLiteral("Queued on %1, job %2: the printer is stopped.").arg(result.printer).arg(result.jobId);
    return QStringLiteral("Printed on %1, job %2").arg(result.printer).arg(result.jobId);
}

QString printErrorText(const platform::PrintResult& result)
{
    QString text = QStringLiteral("Error with printing. Check printer, cables, and printer settings.");
    // The reason goes after a blank line, only when the print result carries one.
    if (!result.error.isEmpty())
        text += QStringLiteral("\n\n") + result.error;
    return text;
}

ViewerLogic::ViewerLogic(shell::AppState& state, shell::CaptureServices& services, shell::KidHandle self)
    : state_(state)
    , services_(services)
    , self_(self)
    , title_(QStringLiteral("Capture Window"))
    , AAPrintPicture1(state)
{
}

void ViewerLogic::Load(CaptureOrigin origin, const QImage& handed)
{
    // The count goes up before RedimKids so the registry has room for this window, and the title
    // takes the new count, e.g. the third open window is "Capture Window 3".
    ++state_.KidCount;
    shell::RedimKids(state_);
    shell::AddKid(state_, self_);
    title_ = QStringLiteral("Capture Window ") + QString::number(state_.KidCount);

    // LoadCapture. Saving at once belongs to a fresh capture from the player
    // only, not to a window opened from the gallery or handed back.
    bool loaded = true;
    // saveAtOnce runs only for a player capture with NoCap set. Its failure skips taking the
    // picture, yet the cursor reset and "Save Capture" enabling below still run.
    if (state_.NoCap && origin == CaptureOrigin::Player && !saveAtOnce(handed)) {
        showMessage(QStringLiteral("Error Opening Capture!"), QStringLiteral("Error opening clipboard capture."), nullptr);
        loaded = false;
    }
    if (loaded) {
        QImage picture;
        // Any other origin takes the clipboard's picture, or none when the clipboard holds no
        // picture; the picture then stays null.
        if (origin == CaptureOrigin::Player || origin == CaptureOrigin::Editor || origin == CaptureOrigin::Resized)
            picture = handed;
        else if (platform::clipboardHasPicture())
            picture = platform::pictureFromClipboard();
        // A gallery open overrides whichever picture was chosen above; the flag is cleared so the
        // next window does not take the thumbnail again.
        if (state_.OpenFromThumb) {
            picture = state_.ThumbBitmap;
            state_.OpenFromThumb = false;
        }
        if (shell::MainHost* main = state_.services.main)
            main->setCmdsEnabled(shell::kCmdPrintFrame, true);
        setPicture(picture);
        // A null picture leaves sized_ false, so windowSizeTwips falls back to the design size.
        sized_ = !picture.isNull();
        fitted_ = origin == CaptureOrigin::Resized;
        if (services_.openTools)
            services_.openTools(self_);
    }

    platform::DefaultCursor();
    if (shell::MainHost* main = state_.services.main)
        main->setCmdsEnabled(shell::kCmdSaveCapture, true);
}

bool ViewerLogic::saveAtOnce(const QImage& frame)
{
    // A null frame counts as a failed save and so reports the open error in Load.
    if (frame.isNull())
        return false;
    // Written in the format its name says.
    shell::AutoNamed where;
    where.folder = platform::joinPath(state_.ProgramFolder, QStringLiteral("AutoSave"));
    where.stem = QStringLiteral("auto");
    where.ext = state_.Ext;
    where.format = shell::captureFormatOfExt(state_.Ext);
    return shell::saveUnderAutoName(frame, where).ok();
}

// QImage is implicitly shared, so both members refer to one image until either is changed.
void ViewerLogic::setPicture(const QImage& picture)
{
    lead1_ = picture;
    clipPic_ = picture;
}

QSize ViewerLogic::windowSizeTwips() const
{
    // Example: a picture of W x H twips gives a window of (W+950) x (H+510), or (W+70) x (H+490)
    // when fitted. expandedTo then raises either side to at least 245 x 330.
    if (!sized_ || clipPic_.isNull())
        return viewer::kDesignSize;
    const QSize extra = fitted_ ? QSize(viewer::kFittedExtraWidth, viewer::kFittedExtraHeight)
                                : QSize(viewer::kExtraWidth, viewer::kExtraHeight);
    const QSize size =
        QSize(platform::pixelsToTwips(clipPic_.width()), platform::pixelsToTwips(clipPic_.height())) + extra;
    return size.expandedTo(QSize(viewer::kMinimumWidth, viewer::kMinimumHeight));
}

// Trace: from 100, button 2 gives 90; at 10, button 2 keeps 10 because of the max. zoomed_ is
// never set back to false here.
bool ViewerLogic::zoomPress(int button)
{
    if (button == 1) {
        zoomFactor_ += viewer::kZoomStep;
    } else if (button == 2) {
        zoomFactor_ = std::max(viewer::kZoomStep, zoomFactor_ - viewer::kZoomStep);
    } else {
        return zoomed_;
    }
    zoomed_ = true;
    return zoomed_;
}

void ViewerLogic::saveButton()
{
    if (!services_.saveCapture)
        return;
    shell::AppState& state = state_;
    // The callback captures the AppState rather than this logic object.
    services_.saveCapture([&state](bool saved) {
        // Only a file that was written is reported as saved.
        if (saved && state.services.main != nullptr)
            state.services.main->setStatus(0, QStringLiteral("Frame Saved"));
    });
}

void ViewerLogic::PrintMe(QWidget* owner)
{
    // Both settings are read again from the store, with "True" and "False" as their defaults, so a
    // change made elsewhere applies to this print.
    shell::reloadSetting(state_, "HighQ", &shell::AppState::HighQ, QStringLiteral("True"));
    shell::reloadSetting(state_, "BW", &shell::AppState::BW, QStringLiteral("False"));
    state_.PrintingNow = true;
    AAPrintPicture1.setAlign(state_.PPosition);
    AAPrintPicture1.setPicture(clipPic_);

    // Nothing else may start a print while this page is being built.
    shell::AppState& state = state_;
    // Disabled before PrintPicture starts and enabled again only from its callback.
    if (shell::MainHost* main = state.services.main)
        main->setCmdsEnabled(shell::kCmdPrintFrame, false);
    // The outcome is told even when this window has closed in the meantime.
    QPointer<QWidget> ownerWindow(owner);
    AAPrintPicture1.PrintPicture(nullptr, [&state, ownerWindow](const platform::PrintResult& result) {
        shell::MainHost* main = state.services.main;
        // Re-enabled only while a capture window is open; after the last one closed, QueryUnload
        // has disabled it and it must stay so.
        if (main != nullptr && state.KidCount > 0)
            main->setCmdsEnabled(shell::kCmdPrintFrame, true);
        if (result.ok) {
            if (main != nullptr)
                main->setStatus(0, printedText(result));
            return;
        }
        if (shell::Messages* messages = state.services.messages) {
            shell::Message message;
            message.title = QStringLiteral("Print Error!");
            message.text = printErrorText(result);
            // ownerWindow turns null once the owner widget is destroyed, so the message is then
            // shown without an owner.
            message.owner = ownerWindow.data();
            messages->show(message);
        }
    });
}

void ViewerLogic::QueryUnload()
{
    // Repeated calls are no-ops, so KidCount goes down and the registry entry goes only once per
    // Load.
    if (unloaded_)
        return;
    unloaded_ = true;
    --state_.KidCount;
    // Leaving the registry hides the main window's hint, whichever window
    // closes: the hint speaks of a capture just taken.
    if (shell::RemoveKid(state_, self_) > 0 && services_.setHintVisible)
        services_.setHintVisible(false);
    shell::RedimKids(state_);
    // Only the shown copy is dropped here; clipPic_ keeps its picture.
    lead1_ = QImage();
    // Only the last window to close resets the main window's capture commands, closes the tools
    // and hides the hint and front window.
    if (state_.KidCount < 1) {
        if (shell::MainHost* main = state_.services.main) {
            main->setCmdsEnabled(shell::kCmdPrintFrame, false);
            main->setCmdsEnabled(shell::kCmdSaveCapture, false);
        }
        if (services_.closeTools)
            services_.closeTools();
        if (services_.setHintVisible)
            services_.setHintVisible(false);
        if (services_.setFrontVisible)
            services_.setFrontVisible(false);
    }
    // The thumbnail is cleared on every close, not just the last.
    state_.ThumbBitmap = QImage();
}

void ViewerLogic::showMessage(const QString& title, const QString& text, QWidget* owner)
{
    shell::Messages* messages = state_.services.messages;
    // Without a message service the message is dropped silently.
    if (messages == nullptr)
        return;
    shell::Message message;
    message.title = title;
    message.text = text;
    message.owner = owner;
    messages->show(message);
}

} // namespace marlo::captures
