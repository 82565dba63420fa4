/*
 * Watermark font dialog. All of its state lives in logic_, a GetFontsForm. Each user action is
 * passed to logic_, and then refresh() copies logic_.controls() back into the widgets. refreshing_
 * is set while refresh runs, so signals raised by these programmatic updates are not fed back into
 * logic_. Save, Cancel and Escape call the matching logic method and then finish(). finish() emits
 * finished with the preview font once and closes the window. All positions and sizes are given in
 * twips.
 */
#include "captures/ui/getfontswindow.h"

#include "captures/ui/chrome.h"
#include "controls/boxcontrols.h"
#include "controls/marlobutton.h"
#include "controls/windoweffects.h"
#include "platform/olecolor.h"
#include "platform/textbox.h"
#include "platform/tooltips.h"
#include "platform/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace marlo::captures {

namespace {

using platform::twipsToPixels;

// Twips values: the client area, the title strip across its top, and the body panel below it.
constexpr QSize kClientSize(9300, 5370);
constexpr QRect kTitlePanel(0, 0, 9300, 330);
constexpr QRect kBody(120, 440, 9060, 4815);
constexpr platform::OleColor kBack = 0x5C5C5C;

// The preview's font: the chosen one, or where the sample would not show
// whole in the preview (a large size wraps and runs past the foot, or one
// word is wider than the box) the largest size, in half points, at which it
// does, descenders included.
QFont previewFontThatFits(QFont font, const QString& text, const QSize& room)
{
    // The bounding rect is measured at the box width with an effectively unlimited height, so
    // wrapping is counted rather than clipped. The width test catches a single word wider than the
    // box.
    const auto fits = [&](const QFont& f) {
        const QRect needed =
            QFontMetrics(f).boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text);
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    // Shrinks by half a point at a time. For example, 36 pt that overflows tries 35.5, then 35,
    // and so on, stopping at the first size that fits or just above 1 pt.
    while (font.pointSizeF() > 1 && !fits(font))
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

QLabel* label(QWidget* parent, int left, int top, const QString& text, int width = 0)
{
    auto* l = new QLabel(text, parent);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    l->setPalette(palette);
    l->move(twipsToPixels(QPoint(left, top)));
    // With a width given, the label gets that width and its hinted height; otherwise it takes its
    // own natural size.
    if (width > 0)
        l->resize(twipsToPixels(width), l->sizeHint().height());
    else
        l->adjustSize();
    // Our font runs wider than the one the places were made for: a caption
    // at the right edge moves in rather than losing its end.
    const int overflow = l->geometry().right() + 1 - parent->width();
    if (overflow > 0)
        l->move(std::max(0, l->x() - overflow), l->y());
    return l;
}

controls::Marlobutton* button(QWidget* parent, int left, int top, const QString& caption, const QString& tip)
{
    auto* b = captionButton(parent, caption, QRect(left, top, 1440, 420));
    platform::setTag(*b, tip);
    return b;
}

QLabel* swatch(QWidget* parent, int left, int top, const QString& tip)
{
    // The swatch is a kBack frame with a 60-twip inset around a boxed label. The inner label is
    // returned, because refresh() sets its background to the chosen colour.
    auto* frame = new QWidget(parent);
    setBackColor(frame, kBack);
    placeTwips(frame, QRect(left, top, 495, 495));
    auto* s = new QLabel(frame);
    placeTwips(s, QRect(60, 60, 340, 340));
    s->setFrameShape(QFrame::Box);
    platform::setTag(*s, tip);
    return s;
}

} // namespace

GetFonts::GetFonts(shell::AppState& state, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
    , state_(state)
    , logic_(state, QFontDatabase::families(), [] { QApplication::beep(); })
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Select Watermark Font"));
    setBackColor(this, kBack);
    setFixedSize(twipsToPixels(kClientSize));
    QFont small = QApplication::font();
    small.setPointSizeF(8);
    setFont(small);
    controls::applyWindowEffects(this, controls::WindowKind::GetFonts, state_.FadeOuts);

    auto* title = new TitlePanel(this);
    placeTwips(title, kTitlePanel);
    auto* icon = new QLabel(title);
    icon->setPixmap(titleIcon());
    placeTwips(icon, QRect(120, 45, 255, 255));
    auto* LblTitle = makeTitleLabel(title, QStringLiteral("Select Watermark Font"));
    placeTwips(LblTitle, QRect(480, 60, 4000, 255));

    auto* Picture1 = new QWidget(this);
    setBackColor(Picture1, kBack);
    placeTwips(Picture1, kBody);

    label(Picture1, 240, 120, QStringLiteral("Font:"));
    Label5 = label(Picture1, 240, 360, QString(), 1935);
    List1 = new QListWidget(Picture1);
    List1->addItems(logic_.controls().List1);
    placeTwips(List1, QRect(240, 600, 1935, 2310));
    List1->setStyleSheet(QStringLiteral("QListWidget { background: #e0e0e0; }"));
    label(Picture1, 2400, 120, QStringLiteral("Font Style:"));
    Label6 = label(Picture1, 2400, 360, QString(), 1215);
    List3 = new QListWidget(Picture1);
    List3->addItems(getfonts::styleEntries());
    placeTwips(List3, QRect(2400, 600, 1215, 810));
    label(Picture1, 3840, 120, QStringLiteral("Size:"));
    Label9 = label(Picture1, 3840, 360, QString(), 855);
    List2 = new QListWidget(Picture1);
    List2->addItems(getfonts::sizeEntries());
    placeTwips(List2, QRect(3840, 600, 855, 2340));

    auto* Command1 = button(Picture1, 2280, 1560, QStringLiteral("Color"), QStringLiteral("Add color to font."));
    auto* Save = button(Picture1, 2280, 2040, QStringLiteral("Save"), QStringLiteral("Save font selection."));
    auto* Cancel = button(Picture1, 2280, 2520, QStringLiteral("Cancel"), QStringLiteral("Cancel font selection."));

    label(Picture1, 240, 3000, QStringLiteral("Preview Font:"));
    auto* backSwitch = new QLabel(Picture1);
    backSwitch->setFrameShape(QFrame::Box);
    setBackColor(backSwitch, 0xC0C0C0);
    placeTwips(backSwitch, QRect(4500, 3000, 195, 195));
    platform::setTag(*backSwitch, QStringLiteral("Switch background color from white to black."));
    // Only backSwitch is watched, so any mouse release that reaches eventFilter is a click on it.
    backSwitch->installEventFilter(this);
    Label1 = new QLabel(QStringLiteral("ABCDEFG abcdefg"), Picture1);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true); // a size too wide for one line shows on two, a larger one smaller
    placeTwips(Label1, QRect(240, 3240, 4455, 1335));

