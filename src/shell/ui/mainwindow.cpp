/*
 * Builds the frameless main window from skinned panels, buttons and labels placed in twips
 * converted to pixels, around a multiple-document client area, and hands its events to MainForm.
 * The constructor builds the title area, toolbar, transport bar and footer in turn, hooks up
 * window dragging, sizes and centres the window, and only then runs Form_Load, so the form finds
 * every control in place. Resizes first place the panels (placePanels) and then let the form
 * react. layoutFrame also places the caption buttons from the right edge and the status line. The
 * first status label widens with its text, and it is re-measured whenever its text changes or
 * Label3 is shown or hidden.
 */
#include "shell/ui/mainwindow.h"

#include "controls/elidedlabel.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "controls/sliderskin.h"
#include "controls/windowdrag.h"
#include "platform/documentopener.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/programfolder.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "shell/background.h"
#include "shell/ui/messagewindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>

namespace marlo::shell {

using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

// Design measures, in twips.
constexpr int kDesignClientWidth = 10395;
// The start height of the window; its start width is kDesignClientWidth.
constexpr int kStartHeight = 8000;
constexpr int kTopBackHeight = 600;
constexpr int kLeftBackWidth = 1800;
constexpr int kFooterHeight = 240;
constexpr int kBottomPaneHeight = 900;
constexpr int kCaptionTop = 120;
constexpr int kLine1Top = 585;
// Distances back from the window's right edge to each button's left edge, which layoutFrame
// subtracts from the width in twips: at the design width of 10395, Close sits at 9910 and front1
// at 8595.
constexpr std::array<int, 5> kCaptionOffsets = {485, 790, 1110, 1480, 1800}; // ToolBarPic 0..2, help, front

// The place, in twips, and the colours of one LblMsg1 label, by index.
struct StatusPlace {
    QRect twips;
    QColor back;
    QColor fore;
};
// The right 1800 twips of the title area belong to the caption buttons, so
// the play position and duration (1) take the second row's free place
// before the percent (3) instead of a place under the buttons.
const std::array<StatusPlace, 4> kStatusPlaces = {{
    {{5280, 120, 2400, 195}, QColor(64, 64, 64), QColor(224, 224, 224)},
    {{2160, 315, 2280, 195}, QColor(64, 64, 64), QColor(224, 224, 224)},
    {{3240, 120, 1800, 195}, QColor(128, 128, 128), QColor(224, 224, 224)},
    {{4560, 315, 2280, 195}, QColor(64, 64, 64), QColor(205, 149, 31)},
}};
// The play mode ends the first row, the watermark note the second; the
// menu button stays within the first row.
constexpr QRect kLabel3Place(7800, 120, 720, 195);
constexpr QRect kWatermarkPlace(6960, 315, 1500, 195);
constexpr QRect kMenuButtonPlace(2760, 105, 330, 210);

// One Cmds button: its caption, its tooltip tag and whether it starts enabled.
struct ToolbarEntry {
    const char* caption;
    const char* tag;
    bool enabled;
};
const std::array<ToolbarEntry, 10> kToolbar = {{
    {"Open videos", " Open videos for capture  ", true},
    {"Stretch", " Stretch video to window ", false},
    {"Fit to Window", " Fit to window, maintain aspect ratio ", false},
    {"Default Size", " View video at it's default (normal) size ", false},
    {"Download", " Download video from internet ", true},
    {"Cancel", " Cancel downloading ", false},
    {"Print Frame", " Print top picture ", false},
    {"Options", " Set Marlo options ", true},
    {"Capture", " Capture video frame  ", false},
    {"Save Capture", " Save captured frame ", false},
}};

// Tooltip tags in index order of Cmd2; the other tag tables follow Cmd3, CmdList and speedbtn the
// same way.
const std::array<const char*, 4> kCmd2Tags = {" Play ", " Pause ", " Back 1 Frame ", " Forward 1 Frame "};
const std::array<const char*, 7> kCmd3Tags = {" Seek Start ",
                                              " Seek End ",
                                              " Use SLIDER to set start mark. ",
                                              " Use SLIDER to set end mark. ",
                                              " Auto Rewind ",
                                              " Loop ",
                                              " Sound On "};
const std::array<const char*, 2> kCmdListTags = {" Back 1 video on list  ", " Forward 1 video on list "};
const std::array<const char*, 2> kSpeedTags = {" Increase Rate ", " Decrease Rate "};

// Corner and size are converted separately, so the pixel rectangle keeps the same rounding for its
// size wherever it lies.
QRect twipsRect(const QRect& twips)
{
    return {twipsToPixels(twips.topLeft()), twipsToPixels(twips.size())};
}

QFont uiFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// With filled false the label leaves its background unpainted and shows the skin panel behind it.
void setLabelColors(QLabel* label, const QColor& back, const QColor& fore, bool filled)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, fore);
    label->setPalette(palette);
    label->setAutoFillBackground(filled);
}

