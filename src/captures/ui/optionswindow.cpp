/*
 * Builds the options dialog: a frameless, window-modal tool window with a white side panel on the
 * right and a tab bar over a stack of pages, one page per tab caption, with every control placed
 * in twips. Each control forwards its user changes to the OptionsForm in logic_, which keeps all
 * the values. refresh() then copies the form's OptionControls snapshot back onto every widget,
 * with refreshing_ raised so that the slider, list and text handlers ignore the echoes. Skinned
 * boxes and radio buttons refresh through a zero-delay timer. Save Options stores through the form
 * and closes, Escape closes without storing, and closeEvent emits closed only once.
 */
#include "captures/ui/optionswindow.h"

#include "captures/getfonts.h"
#include "captures/ui/chrome.h"
#include "captures/ui/getfontswindow.h"
#include "controls/boxcontrols.h"
#include "controls/buttonxp.h"
#include "controls/windoweffects.h"
#include "platform/cursors.h"
#include "platform/olecolor.h"
#include "platform/printing.h"
#include "platform/textbox.h"
#include "platform/tooltips.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace marlo::captures {

namespace {

using platform::twipsToPixels;

// Sizes and rectangles in twips, turned into pixels only when placed. kTabControl spans the tab
// strip and the pages together: its top kTabStrip twips hold the QTabBar and the rest holds the
// QStackedWidget.
constexpr QSize kClientSize(9345, 5160);
constexpr QRect kTabControl(240, 240, 6615, 4620);
constexpr int kTabStrip = 360;
// The white side panel to the right of the tabs, holding the title, the sample picture and the
// Save button.
constexpr QRect kPicture1(7120, 240, 1935, 4605);
// Background of the whole client area behind the tabs and the side panel.
constexpr platform::OleColor kPanelColor = 0xE8E4E0;
// The tab pages, and the boxes and buttons on them.
constexpr platform::OleColor kPageColor = 0xF0F2F4;

// The application font in bold at 10 points, used for the page titles and section headings and,
// scaled up, for the side panel title.
QFont titleFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(10);
    return font;
}

} // namespace

// Draws a 102 by 68 pixel landscape: a vertical sky gradient, two green hills and a yellow sun.
// The form receives it as its sample image, and the side panel shows it.
QImage samplePrintPicture()
{
    QImage picture(102, 68, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 68);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(200, 225, 250));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(60, 140, 60));
    painter.setPen(Qt::NoPen);
    // The ellipse starts at x = -20 and reaches y = 94, past the 68-pixel foot, so only its upper
    // arc shows as a hill.
    painter.drawEllipse(QRect(-20, 44, 90, 50));
    painter.drawEllipse(QRect(40, 50, 90, 40));
    painter.setBrush(QColor(250, 220, 80));
    painter.drawEllipse(QRect(74, 8, 16, 16));
    return picture;
}