    label(Picture1, 5040, 120, QStringLiteral("Shadow:"));
    label(Picture1, 5040, 600, QStringLiteral("Use Drop Down Shadow?"));
    for (int i = 0; i < 2; ++i) {
        auto* box = new controls::xpcheckbox(Picture1);
        box->setBackColor(kBack);
        placeTwips(box, QRect(5040, 960 + 480 * i, 255, 255));
        connect(box, &controls::SkinnedControl::Click, this, [this, i] {
            logic_.clickUseShadow(i);
            // The refresh is queued, so it runs from the event loop after the checkbox's click
            // handler has returned.
            QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        });
        UseShadowYesNo[static_cast<std::size_t>(i)] = box;
    }
    label(Picture1, 5400, 960, QStringLiteral("Yes, use the shadow."));
    label(Picture1, 5400, 1440, QStringLiteral("No, don't use a shadow."));
    label(Picture1, 5040, 1920, QStringLiteral("Shadow Offset:"));
    label(Picture1, 5040, 2280, QStringLiteral("X:"));
    label(Picture1, 5040, 2640, QStringLiteral("Y:"));
    label(Picture1, 5040, 3120, QStringLiteral("Shadow Style:"));
    label(Picture1, 5040, 4200, QStringLiteral("Watermark Angle:"));
    const std::array<QRect, 3> boxPlaces = {QRect(5520, 2280, 495, 285), QRect(5520, 2640, 495, 285),
                                            QRect(6840, 4200, 795, 285)};
    const std::array<const char*, 3> boxTips = {"How far to the left of the font?", "How far below the font?",
                                                "Angle the font on the capture."};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* box = new QLineEdit(Picture1);
        // A pasted negative number gets in; the box's check makes it "0",
        // with a beep.
        platform::SetNumbersOnly(*box, platform::PastedText::WholeNumbers);
        placeTwips(box, boxPlaces[i]);
        platform::setTag(*box, QString::fromLatin1(boxTips[i]));
        const auto which = static_cast<getfonts::Box>(i);
        connect(box, &QLineEdit::textChanged, this, [this, which](const QString& text) {
            // refresh() calls setText, which emits textChanged; without this guard, refreshed
            // values would be fed back into the logic.
            if (refreshing_)
                return;
            logic_.boxChanged(which, text);
            refresh();
        });
        boxes_[i] = box;
    }
    TextStyleCB = new QComboBox(Picture1);
    TextStyleCB->addItems(getfonts::shadowStyleEntries());
    placeTwips(TextStyleCB, QRect(5040, 3480, 3795, 315));
    platform::setTag(*TextStyleCB, QStringLiteral("What style of shadow?"));
    // activated fires only for a user's choice, never for setCurrentIndex in refresh, so it needs
    // no guard. The combo already shows the choice, so no refresh follows.
    connect(TextStyleCB, &QComboBox::activated, this, [this](int index) { logic_.chooseShadowStyle(index); });

    label(Picture1, 7440, 480, QStringLiteral("Add shadow to font."));
    auto* Marlobutton1 = button(Picture1, 7440, 840, QStringLiteral("Shadow Color"),
                                QStringLiteral("Give the selected font a shadow."));
    PicBackColor = swatch(Picture1, 7920, 1320, QStringLiteral("Font shadow color."));
    label(Picture1, 7440, 2040, QStringLiteral("Add outline to font."));
    auto* Marlobutton2 = button(Picture1, 7440, 2400, QStringLiteral("Border Color"),
                                QStringLiteral("Draw a colored outline of the font."));
    BorderBackColor = swatch(Picture1, 7920, 2880, QStringLiteral("Font outline color."));

    // A list that gets the focus without a current row makes its first row
    // current by itself; only a click or a move from a row the user (or the
    // load) chose counts as a choice.
    const auto choose = [this](QListWidget* list, void (GetFontsForm::*handler)(int)) {
        const auto run = [this, list, handler] {
            if (refreshing_)
                return;
            (logic_.*handler)(list->currentRow());
            refresh();
        };
        connect(list, &QListWidget::itemClicked, this, run);
        connect(list, &QListWidget::currentItemChanged, this,
                [run](QListWidgetItem*, QListWidgetItem* previous) {
                    // A null previous item means the list picked its first row by itself on
                    // gaining focus, which is not a choice.
                    if (previous != nullptr)
                        run();
                });
    };
    choose(List1, &GetFontsForm::chooseFont);
    choose(List2, &GetFontsForm::chooseSize);
    choose(List3, &GetFontsForm::chooseStyle);
    connect(Command1, &controls::SkinnedControl::Click, this, [this] { logic_.pickTextColor(this); refresh(); });
    connect(Marlobutton1, &controls::SkinnedControl::Click, this, [this] { logic_.pickShadowColor(this); refresh(); });
    connect(Marlobutton2, &controls::SkinnedControl::Click, this, [this] { logic_.pickBorderColor(this); refresh(); });
    connect(Save, &controls::SkinnedControl::Click, this, [this] {
        // Save and Cancel differ only in the logic call; both end through finish().
        logic_.save();
        finish();
    });
    connect(Cancel, &controls::SkinnedControl::Click, this, [this] {
        logic_.cancel();
        finish();
    });

    // The logic loads before the first refresh, so the lists, labels and boxes open with the
    // stored settings.
    logic_.load();
    refresh();
    platform::applyToolTips(*this, state_.ToolTip);
    if (owner != nullptr) {
        const QWidget* top = owner->window();
        // Centres the dialog on the owner's top-level window, in global coordinates.
        move(top->mapToGlobal(top->rect().center()) - rect().center());
    }
}

