/*
 * Runs the thumbnail gallery window: the constructor builds a title panel with six small buttons,
 * a clipped outer panel holding a taller inner panel, and a scroll bar that moves the inner panel.
 * QuickShotsLogic owns the thumbnails, their places, frames and the highlight, while this window
 * only mirrors them. mnuControlsAdd2 asks the logic for the slot of a new picture and creates one
 * ImagingControl per slot on demand, and showThumb copies each slot's place and frame onto its
 * control. Presses are routed to the highlight or to the optional std::function hooks, and closing
 * marks the window closed and releases every control's bitmap.
 */
#include "captures/ui/quickshotswindow.h"

#include "captures/ui/chrome.h"
#include "controls/cells.h"
#include "controls/picturebuttons.h"
#include "platform/cursors.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/tooltips.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace marlo::captures {

namespace {

// One title button: its face kind and its tooltip tag.
struct ButtonDesign {
    int kind;
    const char* tag;
};

// The order is the button index used by buttonPressed: 0 close, 1 minimize, 2 open, 3 program
// wallpaper, 4 system wallpaper, 5 save all.
constexpr std::array<ButtonDesign, 6> kButtons = {{
    {controls::SmallButtonKind::Close, " Close Thumbnail Window "},
    {controls::SmallButtonKind::Minimize, " Minimize Window "},
    {controls::SmallButtonKind::Open, " Open Highlighted Capture "},
    {controls::SmallButtonKind::ProgramWallpaper, " Make highlighted picture the programs wallpaper "},
    {controls::SmallButtonKind::SystemWallpaper, " Save as System Wallpaper "},
    {controls::SmallButtonKind::Save, " Save ALL pictures to the AutoFolder "},
}};

// The decorative picture under the thumbnails: a strip of film.
QPixmap filmPicture()
{
    // A 107 by 85 pixel picture on a transparent background, so the frame colour shows around the
    // rounded strip.
    QPixmap picture(107, 85);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x50, 0x50, 0x50));
    painter.drawRoundedRect(QRectF(2, 8, 103, 69), 4, 4);
    painter.setBrush(QColor(0x5c, 0x5c, 0x5c));
    // Sprocket holes every 12 pixels from x = 8: 8, 20, ..., 92, which gives eight squares along
    // the top (y = 12) and eight along the bottom (y = 67).
    for (int x = 8; x < 100; x += 12) {
        painter.drawRect(QRectF(x, 12, 6, 6));
        painter.drawRect(QRectF(x, 67, 6, 6));
    }
    painter.setBrush(QColor(0x66, 0x66, 0x66));
    // Three film frames 31 pixels apart at x = 10, 41 and 72.
    painter.drawRect(QRectF(10, 24, 26, 37));
    painter.drawRect(QRectF(41, 24, 26, 37));
    painter.drawRect(QRectF(72, 24, 26, 37));
    return picture;
}

} // namespace

