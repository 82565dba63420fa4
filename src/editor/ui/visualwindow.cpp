#include "editor/ui/visualwindow.h"

#include "controls/windowdrag.h"
#include "editor/handback.h"
#include "platform/cursors.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "shell/capturehost.h"
#include "shell/services.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>

namespace marlo::editor {

namespace {

QRect pixels(QRect twips)
{
    return QRect(platform::twipsToPixels(twips.topLeft()), platform::twipsToPixels(twips.size()));
}

template <typename W>
W* placed(W* widget, QRect twips)
{
    widget->setGeometry(pixels(twips));
    return widget;
}

QLabel* label(QWidget* parent, const QString& text, QRect twips)
{
    auto* l = placed(new QLabel(text, parent), twips);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

QImage clipboardPicture()
{
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull() || !sizeAllowed(picture.width(), picture.height()))
        return {};
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

EffectView::EffectView(QWidget* parent, bool thumbnail)
    : QWidget(parent)
    , thumbnail_(thumbnail)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EffectView::setPicture(const QImage& picture)
{
    picture_ = picture;
    cached_ = QPixmap();
    update();
}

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
        target_ = thumbnail_ ? rect() : effectPlacement(picture_.size(), size());
        cached_ = QPixmap::fromImage(picture_.size() == target_.size()
                                         ? picture_
                                         : picture_.scaled(target_.size(), Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation));
    }
    painter.drawPixmap(target_.topLeft(), cached_);
}

QPushButton* Visual::button(const QString& caption, const QString& tip, QRect twips)
{
    auto* b = placed(new QPushButton(caption, this), twips);
    platform::setTag(*b, tip);
    commands_.append(b);
    return b;
}

Visual::Visual(shell::AppState& state, const QImage& picture)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , state_(state)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Visual Editor"));
    setFixedSize(platform::twipsToPixels(QSize(9645, 7575)));
    setStyleSheet(QStringLiteral("Visual { background: #404040; } QRadioButton, QCheckBox { color: white; }"));
    auto* Picture1 = placed(new QWidget(this), QRect(75, 405, 9495, 7095));
    Picture1->setStyleSheet(QStringLiteral("background: black;"));
    auto* panel = placed(new QWidget(this), QRect(0, 0, 9645, 330));
    panel->setStyleSheet(QStringLiteral("background: #202060;"));
    auto* LblTitle = label(this, QStringLiteral("Visual Edit Tools"), QRect(480, 60, 8685, 195));
    label(this, QStringLiteral("Visual Editor"), QRect(240, 240, 1560, 300));
    label(this, QStringLiteral("Video Capture"), QRect(1545, 1080, 1380, 240));

    Effect = placed(new EffectView(this, false), QRect(240, 1440, 3975, 2760));
    Original = placed(new EffectView(this, true), QRect(240, 4905, 1935, 1575));
    Undos = placed(new EffectView(this, true), QRect(2280, 4905, 1935, 1575));
    auto* dragger = new controls::WindowDragger(this);
    dragger->watch(panel);
    dragger->watch(LblTitle);
    dragger->watch(Effect);

    auto checkpoint = [this](void (VisualPictures::*step)()) { session_.checkpoint(step); };
    connect(button(QString(), QStringLiteral("Set this change as the  'Undo To'. "), QRect(240, 1080, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::set); });
    label(this, QStringLiteral("Set"), QRect(540, 1080, 600, 255));
    connect(button(QString(), QStringLiteral("Go back to the last change."), QRect(3960, 1080, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::back); });
    label(this, QStringLiteral("Back"), QRect(3400, 1080, 540, 255));
    connect(button(QString(), QStringLiteral("You can always go back to this original as the 'Undo To'."),
                   QRect(240, 4560, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::original); });
    label(this, QStringLiteral("Original"), QRect(540, 4560, 900, 255));
    connect(button(QString(), QStringLiteral("Go back to this after undesired effect."), QRect(3960, 4560, 270, 255)),
            &QPushButton::clicked, this, [=] { checkpoint(&VisualPictures::undoTo); });
    label(this, QStringLiteral("Undo To"), QRect(3000, 4560, 900, 255));