bool GetFonts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        logic_.switchBackground();
        refresh();
        // The release is consumed, so the swatch label never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GetFonts::refresh()
{
    refreshing_ = true;
    const GetFontsControls& c = logic_.controls();
    // setCurrentRow emits currentItemChanged; refreshing_ stops that from counting as a choice.
    List1->setCurrentRow(c.List1Index);
    if (c.List1Index >= 0)
        List1->scrollToItem(List1->item(c.List1Index));
    List2->setCurrentRow(c.List2Index);
    List3->setCurrentRow(c.List3Index);
    Label5->setText(c.Label5);
    Label6->setText(c.Label6);
    Label9->setText(c.Label9);
    // A font that is not installed shows through the nearest one.
    QFont font(c.preview.name);
    // A size of zero or less previews at 10 pt.
    font.setPointSizeF(c.preview.size > 0 ? c.preview.size : 10);
    font.setBold(c.preview.bold);
    font.setItalic(c.preview.italic);
    Label1->setFont(previewFontThatFits(font, Label1->text(), Label1->contentsRect().size()));
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, platform::oleToColor(static_cast<platform::OleColor>(c.preview.color)));
    palette.setColor(QPalette::Window, platform::oleToColor(c.previewBack));
    Label1->setPalette(palette);
    Label1->setAutoFillBackground(true);
    for (std::size_t i = 0; i < 2; ++i)
        UseShadowYesNo[i]->setValue(c.UseShadowYesNo[i]);
    for (std::size_t i = 0; i < 3; ++i) {
        // Text is set only when it differs, so a box being typed in is not rewritten and its
        // cursor is not moved to the end.
        if (boxes_[i]->text() != c.boxes[i])
            boxes_[i]->setText(c.boxes[i]);
    }
    TextStyleCB->setCurrentIndex(c.TextStyleCB);
    setBackColor(PicBackColor, c.PicBackColor);
    setBackColor(BorderBackColor, c.BorderBackColor);
    refreshing_ = false;
}

void GetFonts::finish()
{
    // finish() can be reached from Save, Cancel and Escape; the flag makes finished fire only
    // once. The window is hidden before the signal is emitted.
    if (finished_)
        return;
    finished_ = true;
    hide();
    emit finished(logic_.controls().preview);
    close();
}

void GetFonts::keyPressEvent(QKeyEvent* event)
{
    // Escape behaves exactly like the Cancel button.
    if (event->key() == Qt::Key_Escape) {
        logic_.cancel();
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace marlo::captures