// The skin panels of the window: title area, toolbar, footer and transport
// bar, each with its own shading.
class SkinPanel : public QWidget {
public:
    enum class Look { Title, Toolbar, Footer, Transport };
    SkinPanel(Look look, QWidget* parent)
        : QWidget(parent)
        , look_(look)
    {
        // Every look fills the whole rectangle, so Qt need not clear the widget before painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        (void)event;
        QPainter p(this);
        const QRect r = rect();
        switch (look_) {
        case Look::Title: {
            QLinearGradient g(0, 0, 0, r.height());
            g.setColorAt(0, QColor(0x4a, 0x4d, 0x53));
            g.setColorAt(0.5, QColor(0x30, 0x32, 0x36));
            g.setColorAt(1, QColor(0x22, 0x23, 0x26));
            p.fillRect(r, g);
            p.setPen(QColor(0x6a, 0x6e, 0x75));
            p.drawLine(r.topLeft(), r.topRight());
            QFont title = uiFont(15, true);
            p.setFont(title);
            p.setPen(QColor(0x10, 0x10, 0x10));
            const QRect text(twipsToPixels(195), twipsToPixels(75), twipsToPixels(2500), twipsToPixels(330));
            // A near-black copy of the title one pixel down and right, then the light text on top,
            // gives a drop shadow.
            p.drawText(text.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromLatin1(platform::kApplicationName));
            p.setPen(QColor(0xe8, 0xe8, 0xe8));
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(platform::kApplicationName));
            break;
        }
        case Look::Toolbar: {
            QLinearGradient g(0, 0, r.width(), 0);
            g.setColorAt(0, QColor(0x2c, 0x2e, 0x32));
            g.setColorAt(1, QColor(0x22, 0x23, 0x26));
            p.fillRect(r, g);
            p.setPen(QColor(0x14, 0x14, 0x16));
            p.drawLine(r.topRight(), r.bottomRight());
            break;
        }
        case Look::Footer: {
            QLinearGradient g(0, 0, 0, r.height());
            g.setColorAt(0, QColor(0x2a, 0x2b, 0x2f));
            g.setColorAt(1, QColor(0x1a, 0x1b, 0x1d));
            p.fillRect(r, g);
            p.setPen(QColor(0x3c, 0x3e, 0x42));
            p.drawLine(r.topLeft(), r.topRight());
            break;
        }
        case Look::Transport: {
            QLinearGradient g(0, 0, 0, r.height());
            g.setColorAt(0, QColor(0x3a, 0x3c, 0x41));
            g.setColorAt(1, QColor(0x24, 0x25, 0x29));
            p.fillRect(r, g);
            p.setPen(QColor(0x50, 0x53, 0x58));
            p.drawLine(r.topLeft(), r.topRight());
            break;
        }
        }
    }

private:
    Look look_;
};

