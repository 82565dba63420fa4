/*
 * Builds the frameless video list and keeps it in step with the main window. The constructor lays
 * out the title, the list and three title buttons, then fills the list from
 * VideoListLogic::lines(). AddItem gives the items a width from CLBHScroll, so the horizontal
 * scroll range follows the widest line. A click on an item, or the open button, hands the selected
 * line's text to VideoListLogic::click. An event filter on the main window raises the list when
 * that window activates, and minimises or restores the list along with it, tracked by
 * minimisedWithMain_.
 */
#include "video/ui/videolistwindow.h"

#include "controls/cells.h"
#include "controls/picturebuttons.h"
#include "controls/windowdrag.h"
#include "controls/windoweffects.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "video/ui/stripframe.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

namespace marlo::video {

namespace {

using platform::twipsToPixels;

constexpr int kWidth = 5205;
constexpr int kHeight = 2460;

} // namespace

// No parent, so the list is a top-level window of its own.
VideoList::VideoList(shell::AppState& state, VideoWindows& windows, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , state_(state)
    , mainWindow_(mainWindow)
    , logic_(state, windows)
    , LblTitle_(new QLabel(VideoListLogic::caption(), this))
    , VidList_(new QListWidget(this))
{
    setObjectName(QStringLiteral("VideoList"));
    // The fades of its Shadow control (fade-in off while FadeOuts is off).
    controls::applyWindowEffects(this, controls::WindowKind::VideoList, state.FadeOuts);
    setAttribute(Qt::WA_DeleteOnClose);
    // The program ends with its main window, whether the list is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(VideoListLogic::titleText());
    // The filter is installed only when a main window is given; mainWindow_ is a QPointer, so it
    // reads null once that window is gone.
    if (mainWindow_)
        mainWindow_->installEventFilter(this);
    resize(twipsToPixels(QSize(kWidth, kHeight)));

    LblTitle_->setGeometry(QRect(twipsToPixels(QPoint(480, 60)), twipsToPixels(QSize(3645, 195))));
    QPalette palette = LblTitle_->palette();
    palette.setColor(QPalette::WindowText, QColor(210, 210, 214));
    LblTitle_->setPalette(palette);
    QFont font = LblTitle_->font();
    font.setPixelSize(10);
    LblTitle_->setFont(font);
    // Dragged by its background and its title.
    auto* dragger = new controls::WindowDragger(this);
    dragger->watch(this);
    dragger->watch(LblTitle_);

    VidList_->setObjectName(QStringLiteral("VidList"));
    VidList_->setGeometry(QRect(twipsToPixels(QPoint(75, 405)), twipsToPixels(QSize(5055, 1980))));
    VidList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Per-pixel horizontal scrolling, since AddItem sets item widths in pixels.
    VidList_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    VidList_->setStyleSheet(QStringLiteral(
        "QListWidget { background: #1c1c1e; color: #d8d8dc; border: 1px solid #0c0c0e; }"
        "QListWidget::item:selected { background: #2c5a9c; color: white; }"));
    // Goes through clickSelected, which also checks that the current item is selected.
    connect(VidList_, &QListWidget::itemClicked, this, [this] { clickSelected(); });

    // Elements 0 (close), 2 (minimise) and 3 (open).
    const std::array<int, 4> kinds{controls::SmallButtonKind::Close, 0, controls::SmallButtonKind::Minimize,
                                   controls::SmallButtonKind::Open};
    const std::array<const char*, 4> tags{" Close Video Window ", "", " Minimize Window ", " Open Videos "};
    const std::array<int, 4> lefts{0, 0, 4680, 4440};
    // Element 1 is skipped and stays null from the brace initialiser; the close button's left of 0
    // is later set from the width in resizeEvent.
    for (std::size_t i : {0U, 2U, 3U}) {
        auto* button = new controls::smallXPbuttons(this);
        button->load({kinds[i], true, false});
        button->resize(twipsToPixels(QSize(165, 165)));
        button->move(twipsToPixels(lefts[i]), twipsToPixels(90));
        platform::setTag(*button, QString::fromLatin1(tags[i]));
        Cmds_[i] = button;
    }
    // The title buttons act on MouseDown, that is, at the press.
    connect(Cmds_[0], &controls::SkinnedControl::MouseDown, this, [this](int, int, int, int) { close(); });
    connect(Cmds_[2], &controls::SkinnedControl::MouseDown, this, [this](int, int, int, int) { showMinimized(); });
    connect(Cmds_[3], &controls::SkinnedControl::MouseDown, this, [this](int, int, int, int) { clickSelected(); });

    platform::applyToolTips(*this, state_.ToolTip);
    // Filled last, after the list's style sheet is set, since AddItem measures text with the
    // list's font metrics.
    FillVideoList();
}

void VideoList::place(QWidget* mainWindow, QWidget* activeChild)
{
    // Without an active child the list stays where it is.
    if (!activeChild)
        return;
    // The child's place on the screen, in twips, as the main window's and the
    // child's lefts added together.
    const QPoint origin = mainWindow ? activeChild->mapTo(mainWindow, QPoint(0, 0)) + mainWindow->pos()
                                     : activeChild->mapToGlobal(QPoint(0, 0));
    const QRect childTwips(platform::pixelsToTwips(origin.x()), platform::pixelsToTwips(origin.y()),
                           platform::pixelsToTwips(activeChild->width()),
                           platform::pixelsToTwips(activeChild->height()));
    // VideoListLogic::placeTwips works in twips from the child's rectangle and the list's width;
    // the point it returns is converted back to pixels.
    move(twipsToPixels(VideoListLogic::placeTwips(childTwips, platform::pixelsToTwips(width()))));
}

void VideoList::FillVideoList()
{
    VidList_->clear();
    // Resetting the scroll tracker lets the extent start again from the refilled lines.
    scroll_.Init();
    for (const QString& line : logic_.lines())
        AddItem(line);
}

void VideoList::AddItem(const QString& text)
{
    VidList_->addItem(text);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // When scroll_.AddItem returns true, every item takes the new extent; otherwise only the added
    // item does. Each item's height is the font height plus 2 pixels.
    if (scroll_.AddItem(VidList_->fontMetrics().horizontalAdvance(text), scrollBar)) {
        // Every line as wide as the widest keeps the scroll range at it.
        for (int i = 0; i < VidList_->count(); ++i)
            VidList_->item(i)->setSizeHint(QSize(scroll_.horizontalExtent(), VidList_->fontMetrics().height() + 2));
    } else {
        VidList_->item(VidList_->count() - 1)
            ->setSizeHint(QSize(scroll_.horizontalExtent(), VidList_->fontMetrics().height() + 2));
    }
    // Keeps the newest line in view.
    VidList_->scrollToBottom();
}

void VideoList::clickSelected()
{
    QListWidgetItem* item = VidList_->currentItem();
    // The current item can be unselected, so the open button does nothing without a selection.
    if (!item || !item->isSelected())
        return;
    logic_.click(item->text());
}

bool VideoList::eventFilter(QObject* watched, QEvent* event)
{
    // Only a visible list follows the main window.
    if (watched == mainWindow_ && isVisible()) {
        // A minimised list is not raised when the main window activates.
        if (event->type() == QEvent::WindowActivate && !isMinimized())
            raise();
        else if (event->type() == QEvent::WindowStateChange)
            followMainWindowState();
    }
    return QWidget::eventFilter(watched, event);
}

void VideoList::followMainWindowState()
{
    if (mainWindow_->isMinimized()) {
        // The flag is set only when the list goes down with the main window, so a list that was
        // minimised on its own stays down when the main window returns.
        if (!isMinimized()) {
            minimisedWithMain_ = true;
            showMinimized();
        }
    } else if (minimisedWithMain_) {
        minimisedWithMain_ = false;
        showNormal();
        raise();
    }
}

void VideoList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The title is set again on every show.
    setWindowTitle(VideoListLogic::titleText());
}

void VideoList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        setWindowTitle(VideoListLogic::titleText());
    // Keeps the close button 80 twips from the right edge: at 5205 twips wide, its left is 5205 -
    // 165 - 80 = 4960 twips.
    Cmds_[0]->move(twipsToPixels(platform::pixelsToTwips(width()) - 165 - 80), Cmds_[0]->y());
}

void VideoList::paintEvent(QPaintEvent*)
{
    paintStripFrame(*this, QColor(24, 24, 26));
}

} // namespace marlo::video
