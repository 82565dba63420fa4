// A window with every skinned control, for trying them by hand.
//
//   controls_demo                 shows the window
//   controls_demo --grab FILE     writes a picture of the window and quits
//   controls_demo --buttons       opens on the push-button page
//   controls_demo --sheet FILE    writes every picture strip, enlarged, and quits

#include "controls/boxcontrols.h"
#include "controls/buttonxp.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "skinart.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

using namespace marlo::controls;

namespace {

// Section heading for the dark first page: grey bold text on the window colour the page sets.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #9a9a9a; font-weight: bold;"));
    return label;
}

class DemoWindow : public QWidget
{
public:
    // Builds the first tab in rows: title-bar picture buttons, toggling transport, edit and tool
    // buttons, caption buttons, then a grid of check boxes and option buttons. Every control's
    // Click writes one note into log_, which is added beneath them all.
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Skinned controls"));
        QPalette pal = palette();
        // 24, 24, 24 is 0x181818, the value later passed to setBackColor of every check box and
        // option button.
        pal.setColor(QPalette::Window, QColor(24, 24, 24));
        pal.setColor(QPalette::WindowText, QColor(200, 200, 200));
        setPalette(pal);
        setAutoFillBackground(true);

        auto* layout = new QVBoxLayout(this);
        log_ = new QLabel(QStringLiteral(" "), this);
        log_->setMinimumWidth(520);

        layout->addWidget(heading(QStringLiteral("Title-bar buttons"), this));
        auto* titleRow = new QHBoxLayout;
        // Loop bounds match each family's kinds in the traits table: 5 here, 11 for the small
        // buttons, then 4, 7 and 7.
        for (int kind = 0; kind < 5; ++kind)
            addPictureButton(titleRow, new xptopbuttons(this), kind, QStringLiteral("top"));
        titleRow->addSpacing(12);
        // Front and help are not PictureButtons: they get their own notes and stay out of
        // pictureButtons_, so the disable box leaves them alone.
        auto* front = new Front(this);
        auto* help = new xphelp(this);
        connect(front, &Front::Click, this, [this] { note(QStringLiteral("Front Click")); });
        connect(help, &xphelp::Click, this, [this] { note(QStringLiteral("xphelp Click")); });
        titleRow->addWidget(front);
        titleRow->addWidget(help);
        titleRow->addSpacing(12);
        for (int kind = 0; kind < 11; ++kind)
            addPictureButton(titleRow, new smallXPbuttons(this), kind, QStringLiteral("small"));
        titleRow->addStretch();
        layout->addLayout(titleRow);

        layout->addWidget(heading(QStringLiteral("Transport, edit and tool buttons (click to toggle)"), this));
        auto* transportRow = new QHBoxLayout;
        for (int kind = 0; kind < 4; ++kind)
            addToggleButton(transportRow, new Videobuttons(this), kind, QStringLiteral("video"));
        transportRow->addSpacing(8);
        for (int kind = 0; kind < 7; ++kind)
            addToggleButton(transportRow, new VideoEditButtons(this), kind, QStringLiteral("edit"));
        transportRow->addStretch();
        layout->addLayout(transportRow);
        auto* toolRow = new QHBoxLayout;
        for (int kind = 0; kind < 7; ++kind)
            addToggleButton(toolRow, new ToolButtons(this), kind, QStringLiteral("tool"));
        toolRow->addStretch();
        layout->addLayout(toolRow);

        layout->addWidget(heading(QStringLiteral("Caption buttons (Alt+O, C, S, A, D)"), this));
        auto* captionRow = new QHBoxLayout;
        // Each caption is captured by value so its note names the button; Print Frame is the one
        // created disabled.
        for (const QString& caption : {QStringLiteral("Open videos"), QStringLiteral("Capture"),
                                       QStringLiteral("Save"), QStringLiteral("Print Frame")}) {
            auto* button = new Marlobutton(this);
            button->setCaption(caption);
            button->setEnabled(caption != QStringLiteral("Print Frame"));
            connect(button, &Marlobutton::Click, this, [this, caption] { note(caption + QStringLiteral(" Click")); });
            captionRow->addWidget(button);
        }
        captionRow->addStretch();
        layout->addLayout(captionRow);