// The sizing grip: 11 x 11 pixels of diagonal dots.
class SizeGrip : public QWidget {
public:
    explicit SizeGrip(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(11, 11);
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        (void)event;
        QPainter p(this);
        for (int row = 0; row < 3; ++row) {
            // Row 0 draws one dot, row 1 two and row 2 three, all right-aligned, so the dots form
            // a triangle towards the lower-right corner; each is a light 2 x 2 square over a dark
            // one offset by a pixel.
            for (int col = 2 - row; col < 3; ++col) {
                const QPoint at(1 + col * 4, 1 + row * 4);
                p.fillRect(QRect(at + QPoint(1, 1), QSize(2, 2)), QColor(0x10, 0x10, 0x10));
                p.fillRect(QRect(at, QSize(2, 2)), QColor(0xa8, 0xa8, 0xa8));
            }
        }
    }
};

// The popup-menu button: three bars, lit under the pointer.
class MenuButton : public QWidget {
public:
    explicit MenuButton(QWidget* parent)
        : QWidget(parent)
    {
        // Hover events make the widget repaint as the pointer enters and leaves, which is what
        // switches underMouse between the plain and the lit colours.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        (void)event;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hot = underMouse();
        // The half-pixel inset puts the one-pixel antialiased border on pixel centres, so it stays
        // sharp.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QColor(0x18, 0x18, 0x1a));
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, hot ? QColor(0x6a, 0x6e, 0x76) : QColor(0x50, 0x53, 0x59));
        g.setColorAt(1, hot ? QColor(0x3c, 0x3f, 0x45) : QColor(0x2c, 0x2e, 0x32));
        p.setBrush(g);
        p.drawRoundedRect(r, 3, 3);
        const QColor bar = hot ? QColor(0xff, 0xd2, 0x5a) : QColor(0xd0, 0xd0, 0xd0);
        const qreal w = width() * 0.55;
        const qreal x = (width() - w) / 2;
        // Three 2-pixel bars at 28, 48 and 68 percent of the height, 55 percent of the width and
        // centred across it.
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(x, height() * (0.28 + i * 0.2), w, 2), bar);
    }
    // Taken here, so that the press does not reach the title area below and
    // start moving the window.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click fires only if the release is still inside the button, so moving off before
        // letting go cancels it; an unset clicked does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
};

} // namespace

// form_ is built with a reference to this window before the window has any controls, and it is
// first used by Form_Load at the end of the constructor.
Main::Main(AppState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint)
    , state_(state)
    , form_(state, *this)
{
    setObjectName(QStringLiteral("Main"));
    setAcceptDrops(true);
    // The window cannot shrink below 6000 x 3600 twips.
    setMinimumSize(twipsToPixels(QSize(6000, 3600)));

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);

    mdi_ = new QMdiArea(client_);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    // A plain colour until setClientBackground puts an image in its place.
    mdi_->setBackground(QBrush(kClientAreaColor));
    // Child windows that lie partly outside the client area (placed while
    // the window was larger) stay within reach by scrolling.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    buildTitleArea();
    buildToolbar();
    buildTransportBar();
    buildFooter();

    // A press of any button on the title area, the panels or the hint moves
    // the window; the grip sizes it.
    dragger_ = new controls::WindowDragger(this);
    // Label2 lies over LeftBack, so presses on the hint text move the window too.
    for (QWidget* panel : std::initializer_list<QWidget*>{TopBack, LeftBack, Label2, VideoSoftElastic3})
        dragger_->watch(panel);
    dragger_->watchGrip(Image2);

    // Both imaging controls are hidden children of the window itself, not of the client area, so
    // they take no part in the panel layout.
    ThumbHold = new platform::ImagingControl(this);
    ThumbHold->setObjectName(QStringLiteral("ThumbHold"));
    ThumbHold->hide();
    Lead1 = new platform::ImagingControl(this);
    Lead1->setObjectName(QStringLiteral("Lead1"));
    Lead1->hide();

    // Initialisation: no caption bar (the window is frameless), 8000 twips
    // high, centred on the screen.
    const QSize start(twipsToPixels(kDesignClientWidth), twipsToPixels(kStartHeight));
    resize(start);
    // Centred on the primary screen's available area; with no screen the window keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(start.width() / 2, start.height() / 2));

    // Last, so that the start-up load finds every control and the window's start size.
    form_.Form_Load();
}