// The order of steps matters. logic_ is created before any widget because the builders connect
// lambdas that call it. buildTabs must finish before LoadOptionControls and refresh, because
// refresh dereferences every control pointer without checking it.
Options::Options(shell::AppState& state, QWidget* owner, PrinterQuestion askPrinters)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
    , state_(state)
{
    // Closing the window also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Blocks input to the owner's window while the dialog is open.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(twipsToPixels(kClientSize));
    // The design's small dialog font, for which the twips places were made.
    QFont small = QApplication::font();
    small.setPointSizeF(8);
    setFont(small);
    // The effects handle is kept so that closeEvent can set the fade length from the setting as it
    // stands at close time.
    Shadow = controls::applyWindowEffects(this, controls::WindowKind::Options, state_.FadeOuts);

    // Hands the form the services it needs from the UI: a beep, the printer question, change
    // notification and the font dialog.
    OptionsEnvironment env;
    env.beep = [] { QApplication::beep(); };
    env.askPrinters = std::move(askPrinters);
    // When the caller supplies no printer question, the platform print system is asked through
    // askPrintSystem, which passes the printer list on to answer.
    if (!env.askPrinters) {
        env.askPrinters = [this](std::function<void(const platform::PrinterList&)> answer) {
            platform::askPrintSystem<platform::PrinterList>(this, &platform::printerList, std::move(answer));
        };
    }
    // Lets the form ask for a redraw when its values change outside a widget handler.
    env.changed = [this] { refresh(); };
    // The font dialog is parented to dialogOwner. Its finished signal is connected with this as
    // the context object, so done is not called once the Options widget has been destroyed.
    env.getFonts = [this](QWidget* dialogOwner, std::function<void(const FontChoice&)> done) {
        auto* dialog = new GetFonts(state_, dialogOwner);
        connect(dialog, &GetFonts::finished, this, std::move(done));
        dialog->show();
    };
    logic_ = std::make_unique<OptionsForm>(state_, std::move(env), samplePrintPicture());

    // Fills the whole client area and carries the panel colour; every other widget sits on it.
    VideoSoftElastic1 = new QWidget(this);
    VideoSoftElastic1->setGeometry(rect());
    setBackColor(VideoSoftElastic1, kPanelColor);

    Picture1 = new QWidget(VideoSoftElastic1);
    setBackColor(Picture1, 0xFFFFFF);
    placeTwips(Picture1, kPicture1);
    auto* Label5 = new QLabel(QStringLiteral("Options"), Picture1);
    QFont big = titleFont();
    // 10 points times 1.4 gives a 14-point side panel title.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    Label5->setFont(big);
    Label5->setAlignment(Qt::AlignHCenter);
    placeTwips(Label5, QRect(0, 240, 1935, 480));
    auto* Image1 = new QLabel(Picture1);
    Image1->setPixmap(QPixmap::fromImage(samplePrintPicture()));
    Image1->setAlignment(Qt::AlignCenter);
    placeTwips(Image1, QRect(0, 960, 1935, 1200));
    // Top = 4605 - 375 - 240 = 3990 twips, so the 375-twip-high button ends 240 twips above the
    // foot of the panel.
    Cmds[0] = addButton(Picture1, 240, 4605 - 375 - 240, 1455, QStringLiteral("&Save Options"));

    VideoSoftIndexTab1 = new QTabBar(VideoSoftElastic1);
    // Each '|'-separated piece becomes a tab, and the tab count sets the page count below.
    // buildTabs addresses pages 0 to 7 by index, so the string must yield at least eight captions.
    for (const QString& caption : QString::fromLatin1(options::kTabCaptions).split(QLatin1Char('|')))
        VideoSoftIndexTab1->addTab(caption);
    VideoSoftIndexTab1->setExpanding(false);
    VideoSoftIndexTab1->setUsesScrollButtons(false);
    QFont tabFont = font();
    tabFont.setPointSizeF(7.5);
    VideoSoftIndexTab1->setFont(tabFont);
    VideoSoftIndexTab1->setDrawBase(false);
    VideoSoftIndexTab1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: #c8c4c0; border: 1px solid #8a8680; border-bottom: none; padding: 2px 2px;"
        " margin-right: 0px; }"
        "QTabBar::tab:selected { background: #f4f2f0; }"));
    // The strip sits at the control's top-left corner, spans its full width and is kTabStrip high.
    // The pages start just below it: top 240 + 360 = 600 twips, height 4620 - 360 = 4260 twips.
    VideoSoftIndexTab1->move(twipsToPixels(QPoint(kTabControl.left(), kTabControl.top())));
    VideoSoftIndexTab1->resize(twipsToPixels(kTabControl.width()), twipsToPixels(kTabStrip));
    pages_ = new QStackedWidget(VideoSoftElastic1);
    placeTwips(pages_, QRect(kTabControl.left(), kTabControl.top() + kTabStrip, kTabControl.width(),
                             kTabControl.height() - kTabStrip));
    pages_->setFrameShape(QFrame::Box);
    // One blank coloured page per tab; buildTabs fills them.
    for (int i = 0; i < VideoSoftIndexTab1->count(); ++i) {
        auto* panel = new QWidget;
        setBackColor(panel, kPageColor);
        pages_->addWidget(panel);
    }
    // The option groups each clear only themselves, so the tab switch only
    // shows another page.
    connect(VideoSoftIndexTab1, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    buildTabs();

    // The form loads its stored values before the first refresh shows them.
    logic_->LoadOptionControls();
    refresh();
    // Runs once every control exists and carries its tag, so it reaches all of them.
    platform::applyToolTips(*this, state_.ToolTip);
    platform::DefaultCursor();

    // Centres the dialog on the owner's top-level window: that window's centre in global
    // coordinates, minus this dialog's own centre offset.
    if (owner != nullptr) {
        const QWidget* top = owner->window();
        move(top->mapToGlobal(top->rect().center()) - rect().center());
    }
}

// Returns null for an index past the last page.
QWidget* Options::page(int index) const
{
    return pages_->widget(index);
}

// Left, top and width are in twips on page tab. A positive width fixes the label's width and keeps
// its natural height; otherwise the label sizes itself to its text. A tip is stored only when it
// is non-empty.
QLabel* Options::addLabel(int tab, int left, int top, const QString& text, const QString& tip, int width)
{
    auto* label = new QLabel(text, page(tab));
    label->move(twipsToPixels(QPoint(left, top)));
    if (width > 0)
        label->resize(twipsToPixels(width), label->sizeHint().height());
    else
        label->adjustSize();
    if (!tip.isEmpty())
        platform::setTag(*label, tip);
    return label;
}

