// A window with every skinned control, for trying them by hand.
//
//   controls_demo                 shows the window
//   controls_demo --grab FILE     writes a picture of the window and quits
//   controls_demo --sheet FILE    writes every picture strip, enlarged, and quits

#include "controls/boxcontrols.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "skinart.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

using namespace marlo::controls;

namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #9a9a9a; font-weight: bold;"));
    return label;
}

class DemoWindow : public QWidget
{
public:
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Skinned controls"));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(24, 24, 24));
        pal.setColor(QPalette::WindowText, QColor(200, 200, 200));
        setPalette(pal);
        setAutoFillBackground(true);

        auto* layout = new QVBoxLayout(this);
        log_ = new QLabel(QStringLiteral(" "), this);
        log_->setMinimumWidth(520);

        layout->addWidget(heading(QStringLiteral("Title-bar buttons"), this));
        auto* titleRow = new QHBoxLayout;
        for (int kind = 0; kind < 5; ++kind)
            addPictureButton(titleRow, new xptopbuttons(this), kind, QStringLiteral("top"));
        titleRow->addSpacing(12);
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
        connect(disableBox_, &xpcheckbox::Click, this, [this] {
            // The click shows the value from before it.
            setPictureButtonsEnabled(disableBox_->Value() == 2);
        });
        auto* ticked = addCheckBox(boxes, 1, QStringLiteral("A box set to the third state"));
        ticked->setValue(1);
        auto* off = addCheckBox(boxes, 2, QStringLiteral("A disabled box"));
        off->setValue(2);
        off->setEnabled(false);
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
    }

private:
    void note(const QString& text) { log_->setText(text); }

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
        connect(button, &PictureButton::Click, button, [button] { button->setToggle(!button->Toggle()); });
    }

    xpcheckbox* addCheckBox(QGridLayout* grid, int row, const QString& text)
    {
        auto* box = new xpcheckbox(this);
        box->setFixedSize(17, 17);
        box->setBackColor(0x181818);
        grid->addWidget(box, row, 0);
        grid->addWidget(new QLabel(text, this), row, 1);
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
    std::vector<PictureButton*> pictureButtons_;
};

// Every strip, enlarged, one under the other.
QImage stripSheet(int zoom)
{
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
    QImage checkRow(16 * 12, 16, QImage::Format_ARGB32_Premultiplied);
    checkRow.fill(Qt::transparent);
    {
        QPainter p(&checkRow);
        for (int i = 0; i < 12; ++i)
            p.drawImage(i * 16, 0, check, 0, i * 16, 16, 16);
    }
    strips.push_back(checkRow);
    strips.push_back(skin::optionButtonStrip());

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
    const qsizetype sheetAt = args.indexOf(QStringLiteral("--sheet"));
    if (sheetAt > 0 && sheetAt + 1 < args.size())
        return stripSheet(3).save(args.at(sheetAt + 1)) ? 0 : 1;

    DemoWindow window;
    window.show();
    const qsizetype grabAt = args.indexOf(QStringLiteral("--grab"));
    if (grabAt > 0 && grabAt + 1 < args.size()) {
        const QString file = args.at(grabAt + 1);
        QTimer::singleShot(200, &window, [&window, file] {
            QApplication::exit(window.grab().save(file) ? 0 : 1);
        });
    }
    return QApplication::exec();
}
