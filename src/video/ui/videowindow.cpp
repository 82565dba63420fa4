/*
 * Builds one video window and serves as the VideoWindowView that VideoWindowLogic drives. The
 * widget holds the player, a drawn title strip, a title label, a size-menu icon, a sizing grip and
 * four title buttons. Given a QMdiArea, it lives in a frameless subwindow; otherwise it is a
 * frameless top-level window. Player signals and button presses go to the logic, which calls back
 * into the view methods here; each of these acts on frame(), the outermost of the two. The logic
 * is set up at the end of construction, activated on the first show and told of the close once.
 */
#include "video/ui/videowindow.h"

#include "controls/cells.h"
#include "controls/elidedlabel.h"
#include "controls/picturebuttons.h"
#include "controls/windowdrag.h"
#include "controls/windoweffects.h"
#include "platform/player/videoplayer.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "shell/menus.h"
#include "video/playercommands.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace marlo::video {

namespace {

using platform::twipsToPixels;

// Design places in twips.
constexpr int kDesignWidth = 5205;
// Design size in twips; layOut derives the player and button places from the real size.
constexpr int kDesignHeight = 3390;
constexpr int kStripHeight = 330;
constexpr int kPlayerLeft = 75;
// The player starts below the 330-twip title strip.
constexpr int kPlayerTop = 405;
constexpr int kButtonTop = 90;
constexpr int kButtonSize = 165;
constexpr int kGripSize = 165;

const QColor kBody(24, 24, 26);
const QColor kStripTop(92, 96, 104);
const QColor kStripBottom(44, 46, 52);
const QColor kTitleText(210, 210, 214);

// Draws the 17-pixel size-menu icon, a rounded square with a play triangle; the half-pixel offset
// keeps the antialiased outline on whole pixels.
QPixmap menuIcon()
{
    const int side = 17;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(20, 20, 20));
    painter.setBrush(QColor(60, 120, 200));
    painter.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    QPainterPath play;
    play.moveTo(6, 4);
    play.lineTo(13, 8.5);
    play.lineTo(6, 13);
    play.closeSubpath();
    painter.drawPath(play);
    return pixmap;
}

// Draws the grip as a triangle of 2x2 dots in the bottom-right corner, with i+1 dots in diagonal
// i; for i = 2 the dots fall at (0,8), (4,4) and (8,0).
QPixmap gripPicture()
{
    const int side = 11;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            const int x = side - 3 - (i - j) * 4;
            const int y = side - 3 - j * 4;
            painter.fillRect(x, y, 2, 2, QColor(170, 170, 176));
        }
    }
    return pixmap;
}

} // namespace