        layout->addWidget(heading(QStringLiteral("Check boxes and option buttons"), this));
        auto* boxes = new QGridLayout;
        disableBox_ = addCheckBox(boxes, 0, QStringLiteral("Disable the picture buttons"));
        // Decides from the value before the click: at 2 the picture buttons are enabled, at any
        // other value disabled. With addCheckBox's note, this box has two Click handlers.
        connect(disableBox_, &xpcheckbox::Click, this, [this] {
            // The click shows the value from before it.
            setPictureButtonsEnabled(disableBox_->Value() == 2);
        });
        auto* ticked = addCheckBox(boxes, 1, QStringLiteral("A box set to the third state"));
        // Values 0..2 each select their own four cells in checkBoxCell, so these boxes start on
        // different pictures from the first.
        ticked->setValue(1);
        auto* off = addCheckBox(boxes, 2, QStringLiteral("A disabled box"));
        off->setValue(2);
        off->setEnabled(false);
        // Two groups of three options in grid columns 2-3 and 4-5, beside the boxes in columns
        // 0-1, with column 6 taking the stretch. Each option joins its group before its value is
        // set, the first starting true; the second group's third choice is disabled.
        for (int g = 0; g < 2; ++g) {
            auto* group = new OptionButtonGroup(this);
            for (int i = 0; i < 3; ++i) {
                auto* option = new xpradiobutton(this);
                option->setFixedSize(17, 17);
                option->setBackColor(0x181818);
                group->add(option);
                option->setValue(i == 0);
                if (g == 1 && i == 2)
                    option->setEnabled(false);
                boxes->addWidget(option, i, 2 + 2 * g);
                boxes->addWidget(new QLabel(QStringLiteral("Group %1, choice %2").arg(g + 1).arg(i + 1), this),
                                 i, 3 + 2 * g);
                connect(option, &xpradiobutton::Click, this,
                        [this, g, i] { note(QStringLiteral("Group %1 choice %2 Click").arg(g + 1).arg(i + 1)); });
            }
        }
        boxes->setColumnStretch(6, 1);
        layout->addLayout(boxes);
        layout->addWidget(log_);
        layout->addStretch(); // the push-button page sets the window's height
    }

private:
    void note(const QString& text) { log_->setText(text); }

    // Loads the kind, logs Click as "name kind", and records the button in pictureButtons_, the
    // list setPictureButtonsEnabled walks.
    void addPictureButton(QHBoxLayout* row, PictureButton* button, int kind, const QString& name)
    {
        button->load({kind, true, false});
        connect(button, &PictureButton::Click, this,
                [this, name, kind] { note(QStringLiteral("%1 %2 Click").arg(name).arg(kind)); });
        row->addWidget(button);
        pictureButtons_.push_back(button);
    }

    void addToggleButton(QHBoxLayout* row, TogglePictureButton* button, int kind, const QString& name)
    {
        addPictureButton(row, button, kind, name);
        // The button is the context object, so this connection lasts as long as the button. Qt
        // calls slots in connection order, and the note's connection is made first, so a click
        // logs first and then flips Toggle.
        connect(button, &PictureButton::Click, button, [button] { button->setToggle(!button->Toggle()); });
    }

    xpcheckbox* addCheckBox(QGridLayout* grid, int row, const QString& text)
    {
        auto* box = new xpcheckbox(this);
        box->setFixedSize(17, 17);
        box->setBackColor(0x181818);
        grid->addWidget(box, row, 0);
        grid->addWidget(new QLabel(text, this), row, 1);
        // The text is captured so the note names the box and the Value that Click sees.
        connect(box, &xpcheckbox::Click, this,
                [this, box, text] { note(text + QStringLiteral(": Click sees Value %1").arg(box->Value())); });
        return box;
    }

    void setPictureButtonsEnabled(bool enabled)
    {
        for (PictureButton* button : pictureButtons_)
            button->setEnabled(enabled);
    }

    QLabel* log_ = nullptr;
    xpcheckbox* disableBox_ = nullptr;
    // Every title-bar, small, transport, edit and tool picture button, in creation order; the
    // window is their parent.
    std::vector<PictureButton*> pictureButtons_;
};