    label(this, QStringLiteral("Progress"), QRect(7755, 2940, 1485, 240));
    StatGauge = placed(new QWidget(this), QRect(7755, 3210, 1485, 140));
    StatGauge->setStyleSheet(QStringLiteral("background: #303030; border: 1px solid gray;"));
    StatGaugeFill = new QWidget(StatGauge);
    StatGaugeFill->setStyleSheet(QStringLiteral("background: #3060ff;"));
    StatGaugeFill->setGeometry(0, 0, 0, StatGauge->height());

    connect(button(QStringLiteral("&Accept"),
                   QStringLiteral("Accept effect and create it. You must still save it once it's loaded."),
                   QRect(7815, 6645, 735, 330)),
            &QPushButton::clicked, this, [this] { Accept(); });
    connect(placed(new QPushButton(QStringLiteral("&Cancel"), this), QRect(8640, 6645, 705, 330)),
            &QPushButton::clicked, this, [this] { close(); });
    connect(button(QStringLiteral("&S"), QStringLiteral("Save Image, Filters, Effects settings."),
                   QRect(3600, 240, 330, 255)),
            &QPushButton::clicked, this, [this] { SaveSettings(); });
    connect(button(QStringLiteral("&L"), QStringLiteral("Load Filters, Effects settings."), QRect(3960, 240, 330, 255)),
            &QPushButton::clicked, this, [this] { LoadSettings(); });