// Named boxes are entered in checks_, so that refresh can find them by name, and their clicks go
// to clickCheck. Unnamed boxes are wired by the caller. Inserting a name a second time replaces
// the earlier entry.
controls::xpcheckbox* Options::addCheck(int tab, const QString& name, int left, int top, const QString& text,
                                        const QString& tip)
{
    auto* box = new controls::xpcheckbox(page(tab));
    box->setObjectName(name);
    box->setCaption(text);
    box->captionLabel()->setFont(font());
    box->setBackColor(kPageColor);
    // Width is 300 twips for the box plus the caption width plus 16 pixels; for example, a
    // 120-pixel caption gives 136 pixels plus twipsToPixels(300).
    const int textWidth = box->captionLabel()->sizeHint().width() + 16;
    box->resize(twipsToPixels(300) + textWidth, twipsToPixels(285));
    box->move(twipsToPixels(QPoint(left, top)));
    if (!tip.isEmpty())
        platform::setTag(*box, tip);
    if (!name.isEmpty()) {
        checks_.insert(name, box);
        connect(box, &controls::SkinnedControl::Click, this, [this, name] {
            logic_->clickCheck(name);
            refreshLater();
        });
    }
    return box;
}

// Sized like addCheck. The caller connects the click, and the group keeps its buttons exclusive.
controls::xpradiobutton* Options::addOption(int tab, controls::OptionButtonGroup* group, int left, int top,
                                            const QString& text, const QString& tip)
{
    auto* button = new controls::xpradiobutton(page(tab));
    button->setCaption(text);
    button->setFont(font());
    button->setBackColor(kPageColor);
    const int textWidth = button->captionLabel()->sizeHint().width() + 16;
    button->resize(twipsToPixels(300) + textWidth, twipsToPixels(285));
    button->move(twipsToPixels(QPoint(left, top)));
    group->add(button);
    if (!tip.isEmpty())
        platform::setTag(*button, tip);
    return button;
}

// Every button is 375 twips high, uses style 3 on grey and takes the parent's font as it is now.
// Left, top and width are twips within parent.
controls::Button_XP* Options::addButton(QWidget* parent, int left, int top, int width, const QString& caption)
{
    auto* button = new controls::Button_XP(parent);
    controls::Button_XPStored stored;
    stored.Caption = caption;
    stored.ButtonStyle = 3;
    stored.BackColor = 0xC0C0C0;
    stored.Font = parent->font();
    button->load(stored);
    placeTwips(button, QRect(left, top, width, 375));
    return button;
}

// Uses textEdited, which fires only on user typing and not on refresh's setText, so it needs no
// refreshing_ guard.
QLineEdit* Options::addNumberBox(int tab, options::Pair pair, int left, int top)
{
    auto* box = new QLineEdit(page(tab));
    platform::SetNumbersOnly(*box);
    placeTwips(box, QRect(left, top, 615, 285));
    box->setAlignment(Qt::AlignCenter);
    Box[static_cast<std::size_t>(pair)] = box;
    connect(box, &QLineEdit::textEdited, this, [this, pair](const QString& text) {
        logic_->boxChanged(pair, text);
        refresh();
    });
    return box;
}

// The range comes from the pair. valueChanged also fires when refresh calls setValue, hence the
// refreshing_ guard.
QSlider* Options::addSlider(int tab, options::Pair pair, int left, int top, int width)
{
    auto* slider = new QSlider(Qt::Horizontal, page(tab));
    const options::SliderRange range = options::sliderRange(pair);
    slider->setRange(range.min, range.max);
    placeTwips(slider, QRect(left, top, width, 315));
    HSlider[static_cast<std::size_t>(pair)] = slider;
    connect(slider, &QSlider::valueChanged, this, [this, pair](int value) {
        if (refreshing_)
            return;
        logic_->sliderChanged(pair, value);
        refresh();
    });
    return slider;
}