// ---------------------------------------------------------------- push buttons

// A 32 x 32 bitmap on black (the default mask colour): a film frame.
QImage filmPicture(QColor body, QColor hole)
{
    // RGB32 has no alpha, so the black fill stays as opaque pixels of the mask colour around the
    // frame.
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.fillRect(4, 6, 24, 20, body);
    p.fillRect(9, 10, 14, 12, QColor(250, 250, 250));
    p.fillRect(10, 11, 12, 10, QColor(80, 150, 220));
    p.fillRect(10, 17, 12, 4, QColor(70, 160, 70));
    // x runs 6, 11, 16, 21, 26: five 2 x 2 holes in the top and in the bottom band of the 24 x 20
    // body.
    for (int x = 6; x < 27; x += 5) {
        p.fillRect(x, 7, 2, 2, hole);
        p.fillRect(x, 23, 2, 2, hole);
    }
    return image;
}

// A 32 x 32 icon with its own transparency: a disk.
QImage diskIcon()
{
    // This image carries alpha, so the corners outside the rounded body stay transparent.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 3, 26, 26), 3, 3);
    p.fillPath(body, QColor(40, 70, 150));
    p.fillRect(QRectF(8, 3, 16, 10), QColor(220, 220, 225));
    p.fillRect(QRectF(18, 5, 4, 6), QColor(40, 70, 150));
    p.fillRect(QRectF(7, 17, 18, 12), QColor(245, 245, 245));
    p.setPen(QColor(160, 160, 170));
    for (int y = 20; y < 28; y += 3)
        p.drawLine(9, y, 23, y);
    return image;
}