    // The twelve rows.
    label(this, QStringLiteral("Image"), QRect(5520, 240, 900, 255));
    label(this, QStringLiteral("Effects"), QRect(5535, 4320, 900, 255));
    const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ -]?[0-9]*")), this);
    for (int i = 0; i < kAdjustmentRows; ++i) {
        const int top = i < 6 ? 600 + 360 * i : 4680 + 360 * (i - 6);
        label(this, QString::fromLatin1(kRows[i].caption), QRect(4300, top, 995, 255))
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TScrolls[i] = placed(new QSlider(Qt::Horizontal, this), QRect(5310, top, 1095, 255));
        TScrolls[i]->setRange(kRows[i].minimum, kRows[i].maximum);
        TScrolls[i]->setValue(kRows[i].start);
        Answer[i] = placed(new QLineEdit(this), QRect(i == 5 ? 6495 : 6510, top, 495, 255));
        Answer[i]->setValidator(digits);
        connect(TScrolls[i], &QSlider::valueChanged, this, [this, i](int value) {
            session_.rows.setValue(i, value);
            if (!Answer[i]->hasFocus())
                Answer[i]->setText(QString::number(value));
        });
        connect(Answer[i], &QLineEdit::editingFinished, this, [this, i] {
            session_.rows.setFromText(i, Answer[i]->text());
            TScrolls[i]->setValue(session_.rows.value(i));
            Answer[i]->setText(blankSigned(session_.rows.value(i)));
        });
        connect(button(QString(), QStringLiteral("Click to Apply"), QRect(7110, top, 270, 255)),
                &QPushButton::clicked, this, [this, i] {
                    GetFilt();
                    if (session_.applyRow(i))
                        ReAnswer(i);
                });
    }

    // Filters and one-step commands.
    auto* directions = new QButtonGroup(this);
    const char* dirNames[2] = {"Horizontal", "Vertical"};
    for (int i = 0; i < 2; ++i) {
        Option1[i] = placed(new QRadioButton(QString::fromLatin1(dirNames[i]), this), QRect(7560, 600 + 240 * i, 1500, 240));
        directions->addButton(Option1[i]);
    }
    Option1[0]->setChecked(true);
    auto* compass = new QButtonGroup(this);
    const char* compassNames[4] = {"East", "West", "North", "South"};
    for (int i = 0; i < 4; ++i) {
        Option2[i] = placed(new QRadioButton(QString::fromLatin1(compassNames[i]), this),
                            QRect(7560 + 900 * (i % 2), 1140 + 240 * (i / 2), 900, 240));
        compass->addButton(Option2[i]);
    }
    Option2[2]->setChecked(true);
    const char* filterNames[4] = {"Sobel", "Prewitt", "Shift", "Edge"};
    for (int i = 0; i < 4; ++i) {
        label(this, QString::fromLatin1(filterNames[i]), QRect(7560, 1680 + 300 * i, 900, 255));
        connect(button(QString(), QStringLiteral("Click to Apply - Pick direction first."),
                       QRect(8460, 1680 + 300 * i, 270, 255)),
                &QPushButton::clicked, this, [this, i] {
                    GetFilt();
                    session_.applyFilter(i);
                });
    }
    struct OneStep { const char* caption; const char* tip; EditResult (*op)(const QImage&, const Progress&); };
    const OneStep steps[] = {
        {"Stre&tch", "Stretch", &stretchIntensity}, {"&B/W", "Black and white - grayscale", &grayscale},
        {"&Invert", "Invert", &invert}, {"&Reverse", "Reverse", &reverse}, {"&Flip", "Flip", &flip},
    };
    for (int i = 0; i < 5; ++i) {
        auto op = steps[i].op;
        connect(button(QString::fromLatin1(steps[i].caption), QString::fromLatin1(steps[i].tip),
                       QRect(240 + 800 * i, 6645, 760, 330)),
                &QPushButton::clicked, this, [this, op] { session_.run(op, true); });
    }
    const int quarter[3] = {9000, 27000, 18000};
    const char* quarterNames[3] = {"90", "270", "180"};
    for (int i = 0; i < 3; ++i) {
        const int angle = quarter[i];
        connect(button(QString::fromLatin1(quarterNames[i]), QString(), QRect(7560 + 560 * i, 4680, 520, 300)),
                &QPushButton::clicked, this, [this, angle] {
                    session_.run([angle](const QImage& p, const Progress& pr) {
                        return rotate(p, angle, true, qRgb(255, 255, 255), pr);
                    }, false);
                });
    }
    Angle = placed(new QSlider(Qt::Horizontal, this), QRect(7560, 5100, 1400, 255));
    Angle->setRange(-3600, 3600);
    AnswerAngle = label(this, QStringLiteral("0"), QRect(8960, 5100, 600, 255));
    connect(Angle, &QSlider::valueChanged, this, [this](int v) { AnswerAngle->setText(blankSigned(v)); });
    Check1 = placed(new QCheckBox(QStringLiteral("Resize to fit?"), this), QRect(7560, 5400, 1700, 255));
    connect(button(QString(), QStringLiteral("Click to Apply"), QRect(9240, 5400, 270, 255)), &QPushButton::clicked,
            this, [this] {
                const int angle = Angle->value() * 10;
                const bool resize = Check1->isChecked();
                if (session_.run([angle, resize](const QImage& p, const Progress& pr) {
                        return rotate(p, angle, resize, qRgb(255, 255, 255), pr);
                    }, false))
                    ReAnswer(kAngleIndex);
            });

    // Clipboard.
    connect(button(QStringLiteral("&Copy"), QString(), QRect(240, 4220, 700, 300)), &QPushButton::clicked, this,
            [this] {
                QGuiApplication::clipboard()->setImage(session_.pictures.Effect);
                session_.pictures.Lead1 = session_.pictures.Effect;
            });
    Command3 = button(QStringLiteral("&Paste"), QString(), QRect(980, 4220, 700, 300));
    connect(Command3, &QPushButton::clicked, this, [this] {
        const QImage under = clipboardPicture();
        const int mode = Option3[0]->isChecked() ? 0 : 1;
        if (!under.isNull())
            session_.run([under, mode](const QImage& p, const Progress& pr) { return underlay(p, under, mode, pr); },
                         true);
    });
    auto* tile = new QButtonGroup(this);
    Option3[0] = placed(new QRadioButton(QStringLiteral("Tile"), this), QRect(1760, 4220, 700, 300));
    Option3[1] = placed(new QRadioButton(QStringLiteral("Stretch"), this), QRect(2460, 4220, 1000, 300));
    tile->addButton(Option3[0]);
    tile->addButton(Option3[1]);
    Option3[0]->setChecked(true);
    ViewClip_Button = button(QStringLiteral("A&dd Clipboard"), QString(), QRect(4440, 6645, 1600, 330));
    connect(ViewClip_Button, &QPushButton::clicked, this, [this] { session_.startPreview(clipboardPicture()); });

    connect(button(QStringLiteral("Open Different &Graphic File To Edit"), QStringLiteral("Load new graphic to edit."),
                   QRect(3000, 7080, 3600, 330)),
            &QPushButton::clicked, this, [this] { OpenGraphic(); });
    LblFolder = label(this, QString(), QRect(240, 7140, 2700, 285));

    connect(&session_, &VisualSession::changed, this, [this] { showPictures(); });
    connect(&session_, &VisualSession::busyChanged, this, [this](bool busy) { setBusy(busy); });
    connect(&session_, &VisualSession::progress, this, [this](int thousandths) {
        StatGaugeFill->resize(thousandths * StatGauge->width() / 1000, StatGauge->height());
    });
    connect(&session_, &VisualSession::failed, this, [this](const QString& text) {
        if (state_.services.messages != nullptr)
            state_.services.messages->show({QStringLiteral("Error"), text, false, true, this});
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { CheckClipboard(); });

    const QString folder = state_.Settings != nullptr
        ? state_.Settings->GetSetting(state_.SettingsSection, QStringLiteral("OldFolder2"),
                                      state_.ProgramFolder + QStringLiteral("/AutoSave"))
        : state_.ProgramFolder + QStringLiteral("/AutoSave");
    LblFolder->setText(folder.trimmed());
    if (!state_.ToolTip)
        for (QPushButton* b : commands_)
            b->setToolTip(QString());

    session_.load(picture);
    session_.pictures.Lead1 = clipboardPicture();
    ShowAnswer();
    CheckClipboard();
}

