/*
 * Builds and runs the visual editor: a frameless, fixed-size window whose widgets are all placed
 * in twips, with a large effect view, two thumbnails, the adjustment rows, filters, one-step
 * commands, rotation, clipboard and file commands. Every edit goes through the VisualSession
 * member session_, and its changed, busyChanged, progress and failed signals drive the views, the
 * enabled state of the command buttons, the gauge and error messages. Accept hands the Effect
 * picture back through PictureHandBack and closes the window. VisualEditorWindows adds this window
 * to EditorWindowsImpl, so the shell can open one editor over the active capture's picture, raise
 * it, or close it, keeping state.VisualReady in step.
 */
#include "editor/ui/visualwindow.h"

#include "captures/ui/chrome.h"
#include "captures/ui/fullscreenwindow.h"
#include "controls/windowdrag.h"
#include "controls/windoweffects.h"
#include "editor/handback.h"
#include "platform/cursors.h"
#include "platform/imaging/clipboard.h"
#include "platform/textbox.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "shell/capturehost.h"
#include "shell/messages.h"
#include "shell/services.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace marlo::editor {

namespace {

// Position and size are converted separately, so the pixel rectangle keeps the twips rectangle's
// corner and extent.
QRect pixels(QRect twips)
{
    return QRect(platform::twipsToPixels(twips.topLeft()), platform::twipsToPixels(twips.size()));
}

// Returns the widget with its own type, so creating, placing and further calls fit in one
// expression.
template <typename W>
W* placed(W* widget, QRect twips)
{
    widget->setGeometry(pixels(twips));
    return widget;
}

// White on transparent, because the labels sit on the dark grey window or the black picture box.
QLabel* label(QWidget* parent, const QString& text, QRect twips)
{
    auto* l = placed(new QLabel(text, parent), twips);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

// Gives a null image both when the clipboard holds no picture and when sizeAllowed refuses its
// size, so callers need only test isNull; otherwise the picture comes back as RGB32.
QImage clipboardPicture()
{
    const QImage picture = platform::pictureFromClipboard();
    if (picture.isNull() || !sizeAllowed(picture.width(), picture.height()))
        return {};
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The picture under the quarter-turn areas: a circle with clockwise arrows and
// the angle each area turns by.
class RotationPicture : public QWidget {
public:
    explicit RotationPicture(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(0x18, 0x18, 0x18));
        // The centre sits 4% of the height above the middle, leaving the bottom strip free for the
        // "90°" text; the radius is 34% of the shorter side.
        const QPointF centre(width() / 2.0, height() / 2.0 - height() * 0.04);
        const double radius = std::min(width(), height()) * 0.34;
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        painter.setPen(QPen(QColor(0x40, 0x90, 0xff), 3, Qt::SolidLine, Qt::RoundCap));
        // Three arcs, each ending in an arrowhead pointing clockwise.
        for (int i = 0; i < 3; ++i) {
            // Each arc spans 95 degrees clockwise (a negative span, in sixteenths of a degree),
            // starting at 80, -40 and -160 degrees, so the arcs run 80 to -15, -40 to -135 and
            // -160 to -255, leaving 25-degree gaps.
            const double start = 90.0 - i * 120.0 - 10.0; // Qt's angles run counter-clockwise
            painter.drawArc(circle, static_cast<int>(start * 16), static_cast<int>(-95 * 16));
            // The arrowhead sits where the arc ends; y uses minus sine because screen y grows
            // downward.
            const double end = qDegreesToRadians(start - 95.0);
            const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
            const QPointF along(std::sin(end), std::cos(end)); // clockwise tangent
            const QPointF out(std::cos(end), -std::sin(end));
            // A triangle whose point lies 7 px ahead along the clockwise tangent, with a 10 px
            // base across the arc.
            QPainterPath head;
            head.moveTo(tip + along * 7);
            head.lineTo(tip + out * 5);
            head.lineTo(tip - out * 5);
            head.closeSubpath();
            painter.fillPath(head, QColor(0x40, 0x90, 0xff));
        }
        painter.setPen(QColor(0xd0, 0xd0, 0xd0));
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        // The three angles sit at the bottom, left and right, the same sides as the quarter-turn
        // areas the constructor lays over this widget.
        painter.drawText(QRectF(0, height() - 16, width(), 14), Qt::AlignCenter, QStringLiteral("90\u00b0"));
        painter.drawText(QRectF(1, centre.y() - 7, 30, 14), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("270\u00b0"));
        painter.drawText(QRectF(width() - 31, centre.y() - 7, 30, 14), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("180\u00b0"));
    }
};

// The flip icon: two opposed curved arrows, up and down.
QIcon flipIcon(QSize size)
{
    // Drawn at whatever size the caller passes, so the icon matches its button exactly.
    QPixmap icon(size);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    const QColor colour(0xff, 0xb0, 0x30);
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int side : {-1, 1}) {
        // An arc bowing to one side, its arrowhead at the top (left) or bottom (right).
        const double x = w / 2 + side * w * 0.16;
        QPainterPath arc;
        arc.moveTo(x, h * 0.2);
        arc.quadTo(x + side * w * 0.22, h / 2, x, h * 0.8);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arc);
        const QPointF tip(x, side < 0 ? h * 0.14 : h * 0.86);
        // dir 1 puts the base below the tip (head points up, left arc); -1 puts it above (head
        // points down, right arc).
        const double dir = side < 0 ? 1 : -1;
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(tip.x() - w * 0.1, tip.y() + dir * h * 0.14);
        head.lineTo(tip.x() + w * 0.1, tip.y() + dir * h * 0.14);
        head.closeSubpath();
        painter.fillPath(head, colour);
    }
    return QIcon(icon);
}

} // namespace