void Options::buildTabs()
{
    // A bold page heading at 240, 120 twips; adjustSize is needed again because the font grew
    // after the label first sized itself.
    const auto title = [this](int tab, const QString& text) {
        QLabel* label = addLabel(tab, 240, 120, text);
        label->setFont(titleFont());
        label->adjustSize();
        return label;
    };
    const QString tipKeypad = QStringLiteral("You can move the slider with the keypad.");
    const QString tipMulti = QStringLiteral("You can select more then one video at a time to auto capture.");
    const QString tipOff = QStringLiteral("This will turn OFF the auto capture mode.");

    // Tab 0 "AutoName"
    title(0, QStringLiteral("AutoName & Folders"));
    // These names are the keys refresh uses to find each box; a box whose name refresh does not
    // look up is never updated.
    addCheck(0, QStringLiteral("Check1"), 1440, 960, QStringLiteral(" Automatically Name Captures and Save them. "),
             QStringLiteral("Automatically NAME the capture and automatically SAVE the capture."));
    addLabel(0, 1800, 1240, QStringLiteral("( Example: auto1.bmp, auto2.bmp )"));
    addCheck(0, QStringLiteral("check3"), 1440, 1680, QStringLiteral(" Automatically Save without using capture "),
             QStringLiteral("As soon as you capture a frame, it will be automatically saved."));
    // The group keeps Option1 and Option2 exclusive; it is parented to this dialog.
    auto* folderGroup = new controls::OptionButtonGroup(this);
    Option1 = addOption(0, folderGroup, 1440, 2400, QStringLiteral("Use Current Folder "),
                        QStringLiteral("Saves to the current folder you selected from."));
    Option2 = addOption(0, folderGroup, 3600, 2400, QStringLiteral(" Use AutoSave Folder "),
                        QStringLiteral("Save the captures to the autosave folder off the Marlo folder."));
    connect(Option1, &controls::SkinnedControl::Click, this, [this] { logic_->clickOption1(); refreshLater(); });
    connect(Option2, &controls::SkinnedControl::Click, this, [this] { logic_->clickOption2(); refreshLater(); });
    addCheck(0, QStringLiteral("check6"), 1440, 2880, QStringLiteral(" Select Folder for Captures"),
             QStringLiteral("Select any folder on any drive to save captures. "));
    LblFolder = new QLineEdit(page(0));
    placeTwips(LblFolder, QRect(1440, 3200, 3465, 285));
    connect(LblFolder, &QLineEdit::textEdited, this, [this](const QString& text) { logic_->setLblFolder(text); });
    // 75 twips wider than the design, so that the caption keeps its margins in our font.
    Cmds[1] = addButton(page(0), 4920, 3165, 930, QStringLiteral("&Browse"));

    // Tab 1 "Video"
    title(1, QStringLiteral("Video"));
    addCheck(1, QStringLiteral("check2"), 1800, 1080, QStringLiteral("Save directly from video, not graphic. "),
             QStringLiteral(" Save from video, NOT graphic. "));
    addLabel(1, 2160, 1360, QStringLiteral("( Only saves to 24bit .bmp )"));
    addCheck(1, QStringLiteral("xpcheckbox2"), 1800, 1800,
             QStringLiteral("Don't open the video File Selector List at start up."),
             QStringLiteral("You can still use the menu icon to open the video list."));
    addLabel(1, 2160, 2080, QStringLiteral("( If more then one video is selected )"));
    addCheck(1, QStringLiteral("check5"), 1800, 2520, QStringLiteral("Load mpeg videos into memory."),
             QStringLiteral("Loads video into memory for faster playing."));

    // Tab 2 "Window"
    title(2, QStringLiteral("Capture Window"));
    addCheck(2, QStringLiteral("check4"), 600, 960, QStringLiteral("Close capture window after it's saved."),
             QStringLiteral("This will close the capture window after you have saved it."));
    addCheck(2, QStringLiteral("check12"), 600, 1320,
             QStringLiteral("Show video NAME only (not full path), on capture window."),
             QStringLiteral("Only show the video name, not the whole path to the video file."));
    addCheck(2, QStringLiteral("xpcheckbox1"), 600, 1680,
             QStringLiteral("Let the mouse movement bring the Window to the Top."),
             QStringLiteral("Allows the mouse to bring up buried windows."));
    QLabel* thumbTitle = addLabel(2, 600, 2040, QStringLiteral("Thumbnail Window"));
    thumbTitle->setFont(titleFont());
    thumbTitle->adjustSize();
    auto* thumbGroup = new controls::OptionButtonGroup(this);
    // Three thumbnail choices in rows 360 twips apart: tops 2400, 2760 and 3120.
    const std::array<std::pair<const char*, const char*>, 3> thumbs = {{
        {"Open captured thumbnails but not capture window.",
         "This will open the thumbnail window and not the actual capture window."},
        {"Automatically open captured thumbnails with capture window.",
         "This will open both the thumbnail viewer and the capture windows."},
        {"Don't open thumbnails at all.", "Just open the capture and not the thumbnail window."},
    }};
    for (int i = 0; i < 3; ++i) {
        OpThumb[static_cast<std::size_t>(i)] =
            addOption(2, thumbGroup, 600, 2400 + 360 * i, QString::fromLatin1(thumbs[static_cast<std::size_t>(i)].first),
                      QString::fromLatin1(thumbs[static_cast<std::size_t>(i)].second));
        // i is captured by value, so each button reports its own index to the form.
        connect(OpThumb[static_cast<std::size_t>(i)], &controls::SkinnedControl::Click, this,
                [this, i] { logic_->clickOpThumb(i); refreshLater(); });
    }

    // Tab 3 "Display"
    title(3, QStringLiteral("Display"));
    addCheck(3, QStringLiteral("check10"), 1680, 960, QStringLiteral("Use Tooltips."), QStringLiteral("Turn ON/OFF tooltips."));
    addCheck(3, QStringLiteral("check13"), 3480, 960, QStringLiteral("Use Window Fade."),
             QStringLiteral("Use the fade effect when closing windows."));
    addCheck(3, QStringLiteral("check15"), 1680, 1440, QStringLiteral("Only Open Videos From Video Window"));
    QLabel* placement = addLabel(3, 1320, 2040, QStringLiteral("Background Picture Placement"),
                                 QStringLiteral("You can use your own graphic as a background picture."));
    placement->setFont(titleFont());
    placement->adjustSize();
    auto* picGroup = new controls::OptionButtonGroup(this);
    const std::array<const char*, 3> pics = {"Lower Right", "Center", "None"};
    // The three placement choices share one row at these left edges.
    const std::array<int, 3> picLefts = {1320, 3120, 4800};
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        OpPic[k] = addOption(3, picGroup, picLefts[k], 2400, QString::fromLatin1(pics[k]));
        connect(OpPic[k], &controls::SkinnedControl::Click, this, [this, i] { logic_->clickOpPic(i); refreshLater(); });
    }
    addLabel(3, 1320, 2860, QStringLiteral("Background Picture"));
    lblPic = new QLineEdit(page(3));
    lblPic->setReadOnly(true);
    placeTwips(lblPic, QRect(1320, 3120, 3420, 285));
    Cmds[3] = addButton(page(3), 4740, 3075, 930, QStringLiteral("&Browse")); // as on page 0

    // Tab 4 "Format"
    title(4, QStringLiteral("Format"));
    auto* formatGroup = new controls::OptionButtonGroup(this);
    // Seven format rows starting at 600 twips, 360 apart, so the last one sits at 2760.
    const std::array<std::pair<const char*, const char*>, 7> formats = {{
        {"BMP", "24bit"}, {"JPG", "24bit"}, {"TGA", "32bit"}, {"GIF", "8bit"},
        {"TIF", "32bit"}, {"PNG", "24bit"}, {"PSD", "24bit"},
    }};
    for (int i = 0; i < 7; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Format[k] = addOption(4, formatGroup, 2520, 600 + 360 * i, QString::fromLatin1(formats[k].first));
        // The bit-depth label sits 30 twips below its button's top so that it lines up with the
        // caption.
        addLabel(4, 3480, 630 + 360 * i, QString::fromLatin1(formats[k].second));
        connect(Format[k], &controls::SkinnedControl::Click, this, [this, i] { logic_->clickFormat(i); refreshLater(); });
    }
    addLabel(4, 1680, 3240, QStringLiteral("Select graphic format for video captures."));

    // Tab 5 "Print"
    title(5, QStringLiteral("Print Options"));
    // Starts empty at a fixed width of 4560 twips; refresh fills it from c.Label9.
    Label9 = addLabel(5, 1005, 480, QString(), {}, 4560);
    Label9->setObjectName(QStringLiteral("Label9"));
    addLabel(5, 240, 960, QStringLiteral("Select Default Printer"));
    List1 = new QListWidget(page(5));
    List1->setObjectName(QStringLiteral("List1"));
    // Why the list is empty, when the print service could not be asked.
    List1Note = new QLabel(List1->viewport());
    List1Note->setObjectName(QStringLiteral("List1Note"));
    List1Note->setWordWrap(true);
    List1Note->setAlignment(Qt::AlignCenter);
    List1Note->hide();
    (new QVBoxLayout(List1->viewport()))->addWidget(List1Note);
    placeTwips(List1, QRect(240, 1200, 3375, 1140));
    List1->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: #3875d7; color: white; }"));
    // The printer is the selected row: a row deselected with Ctrl+click
    // leaves none, though it stays the list's current row.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        // Ignores the selection changes that refresh makes itself.
        if (refreshing_)
            return;
        const QList<QListWidgetItem*> selected = List1->selectedItems();
        // Reports -1 when no row is selected, otherwise the selected row.
        logic_->printerSelected(selected.isEmpty() ? -1 : List1->row(selected.front()));
    });
    Cmds[2] = addButton(page(5), 240, 2640, 3375, QStringLiteral("Set &Default Printer"));
    // The two boxes sit under the preview rather than beside its foot (the
    // design's 3240): "Print in B&W" runs wider in our font than the room
    // left of the preview.
    addCheck(5, QStringLiteral("check8"), 240, 3540, QStringLiteral("High Quality Printing"));
    addCheck(5, QStringLiteral("check9"), 2520, 3540, QStringLiteral("Print in B&W"), QStringLiteral("Print in grayscale."));
    addLabel(5, 3840, 480, QStringLiteral("Align Graphic:"));
    cmbAlign = new QComboBox(page(5));
    cmbAlign->setObjectName(QStringLiteral("cmbAlign"));
    cmbAlign->addItems(options::alignmentEntries());
    placeTwips(cmbAlign, QRect(3840, 720, 2505, 315));
    picPreview = new QLabel(page(5));
    picPreview->setObjectName(QStringLiteral("picPreview"));
    setBackColor(picPreview, 0xFFFFFF);
    placeTwips(picPreview, QRect(3840, 1200, 2505, 2255));
    // A 15-twip focus target at x = 7670 twips, past the page's 6615-twip width, so it takes the
    // focus without being seen.
    Co = new QWidget(page(5));
    Co->setFocusPolicy(Qt::StrongFocus);
    placeTwips(Co, QRect(7670, 0, 15, 15));
    // activated fires only on a user's choice, not when refresh calls setCurrentIndex.
    connect(cmbAlign, &QComboBox::activated, this, [this](int index) {
        logic_->alignChosen(index);
        refresh();
        Co->setFocus(); // the list gives up the focus after every choice
    });

    // Tab 6 "Timed Capture"
    title(6, QStringLiteral("Video Timed Capture"));
    addLabel(6, 570, 720, QStringLiteral("Auto Capture one or multiple videos."),
             QStringLiteral("Auto Capture one or multiple videos."));
    addLabel(6, 4560, 360, QStringLiteral("Auto Capture"));
    // ON and OFF at tops 600 and 960 twips; the form decides how the two relate.
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        AutoCaptureOnOff[k] = addCheck(6, {}, 4560, 600 + 360 * i,
                                       i == 0 ? QStringLiteral("Auto Capture ON") : QStringLiteral("Auto Capture OFF"),
                                       i == 0 ? QStringLiteral("This will turn ON the auto capture mode.") : tipOff);
        connect(AutoCaptureOnOff[k], &controls::SkinnedControl::Click, this,
                [this, i] { logic_->clickAutoCaptureOnOff(i); refreshLater(); });
    }
    auto* capGroup = new controls::OptionButtonGroup(this);
    addLabel(6, 240, 1200, QStringLiteral(" Set Auto Capture time rate."), tipMulti);
    addLabel(6, 240, 1500, QStringLiteral("Auto Capture every [ ? ] seconds, using AutoName and AutoFrame folder."));
    // The caption is empty and the width is cut to 300 twips, leaving only the button beside the
    // slider.
    AutoCap1 = addOption(6, capGroup, 240, 2040, QString(), tipKeypad);
    AutoCap1->resize(twipsToPixels(300), AutoCap1->height());
    addLabel(6, 600, 1800, QStringLiteral("Every"));
    // The slider and the number box share the Seconds pair. A change to either goes through the
    // form, and refresh then moves the other.
    addSlider(6, options::Pair::Seconds, 600, 2040, 3735);
    addNumberBox(6, options::Pair::Seconds, 1200, 1770);
    addLabel(6, 1900, 1800, QStringLiteral("Seconds."));
    LblTime = addLabel(6, 4680, 2280, QString(), {}, 975);
    addLabel(6, 4500, 2520, QStringLiteral("(hour/minutes/seconds)"), tipOff);
    addLabel(6, 240, 2520, QStringLiteral(" Set Auto Capture frame rate."));
    addLabel(6, 240, 2760, QStringLiteral("Auto Capture every [ ? ] frame, using AutoName and AutoFrame folder."));
    AutoCap2 = addOption(6, capGroup, 240, 3400, QString());
    AutoCap2->resize(twipsToPixels(300), AutoCap2->height());
    addLabel(6, 600, 3100, QStringLiteral("Every"));
    addSlider(6, options::Pair::Frames, 600, 3400, 3735)->setToolTip(QString());
    platform::setTag(*HSlider[0], tipMulti);
    addNumberBox(6, options::Pair::Frames, 1200, 3070);
    addLabel(6, 1900, 3100, QStringLiteral("  Frames."));
    addLabel(6, 4500, 3440, QStringLiteral("(not supported by .wmv)"), tipOff);
    platform::setTag(*HSlider[1], tipKeypad);
    connect(AutoCap1, &controls::SkinnedControl::Click, this, [this] { logic_->clickAutoCap(1); refreshLater(); });
    connect(AutoCap2, &controls::SkinnedControl::Click, this, [this] { logic_->clickAutoCap(2); refreshLater(); });

    // Tab 7 "Watermark"
    FontLabel = addLabel(7, 360, 120, QString(), {}, 5850);
    addLabel(7, 360, 560, QStringLiteral("Enter Text to go on captures."));
    Text1 = new QTextEdit(page(7));
    placeTwips(Text1, QRect(360, 840, 5895, 1035));
    // textChanged also fires on setPlainText during refresh, so the guard keeps refresh's echo
    // from reaching the form.
    connect(Text1, &QTextEdit::textChanged, this, [this] {
        if (!refreshing_)
            logic_->setText1(Text1->toPlainText());
    });
    ColorBox = new QLabel(page(7));
    ColorBox->setFrameShape(QFrame::Box);
    placeTwips(ColorBox, QRect(5740, 1920, 255, 255));
    Cmds[5] = addButton(page(7), 360, 2280, 1935, QStringLiteral("&Font  && Shadow"));
    Label14 = addLabel(7, 360, 2680, QString(), {}, 900);
    Label15 = addLabel(7, 1320, 2680, QString(), {}, 1300);
    addLabel(7, 2760, 2400, QStringLiteral("Use Watermark"));
    addLabel(7, 2760, 3075, QStringLiteral("Auto or Manual"));
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Yes/No and Auto/Manual sit side by side at left edges 2760 and 3600 twips.
        xpcheckbox3[k] = addCheck(7, {}, 2760 + 840 * i, 2640, i == 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
        xpcheckbox4[k] = addCheck(7, {}, 2760 + 840 * i, 3315, i == 0 ? QStringLiteral("Auto") : QStringLiteral("Manual"),
                                  i == 0 ? QStringLiteral("Each capture will have the same text watermark.")
                                         : QStringLiteral("You will need to add a watermark for each capture manually."));
        connect(xpcheckbox3[k], &controls::SkinnedControl::Click, this, [this, i] { logic_->clickUseWatermark(i); refreshLater(); });
        connect(xpcheckbox4[k], &controls::SkinnedControl::Click, this, [this, i] { logic_->clickWatermarkBatch(i); refreshLater(); });
    }
    addLabel(7, 4800, 2280, QStringLiteral("Watermark Position:"));
    addLabel(7, 4800, 2580, QStringLiteral("Left"));
    addLabel(7, 5640, 2580, QStringLiteral("Top"));
    addSlider(7, options::Pair::Left, 4800, 2880, 735);
    addSlider(7, options::Pair::Top, 5640, 2880, 735);
    addNumberBox(7, options::Pair::Left, 4860, 3240);
    addNumberBox(7, options::Pair::Top, 5700, 3240);
    // A box with no caption; LabelShadow beside it carries the shadow text and colour.
    addCheck(7, QStringLiteral("xpcheckbox5"), 360, 3000, QString());
    LabelShadow = addLabel(7, 700, 3020, QString(), {}, 1200);
    addCheck(7, QStringLiteral("WordWrapCheck"), 360, 3315, QStringLiteral("Use Wordwrap?"),
             QStringLiteral("If the watermark is too long, it will wrap it to the next line down."));

    // Saves first and closes after, so closeEvent reads the newly saved fade setting.
    connect(Cmds[0], &controls::Button_XP::Click, this, [this] {
        logic_->SaveOptions();
        close();
    });
    connect(Cmds[1], &controls::Button_XP::Click, this, [this] { logic_->chooseFolder(this); refresh(); });
    connect(Cmds[2], &controls::Button_XP::Click, this, [this] { logic_->SetDefaultPrinter(this); refresh(); });
    connect(Cmds[3], &controls::Button_XP::Click, this, [this] { logic_->ChooseBackgroundPicture(this); refresh(); });
    // The form opens the font dialog and calls back when it finishes, and the dialog is redrawn
    // then.
    connect(Cmds[5], &controls::Button_XP::Click, this, [this] { logic_->openFontDialog(this, [this] { refresh(); }); });
}

