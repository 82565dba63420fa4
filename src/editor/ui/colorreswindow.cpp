/*
 * Builds the frameless, modal "ColorRes Bitmap" dialog, placed in twips: four framed groups of
 * option buttons plus Accept and Cancel. Each option's click forwards its code to the
 * ColorResChoice. Only a depth click redraws through showChoice(), which sets every option's state
 * and enables the dither and palette groups that the choice allows. Accept records acceptance
 * before closing, and closeEvent emits finished once, however the dialog closes.
 */
#include "editor/ui/colorreswindow.h"

#include "captures/ui/chrome.h"
#include "controls/boxcontrols.h"
#include "controls/marlobutton.h"
#include "controls/windoweffects.h"
#include "platform/cursors.h"
#include "platform/tooltips.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace marlo::editor {

using captures::captionButton;
using captures::placeTwips;

namespace {

// The dialog's size in twips; the title panel spans this full width.
constexpr QSize kColorResSize{5760, 4140};
// Palette codes in the order of their buttons; Palettes() and showChoice() use the same arrays to
// map codes back to buttons.
constexpr std::array<int, 3> kLowPalettes{palette::kFixed, palette::kOptimized, palette::kIdentity};
constexpr std::array<int, 2> kHighPalettes{palette::kBgrOrder, palette::kRgbOrder};

// A captioned group frame with a grey border; the top margin leaves room for the title that the
// style sheet draws over the line.
QGroupBox* frame(QWidget* parent, const QString& caption, const QRect& twips)
{
    auto* box = new QGroupBox(caption, parent);
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { color: #c0c0c0; border: 1px solid #808080; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    placeTwips(box, twips);
    return box;
}

// Creates one option in a column: its index sets its row, 330 twips apart starting at 300, so
// index 2 sits 960 twips down. The group passed in is the frame's own, so each frame's options are
// grouped apart from the other frames.
controls::xpradiobutton* option(QWidget* parent, controls::OptionButtonGroup* group, const QString& caption, int index)
{
    auto* button = new controls::xpradiobutton(parent);
    button->setCaption(caption);
    button->setBackColor(0x5C5C5C);
    button->setForeColor(0xC0C0C0);
    button->move(platform::twipsToPixels(QPoint(120, 300 + 330 * index)));
    // As wide as its caption and a little more, but clear of the frame's
    // right line (60 twips), which the option's background would cover.
    const int room = parent->width() - button->x() - platform::twipsToPixels(60);
    // The width is the caption's size hint plus 300 twips and 16 pixels, capped at the room left
    // before the frame's right line.
    button->resize(std::min(platform::twipsToPixels(300) + button->captionLabel()->sizeHint().width() + 16, room),
                   platform::twipsToPixels(285));
    // The caption's access key underlined, and its key moves to the option.
    button->captionLabel()->setBuddy(button);
    group->add(button);
    return button;
}

} // namespace

// The dialog starts from `depth`; ColorResChoice decides which selections and enabled groups
// follow from it.
ColorRes::ColorRes(shell::AppState& state, int depth, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , choice_(depth)
{
    // The dialog deletes itself on close, so any pointer to it is dangling after finished().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("ColorRes Bitmap"));
    captures::setBackColor(this, 0x5C5C5C);
    setFixedSize(platform::twipsToPixels(kColorResSize));
    controls::applyWindowEffects(this, controls::WindowKind::ColorRes, state.FadeOuts);

    auto* panel = new captures::TitlePanel(this);
    placeTwips(panel, QRect(0, 0, kColorResSize.width(), 330));
    auto* icon = new QLabel(panel);
    icon->setPixmap(captures::titleIcon());
    placeTwips(icon, QRect(120, 45, 255, 255));
    QLabel* LblTitle = captures::makeTitleLabel(panel, QStringLiteral("ColorRes Bitmap"));
    placeTwips(LblTitle, QRect(480, 60, 5040, 195));
    auto* dragger = new controls::WindowDragger(this);
    // Dragging on the window, the panel or the title moves the dialog, since it has no system
    // title bar.
    dragger->watch(this);
    dragger->watch(panel);
    dragger->watch(LblTitle);

    QGroupBox* BPP = frame(this, QStringLiteral("Pixel Depth"), QRect(120, 450, 1440, 2580));
    auto* bitsGroup = new controls::OptionButtonGroup(this);
    // Button i carries depth ColorResChoice::kBits[i]; each ampersand marks an access key, which
    // option() ties to its button.
    const char* bitsCaptions[6] = {"&1 Bit", "&4 Bits", "&8 Bits", "1&6 Bits", "&24 Bits", "&32 Bits"};
    for (int i = 0; i < 6; ++i) {
        Bits_[i] = option(BPP, bitsGroup, QString::fromLatin1(bitsCaptions[i]), i);
        const int bits = ColorResChoice::kBits[i];
        // A depth click changes which groups apply, so only it redraws the whole dialog.
        connect(Bits_[i], &controls::SkinnedControl::Click, this, [this, bits] {
            choice_.selectBits(bits);
            showChoice();
        });
    }
    QGroupBox* DithMethod = frame(this, QStringLiteral("Dithering Methods"), QRect(1680, 450, 2040, 3000));
    auto* ditherGroup = new controls::OptionButtonGroup(this);
    const char* ditherCaptions[8] = {"&No Dithering", "&Floyd Stein", "&Stucki",  "&Burkes",
                                     "S&ierra",       "S&tevenson Arce", "&Jarvis", "&Ordered"};
    for (int i = 0; i < 8; ++i) {
        Dithering_[i] = option(DithMethod, ditherGroup, QString::fromLatin1(ditherCaptions[i]), i);
        // Dither and palette clicks only store the choice; they do not call showChoice().
        connect(Dithering_[i], &controls::SkinnedControl::Click, this, [this, i] { choice_.selectDither(i); });
    }
    QGroupBox* PalOpts = frame(this, QStringLiteral("Palettes"), QRect(3840, 450, 1800, 1440));
    auto* lowGroup = new controls::OptionButtonGroup(this);
    const char* lowCaptions[3] = {"Fi&xed", "O&ptimized", "I&dentity"};
    for (int i = 0; i < 3; ++i) {
        lowPalettes_[i] = option(PalOpts, lowGroup, QString::fromLatin1(lowCaptions[i]), i);
        const int code = kLowPalettes[i];
        connect(lowPalettes_[i], &controls::SkinnedControl::Click, this, [this, code] { choice_.selectLowPalette(code); });
    }
    QGroupBox* PalOpts1 = frame(this, QStringLiteral("High Color"), QRect(3840, 2010, 1800, 1080));
    auto* highGroup = new controls::OptionButtonGroup(this);
    const char* highCaptions[2] = {"Order &BGR", "Order &RGB"};
    for (int i = 0; i < 2; ++i) {
        highPalettes_[i] = option(PalOpts1, highGroup, QString::fromLatin1(highCaptions[i]), i);
        const int code = kHighPalettes[i];
        connect(highPalettes_[i], &controls::SkinnedControl::Click, this,
                [this, code] { choice_.selectHighPalette(code); });
    }

    Cmd1_ = captionButton(this, QStringLiteral("Accept"), QRect(1440, 3570, 1320, 420));
    Cmd2_ = captionButton(this, QStringLiteral("Cancel"), QRect(3000, 3570, 1320, 420));
    // Accept sets accepted_ before closing; Cancel only closes and leaves it false.
    connect(Cmd1_, &controls::SkinnedControl::Click, this, &ColorRes::Accept);
    connect(Cmd2_, &controls::SkinnedControl::Click, this, &ColorRes::Cancel);
    platform::applyToolTips(*this, state.ToolTip);

    // The initial state comes from the depth before the dialog shows. It is then centred on the
    // owner's screen, or on the primary screen when there is no owner.
    showChoice();
    if (QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    platform::DefaultCursor();
}

// Maps a depth back to its button through kBits; a depth not listed there gives null.
controls::xpradiobutton* ColorRes::Bits(int bits) const
{
    for (std::size_t i = 0; i < Bits_.size(); ++i)
        if (ColorResChoice::kBits[i] == bits)
            return Bits_[i];
    return nullptr;
}

// Searches the low palettes first, then the high ones; a code found in neither gives null.
controls::xpradiobutton* ColorRes::Palettes(int palette) const
{
    for (std::size_t i = 0; i < kLowPalettes.size(); ++i)
        if (kLowPalettes[i] == palette)
            return lowPalettes_[i];
    for (std::size_t i = 0; i < kHighPalettes.size(); ++i)
        if (kHighPalettes[i] == palette)
            return highPalettes_[i];
    return nullptr;
}

// Shows the selections and enables the options that apply at the chosen depth.
void ColorRes::showChoice()
{
    // Each button is set when its code equals the selection and cleared otherwise; each group is
    // enabled or disabled as a whole.
    for (std::size_t i = 0; i < Bits_.size(); ++i)
        Bits_[i]->setValue(ColorResChoice::kBits[i] == choice_.selectedBits());
    for (int i = 0; i < 8; ++i) {
        Dithering_[i]->setValue(i == choice_.selectedDither());
        Dithering_[i]->setEnabled(choice_.ditherEnabled());
    }
    for (std::size_t i = 0; i < kLowPalettes.size(); ++i) {
        lowPalettes_[i]->setValue(kLowPalettes[i] == choice_.selectedLowPalette());
        lowPalettes_[i]->setEnabled(choice_.lowPalettesEnabled());
    }
    for (std::size_t i = 0; i < kHighPalettes.size(); ++i) {
        highPalettes_[i]->setValue(kHighPalettes[i] == choice_.selectedHighPalette());
        highPalettes_[i]->setEnabled(choice_.highPalettesEnabled());
    }
}

void ColorRes::Accept()
{
    accepted_ = true;
    close();
}

void ColorRes::Cancel()
{
    close();
}

void ColorRes::closeEvent(QCloseEvent* event)
{
    // finished_ makes the signal fire only once, even if close events repeat; accepted_ tells
    // Accept apart from Cancel or any other close.
    if (!finished_) {
        finished_ = true;
        emit finished(accepted_);
    }
    QWidget::closeEvent(event);
}

} // namespace marlo::editor