// Thumbnails stretch the picture over the whole view; the large view uses the rectangle
// effectPlacement gives. Opaque painting is allowed because paintEvent fills every pixel black
// first.
EffectView::EffectView(QWidget* parent, bool thumbnail)
    : QWidget(parent)
    , thumbnail_(thumbnail)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Matching cacheKey means the same image data, so the scaled copy is still good; a null current
// picture always takes the new one.
void EffectView::setPicture(const QImage& picture)
{
    // The same picture keeps its scaled copy.
    if (picture.cacheKey() == picture_.cacheKey() && !picture_.isNull())
        return;
    picture_ = picture;
    cached_ = QPixmap();
    update();
}

// Dropping the scaled copy makes the next paint recompute target_ and rescale for the new size.
void EffectView::resizeEvent(QResizeEvent*)
{
    cached_ = QPixmap();
}

void EffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    if (cached_.isNull()) {
        // target_ is recomputed only together with the cache, so the two always agree; a picture
        // already at the target size is converted without scaling.
        target_ = thumbnail_ ? rect() : effectPlacement(picture_.size(), size());
        cached_ = QPixmap::fromImage(picture_.size() == target_.size()
                                         ? picture_
                                         : picture_.scaled(target_.size(), Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation));
    }
    painter.drawPixmap(target_.topLeft(), cached_);
}

// Creates a push button placed in twips, parented to this window unless another parent is given,
// tags a non-empty tip, and records it in commands_ so setBusy can disable every command at once.
QPushButton* Visual::button(const QString& caption, const QString& tip, QRect twips, QWidget* parent)
{
    auto* b = placed(new QPushButton(caption, parent != nullptr ? parent : this), twips);
    if (!tip.isEmpty())
        platform::setTag(*b, tip);
    commands_.append(b);
    return b;
}