Main::~Main()
{
    // Cleared only if the pointer still names this window, so that another Main registered since
    // is left alone.
    if (state_.services.main == this)
        state_.services.main = nullptr;
}

void Main::buildTitleArea()
{
    TopBack = new SkinPanel(SkinPanel::Look::Title, client_);
    TopBack->setObjectName(QStringLiteral("TopBack"));

    Line1 = new QWidget(TopBack);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setAutoFillBackground(true);
    QPalette linePalette = Line1->palette();
    linePalette.setColor(QPalette::Window, QColor(0x5c, 0x60, 0x66));
    Line1->setPalette(linePalette);

    QFont statusFont = uiFont(9);
    statusFont.setStretch(QFont::SemiCondensed);
    // Each label takes its place and colours from kStatusPlaces at the same index.
    for (int i = 0; i < 4; ++i) {
        // The command results show whole as far as the row has room
        // (placeStatusLine), and end in an ellipsis beyond.
        QLabel* label = nullptr;
        if (i == 0) {
            auto* results = new controls::ElidedLabel(TopBack);
            results->setElideMode(Qt::ElideRight);
            label = results;
        } else {
            label = new QLabel(TopBack);
        }
        label->setObjectName(QStringLiteral("LblMsg1_%1").arg(i));
        label->setGeometry(twipsRect(kStatusPlaces[i].twips));
        label->setFont(statusFont);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setLabelColors(label, kStatusPlaces[i].back, kStatusPlaces[i].fore, true);
        // Empty status labels stay out of sight until something is shown.
        label->hide();
        LblMsg1[i] = label;
    }

    Label3 = new QLabel(QStringLiteral("Auto"), TopBack);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(twipsRect(kLabel3Place));
    Label3->setFont(uiFont(10, true));
    setLabelColors(Label3, QColor(), QColor(0xff, 0xd2, 0x5a), false);
    Label3->hide();
    // Installed after the hide above, so Label3's first Show is the first event that reflows the
    // results.
    Label3->installEventFilter(this); // the results take its room while it is hidden

    LblWatermark = new QLabel(QStringLiteral("Watermark Applied"), TopBack);
    LblWatermark->setObjectName(QStringLiteral("LblWatermark"));
    LblWatermark->setGeometry(twipsRect(kWatermarkPlace));
    LblWatermark->setFont(uiFont(10));
    setLabelColors(LblWatermark, QColor(), QColor(0x9c, 0xd0, 0x8c), false);
    LblWatermark->hide();

    auto* menu = new MenuButton(TopBack);
    menu->setObjectName(QStringLiteral("Image3"));
    menu->setGeometry(twipsRect(kMenuButtonPlace));
    platform::setTag(*menu, QStringLiteral("Menu Controls"));
    menu->clicked = [this] { form_.Image3_Click(); };
    Image3 = menu;

    for (int i = 0; i < 3; ++i) {
        auto* button = new controls::xptopbuttons(TopBack);
        button->setObjectName(QStringLiteral("ToolBarPic_%1").arg(i));
        button->load({i, std::nullopt, false});
        button->resize(button->sizeHint());
        // i is captured by value, so each caption button reports its own index.
        connect(button, &controls::SkinnedControl::Click, this, [this, i] { form_.ToolBarPic_Click(i); });
        ToolBarPic[i] = button;
    }
    platform::setTag(*ToolBarPic[0], QStringLiteral(" Close Marlo "));
    platform::setTag(*ToolBarPic[1], QStringLiteral(" Max/Restore "));
    platform::setTag(*ToolBarPic[2], QStringLiteral(" Minimize "));

    xphelp1 = new controls::xphelp(TopBack);
    xphelp1->setObjectName(QStringLiteral("xphelp1"));
    xphelp1->resize(xphelp1->sizeHint());
    connect(xphelp1, &controls::SkinnedControl::Click, this, [this] { form_.xphelp1_Click(); });

    front1 = new controls::Front(TopBack);
    front1->setObjectName(QStringLiteral("front1"));
    front1->resize(front1->sizeHint());
    platform::setTag(*front1, QStringLiteral(" Bring video to front "));
    connect(front1, &controls::SkinnedControl::Click, this, [this] { form_.front1_Click(); });
}