QuickShots::QuickShots(shell::AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , logic_(state)
{
    setBackColor(this, gallery::kPlainFrame);
    setWindowTitle(logic_.GalleryTitle);
    setFixedSize(platform::twipsToPixels(gallery::kDesignSize));

    Picture1 = new TitlePanel(this);
    // The title panel spans the full design width and is 330 twips tall.
    placeTwips(Picture1, QRect(0, 0, gallery::kDesignSize.width(), 330));
    Image1 = new QLabel(Picture1);
    Image1->setPixmap(titleIcon());
    placeTwips(Image1, QRect(60, 30, 255, 255));
    LblTitle = makeTitleLabel(Picture1, QStringLiteral("Captured Slides") + QString(11, QLatin1Char(' ')) +
                                            QStringLiteral("Click on to view full screen or open."));
    placeTwips(LblTitle, QRect(480, 60, 4605, 195));
    fitTitleFont(LblTitle);

    for (std::size_t i = 0; i < Cmds.size(); ++i) {
        auto* button = new controls::smallXPbuttons(Picture1);
        button->load({kButtons[i].kind, true, false});
        button->setFixedSize(platform::twipsToPixels(QSize(165, 165)));
        platform::setTag(*button, QString::fromLatin1(kButtons[i].tag));
        const int index = static_cast<int>(i);
        // Actions fire on MouseDown rather than on a click, and each lambda captures its own index
        // for buttonPressed.
        connect(button, &controls::SkinnedControl::MouseDown, this,
                [this, index](int, int, int, int) { buttonPressed(index); });
        Cmds[i] = button;
    }

    PicOuter = new QWidget(this);
    setBackColor(PicOuter, gallery::kPlainFrame);
    placeTwips(PicOuter, gallery::kPicOuter);
    PicInner = new QWidget(PicOuter);
    setBackColor(PicInner, gallery::kPlainFrame);
    // The inner panel starts the size of the outer one; mnuControlsAdd2 grows it to the logic's
    // innerSize as thumbnails are added.
    placeTwips(PicInner, QRect(QPoint(0, 0), gallery::kPicOuter.size()));
    Image2 = new QLabel(PicInner);
    Image2->setPixmap(filmPicture());
    placeTwips(Image2, gallery::kDecoration);

    Vbar = new QScrollBar(Qt::Vertical, this);
    placeTwips(Vbar, gallery::kVbar);
    // No scrolling range until Resize sets the maximum from the logic.
    Vbar->setRange(0, 0);
    Vbar->setStyleSheet(darkScrollBarStyle());
    connect(Vbar, &QScrollBar::valueChanged, this,
            [this](int value) { PicInner->move(0, -platform::twipsToPixels(value)); });

    // The window can be dragged by its background, the title panel, the title and both thumbnail
    // panels.
    auto* dragger = new WindowDragger(this);
    dragger->watch(this);
    dragger->watch(Picture1);
    dragger->watch(LblTitle);
    dragger->watch(PicInner);
    dragger->watch(PicOuter);
}

void QuickShots::Load()
{
    // The logic is loaded before tooltips are applied, so they use the current state_.ToolTip
    // setting.
    logic_.Load();
    platform::applyToolTips(*this, state_.ToolTip);
    platform::DefaultCursor();
}

platform::ImagingControl* QuickShots::thumb(int index) const
{
    // Out-of-range indices give nullptr, which showThumb relies on to ignore a slot that has no
    // control.
    if (index < 0 || index >= static_cast<int>(Lead3.size()))
        return nullptr;
    return Lead3[static_cast<std::size_t>(index)];
}

void QuickShots::mnuControlsAdd2(const QImage& picture)
{
    // Read before logic_.mnuControlsAdd2, which can change LastThumb, so the previous thumbnail
    // can still be repainted afterwards.
    const int previous = logic_.LastThumb;
    const bool first = !logic_.ThumbsStarted && logic_.LastThumb == 0;
    const int index = logic_.mnuControlsAdd2(picture);
    // For the very first thumbnail the gallery is sent back at once and Resize is skipped; later
    // thumbnails repaint the previous one first.
    if (first)
        emit sendToBack();
    else
        showThumb(previous); // its highlight as the logic left it
    // Controls are only appended, one per call, so a new index is expected to equal the current
    // count; a slot the logic reuses keeps its existing control.
    if (index >= static_cast<int>(Lead3.size())) {
        auto* control = new platform::ImagingControl(PicInner);
        control->setPaintMode(platform::PaintMode::Fit);
        setBackColor(control, gallery::kPlainFrame);
        connect(control, &platform::ImagingControl::mousePressed, this,
                [this, index](int, int, double, double) { thumbPressed(index); });
        connect(control, &platform::ImagingControl::clicked, this, [this, index] { highlightThumb(index); });
        Lead3.push_back(control);
    }
    platform::ImagingControl* control = Lead3[static_cast<std::size_t>(index)];
    // The inner panel is resized before the thumbnail is placed, so its twips place from the logic
    // lies inside the panel.
    PicInner->resize(platform::twipsToPixels(logic_.innerSize()));
    control->setBitmap(picture);
    showThumb(index);
    control->show();
    // Only after the first thumbnail: the scroll range is updated and sendToBack is emitted once
    // the new thumbnail is shown.
    if (!first) {
        Resize();
        emit sendToBack();
    }
}

void QuickShots::showThumb(int index)
{
    platform::ImagingControl* control = thumb(index);
    // The slot must exist both as a control and in the logic's thumbs before it is placed.
    if (control == nullptr || index >= static_cast<int>(logic_.thumbs().size()))
        return;
    const Thumb& t = logic_.thumbs()[static_cast<std::size_t>(index)];
    placeTwips(control, t.place);
    control->setFrameColor(t.frame);
    control->forceRepaint();
}

void QuickShots::thumbPressed(int index)
{
    if (index < 0 || index >= static_cast<int>(logic_.thumbs().size()))
        return;
    // The pressed picture becomes state_.ThumbBitmap whether it is shown full screen or only
    // highlighted.
    const QImage picture = logic_.thumbs()[static_cast<std::size_t>(index)].picture;
    state_.ThumbBitmap = picture;
    // With no full-screen hook set, a press only highlights.
    if (!showFullScreen) {
        highlightThumb(index);
        return;
    }
    // The highlight moves once the view has closed, if the gallery is
    // still there.
    QPointer<QuickShots> self(this);
    showFullScreen(picture, [self, index] {
        if (QuickShots* gallery = self.data(); gallery != nullptr && !gallery->isClosed())
            gallery->highlightThumb(index);
    });
}

void QuickShots::highlightThumb(int index)
{
    // Read before logic_.highlight so the previously highlighted thumbnail is repainted too; an
    // index outside the controls is ignored by showThumb.
    const int old = state_.SelectedThumb;
    logic_.highlight(index);
    showThumb(old);
    showThumb(index);
}

void QuickShots::buttonPressed(int index)
{
    // Every action that relies on a hook does nothing while that hook is empty.
    switch (index) {
    case 0:
        hostWindow(this)->close();
        break;
    case 1:
        minimizeWindow(this);
        break;
    case 2:
        if (logic_.openHighlighted() && openCapture)
            openCapture();
        break;
    case 3:
        if (const QImage* picture = logic_.highlightedPicture(); picture != nullptr && saveAsBackground)
            saveAsBackground(*picture);
        break;
    case 4:
        if (const QImage* picture = logic_.highlightedPicture(); picture != nullptr && setAsSystemWallpaper)
            setAsSystemWallpaper(*picture);
        break;
    case 5:
        // Save all is skipped when there are no thumbnails, and the pictures are copied into a
        // vector that is handed over.
        if (saveAll && !logic_.thumbs().empty()) {
            std::vector<QImage> pictures;
            for (const Thumb& t : logic_.thumbs())
                pictures.push_back(t.picture);
            saveAll(std::move(pictures));
        }
        break;
    default:
        break;
    }
}

void QuickShots::Resize()
{
    // The logic returns the scroll maximum in twips, the same unit the valueChanged handler
    // converts.
    Vbar->setMaximum(logic_.Resize());
    Vbar->setPageStep(gallery::kScrollLargeStep);
    Vbar->setSingleStep(gallery::kScrollSmallStep);
}

void QuickShots::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = platform::pixelsToTwips(width());
    // The first button sits 265 twips in from the right, and each next one is 210 further left,
    // with 420 before button 2 to widen the gap. At a width of 6000 twips this gives 5735, 5525,
    // 5105, 4895, 4685 and 4475.
    int left = w - 165 - 100;
    for (std::size_t i = 0; i < Cmds.size(); ++i) {
        if (i > 0)
            left -= i == 2 ? 420 : 210;
        Cmds[i]->move(platform::twipsToPixels(QPoint(left, 90)));
    }
}

void QuickShots::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // When the host window is minimized, its title is set to the gallery title.
    if (event->type() == QEvent::WindowStateChange && hostWindow(this)->isMinimized())
        hostWindow(this)->setWindowTitle(logic_.GalleryTitle);
}

void QuickShots::wheelEvent(QWheelEvent* event)
{
    // The wheel over the thumbnails scrolls them.
    QCoreApplication::sendEvent(Vbar, event);
}

void QuickShots::closeEvent(QCloseEvent* event)
{
    // Set first, so a full-screen callback still pending sees isClosed() and skips the highlight.
    closed_ = true;
    logic_.QueryUnload();
    for (platform::ImagingControl* control : Lead3)
        control->releaseBitmap();
    QWidget::closeEvent(event);
}

} // namespace marlo::captures
