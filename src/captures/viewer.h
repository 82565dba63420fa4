#pragma once

#include "captures/printpicture.h"
#include "shell/appstate.h"
#include "shell/capturehost.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <QSize>
#include <QString>

class QWidget;

namespace marlo::captures {

// Places and sizes of the capture window, in twips.
namespace viewer {
inline constexpr QSize kDesignSize{6000, 4500};
inline constexpr int kExtraWidth = 950;   // window width beyond the picture
inline constexpr int kExtraHeight = 510;  // window height beyond the picture
// The same for a window fitted to its picture box (a resized picture).
inline constexpr int kFittedExtraWidth = 70;
inline constexpr int kFittedExtraHeight = 490;
inline constexpr int kPictureNarrower = 150;
inline constexpr int kPictureShorter = 500;
inline constexpr int kPictureLeft = 75;
inline constexpr int kPictureTop = 405;
inline constexpr int kTitleHeight = 330;
inline constexpr int kButtonTop = 90;
inline constexpr int kButtonSize = 165;
inline constexpr int kCloseMargin = 80; // right of Close
inline constexpr int kMenuLeft = 60;    // the menu icon, at top 30
inline constexpr int kMenuSize = 255;
// The narrowest window: Close in its place. A picture resized to a few pixels
// gets a window this wide.
inline constexpr int kMinimumWidth = kButtonSize + kCloseMargin;
inline constexpr int kMinimumHeight = kTitleHeight;
inline constexpr int kZoomStep = 10;
inline constexpr int kBackColor = 0x5C5C5C;
} // namespace viewer

// The title bar of a capture window `widthTwips` wide (at least
// kMinimumWidth): the left edge of each caption button Cmds(0..6), -1 for a
// button left out, and whether the menu icon shows. The buttons keep their
// places from the right edge: Close 80 twips in, each next one 210 further
// left, 420 before Graphic Tools. A window too narrow for them all leaves
// out, as it narrows, Save, the two wallpaper buttons, Graphic Tools,
// Minimize, Maximize and then the menu icon; Close always stays (the menu's
// commands are also on the buttons, and it has "Exit Viewer"). Nothing is
// ever outside the window or under another control.
struct CaptionLayout {
    bool menuShown = true;
    std::array<int, 7> left{};
};
CaptionLayout captionLayout(int widthTwips);

// Where a new capture window at `window` goes so that the graphic tools
// window, which floats over the capture area at `cover`, does not hide it
// (both in the area's coordinates, `room` the area's size). Unchanged when
// the two do not meet; else the nearest place just above, below, left or
// right of `cover` that lies wholly in the area; unchanged when none does.
QPoint placeClearOf(const QRect& window, const QRect& cover, const QSize& room);

// What the status line says after a page went to the printer, and the text
// of "Print Error!" with the reason.
QString printedText(const platform::PrintResult& result);
QString printErrorText(const platform::PrintResult& result);

// The capture window's own work: registering, taking its picture, the title,
// zoom, printing and closing. The window (`Viewer`) shows what this decides.
class ViewerLogic {
public:
    ViewerLogic(shell::AppState& state, shell::CaptureServices& services, shell::KidHandle self);

    // Load: registers the window, names it and takes its picture. A capture
    // from the player is handed its frame; a window opened from the gallery
    // takes ThumbBitmap; any other takes the clipboard's picture.
    void Load(shell::CaptureOrigin origin, const QImage& handed = {});

    shell::KidHandle handle() const { return self_; }
    const QString& title() const { return title_; }
    // `Lead1`: the picture shown and saved. `ClipPic`: the copy others read.
    const QImage& picture() const { return lead1_; }
    const QImage& clipPic() const { return clipPic_; }
    // Writes both copies.
    void setPicture(const QImage& picture);
    // True when the load got as far as sizing the window to its picture.
    bool sized() const { return sized_; }
    // The window's size for its picture (picture + 950 x 510 twips; fitted
    // to a resized picture's box, + 70 x 490; never smaller than the
    // minimum), or the design size when the load ended early.
    QSize windowSizeTwips() const;

    // The zoom after a mouse press on the picture: 1 left raises it by 10,
    // 2 right lowers it by 10 (never below 10); any other button changes
    // nothing. Returns whether the picture is now zoomed.
    bool zoomPress(int button);
    bool zoomed() const { return zoomed_; }
    int zoomFactor() const { return zoomFactor_; }

    // The title-bar save button: "Save Capture", then "Frame Saved".
    void saveButton();
    // Prints the picture on the default printer at the page position
    // PPosition, with HighQ and BW read again from the store. "Print Frame"
    // stays disabled while the page is being built and sent; the status line
    // tells the job, a failure shows "Print Error!" with its reason.
    void PrintMe(QWidget* owner);
    AAPrintPicture& printPicture() { return AAPrintPicture1; }
    // Every close: unregisters and, for the last capture window, resets the
    // main window's capture buttons and closes the graphic tools.
    void QueryUnload();

private:
    bool saveAtOnce(const QImage& frame);
    void showMessage(const QString& title, const QString& text, QWidget* owner);

    shell::AppState& state_;
    shell::CaptureServices& services_;
    shell::KidHandle self_;
    QString title_;
    QImage lead1_;
    QImage clipPic_;
    bool sized_ = false;
    bool fitted_ = false;
    bool zoomed_ = false;
    int zoomFactor_ = 100;
    bool unloaded_ = false;
    AAPrintPicture AAPrintPicture1;
};

} // namespace marlo::captures