void Visual::showPictures()
{
    Effect->setPicture(session_.shown());
    Original->setPicture(session_.pictures.Original);
    Undos->setPicture(session_.pictures.Undos);
}

void Visual::setBusy(bool busy)
{
    busy ? platform::HourglassCursor() : platform::DefaultCursor();
    StatGaugeFill->resize(0, StatGauge->height());
    for (QPushButton* b : commands_)
        b->setEnabled(!busy);
    if (!busy)
        CheckClipboard();
}

void Visual::CheckClipboard()
{
    const bool has = !clipboardPicture().isNull() && !session_.busy();
    Command3->setEnabled(has);
    Option3[0]->setEnabled(has);
    Option3[1]->setEnabled(has);
    ViewClip_Button->setEnabled(has);
    ViewClip_Button->setText(has ? QStringLiteral("A&dd Clipboard") : QStringLiteral("Clipboard Empt&y"));
}

void Visual::GetFilt()
{
    session_.FilterDirection = Option1[0]->isChecked() ? 0 : 1;
    for (int i = 0; i < 4; ++i)
        if (Option2[i]->isChecked())
            session_.FilterCompass = i;
}

void Visual::ShowAnswer()
{
    for (int i = 0; i < kAdjustmentRows; ++i)
        Answer[i]->setText(blankSigned(session_.rows.value(i)));
    session_.rows.showAnswer();
}