// Redraws once the event loop returns, so the skinned control's self-update comes before the
// form's values are shown.
void Options::refreshLater()
{
    // A skinned box changes its own value after its click handler; show the
    // logic's values once it has.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

// Shows the watermark text in the stored font and colour; a size of zero or less falls back to 10
// points.
void Options::applyText1Font()
{
    QFont font(state_.SFontName);
    font.setPointSizeF(state_.SFontSize > 0 ? state_.SFontSize : 10);
    font.setBold(state_.SFontBold);
    font.setItalic(state_.SFontItalic);
    Text1->setFont(font);
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Text, platform::oleToColor(static_cast<platform::OleColor>(state_.sFontColor)));
    Text1->setPalette(palette);
}

// Copies the form's snapshot onto every widget, one way only. refreshing_ stays true throughout so
// that signal handlers ignore the changes it makes.
void Options::refresh()
{
    refreshing_ = true;
    const OptionControls& c = logic_->controls();
    const auto setCheck = [this](const char* name, int value) {
        if (auto* box = checks_.value(QString::fromLatin1(name)))
            box->setValue(value);
    };
    setCheck("Check1", c.Check1);
    setCheck("check2", c.check2);
    setCheck("check3", c.check3);
    setCheck("check4", c.check4);
    setCheck("check5", c.check5);
    setCheck("check6", c.check6);
    setCheck("check8", c.check8);
    setCheck("check9", c.check9);
    setCheck("check10", c.check10);
    setCheck("check12", c.check12);
    setCheck("check13", c.check13);
    setCheck("check15", c.check15);
    setCheck("xpcheckbox1", c.xpcheckbox1);
    setCheck("xpcheckbox2", c.xpcheckbox2);
    setCheck("xpcheckbox5", c.xpcheckbox5);
    setCheck("WordWrapCheck", c.WordWrapCheck);
    // Looks up check3 without a null check, relying on buildTabs having added it.
    checks_.value(QStringLiteral("check3"))->setEnabled(c.check3Enabled);
    for (std::size_t i = 0; i < 2; ++i) {
        AutoCaptureOnOff[i]->setValue(c.AutoCaptureOnOff[i]);
        xpcheckbox3[i]->setValue(c.xpcheckbox3[i]);
        xpcheckbox4[i]->setValue(c.xpcheckbox4[i]);
    }
    Option1->setValue(c.Option1);
    Option2->setValue(c.Option2);
    Option1->setEnabled(c.OptionFolderEnabled);
    Option2->setEnabled(c.OptionFolderEnabled);
    LblFolder->setEnabled(c.LblFolderEnabled);
    Cmds[1]->setEnabled(c.LblFolderEnabled);
    // Compares before setting so that the user's cursor is not reset on every keystroke while they
    // type.
    if (LblFolder->text() != c.LblFolder)
        LblFolder->setText(c.LblFolder);
    for (std::size_t i = 0; i < 3; ++i) {
        OpThumb[i]->setValue(c.OpThumb[i]);
        OpPic[i]->setValue(c.OpPic[i]);
    }
    for (std::size_t i = 0; i < Format.size(); ++i)
        Format[i]->setValue(c.Format[i]);
    AutoCap1->setValue(c.AutoCap1);
    AutoCap2->setValue(c.AutoCap2);
    lblPic->setText(c.lblPic);
    for (std::size_t i = 0; i < 4; ++i) {
        HSlider[i]->setValue(c.HSlider[i]);
        if (Box[i]->text() != c.Box[i])
            Box[i]->setText(c.Box[i]);
    }
    LblTime->setText(c.LblTime);

    Label9->setText(c.Label9);
    // The list is rebuilt only when its row count changes.
    if (List1->count() != c.List1.size()) {
        List1->clear();
        List1->addItems(c.List1);
    }
    // Row -1 clears the current row; clearSelection also drops any selection. The selection
    // handler ignores both while refreshing_ is true.
    List1->setCurrentRow(c.List1Index);
    if (c.List1Index < 0)
        List1->clearSelection();
    List1Note->setText(c.List1Note);
    List1Note->setVisible(!c.List1Note.isEmpty());
    cmbAlign->setCurrentIndex(c.cmbAlign);
    // Stretched to the label's size regardless of aspect ratio; a null preview leaves the previous
    // pixmap in place.
    if (!c.preview.isNull())
        picPreview->setPixmap(QPixmap::fromImage(
            c.preview.scaled(picPreview->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));

    FontLabel->setText(c.FontLabel);
    if (Text1->toPlainText() != c.Text1)
        Text1->setPlainText(c.Text1);
    applyText1Font();
    Label14->setText(c.Label14);
    // The form decides per label whether it is bold; the rest of the font is kept.
    QFont f14 = Label14->font();
    f14.setBold(c.Label14Bold);
    Label14->setFont(f14);
    Label15->setText(c.Label15);
    QFont f15 = Label15->font();
    f15.setBold(c.Label15Bold);
    Label15->setFont(f15);
    setBackColor(ColorBox, c.ColorBox);
    LabelShadow->setText(c.LabelShadow);
    QPalette shadow = LabelShadow->palette();
    shadow.setColor(QPalette::WindowText, platform::oleToColor(c.LabelShadowColor));
    LabelShadow->setPalette(shadow);
    refreshing_ = false;
}

void Options::keyPressEvent(QKeyEvent* event)
{
    // Escape closes without saving.
    if (event->key() == Qt::Key_Escape) {
        close(); // closes without saving
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs on every close path, including Save, Escape and a window close.
void Options::closeEvent(QCloseEvent* event)
{
    // The fade follows the setting as it is now: "&Save Options" may just
    // have switched it.
    if (Shadow != nullptr)
        Shadow->setFadeOutOnClose(state_.FadeOuts ? controls::kCloseFadeMs : 0);
    // Restores the normal cursor in case a wait cursor is showing.
    platform::DefaultCursor();
    // A fading close comes here twice: once when asked, once after the fade.
    if (!closedSent_) {
        // The flag stops the second pass of a fading close from emitting closed again.
        closedSent_ = true;
        emit closed();
    }
    QWidget::closeEvent(event);
}

} // namespace marlo::captures