// A panel showing a picture of its own, for buttons with a see-through face.
class PicturePanel : public QWidget, public FormPictureHost
{
public:
    // Paints a fixed 640 x 80 gradient with faint diagonal stripes and sizes the panel to it;
    // FormPicture returns the same image the panel paints.
    explicit PicturePanel(QWidget* parent) : QWidget(parent)
    {
        picture_ = QImage(640, 80, QImage::Format_RGB32);
        QPainter p(&picture_);
        QLinearGradient sky(0, 0, 640, 80);
        sky.setColorAt(0, QColor(60, 110, 170));
        sky.setColorAt(1, QColor(230, 180, 110));
        p.fillRect(picture_.rect(), sky);
        p.setPen(QPen(QColor(255, 255, 255, 70), 6));
        // Starting at x = -80 makes the first stripe run from (-80, 80) to (0, 0), so the left
        // corner is striped too.
        for (int x = -80; x < 640; x += 40)
            p.drawLine(x, 80, x + 80, 0);
        setFixedSize(picture_.size());
    }
    QImage FormPicture() const override { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        (void)event;
        QPainter p(this);
        p.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

// Indexed by button style 0..4, both for gallery rows and for the captions and names given to
// watch.
const char* const kStyleNames[] = {"Standard", "Hover raised", "Flat tint", "XP", "No frame"};

class ButtonsPage : public QWidget
{
public:
    // Builds the push-button tab: a gallery of every style in five states, a live row to click, a
    // row of picture positions, bevels and the default frame, and see-through buttons over a
    // painted panel. Every button's Click goes through watch.
    ButtonsPage()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
        pal.setColor(QPalette::WindowText, Qt::black);
        setPalette(pal);
        setAutoFillBackground(true);
        // The two film bitmaps differ only in body colour; the orange one becomes the hover
        // picture of style 2 buttons.
        film_ = ButtonPicture::bitmap(filmPicture(QColor(90, 90, 100), Qt::black));
        filmHover_ = ButtonPicture::bitmap(filmPicture(QColor(200, 120, 40), Qt::black));
        disk_ = ButtonPicture::icon(diskIcon());

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(pageHeading(QStringLiteral("Every style in every state (the states are set by hand)")));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(3);
        const QString states[] = {QStringLiteral("At rest"), QStringLiteral("Hovered"), QStringLiteral("Pressed"),
                                  QStringLiteral("Focused"), QStringLiteral("Disabled")};
        for (int c = 0; c < 5; ++c)
            grid->addWidget(new QLabel(states[c], this), 0, 1 + c, Qt::AlignHCenter);
        for (int style = 0; style < 5; ++style) {
            for (int withPicture = 0; withPicture < 2; ++withPicture) {
                // Three rows per style: style 0 puts its plain and picture buttons on rows 1 and 2
                // and leaves row 3 empty; style 4 ends on rows 13 and 14.
                const int row = 1 + style * 3 + withPicture;
                if (withPicture == 0)
                    grid->addWidget(new QLabel(QStringLiteral("%1 (style %2)").arg(kStyleNames[style]).arg(style), this),
                                    row, 0);
                for (int state = 0; state < 5; ++state)
                    grid->addWidget(galleryButton(style, withPicture != 0, state), row, 1 + state);
            }
            grid->setRowMinimumHeight(3 + style * 3, 4); // a gap between the styles
        }
        grid->setColumnStretch(6, 1);
        layout->addLayout(grid);

        layout->addWidget(pageHeading(QStringLiteral("Try them: Space and Alt+S, H, F, X, N click once")));
        auto* live = new QHBoxLayout;
        // Each "&" marks the access key the heading lists as Alt+S, H, F, X and N.
        const QString captions[] = {QStringLiteral("&Standard"), QStringLiteral("&Hover raised"),
                                    QStringLiteral("&Flat tint"), QStringLiteral("&XP"), QStringLiteral("&No frame")};
        for (int style = 0; style < 5; ++style) {
            Button_XP* b = makeButton(style, captions[style], QSize(130, 48));
            b->setPicture(film_);
            if (style == 2)
                b->setPictureHover(filmHover_);
            watch(b, QString::fromLatin1(kStyleNames[style]));
            live->addWidget(b);
        }
        live->addStretch();
        layout->addLayout(live);

        layout->addWidget(pageHeading(QStringLiteral("Picture places, sizes, icon, bevels, default frame")));
        auto* places = new QHBoxLayout;
        const QString positions[] = {QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Right"),
                                     QStringLiteral("Bottom")};
        // pos 0..3 follows PicturePositionKind: Top, Left, Right, Bottom, the order of the
        // positions array.
        for (int pos = 0; pos < 4; ++pos) {
            Button_XP* b = makeButton(3, QStringLiteral("Picture ") + positions[pos], QSize(124, 74));
            b->setPicture(film_);
            b->setPicturePosition(pos);
            watch(b, positions[pos]);
            places->addWidget(b);
        }
        Button_XP* alone = makeButton(0, QString(), QSize(48, 48));
        alone->setPicture(disk_);
        watch(alone, QStringLiteral("Icon alone"));
        places->addWidget(alone);
        Button_XP* bevel = makeButton(0, QStringLiteral("Bevel 2"), QSize(96, 40));
        bevel->setBEVEL(2);
        watch(bevel, QStringLiteral("Bevel 2"));
        places->addWidget(bevel);
        Button_XP* sunkenBevel = makeButton(1, QStringLiteral("Bevel 3, raised on hover"), QSize(120, 40));
        sunkenBevel->setBEVEL(3);
        sunkenBevel->setBEVELDEPTH(10);
        watch(sunkenBevel, QStringLiteral("Bevel 3"));
        places->addWidget(sunkenBevel);
        Button_XP* byDefault = makeButton(0, QStringLiteral("Default button"), QSize(110, 30));
        byDefault->setDefault(true);
        watch(byDefault, QStringLiteral("Default"));
        places->addWidget(byDefault);
        places->addStretch();
        layout->addLayout(places);

        layout->addWidget(pageHeading(QStringLiteral("See-through faces over a window picture (styles 0, 1, 2, 4)")));
        auto* panel = new PicturePanel(this);
        for (int i = 0; i < 4; ++i) {
            // i < 3 ? i : 4 skips style 3, giving styles 0, 1, 2 and 4.
            const int style = i < 3 ? i : 4;
            auto* b = new Button_XP(panel);
            b->setButtonStyle(style);
            b->setCaption(QString::fromLatin1(kStyleNames[style]));
            b->setForeColor(0xFFFFFF);
            b->setTransparentBG(true);
            // Placed by hand with no layout: x = 16 + 150i gives 16, 166, 316 and 466, so the last
            // 130-wide button ends at 596, and 22 + 36 = 58; both fit within 640 x 80.
            b->setGeometry(16 + i * 150, 22, 130, 36);
            watch(b, QStringLiteral("See-through ") + QString::fromLatin1(kStyleNames[style]));
        }
        layout->addWidget(panel);

        log_ = new QLabel(QStringLiteral(" "), this);
        layout->addWidget(log_);
        layout->addStretch();
    }

private:
    QLabel* pageHeading(const QString& text)
    {
        auto* label = new QLabel(text, this);
        label->setStyleSheet(QStringLiteral("color: #404040; font-weight: bold; margin-top: 6px;"));
        return label;
    }

    Button_XP* makeButton(int style, const QString& caption, QSize size)
    {
        auto* b = new Button_XP(this);
        b->setButtonStyle(style);
        b->setCaption(caption);
        b->setFixedSize(size);
        return b;
    }

    // All watched buttons share clicks_, so the count covers every button on this page.
    void watch(Button_XP* b, const QString& name)
    {
        connect(b, &Button_XP::Click, this, [this, name] {
            ++clicks_;
            log_->setText(QStringLiteral("%1 Click (%2 clicks so far)").arg(name).arg(clicks_));
        });
    }

    // A button shown in one state: the state is brought about through the
    // same events the user's hand would send.
    Button_XP* galleryButton(int style, bool withPicture, int state)
    {
        Button_XP* b = makeButton(style, QString::fromLatin1(kStyleNames[style]), QSize(118, 30));
        // With no keyboard focus, the focused look in the fourth state column comes only from the
        // focus event sent below.
        b->setFocusPolicy(Qt::NoFocus);
        if (withPicture) {
            b->setPictureSize(0);
            b->setPicture(film_);
            if (style == 2)
                b->setPictureHover(filmHover_);
        }
        const QPoint inside(6, 6);
        const auto move = [b, inside] {
            // Gives the button a pointer position of its own: the same global point the move event
            // carries, (6, 6) inside the 118 x 30 face.
            b->setPointerSource([b, inside] { return b->mapToGlobal(inside); });
            QMouseEvent event(QEvent::MouseMove, QPointF(inside), QPointF(b->mapToGlobal(inside)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(b, &event);
        };
        // 0 is left as made, 1 gets a move, 2 a move then a left press with no release, 3 a
        // focus-in event, and 4 is disabled.
        switch (state) {
        case 1:
            move();
            break;
        case 2: {
            move();
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), QPointF(b->mapToGlobal(inside)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &press);
            break;
        }
        case 3: {
            QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
            QApplication::sendEvent(b, &focus);
            break;
        }
        case 4:
            b->setEnabled(false);
            break;
        default:
            break;
        }
        return b;
    }

    ButtonPicture film_;
    ButtonPicture filmHover_;
    ButtonPicture disk_;
    QLabel* log_ = nullptr;
    int clicks_ = 0;
};

// Every strip, enlarged, one under the other.
QImage stripSheet(int zoom)
{
    // Every picture-button strip, with kinds from familyTraits, then the front, help, caption,
    // check-box and option strips: 34 + 5 = 39 images.
    std::vector<QImage> strips;
    const PictureButtonFamily families[] = {PictureButtonFamily::TopButtons, PictureButtonFamily::SmallButtons,
                                            PictureButtonFamily::VideoButtons,
                                            PictureButtonFamily::VideoEditButtons, PictureButtonFamily::ToolButtons};
    for (const PictureButtonFamily family : families) {
        for (int kind = 0; kind < familyTraits(family).kinds; ++kind)
            strips.push_back(skin::pictureButtonStrip(family, kind));
    }
    strips.push_back(skin::titleButtonStrip(TitleButton::Front));
    strips.push_back(skin::titleButtonStrip(TitleButton::Help));
    strips.push_back(skin::captionButtonStrip());
    const QImage check = skin::checkBoxStrip();
    // The check-box strip is a column of twelve 16 x 16 cells, cell i at y = 16i; they are copied
    // side by side into a 192 x 16 row.
    QImage checkRow(16 * 12, 16, QImage::Format_ARGB32_Premultiplied);
    checkRow.fill(Qt::transparent);
    {
        QPainter p(&checkRow);
        for (int i = 0; i < 12; ++i)
            p.drawImage(i * 16, 0, check, 0, i * 16, 16, 16);
    }
    strips.push_back(checkRow);
    strips.push_back(skin::optionButtonStrip());

    // Width is the widest zoomed strip plus 8. Height adds each zoomed strip plus a 4-pixel gap,
    // then 4 more; at zoom 3 a 21-pixel strip takes 67 rows.
    int width = 0;
    int height = 0;
    for (const QImage& s : strips) {
        width = std::max(width, s.width() * zoom);
        height += s.height() * zoom + 4;
    }
    QImage sheet(width + 8, height + 4, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 200, 200));
    QPainter p(&sheet);
    int y = 4;
    for (const QImage& s : strips) {
        // Each strip is scaled into its zoomed rectangle at x = 4, and y advances by the same
        // amount the height added, so the strips fill the sheet exactly.
        p.drawImage(QRect(4, y, s.width() * zoom, s.height() * zoom), s);
        y += s.height() * zoom + 4;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    // The sheet is written before any window exists and the program returns at once: 0 when the
    // image saved, 1 otherwise. indexOf above 0 skips the program name, and a file must follow the
    // flag.
    const qsizetype sheetAt = args.indexOf(QStringLiteral("--sheet"));
    if (sheetAt > 0 && sheetAt + 1 < args.size())
        return stripSheet(3).save(args.at(sheetAt + 1)) ? 0 : 1;

    QTabWidget window;
    window.setWindowTitle(QStringLiteral("Skinned controls"));
    // addTab reparents each page to the tab widget.
    window.addTab(new DemoWindow, QStringLiteral("Picture, caption, check and option controls"));
    window.addTab(new ButtonsPage, QStringLiteral("Push buttons"));
    if (args.contains(QStringLiteral("--buttons")))
        window.setCurrentIndex(1);
    // The tab widget's minimum size hint covers both pages, so the window cannot shrink below the
    // larger one.
    window.setMinimumSize(window.minimumSizeHint());
    window.show();
    const qsizetype grabAt = args.indexOf(QStringLiteral("--grab"));
    if (grabAt > 0 && grabAt + 1 < args.size()) {
        const QString file = args.at(grabAt + 1);
        // The grab waits 200 ms after show, then leaves the event loop with 0 for a saved picture
        // and 1 otherwise; the window is captured by reference, as it lives until exec returns.
        QTimer::singleShot(200, &window, [&window, file] {
            QApplication::exit(window.grab().save(file) ? 0 : 1);
        });
    }
    return QApplication::exec();
}