void Main::buildToolbar()
{
    LeftBack = new SkinPanel(SkinPanel::Look::Toolbar, client_);
    LeftBack->setObjectName(QStringLiteral("LeftBack"));
    // Picture1 names the same widget as LeftBack.
    Picture1 = LeftBack;

    const QFont captionFont = uiFont(11, true);
    for (int i = 0; i < 10; ++i) {
        auto* button = new controls::Marlobutton(LeftBack);
        button->setObjectName(QStringLiteral("Cmds_%1").arg(i));
        controls::MarlobuttonStored stored;
        stored.Caption = QString::fromLatin1(kToolbar[i].caption);
        stored.Enabled = kToolbar[i].enabled;
        stored.ForeColor = 0xC0C0C0;
        stored.Font = captionFont;
        button->load(stored);
        // The buttons stand 480 twips apart, from 240 down: Cmds_9 sits at 4560, above the hint
        // label at 5160.
        button->move(twipsToPixels(QPoint(180, 240 + i * 480)));
        platform::setTag(*button, QString::fromLatin1(kToolbar[i].tag));
        Cmds[i] = button;
    }

    Label2 = new QLabel(QString::fromLatin1(kCaptureHint), LeftBack);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect({150, 5160, 1500, 900}));
    Label2->setFont(uiFont(10));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setLabelColors(Label2, QColor(), QColor(0xb8, 0xb8, 0xb8), false);
    Label2->hide();
}

void Main::buildTransportBar()
{
    BottomPane = new SkinPanel(SkinPanel::Look::Transport, client_);
    BottomPane->setObjectName(QStringLiteral("BottomPane"));

    trkPosition = new QSlider(Qt::Horizontal, BottomPane);
    trkPosition->setObjectName(QStringLiteral("trkPosition"));
    // A fine fixed scale of 0..10000 steps; positions are mapped onto it outside this file.
    trkPosition->setRange(0, 10000);
    controls::skinSlider(trkPosition);

    // Left to right: Cmd2 at 120, 680, 1240 and 1800 twips; then, after a 120-twip gap, CmdList at
    // 2480 and 3040; Cmd3 from 3720 in 450-twip steps to 6420; and the two speed buttons at 6990,
    // one above the other at tops 420 and 630.
    int left = 120;
    const int top = 420;
    for (int i = 0; i < 4; ++i) {
        auto* button = new controls::Videobuttons(BottomPane);
        button->setObjectName(QStringLiteral("Cmd2_%1").arg(i));
        button->load({i, false, false});
        button->setGeometry(QRect(twipsToPixels(QPoint(left, top)), button->sizeHint()));
        platform::setTag(*button, QString::fromLatin1(kCmd2Tags[i]));
        Cmd2[i] = button;
        left += 560;
    }
    left += 120;
    for (int i = 0; i < 2; ++i) {
        auto* button = new controls::Videobuttons(BottomPane);
        button->setObjectName(QStringLiteral("CmdList_%1").arg(i));
        // The list buttons load with the values 2 and 3, the same ones Cmd2_2 and Cmd2_3 load.
        button->load({i == 0 ? 2 : 3, false, false});
        button->setGeometry(QRect(twipsToPixels(QPoint(left, top)), button->sizeHint()));
        platform::setTag(*button, QString::fromLatin1(kCmdListTags[i]));
        CmdList[i] = button;
        left += 560;
    }
    left += 120;
    for (int i = 0; i < 7; ++i) {
        auto* button = new controls::VideoEditButtons(BottomPane);
        button->setObjectName(QStringLiteral("Cmd3_%1").arg(i));
        // The third value is true only for the last button, Sound On.
        button->load({i, false, i == 6});
        button->setGeometry(QRect(twipsToPixels(QPoint(left, top)), button->sizeHint()));
        platform::setTag(*button, QString::fromLatin1(kCmd3Tags[i]));
        Cmd3[i] = button;
        left += 450;
    }
    left += 120;
    for (int i = 0; i < 2; ++i) {
        auto* button = new controls::smallXPbuttons(BottomPane);
        button->setObjectName(QStringLiteral("speedbtn_%1").arg(i));
        button->load({7 + i, true, false});
        button->setGeometry(QRect(twipsToPixels(QPoint(left, top + i * 210)), button->sizeHint()));
        platform::setTag(*button, QString::fromLatin1(kSpeedTags[i]));
        speedbtn[i] = button;
    }
    // It starts hidden, so placePanels gives it no height and the client area reaches down to the
    // footer.
    BottomPane->hide();
}