VideoWindow::VideoWindow(shell::AppState& state, PlayerCommands& commands, QWidget* mdiArea)
    : QWidget(nullptr)
    , state_(state)
    , ltmmPlay_(new platform::VideoPlayer(this))
    , Picture1_(new QWidget(this))
    , LblTitle_(new controls::ElidedLabel(this))
    , Image1_(new QLabel(this))
    , Image2_(new QLabel(this))
    , logic_(state, *ltmmPlay_, static_cast<VideoWindowView&>(*this), commands)
{
    setObjectName(QStringLiteral("VideoWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    resize(twipsToPixels(QSize(kDesignWidth, kDesignHeight)));
    setMinimumSize(40, 40);

    ltmmPlay_->setObjectName(QStringLiteral("ltmmPlay"));
    ltmmPlay_->move(twipsToPixels(QPoint(kPlayerLeft, kPlayerTop)));

    Picture1_->setObjectName(QStringLiteral("Picture1"));
    // Picture1_ lets presses through to the window, so the strip still drags it; layOut keeps
    // Picture1_ as wide as the window.
    Picture1_->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture1_->setGeometry(0, 0, width(), twipsToPixels(kStripHeight));

    LblTitle_->setObjectName(QStringLiteral("LblTitle"));
    LblTitle_->setGeometry(QRect(twipsToPixels(QPoint(480, 95)), twipsToPixels(QSize(3525, 195))));
    QPalette palette = LblTitle_->palette();
    palette.setColor(QPalette::WindowText, kTitleText);
    LblTitle_->setPalette(palette);
    QFont font = LblTitle_->font();
    font.setPixelSize(11);
    font.setBold(true);
    LblTitle_->setFont(font);

    Image1_->setObjectName(QStringLiteral("Image1"));
    // Placed in twips but sized in pixels to fit the 17-pixel icon.
    Image1_->setGeometry(QRect(twipsToPixels(QPoint(60, 30)), QSize(17, 17)));
    Image1_->setPixmap(menuIcon());
    Image1_->setCursor(Qt::PointingHandCursor);
    // Its presses are taken in eventFilter.
    Image1_->installEventFilter(this);

    Image2_->setObjectName(QStringLiteral("Image2"));
    Image2_->resize(twipsToPixels(QSize(kGripSize, kGripSize)));
    Image2_->setPixmap(gripPicture());
    Image2_->setCursor(Qt::SizeFDiagCursor);

    const std::array<int, 4> kinds{controls::SmallButtonKind::Close, controls::SmallButtonKind::Maximize,
                                   controls::SmallButtonKind::Minimize, controls::SmallButtonKind::Open};
    const std::array<const char*, 4> tags{" Close Video Window ", " Restore/Maximize Window ",
                                          " Minimize Window ", " Open Videos "};
    for (std::size_t i = 0; i < Cmds_.size(); ++i) {
        auto* button = new controls::smallXPbuttons(this);
        button->setObjectName(QStringLiteral("Cmds%1").arg(i));
        button->load({kinds[i], true, false});
        button->resize(twipsToPixels(QSize(kButtonSize, kButtonSize)));
        // Only the top is set here; layOut places each button from the right edge.
        button->move(0, twipsToPixels(kButtonTop));
        platform::setTag(*button, QString::fromLatin1(tags[i]));
        Cmds_[i] = button;
    }

    for (std::size_t i = 0; i < Cmds_.size(); ++i) {
        // Each lambda keeps its own index, so titleButtonDown learns which of the four buttons was
        // pressed.
        connect(Cmds_[i], &controls::SkinnedControl::MouseDown, this,
                [this, i](int, int, int, int) { logic_.titleButtonDown(static_cast<int>(i)); });
    }
    connect(ltmmPlay_, &platform::VideoPlayer::keyDown, this, [this](int key, int) { logic_.playerKeyDown(key); });
    connect(ltmmPlay_, &platform::VideoPlayer::stateChanged, this, [this](int, int) { logic_.playerStateChanged(); });
    // The remaining player signals go straight to logic slots, with logic_ as the receiver.
    connect(ltmmPlay_, &platform::VideoPlayer::trackingPositionChanged, &logic_,
            &VideoWindowLogic::trackingPositionChanged);
    connect(ltmmPlay_, &platform::VideoPlayer::selectionChanged, &logic_, &VideoWindowLogic::selectionChanged);
    connect(ltmmPlay_, &platform::VideoPlayer::errorAbort, &logic_, &VideoWindowLogic::errorAbort);
    connect(ltmmPlay_, &platform::VideoPlayer::openFinished, &logic_, &VideoWindowLogic::openFinished);
    connect(ltmmPlay_, &platform::VideoPlayer::framesCounted, &logic_, &VideoWindowLogic::framesCounted);

    // Any other widget passed as mdiArea, or null, leaves the window top-level.
    if (auto* area = qobject_cast<QMdiArea*>(mdiArea)) {
        // The subwindow also deletes itself on close, and it starts at this widget's design size.
        sub_ = area->addSubWindow(this, Qt::FramelessWindowHint);
        sub_->setAttribute(Qt::WA_DeleteOnClose);
        sub_->setObjectName(QStringLiteral("VideoWindowFrame"));
        sub_->resize(size());
    } else {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    }
    // The fades of the frame (fade-in off while FadeOuts is off; with it on
    // the close fades out over 400 ms and goes on after the fade).
    controls::applyWindowEffects(frame(), controls::WindowKind::VideoWindow, state_.FadeOuts);
    // With SetFocusYES on, the pointer over the window brings it up.
    shell::AppState* shared = &state_;
    // The lambda reads SetFocusYES through a pointer to the shared state at each hover, so a later
    // change of the setting takes effect.
    controls::focusOnHover(this, [shared] { return shared->SetFocusYES; }, {LblTitle_, ltmmPlay_});

    // Presses on the background, the title and the player move the window;
    // the grip sizes it.
    ltmmPlay_->installEventFilter(this);
    dragger_ = new controls::WindowDragger(this);
    dragger_->watch(this);
    dragger_->watch(LblTitle_);
    dragger_->watch(ltmmPlay_, false);
    dragger_->watchGrip(Image2_);

    // Creation and load.
    logic_.initialize();
    // SetupForm follows initialize(); layOut, last, places the player, grip and buttons for the
    // size as it then is.
    logic_.SetupForm();
    platform::applyToolTips(*this, state_.ToolTip);
    layOut();
}

// Members are destroyed before ~QWidget deletes the children, so without this the player, as a
// child, would outlive logic_.
VideoWindow::~VideoWindow()
{
    // The player goes while the logic it reports to is still here.
    delete ltmmPlay_;
}

// Returns the subwindow when sub_ holds one, else this widget.
QWidget* VideoWindow::frame()
{
    QWidget* outer = sub_.data();
    return outer ? outer : this;
}

void VideoWindow::showWindow()
{
    QWidget* f = frame();
    // A minimised frame is restored and any other frame is shown; inside an MDI area the subwindow
    // is then made active, otherwise the widget activates itself.
    if (f->isMinimized())
        f->showNormal();
    else
        f->show();
    f->raise();
    if (sub_ && sub_->mdiArea())
        sub_->mdiArea()->setActiveSubWindow(sub_);
    else
        activateWindow();
}

void VideoWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show activates the logic, not a later show such as one after a minimise.
    if (!activated_) {
        activated_ = true;
        logic_.activate();
    }
}

void VideoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    logic_.resized();
}