void Visual::ReAnswer(int index)
{
    if (index == kAngleIndex) {
        Angle->setValue(0);
        return;
    }
    session_.rows.reAnswer(index);
    TScrolls[index]->setValue(session_.rows.value(index));
    Answer[index]->setText(QString::number(session_.rows.value(index)));
}

void Visual::Accept()
{
    if (session_.busy())
        return;
    session_.endPreview();
    platform::HourglassCursor();
    PictureHandBack(session_.pictures.Effect, state_);
    platform::DefaultCursor();
    close();
}

void Visual::SaveSettings()
{
    const QString path = state_.ProgramFolder + QLatin1Char('/') + QString::fromLatin1(kSettingsFileName);
    QString error;
    if (writeAdjustmentSettings(path, session_.rows.values(), &error))
        QMessageBox::information(this, QStringLiteral(" SAVED! "), QStringLiteral("  The settings have been saved.  "));
    else if (state_.services.messages != nullptr)
        state_.services.messages->show({QStringLiteral("Error"), path + QStringLiteral("    ") + error, false, true, this});
}

void Visual::LoadSettings()
{
    const QString path = state_.ProgramFolder + QLatin1Char('/') + QString::fromLatin1(kSettingsFileName);
    applyLoadedSettings(session_.rows, readAdjustmentSettings(path));
    for (int i = 0; i < kAdjustmentRows; ++i) {
        TScrolls[i]->setValue(session_.rows.value(i));
        Answer[i]->setText(QString::number(session_.rows.value(i)));
    }
}

void Visual::OpenGraphic()
{
    if (session_.busy() || state_.services.fileDialogs == nullptr)
        return;
    const QString start = LblFolder->text();
    shell::FileDialogRequest request;
    request.title = QString::fromLatin1(kOpenGraphicTitle);
    request.filter = QStringLiteral("Graphic Files (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.jpeg;*.gif;*.BMP;*.JPG;*.JPEG;*.GIF");
    request.initialFolder = start;
    request.fileName = start;
    request.defaultSuffix = QStringLiteral("jpg");
    request.mustExist = true;
    request.owner = this;
    const QStringList chosen = state_.services.fileDialogs->choose(request);
    if (chosen.isEmpty())
        return;
    QString error;
    const QImage picture = loadGraphicFile(chosen.front(), &error);
    if (picture.isNull()) {
        if (state_.services.messages != nullptr)
            state_.services.messages->show({QStringLiteral("Error"),
                                            QString::fromLatin1(kOpenGraphicError) + QStringLiteral("    ") + error,
                                            false, true, this});
        return;
    }
    state_.CurrentFileName = chosen.front();
    if (state_.Settings != nullptr)
        state_.Settings->SaveSetting(state_.SettingsSection, QStringLiteral("OldFolder2"), chosen.front());
    LblFolder->setText(chosen.front().trimmed());
    session_.load(picture);
    ShowAnswer();
}

void Visual::closeEvent(QCloseEvent* event)
{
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
    delete visual_.data();
}

void VisualEditorWindows::loadVisual()
{
    if (visual_) {
        visual_->raise();
        visual_->activateWindow();
        return;
    }
    state_.VisualReady = false;
    shell::CaptureView* view = state_.services.captures != nullptr && state_.services.captures->windows != nullptr
        ? state_.services.captures->windows->activeCapture()
        : nullptr;
    const QImage picture = view != nullptr ? view->picture() : QImage();
    if (picture.isNull()) {
        if (state_.services.messages != nullptr)
            state_.services.messages->show({QStringLiteral("Error Opening Graphic"),
                                            QStringLiteral(" Is the video window on top?  If so, click on a capture "
                                                           "so the visual editor can see it."),
                                            false, true, nullptr});
        return;
    }
    visual_ = new Visual(state_, picture.convertToFormat(QImage::Format_RGB32));
    visual_->show();
    state_.VisualReady = true;
}

void VisualEditorWindows::unloadVisual()
{
    if (visual_)
        visual_->close();
    state_.VisualReady = false;
}

} // namespace marlo::editor