void Main::buildFooter()
{
    VideoSoftElastic3 = new SkinPanel(SkinPanel::Look::Footer, client_);
    VideoSoftElastic3->setObjectName(QStringLiteral("VideoSoftElastic3"));

    Label1 = new QLabel(QStringLiteral("Marlo v2.1  -  frame capture for your videos  -  Fenwright Software"),
                        VideoSoftElastic3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(uiFont(10));
    setLabelColors(Label1, QColor(), QColor(0x80, 0x84, 0x8a), false);
    // Presses on the text fall through to the footer panel, which the dragger watches.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Image2 = new SizeGrip(VideoSoftElastic3);
    Image2->setObjectName(QStringLiteral("Image2"));
}

void Main::placePanels()
{
    const int w = client_->width();
    const int h = client_->height();
    const int top = twipsToPixels(kTopBackHeight);
    const int left = twipsToPixels(kLeftBackWidth);
    const int footer = twipsToPixels(kFooterHeight);
    // Before the window is shown isVisible is false for every child, so isVisibleTo(client_) reads
    // the bar's own hidden flag; a hidden bar gives 0 and the client area takes that height.
    const int pane = BottomPane->isVisible() || BottomPane->isVisibleTo(client_) ? twipsToPixels(kBottomPaneHeight) : 0;

    TopBack->setGeometry(0, 0, w, top);
    // qMax keeps sizes from going negative when the client is smaller than the fixed bands.
    LeftBack->setGeometry(0, top, left, qMax(0, h - top - footer));
    VideoSoftElastic3->setGeometry(0, h - footer, w, footer);
    // The transport bar lies just above the footer and right of the toolbar, and the client area
    // ends where it begins.
    BottomPane->setGeometry(left, h - footer - pane, qMax(0, w - left), pane);
    mdi_->setGeometry(left, top, qMax(0, w - left), qMax(0, h - top - footer - pane));

    // The slider is inset 120 twips on each side of the transport bar.
    trkPosition->setGeometry(twipsToPixels(120), twipsToPixels(60), qMax(0, BottomPane->width() - twipsToPixels(240)),
                             twipsToPixels(300));
    Label1->setGeometry(twipsToPixels(150), 0, qMax(0, w - twipsToPixels(600)), footer);
}

void Main::layoutFrame()
{
    placePanels();
    // The width in twips, so that the caption offsets subtract in design units.
    const int widthTwips = pixelsToTwips(width());

    // Line1's right end follows the window width.
    Line1->setGeometry(0, twipsToPixels(kLine1Top), width(), 1);

    // Each caption button keeps a fixed distance from the right edge, so the buttons follow it as
    // the window widens.
    for (int i = 0; i < 3; ++i)
        ToolBarPic[i]->move(twipsToPixels(QPoint(widthTwips - kCaptionOffsets[i], kCaptionTop)));
    xphelp1->move(twipsToPixels(QPoint(widthTwips - kCaptionOffsets[3], kCaptionTop)));
    front1->move(twipsToPixels(QPoint(widthTwips - kCaptionOffsets[4], kCaptionTop)));
    placeStatusLine();

    // The grip in the lower-right corner of its panel, in front of the rest.
    Image2->move(VideoSoftElastic3->width() - Image2->width(), VideoSoftElastic3->height() - Image2->height());
    Image2->raise();
}

void Main::placeStatusLine()
{
    // The command results are as wide as their text, never narrower than
    // their place: up to the play mode, which follows them, or with the play
    // mode hidden up to the caption buttons.
    if (front1 == nullptr || Label3 == nullptr || LblMsg1[0] == nullptr)
        return;
    // The gaps are those of the design width.
    const QRect placeTwips = kStatusPlaces[0].twips;
    // At the design measures label3Gap is 7800 - (5280 + 2400) = 120 twips and captionGap is 10395
    // - 1800 - 8520 = 75 twips.
    const int label3Gap = twipsToPixels(kLabel3Place.left() - (placeTwips.left() + placeTwips.width()));
    const int captionGap =
        twipsToPixels(kDesignClientWidth - kCaptionOffsets[4] - (kLabel3Place.left() + kLabel3Place.width()));
    QLabel* results = LblMsg1[0];
    const QRect place = twipsRect(placeTwips);
    // The room runs from the results' left edge to the caption buttons less their gap, and loses
    // Label3's width and gap while Label3 is meant to show.
    int room = front1->x() - captionGap - place.x();
    if (Label3->isVisibleTo(TopBack))
        room -= label3Gap + Label3->width();
    // One extra pixel, so a text that exactly fits is not elided.
    const int needed = results->fontMetrics().horizontalAdvance(results->text()) + 1;
    // The width is the text width capped by the room, but never below the design place: a short
    // text keeps 2400 twips, a long one grows up to the room and is elided beyond it.
    results->setGeometry(QRect(place.topLeft(), QSize(std::max(place.width(), std::min(needed, room)), place.height())));
    // Label3 follows the results at the design gap wherever their right edge ends.
    Label3->move(results->geometry().right() + 1 + label3Gap, Label3->y());
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    // Showing or hiding Label3 changes the room the results may take.
    if (watched == Label3 && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        placeStatusLine();
    return QMainWindow::eventFilter(watched, event);
}

void Main::setBottomPaneVisible(bool visible)
{
    BottomPane->setVisible(visible);
    // The client area changes height, so the background picture is laid out again for the new
    // size.
    placePanels();
    form_.ShowBackgroundPicture();
}

// ------------------------------------------------------------------ MainHost

void Main::setStatus(int index, const QString& text)
{
    // Indexes outside 0..3 are ignored.
    if (index < 0 || index >= static_cast<int>(LblMsg1.size()))
        return;
    QLabel* label = LblMsg1[static_cast<std::size_t>(index)];
    label->setText(text);
    // Only the results label changes width with its text.
    if (index == 0)
        placeStatusLine();
    // An empty text leaves the label as it was, hidden until its first non-empty text or still
    // shown with nothing in it.
    if (!text.isEmpty())
        label->show();
}

QString Main::status(int index) const
{
    if (index >= 0 && index < static_cast<int>(LblMsg1.size()))
        return LblMsg1[static_cast<std::size_t>(index)]->text();
    return {};
}

void Main::setCmdsEnabled(int index, bool enabled)
{
    if (index >= 0 && index < static_cast<int>(Cmds.size()))
        Cmds[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

void Main::setCmd2Enabled(int index, bool enabled)
{
    if (index >= 0 && index < static_cast<int>(Cmd2.size()))
        Cmd2[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

void Main::setCmd3Enabled(int index, bool enabled)
{
    if (index >= 0 && index < static_cast<int>(Cmd3.size()))
        Cmd3[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

// ------------------------------------------------------------------ MainView

void Main::setWindowText(const QString& text)
{
    setWindowTitle(text);
}

FrameState Main::frameState() const
{
    if (isMinimized())
        return FrameState::Minimized;
    if (isMaximized())
        return FrameState::Maximized;
    return FrameState::Normal;
}

void Main::setFrameState(FrameState state)
{
    switch (state) {
    case FrameState::Normal:
        showNormal();
        break;
    case FrameState::Minimized:
        showMinimized();
        break;
    case FrameState::Maximized:
        showMaximized();
        break;
    }
}

void Main::setGripVisible(bool visible)
{
    Image2->setVisible(visible);
}

int Main::captionButtonValue(int index) const
{
    return ToolBarPic[static_cast<std::size_t>(index)]->Value();
}

void Main::setCaptionButtonValue(int index, int value)
{
    ToolBarPic[static_cast<std::size_t>(index)]->setValue(value);
}

QSize Main::clientAreaPixels() const
{
    // Read from the area's own size: its viewport may not have taken its new
    // size yet while the window itself is being resized.
    return mdi_->maximumViewportSize();
}

void Main::setClientBackground(const QImage& background)
{
    mdi_->setBackground(QBrush(background));
}

void Main::showSystemMessage(const QString& text)
{
    showInformationBox(this, QString::fromLatin1(platform::kApplicationName), text);
}

void Main::openDocument(const QString& path, std::function<void(bool opened)> done)
{
    // The opener's own answer, not whether it started: a desktop with nothing
    // that opens the file says so only when the opener ends.
    platform::openDocument(path, this, std::move(done));
}

std::vector<QPointer<QWidget>> Main::otherWindows()
{
    std::vector<QPointer<QWidget>> windows;
    // A window closed in an earlier pass is hidden while its deletion waits.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        // Hidden sub-windows are left out, so windows closed and waiting for deletion are not
        // handed back.
        if (sub->isVisible())
            windows.emplace_back(sub);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Every other visible top-level window is added after the sub-windows; the main window
        // itself is left out.
        if (top != this && top->isVisible() && top->isWindow())
            windows.emplace_back(top);
    }
    return windows;
}

void Main::applyToolTips(bool on)
{
    platform::applyToolTips(*this, on);
}

// -------------------------------------------------------------------- events

void Main::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The panels and the client area take their places first, as the window
    // system sizes the client area before the resize handling runs.
    placePanels();
    form_.Form_Resize();
}

void Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Form_Activate runs on the first show only, not each time the window is restored or shown
    // again.
    if (!activated_) {
        activated_ = true;
        form_.Form_Activate();
    }
}

void Main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximising, minimising or restoring, whether from the caption button or the window system,
    // updates the caption picture and grip and then runs the resize handling.
    if (event->type() == QEvent::WindowStateChange) {
        syncCaptionButtons();
        form_.Form_Resize();
    }
}

void Main::syncCaptionButtons()
{
    // A window manager that maximises or restores the window by itself gets
    // the same pictures as the caption button.
    if (isMaximized()) {
        // A maximised window shows the restore picture and hides the grip, since it cannot be
        // sized by dragging.
        setCaptionButtonValue(1, TopButtonKind::Restore);
        setGripVisible(false);
    } else if (!isMinimized()) {
        setCaptionButtonValue(1, TopButtonKind::Maximize);
        setGripVisible(true);
    }
}

void Main::closeEvent(QCloseEvent* event)
{
    // Form_Unload runs once, even if more close events arrive.
    if (!unloaded_) {
        unloaded_ = true;
        form_.Form_Unload();
    }
    // The close always goes ahead; Form_Unload has no way to cancel it here.
    event->accept();
}

} // namespace marlo::shell