void VideoWindow::closeEvent(QCloseEvent* event)
{
    // A repeated close event reaches the logic only once, and the close is always accepted.
    if (!closed_) {
        closed_ = true;
        logic_.closing();
    }
    event->accept();
}

// Paints the same frame as paintStripFrame, with this window's colours.
void VideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBody);
    const int strip = twipsToPixels(kStripHeight);
    QLinearGradient gradient(0, 0, 0, strip);
    gradient.setColorAt(0, kStripTop);
    gradient.setColorAt(1, kStripBottom);
    painter.fillRect(QRect(0, 0, width(), strip), gradient);
    painter.setPen(QColor(12, 12, 14));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void VideoWindow::layOut()
{
    // The player fills the size less 150 twips across (75 on each side) and 500 down (the 405-twip
    // top plus 95 below); a small window clamps the player to zero size.
    const QSize area = size() - twipsToPixels(QSize(150, 500));
    ltmmPlay_->resize(area.expandedTo(QSize(0, 0)));
    Image2_->move(width() - Image2_->width(), height() - Image2_->height());
    std::array<int, 4> lefts{};
    // Lefts in twips, counted from the right: at 5205 twips wide, close is at 4960, maximise at
    // 4750, minimise at 4540 and open at 4120; the wider last step leaves a gap before the open
    // button.
    lefts[0] = platform::pixelsToTwips(width()) - kButtonSize - 80;
    lefts[1] = lefts[0] - 210;
    lefts[2] = lefts[1] - 210;
    lefts[3] = lefts[2] - 420;
    for (std::size_t i = 0; i < Cmds_.size(); ++i)
        Cmds_[i]->move(twipsToPixels(lefts[i]), Cmds_[i]->y());
    Picture1_->resize(width(), Picture1_->height());
    // The title ends before the title buttons; a longer path loses its start.
    LblTitle_->resize(std::max(0, Cmds_[3]->x() - 6 - LblTitle_->x()), LblTitle_->height());
}

void VideoWindow::setTitleLabel(const QString& text)
{
    LblTitle_->setText(text);
    // repaint() paints the title at once rather than queuing an update.
    LblTitle_->repaint();
}

void VideoWindow::setWindowText(const QString& text)
{
    setWindowTitle(text);
    // The subwindow shows the same title as its content.
    if (sub_)
        sub_->setWindowTitle(text);
}

QSize VideoWindow::sizeTwips() const
{
    const QWidget* outer = sub_.data();
    // Measures the outer frame, which is the same widget setSizeTwips resizes.
    const QSize pixels = outer ? outer->size() : size();
    return {platform::pixelsToTwips(pixels.width()), platform::pixelsToTwips(pixels.height())};
}

void VideoWindow::setSizeTwips(QSize size)
{
    frame()->resize(twipsToPixels(size));
}

bool VideoWindow::isMinimized() const
{
    const QWidget* outer = sub_.data();
    // The minimised state is the frame's, since minimize() acts on the frame.
    return outer ? outer->isMinimized() : QWidget::isMinimized();
}

// Element 1 is the restore/maximize button.
int VideoWindow::maximizeButtonValue() const { return Cmds_[1]->Value(); }

void VideoWindow::setMaximizeButtonValue(int value) { Cmds_[1]->setValue(value); }

void VideoWindow::setMaximized(bool maximized)
{
    if (maximized)
        frame()->showMaximized();
    else
        frame()->showNormal();
}

void VideoWindow::minimize() { frame()->showMinimized(); }

void VideoWindow::closeWindow() { frame()->close(); }

bool VideoWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The size-menu icon keeps its presses: they never move the window. A
    // press opens the popup panel in its video-window mode.
    if (watched == Image1_ && (event->type() == QEvent::MouseButtonPress ||
                               event->type() == QEvent::MouseButtonDblClick)) {
        // Only a single press opens the menu, and only when the menus service is set; a double
        // click is swallowed as well.
        if (event->type() == QEvent::MouseButtonPress) {
            if (shell::PopupMenus* menus = state_.services.menus)
                menus->openMenu(shell::MenuModes::Video, this, Image1_);
        }
        // Consumed, so the icon never passes the press on.
        return true;
    }
    // A press on the player also gives it the keyboard.
    if (watched == ltmmPlay_ && event->type() == QEvent::MouseButtonPress)
        ltmmPlay_->setFocus();
    return QWidget::eventFilter(watched, event);
}

} // namespace marlo::video