Visual::Visual(shell::AppState& state, const QImage& picture)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , state_(state)
{
    // The window deletes itself when closed; VisualEditorWindows holds it through visual_ and
    // tests it before use.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Visual Editor"));
    setFixedSize(platform::twipsToPixels(QSize(9645, 7575)));
    // Qt style sheets write a namespaced class with "--" in place of "::", so this selector
    // matches only this window.
    setStyleSheet(QStringLiteral("marlo--editor--Visual { background: #404040; } QRadioButton, QCheckBox { color: white; }"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    controls::applyWindowEffects(this, controls::WindowKind::Visual, state.FadeOuts);
    // Created first, the black box lies under every widget made after it.
    auto* Picture1 = placed(new QWidget(this), QRect(75, 405, 9495, 7095));
    Picture1->setStyleSheet(QStringLiteral("background: black;"));
    auto* VideoSoftElastic221 = placed(new captures::TitlePanel(this), QRect(0, 0, 9645, 330));
    placed(new QLabel(VideoSoftElastic221), QRect(60, 30, 255, 255))->setPixmap(captures::titleIcon());
    QLabel* LblTitle = captures::makeTitleLabel(VideoSoftElastic221, QStringLiteral("Visual Edit Tools"));
    placed(LblTitle, QRect(480, 60, 8685, 195));
    // The heading lies on the black picture box, below its top (405), not at
    // the design's 240 across the title panel's edge, where white on grey
    // showed half of it.
    QLabel* Label1 = label(this, QStringLiteral("Visual Editor"), QRect(240, 420, 1560, 300));
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label(this, QStringLiteral("Video Capture"), QRect(1545, 1080, 1380, 240));

    Effect = placed(new EffectView(this, false), QRect(240, 1440, 3975, 2760));
    Original = placed(new EffectView(this, true), QRect(240, 4905, 1935, 1575));
    Undos = placed(new EffectView(this, true), QRect(2280, 4905, 1935, 1575));
    // The title panel, the title label and the effect view are handed to the dragger, since the
    // frameless window has no system title bar.
    auto* dragger = new controls::WindowDragger(this);
    dragger->watch(VideoSoftElastic221);
    dragger->watch(LblTitle);
    dragger->watch(Effect);
    for (QWidget* hover : {static_cast<QWidget*>(VideoSoftElastic221), static_cast<QWidget*>(LblTitle),
                           static_cast<QWidget*>(Effect)}) {
        // Mouse tracking delivers MouseMove without a button held, which eventFilter needs for
        // focus-follows-mouse.
        hover->setMouseTracking(true);
        hover->installEventFilter(this);
    }

    // Set, Back, Original, Undo To.
    auto checkpoint = [this](void (VisualPictures::*step)()) {
        if (session_.checkpoint(step))
            Effect->raise();
    };
    // The four checkpoint buttons carry no caption; the labels beside them name them.
    connect(button(QString(), QStringLiteral("Set this change as the  'Undo To'. "), QRect(240, 1080, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::set); });
    label(this, QStringLiteral("Set"), QRect(570, 1080, 600, 255));
    connect(button(QString(), QStringLiteral("Go back to the last change."), QRect(3960, 1080, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::back); });
    label(this, QStringLiteral("Back"), QRect(3400, 1080, 540, 255))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(button(QString(), QStringLiteral("You can always go back to this original as the 'Undo To'."),
                   QRect(240, 4560, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::original); });
    label(this, QStringLiteral("Original"), QRect(570, 4560, 900, 255));
    connect(button(QString(), QStringLiteral("Go back to this after undesired effect."), QRect(3960, 4560, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::undoTo); });
    label(this, QStringLiteral("Undo To"), QRect(2900, 4560, 1000, 255))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The progress gauge.
    label(this, QStringLiteral("Progress"), QRect(7755, 2940, 1485, 240));
    // The fill is a child of the gauge whose width follows progress; it starts at zero width.
    StatGauge = placed(new QWidget(this), QRect(7755, 3210, 1485, 140));
    StatGauge->setStyleSheet(QStringLiteral("background: #303030; border: 1px solid gray;"));
    StatGaugeFill = new QWidget(StatGauge);
    StatGaugeFill->setStyleSheet(QStringLiteral("background: #3060ff;"));
    StatGaugeFill->setGeometry(0, 0, 0, StatGauge->height());

    connect(button(QStringLiteral("&Accept"),
                   QStringLiteral("Accept effect and create it. You must still save it once it's loaded."),
                   QRect(7815, 6645, 735, 330)),
            &QPushButton::clicked, this, [this] { Accept(); });
    // Made without button(), so Cancel stays out of commands_ and remains usable while an
    // operation is busy.
    auto* Command8 = placed(new QPushButton(QStringLiteral("&Cancel"), this), QRect(8640, 6645, 705, 330));
    platform::setTag(*Command8, QStringLiteral("Cancel effect."));
    connect(Command8, &QPushButton::clicked, this, [this] { close(); });
    connect(button(QStringLiteral("&S"), QStringLiteral("Save Image, Filters, Effects settings."),
                   QRect(3600, 240, 330, 255)),
            &QPushButton::clicked, this, [this] { SaveSettings(); });
    connect(button(QStringLiteral("&L"), QStringLiteral("Load Filters, Effects settings."), QRect(3960, 240, 330, 255)),
            &QPushButton::clicked, this, [this] { LoadSettings(); });

    // The twelve rows.
    // On the black as "Visual Editor" is, just above the first row (600).
    label(this, QStringLiteral("Image"), QRect(5520, 405, 900, 210))->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label(this, QStringLiteral("Effects"), QRect(5535, 4320, 900, 255));
    for (int i = 0; i < kAdjustmentRows; ++i) {
        // Rows 0 to 5 stack from 600 in steps of 360 twips; the rest start at 4680, so row 7 sits
        // at 4680 + 360 = 5040.
        const int top = i < 6 ? 600 + 360 * i : 4680 + 360 * (i - 6);
        label(this, QString::fromLatin1(kRows[i].caption), QRect(4300, top, 995, 255))
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TScrolls[i] = placed(new QSlider(Qt::Horizontal, this), QRect(5310, top, 1095, 255));
        TScrolls[i]->setRange(kRows[i].minimum, kRows[i].maximum);
        TScrolls[i]->setValue(kRows[i].start);
        Answer[i] = placed(new QLineEdit(this), QRect(i == 5 ? 6495 : 6510, top, 495, 255));
        platform::SetNumbersOnly(*Answer[i]);
        Answer[i]->setFont(QFont(QStringLiteral("MS Serif")));
        // The slider and its box mirror each other: a moved slider writes its
        // value plain; every change of the box's text, typed or set, brings a
        // number outside the range back to the nearer limit (which changes the
        // text once more) and moves the slider to the number.
        connect(TScrolls[i], &QSlider::valueChanged, this, [this, i](int value) {
            // Text is written only when it differs, which ends the loop: the box's textChanged
            // sets the slider to the same value, and an unchanged QSlider value emits nothing.
            session_.rows.setValue(i, value);
            const QString plain = QString::number(value);
            if (Answer[i]->text() != plain)
                Answer[i]->setText(plain);
        });
        connect(Answer[i], &QLineEdit::textChanged, this, [this, i] {
            // setText re-enters this slot with the limited text before the slider moves, so the
            // slider always receives the in-range number.
            if (const std::optional<QString> limit = boxLimitText(i, Answer[i]->text()))
                Answer[i]->setText(*limit);
            TScrolls[i]->setValue(readLeadingNumber(Answer[i]->text()));
        });
        QPushButton* apply = button(QString(), QStringLiteral("Click to Apply"), QRect(7110, top, 270, 255));
        (i < 6 ? ImageBut[i] : EffectBut[i - 6]) = apply;
        connect(apply, &QPushButton::clicked, this, [this, i] {
            // The direction and compass options are read first, so the row applies with the
            // choices now shown; the row is reset to its remembered value only when applyRow
            // succeeds.
            GetFilt();
            if (session_.applyRow(i))
                ReAnswer(i);
        });
    }

    // Filters: direction, compass and the four edge filters.
    QFont optionFont = font();
    optionFont.setPixelSize(10);
    // Each button group makes its radios exclusive; Horizontal starts checked.
    auto* directions = new QButtonGroup(this);
    const char* dirNames[2] = {"Horizontal", "Vertical"};
    for (int i = 0; i < 2; ++i) {
        Option1[i] = placed(new QRadioButton(QString::fromLatin1(dirNames[i]), this),
                            QRect(7560 + 1080 * i, 600, i == 0 ? 1080 : 930, 240));
        directions->addButton(Option1[i]);
        Option1[i]->setFont(optionFont);
    }
    Option1[0]->setChecked(true);
    auto* compass = new QButtonGroup(this);
    const char* compassNames[4] = {"East", "West", "North", "South"};
    for (int i = 0; i < 4; ++i) {
        Option2[i] = placed(new QRadioButton(QString::fromLatin1(compassNames[i]), this),
                            QRect(7560 + 1080 * (i % 2), 960 + 240 * (i / 2), 930, 240));
        compass->addButton(Option2[i]);
        Option2[i]->setFont(optionFont);
    }
    Option2[2]->setChecked(true);
    const char* filterNames[4] = {"Sobel", "Prewitt", "Shift", "Edge"};
    for (int i = 0; i < 4; ++i) {
        const QRect place(7560 + 1080 * (i % 2), 1620 + 360 * (i / 2), 640, 255);
        // The caption ends at its button; the right column's begin 120 twips
        // sooner, as "Prewitt" runs wider in our font.
        const int sooner = i % 2 == 1 ? 120 : 0;
        // For Prewitt (i = 1) the label starts at 8640 - 120 = 8520 and is 720 wide, ending at
        // 9240, where its button begins (8640 + 600).
        label(this, QString::fromLatin1(filterNames[i]), QRect(place.left() - sooner, place.top(), 600 + sooner, 255));
        filterButtons_[i] = button(QString(), QStringLiteral("Click to Apply - Pick direction first."),
                                   QRect(place.left() + 600, place.top(), 270, 255));
        connect(filterButtons_[i], &QPushButton::clicked, this, [this, i] {
            GetFilt();
            // The filter index runs 0 to 3 in the order Sobel, Prewitt, Shift, Edge.
            session_.applyFilter(i);
        });
    }

    // One-step commands.
    struct OneStep { const char* caption; const char* tip; EditResult (*op)(const QImage&, const Progress&); };
    const OneStep steps[] = {
        {"Stre&tch", "Stretch", &stretchIntensity}, {"&B/W", "Black and white - grayscale", &grayscale},
        {"&Invert", "Invert", &invert}, {"&Reverse", "Reverse", &reverse},
    };
    for (int i = 0; i < 4; ++i) {
        auto op = steps[i].op;
        // Buttons are 1005 twips apart: left edges at 240, 1245, 2250 and 3255.
        connect(button(QString::fromLatin1(steps[i].caption), QString::fromLatin1(steps[i].tip),
                       QRect(240 + 1005 * i, 6645, 960, 330)),
                &QPushButton::clicked, this, [this, op] { session_.run(op, true); });
    }

    // Rotation by an angle.
    label(this, QStringLiteral("Rotate"), QRect(7560, 3480, 900, 255));
    Angle = placed(new QSlider(Qt::Horizontal, this), QRect(7560, 3780, 1320, 255));
    Angle->setRange(-3600, 3600);
    AnswerAngle = label(this, QStringLiteral("0"), QRect(8940, 3780, 600, 255));
    connect(Angle, &QSlider::valueChanged, this, [this](int v) { AnswerAngle->setText(blankSigned(v)); });
    Check1 = placed(new QCheckBox(QStringLiteral("Resize to fit?"), this), QRect(7560, 4140, 1500, 255));
    connect(button(QString(), QStringLiteral("Click to Apply"), QRect(9120, 4140, 270, 255)), &QPushButton::clicked,
            this, [this] {
                // The quarter-turn area labelled 90° passes 9000, so multiplying by 10 puts the
                // slider in the same units: a slider value of 900 gives 9000, the same turn as
                // that area.
                const int angle = Angle->value() * 10;
                const bool resize = Check1->isChecked();
                if (session_.run([angle, resize](const QImage& p, const Progress& pr) {
                        return rotate(p, angle, resize, qRgb(255, 255, 255), pr);
                    }, false))
                    ReAnswer(kAngleIndex);
            });

    // The rotation picture: quarter turns at its bottom, left and right, the
    // flip in its centre.
    auto* Image1 = placed(new RotationPicture(this), QRect(7725, 4605, 1695, 1800));
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
    // Areas are in twips within the rotation picture: bottom, left and right, paired with 9000,
    // 27000 and 18000 to match the drawn 90°, 270° and 180° labels.
    const QRect areas[3] = {QRect(450, 1260, 795, 540), QRect(0, 480, 480, 840), QRect(1215, 480, 480, 840)};
    const int quarter[3] = {9000, 27000, 18000};
    for (int i = 0; i < 3; ++i) {
        const int angle = quarter[i];
        // Parented to the rotation picture, yet still in commands_, so these areas too are
        // disabled while busy.
        QPushButton* Rotate = button(QString(), QString(), areas[i], Image1);
        Rotate->setFlat(true);
        Rotate->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        connect(Rotate, &QPushButton::clicked, this, [this, angle] {
            if (session_.run([angle](const QImage& p, const Progress& pr) {
                    return rotate(p, angle, true, qRgb(255, 255, 255), pr);
                }, false))
                Effect->raise();
        });
    }
    // A 525-twip square near the picture's centre; the flip icon is drawn at the button's pixel
    // size.
    QPushButton* Image3 = button(QString(), QString(), QRect(585, 630, 525, 525), Image1);
    Image3->setFlat(true);
    Image3->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    Image3->setIcon(flipIcon(Image3->size()));
    Image3->setIconSize(Image3->size());
    connect(Image3, &QPushButton::clicked, this, [this] { session_.run(&flip, true); });

    // Clipboard.
    connect(button(QStringLiteral("C&opy"), QStringLiteral("Copy"), QRect(240, 4230, 800, 300)),
            &QPushButton::clicked, this, [this] {
                // Lead1 is set to the copied picture, so it matches the clipboard's new content
                // without reading the clipboard back.
                if (session_.busy())
                    return;
                platform::putPictureOnClipboard(session_.pictures.Effect);
                session_.pictures.Lead1 = session_.pictures.Effect;
                Effect->raise();
            });
    Command3 = button(QStringLiteral("&Paste"), QStringLiteral("Paste"), QRect(1080, 4230, 800, 300));
    connect(Command3, &QPushButton::clicked, this, [this] {
        const QImage under = clipboardPicture();
        // Mode 0 is Tile, 1 Stretch; with no allowed clipboard picture the click does nothing.
        const int mode = Option3[0]->isChecked() ? 0 : 1;
        if (!under.isNull())
            session_.run([under, mode](const QImage& p, const Progress& pr) { return underlay(p, under, mode, pr); },
                         true);
    });
    auto* tile = new QButtonGroup(this);
    Option3[0] = placed(new QRadioButton(QStringLiteral("Tile"), this), QRect(1980, 4230, 700, 300));
    Option3[1] = placed(new QRadioButton(QStringLiteral("Stretch"), this), QRect(2700, 4230, 1000, 300));
    tile->addButton(Option3[0]);
    tile->addButton(Option3[1]);
    // Stretch is the starting choice for pasting.
    Option3[1]->setChecked(true);
    ViewClip_Button = button(QStringLiteral("A&dd Clipboard"), QStringLiteral("Add clipboard graphic to effect."),
                             QRect(4440, 6960, 2940, 330));
    // The clipboard is read at the click, not when the button was enabled.
    connect(ViewClip_Button, &QPushButton::clicked, this, [this] { session_.startPreview(clipboardPicture()); });

    // Colour resolution, the full-screen view and opening a file.
    connect(button(QStringLiteral("R&esolution"), QStringLiteral("Change resolution"), QRect(4440, 2880, 2940, 330)),
            &QPushButton::clicked, this, [this] { ColorResolution(); });
    connect(button(QStringLiteral("View &Full Screen"), QStringLiteral("View graphic full screen."),
                   QRect(4440, 3300, 2940, 330)),
            &QPushButton::clicked, this, [this] { ViewFullScreen(); });
    QPushButton* VideoSoftElastic6 = button(QStringLiteral("Open Different &Graphic File To Edit"),
                                            QStringLiteral("Load new graphic to edit."), QRect(4440, 3720, 2940, 330));
    QFont narrow = VideoSoftElastic6->font();
    narrow.setPixelSize(10);
    VideoSoftElastic6->setFont(narrow);
    connect(VideoSoftElastic6, &QPushButton::clicked, this, [this] { OpenGraphic(); });
    // Below the visible client area, as the folder has always been kept.
    LblFolder = placed(new QLineEdit(this), QRect(2160, 7920, 3590, 285));
    LblFolder->setReadOnly(true);

    // The session's signals are the only route by which its work reaches this window's views,
    // buttons and gauge.
    connect(&session_, &VisualSession::changed, this, [this] { showPictures(); });
    connect(&session_, &VisualSession::busyChanged, this, [this](bool busy) { setBusy(busy); });
    connect(&session_, &VisualSession::progress, this, [this](int thousandths) {
        // Progress comes in thousandths; multiplying before dividing keeps precision, so 250 on a
        // 120 px gauge fills 30 px.
        StatGaugeFill->resize(thousandths * StatGauge->width() / 1000, StatGauge->height());
    });
    connect(&session_, &VisualSession::failed, this, [this](const QString& text) {
        shell::ShowMessage(state_, this, QStringLiteral("Error"), text);
    });
    // Any clipboard change re-evaluates which clipboard commands are enabled.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { CheckClipboard(); });

    // The folder comes from the OldFolder2 setting, defaulting to the AutoSave folder; a blank
    // value after trimming falls back to that folder with a trailing slash.
    const QString folder = state_.Settings != nullptr
        ? state_.Settings->GetSetting(state_.SettingsSection, QStringLiteral("OldFolder2"),
                                      state_.ProgramFolder + QStringLiteral("/AutoSave"))
        : state_.ProgramFolder + QStringLiteral("/AutoSave");
    LblFolder->setText(folder.trimmed().isEmpty() ? state_.ProgramFolder + QStringLiteral("/AutoSave/")
                                                  : folder.trimmed());
    platform::applyToolTips(*this, state_.ToolTip);

    // Order matters: the session loads first, Lead1 takes the clipboard picture, the boxes are
    // filled from the sliders, then the clipboard commands are enabled or not.
    session_.load(picture);
    session_.pictures.Lead1 = clipboardPicture();
    ShowAnswer();
    CheckClipboard();
}

void Visual::showPictures()
{
    // The large view shows whatever session_.shown() gives, while the thumbnails show the Original
    // and Undos pictures.
    Effect->setPicture(session_.shown());
    Original->setPicture(session_.pictures.Original);
    Undos->setPicture(session_.pictures.Undos);
}

void Visual::setBusy(bool busy)
{
    // The gauge is emptied at both the start and the end of an operation.
    busy ? platform::HourglassCursor() : platform::DefaultCursor();
    StatGaugeFill->resize(0, StatGauge->height());
    for (QPushButton* b : commands_)
        b->setEnabled(!busy);
    // The loop above re-enabled the clipboard commands unconditionally; CheckClipboard then
    // disables them again when no picture is available.
    if (!busy)
        CheckClipboard();
}

void Visual::CheckClipboard()
{
    // Only whether a picture is there; the picture itself is read when a
    // command uses it.
    const bool has = platform::clipboardHasPicture() && !session_.busy();
    Command3->setEnabled(has);
    Option3[0]->setEnabled(has);
    Option3[1]->setEnabled(has);
    ViewClip_Button->setEnabled(has);
    ViewClip_Button->setText(has ? QStringLiteral("A&dd Clipboard") : QStringLiteral("Clipboard Empt&y"));
}

void Visual::GetFilt()
{
    // Direction 0 is Horizontal, 1 Vertical; the compass takes the index of the checked radio, 0
    // East to 3 South, and keeps its old value if none is checked.
    session_.FilterDirection = Option1[0]->isChecked() ? 0 : 1;
    for (int i = 0; i < 4; ++i)
        if (Option2[i]->isChecked())
            session_.FilterCompass = i;
}

void Visual::ShowAnswer()
{
    // Each setText fires the box's textChanged, which brings the value into range and moves the
    // slider.
    for (int i = 0; i < kAdjustmentRows; ++i)
        Answer[i]->setText(blankSigned(TScrolls[i]->value()));
    session_.rows.showAnswer();
}

void Visual::ReAnswer(int index)
{
    // The angle row has no box or remembered value; it only goes back to 0.
    if (index == kAngleIndex) {
        Angle->setValue(0);
        return;
    }
    const int remembered = session_.rows.remembered(index);
    // The text goes first, and its change already moves the slider; the setValue that follows then
    // has the remembered value in place.
    Answer[index]->setText(QString::number(remembered));
    TScrolls[index]->setValue(remembered);
}

void Visual::Accept()
{
    // Ignored while an operation runs; any preview is ended before the Effect picture is handed
    // back.
    if (session_.busy())
        return;
    session_.endPreview();
    platform::HourglassCursor();
    PictureHandBack(session_.pictures.Effect, state_, false);
    platform::DefaultCursor();
    close();
}

void Visual::SaveSettings()
{
    // The settings file lives in the program folder under kSettingsFileName.
    const QString path = state_.ProgramFolder + QLatin1Char('/') + QString::fromLatin1(kSettingsFileName);
    QString error;
    if (writeAdjustmentSettings(path, session_.rows.values(), &error)) {
        shell::Message saved;
        saved.title = QStringLiteral(" SAVED! ");
        saved.text = QStringLiteral("  The settings have been saved.  ");
        saved.owner = this;
        saved.style = shell::MessageStyle::Information;
        shell::ShowMessage(state_, saved);
    } else
        shell::ShowMessage(state_, this, QStringLiteral("Error"),
                           shell::textWithReason(QStringLiteral("The settings could not be saved."), error));
    Effect->raise();
}

void Visual::LoadSettings()
{
    const QString path = state_.ProgramFolder + QLatin1Char('/') + QString::fromLatin1(kSettingsFileName);
    const std::optional<std::array<QString, kAdjustmentRows>> texts = readAdjustmentSettings(path);
    // An unreadable file is ignored silently; nothing in the rows changes.
    if (!texts)
        return;
    // The slider takes the number, then the box the text as it stands; the
    // box's change brings the row into range. The remembered values stay.
    for (int i = 0; i < kAdjustmentRows; ++i) {
        TScrolls[i]->setValue(readLeadingNumber((*texts)[i]));
        Answer[i]->setText((*texts)[i]);
    }
    Effect->raise();
}

void Visual::OpenGraphic()
{
    // Does nothing while busy or when no file dialog service exists; a cancelled dialog returns an
    // empty list and also leaves everything as it was.
    if (session_.busy() || state_.services.fileDialogs == nullptr)
        return;
    const QString start = LblFolder->text();
    shell::FileDialogRequest request;
    request.title = QString::fromLatin1(kOpenGraphicTitle);
    request.filter = QString::fromLatin1(kOpenGraphicFilter);
    request.initialFolder = start;
    // The current folder text serves both as the starting folder and as the proposed file name.
    request.fileName = start;
    request.defaultSuffix = QStringLiteral("jpg");
    request.mustExist = true;
    request.owner = this;
    const QStringList chosen = state_.services.fileDialogs->choose(request);
    if (chosen.isEmpty())
        return;
    QString error;
    const QImage picture = loadGraphicFile(chosen.front(), &error);
    // On a failed load the message names the reason, and the session, the file name and the folder
    // setting stay unchanged.
    if (picture.isNull()) {
        shell::ShowMessage(state_, this, QStringLiteral("Error"),
                           QString::fromLatin1(kOpenGraphicError) + QStringLiteral("    ") + error);
        return;
    }
    state_.CurrentFileName = chosen.front();
    if (state_.Settings != nullptr)
        state_.Settings->SaveSetting(state_.SettingsSection, QStringLiteral("OldFolder2"), chosen.front());
    LblFolder->setText(chosen.front().trimmed());
    session_.load(picture);
    ShowAnswer();
    session_.pictures.Lead1 = clipboardPicture();
    CheckClipboard();
}

void Visual::ColorResolution()
{
    // Only one resolution dialog at a time, and only for a non-null picture; any preview is ended
    // first.
    if (session_.busy() || colorRes_ != nullptr || session_.pictures.Effect.isNull())
        return;
    session_.endPreview();
    auto* dialog = new ColorRes(state_, bitmapBits(session_.pictures.Effect), this);
    colorRes_ = dialog;
    // Only an accepted change keeps a step back; Cancel leaves Back1 as it was.
    connect(dialog, &ColorRes::finished, this, [this, dialog](bool accepted) {
        if (accepted) {
            // The choices are read from the dialog inside this slot and captured by value, so the
            // operation that runs later does not touch the dialog.
            const int bits = dialog->GetBits();
            const int palette = dialog->GetPalette();
            const int dither = dialog->GetDither();
            const int colours = dialog->choice().colours();
            session_.run([=](const QImage& p, const Progress& pr) {
                return setColorResolution(p, bits, palette, dither, colours, pr);
            }, true);
        }
        Effect->raise();
    });
    dialog->show();
}

void Visual::ViewFullScreen()
{
    // Only one full-screen view at a time; the callback passed to it brings the effect view back
    // to the front.
    if (session_.pictures.Effect.isNull() || fullScreen_ != nullptr)
        return;
    // The view keeps its own copy; the editor's picture is not shared with it.
    QImage copy = session_.pictures.Effect.copy();
    fullScreen_ = captures::openFullScreen(copy, this, [this] { Effect->raise(); });
}

bool Visual::eventFilter(QObject* watched, QEvent* event)
{
    // With "focus follows the mouse" on, moving over the picture or the title
    // gives the editor the focus.
    if (event->type() == QEvent::MouseMove && state_.SetFocusYES && !isActiveWindow())
        activateWindow();
    return QWidget::eventFilter(watched, event);
}

void Visual::closeEvent(QCloseEvent* event)
{
    // Ends any preview before the window closes and deletes itself.
    session_.endPreview();
    QWidget::closeEvent(event);
}

// --- The shell's entry ---------------------------------------------------------------

VisualEditorWindows::VisualEditorWindows(shell::AppState& state, QWidget* mainWindow)
    : EditorWindowsImpl(state, mainWindow)
    , state_(state)
{
}

VisualEditorWindows::~VisualEditorWindows()
{
    // data() is null once the window has closed and deleted itself, and deleting null does
    // nothing.
    delete visual_.data();
}

void VisualEditorWindows::loadVisual()
{
    // An open editor is brought forward instead of opening a second one.
    if (visual_) {
        visual_->raise();
        visual_->activateWindow();
        return;
    }
    state_.VisualReady = false;
    // The active capture is reached through services.captures and its windows, each checked for
    // null; any missing link gives a null picture.
    shell::CaptureView* view = state_.services.captures != nullptr && state_.services.captures->windows != nullptr
        ? state_.services.captures->windows->activeCapture()
        : nullptr;
    const QImage picture = view != nullptr ? view->picture() : QImage();
    // Without a picture the error is shown and VisualReady stays false.
    if (picture.isNull()) {
        shell::ShowMessage(state_, nullptr, QStringLiteral("Error Opening Graphic"),
                           QStringLiteral(" Is the video window on top?  If so, click on a capture "
                                          "so the visual editor can see it."));
        return;
    }
    visual_ = new Visual(state_, picture.convertToFormat(QImage::Format_RGB32));
    // Centred on the primary screen's available area when there is a screen; otherwise left where
    // Qt puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        visual_->move(screen->availableGeometry().center() - visual_->rect().center());
    visual_->show();
    state_.VisualReady = true;
}

void VisualEditorWindows::unloadVisual()
{
    // close() triggers the self-deletion; VisualReady is cleared even when no editor was open.
    if (visual_)
        visual_->close();
    state_.VisualReady = false;
}

} // namespace marlo::editor
