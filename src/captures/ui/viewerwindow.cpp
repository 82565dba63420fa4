/*
 * Runs the capture viewer window. The constructor builds a title panel with a menu icon, seven
 * small buttons and a title label, plus a dark picture area holding one ImagingControl and a size
 * grip. Load hands the capture to ViewerLogic and then mirrors its title, picture and size, and
 * layoutControls runs again on every resize. Title buttons go to the optional CaptureServices
 * hooks or to the logic, and mouse presses on the picture go to the logic's zoom. On close the
 * window marks itself closed, lets the logic unload, releases the bitmap and emits closed with its
 * handle.
 */
#include "captures/ui/viewerwindow.h"

#include "captures/ui/chrome.h"
#include "controls/cells.h"
#include "controls/picturebuttons.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/tooltips.h"
#include "platform/twips.h"

#include "shell/menus.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

namespace marlo::captures {

namespace {

using controls::SmallButtonKind::Kind;

struct ButtonDesign {
    Kind kind;
    const char* tag;
};

// The order is the index buttonClicked switches on: 0 close, 1 maximize/restore, 2 minimize, 3
// tools, 4 program wallpaper, 5 system wallpaper, 6 save.
constexpr std::array<ButtonDesign, 7> kButtons = {{
    {controls::SmallButtonKind::Close, "Close Capture Window "},
    {controls::SmallButtonKind::Maximize, " Restore/Maximize Window "},
    {controls::SmallButtonKind::Minimize, " Minimize Window "},
    {controls::SmallButtonKind::GraphicTools, " Open Graphic Tools "},
    {controls::SmallButtonKind::ProgramWallpaper, " Make picture the programs wallpaper "},
    {controls::SmallButtonKind::SystemWallpaper, " Save as System Wallpaper "},
    {controls::SmallButtonKind::Save, " Save Capture "},
}};

} // namespace

Viewer::Viewer(shell::AppState& state, shell::CaptureServices& services, shell::KidHandle handle, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , services_(services)
    , logic_(state, services, handle)
{
    setBackColor(this, viewer::kBackColor);
    setWindowTitle(logic_.title());
    // As small as a resized picture makes it: its title bar fits (see
    // captionLayout).
    setMinimumSize(platform::twipsToPixels(QSize(viewer::kMinimumWidth, viewer::kMinimumHeight)));

    TopPic = new TitlePanel(this);
    Image1 = new QLabel(TopPic);
    Image1->setPixmap(titleIcon());
    Image1->setCursor(Qt::PointingHandCursor);
    platform::setTag(*Image1, QStringLiteral("Menu Controls"));
    // The filter turns a mouse release on the icon into the popup menu (see eventFilter).
    Image1->installEventFilter(this);
    LblTitle = makeTitleLabel(TopPic, logic_.title());

    for (std::size_t i = 0; i < Cmds.size(); ++i) {
        auto* button = new controls::smallXPbuttons(TopPic);
        button->load({kButtons[i].kind, true, false});
        button->setFixedSize(platform::twipsToPixels(QSize(viewer::kButtonSize, viewer::kButtonSize)));
        platform::setTag(*button, QString::fromLatin1(kButtons[i].tag));
        const int index = static_cast<int>(i);
        // Unlike the gallery, these buttons act on Click, not on MouseDown.
        connect(button, &controls::SkinnedControl::Click, this, [this, index] { buttonClicked(index); });
        Cmds[i] = button;
    }

    Picture1 = new QWidget(this);
    setBackColor(Picture1, 0x404040);
    Lead1 = new platform::ImagingControl(Picture1);
    setBackColor(Lead1, 0x404040);
    connect(Lead1, &platform::ImagingControl::mousePressed, this,
            [this](int button, int, double, double) { zoom(button); });

    Image2 = new SizeGrip(this);

    auto* dragger = new WindowDragger(this);
    dragger->watch(this);
    dragger->watch(TopPic);
    dragger->watch(LblTitle);
    // With SetFocusYES on, the pointer over the window brings it up.
    shell::AppState* shared = &state_;
    // The lambda reads SetFocusYES on each hover, so a change to the setting takes effect without
    // rebuilding the window.
    controls::focusOnHover(this, [shared] { return shared->SetFocusYES; }, {TopPic, LblTitle, Picture1});
    dragger->watchGrip(Image2, QSize(120, 60));

    // The design size is only the starting size; Load can resize the host to fit the picture.
    resize(platform::twipsToPixels(viewer::kDesignSize));
}

void Viewer::Load(shell::CaptureOrigin origin, const QImage& handed)
{
    // The logic must load first: the title, the layout and the shown bitmap are all read from it
    // afterwards.
    logic_.Load(origin, handed);
    setWindowTitle(logic_.title());
    layoutControls();
    Lead1->setBitmap(logic_.picture());
    if (logic_.sized())
        hostWindow(this)->resize(platform::twipsToPixels(logic_.windowSizeTwips()));
    platform::applyToolTips(*this, state_.ToolTip);
}

void Viewer::setPicture(const QImage& picture)
{
    logic_.setPicture(picture);
    Lead1->setBitmap(picture);
}

QImage Viewer::picture() const
{
    // Read back from the control, so it is the picture as currently shown.
    return Lead1->bitmap();
}

QSizeF Viewer::destinationSize() const
{
    // The text box follows the picture as it is shown, in pixels.
    const double scale = Lead1->scaleMode() == platform::ScaleMode::Twips ? platform::kTwipsPerPixel : 1.0;
    return {Lead1->destinationWidth() / scale, Lead1->destinationHeight() / scale};
}

void Viewer::PrintMe()
{
    logic_.PrintMe(this);
}

void Viewer::closeWindow()
{
    // Inside an MDI subwindow the subwindow is closed so its frame goes too; otherwise the widget
    // closes itself.
    if (QMdiSubWindow* sub = subWindow(this))
        sub->close();
    else
        close();
}

void Viewer::buttonClicked(int index)
{
    QWidget* host = hostWindow(this);
    switch (index) {
    case 0:
        closeWindow();
        break;
    case 1:
        // The button's current face tells the state: a Restore face means the host is maximized
        // now, so it is restored and the face flips back.
        if (Cmds[1]->Value() == controls::SmallButtonKind::Restore) {
            host->showNormal();
            Cmds[1]->setValue(controls::SmallButtonKind::Maximize);
        } else {
            host->showMaximized();
            Cmds[1]->setValue(controls::SmallButtonKind::Restore);
        }
        break;
    case 2:
        minimizeWindow(this);
        break;
    case 3:
        if (services_.openTools)
            services_.openTools(handle());
        break;
    case 4:
        if (services_.saveAsBackground)
            services_.saveAsBackground(picture());
        break;
    case 5:
        if (services_.setAsSystemWallpaper)
            services_.setAsSystemWallpaper(picture());
        break;
    case 6:
        logic_.saveButton();
        break;
    default:
        break;
    }
}

void Viewer::showMenu()
{
    // The popup menu panel serves this window: save, the graphic tools, help,
    // close.
    if (shell::PopupMenus* menus = state_.services.menus)
        menus->openMenu(shell::MenuModes::Capture, this, Image1);
}

void Viewer::zoom(int button)
{
    // When the logic declines the press, the view is left as it was.
    if (!logic_.zoomPress(button))
        return;
    // The control is in Twips mode only while the zoom is set and repainted, and it is left in
    // Pixels mode afterwards, the mode destinationSize then sees.
    Lead1->setScaleMode(platform::ScaleMode::Twips);
    Lead1->setPaintMode(platform::PaintMode::Zoom);
    Lead1->setZoomFactor(logic_.zoomFactor());
    Lead1->forceRepaint();
    Lead1->setScaleMode(platform::ScaleMode::Pixels);
}

void Viewer::layoutControls()
{
    // Layout is worked out in twips and converted to pixels when each control is placed.
    const int w = platform::pixelsToTwips(width());
    const int h = platform::pixelsToTwips(height());
    placeTwips(TopPic, QRect(0, 0, w, viewer::kTitleHeight));
    // captionLayout decides what fits: a negative left hides that button, and menuShown hides the
    // icon on narrow windows.
    const CaptionLayout caption = captionLayout(w);
    placeTwips(Image1, QRect(viewer::kMenuLeft, 30, viewer::kMenuSize, viewer::kMenuSize));
    Image1->setVisible(caption.menuShown);
    placeTwips(Picture1, QRect(viewer::kPictureLeft, viewer::kPictureTop - 15, w - viewer::kPictureNarrower,
                               h - viewer::kPictureShorter));
    Lead1->setGeometry(Picture1->rect());
    // The grip is pinned to the bottom-right corner and raised above the picture area.
    Image2->move(width() - Image2->width(), height() - Image2->height());
    Image2->raise();

    // The buttons from the right: the window buttons, a wider gap, then the
    // command buttons, as many as the width holds.
    int titleEnd = width();
    for (std::size_t i = 0; i < Cmds.size(); ++i) {
        const bool shown = caption.left[i] >= 0;
        Cmds[i]->setVisible(shown);
        if (!shown)
            continue;
        Cmds[i]->move(platform::twipsToPixels(QPoint(caption.left[i], viewer::kButtonTop)));
        titleEnd = Cmds[i]->x();
    }
    // The title up to the leftmost button, shortened to the room it has.
    placeTwips(LblTitle, QRect(480, 60, 0, 195));
    // The title ends 4 pixels short of the leftmost button and is never negative. For example, a
    // titleEnd of 300 with the label at x = 32 gives a width of 264.
    LblTitle->resize(std::max(0, titleEnd - 4 - LblTitle->x()), LblTitle->height());
    LblTitle->setVisible(LblTitle->width() > 0);
    // Shortened to the label width with fittedTitle, which uses the label's font.
    LblTitle->setText(fittedTitle(logic_.title(), LblTitle->font(), LblTitle->width()));
}

void Viewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void Viewer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && hostWindow(this)->isMinimized())
        hostWindow(this)->setWindowTitle(logic_.title());
}

bool Viewer::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the menu icon is consumed and does not reach the icon.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        showMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Viewer::closeEvent(QCloseEvent* event)
{
    // Set before anything else so callers that check isClosed() see it during the closed signal.
    closed_ = true;
    logic_.QueryUnload();
    Lead1->releaseBitmap();
    emit closed(handle());
    QWidget::closeEvent(event);
}

} // namespace marlo::captures
