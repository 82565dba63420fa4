/*
 * Implements the watermark text dialog: a frameless, application-modal window that deletes itself
 * when closed. Every edit of the text goes to WatermarkTextLogic, and the Save button's enabled
 * state is read back from the logic after each change. Save hands the current text to the logic
 * and closes; Enter does the same through the button only while Save is enabled. Escape and the
 * close button close without saving, and every close resets the cursor and emits closed().
 */
#include "captures/ui/watermarkwindow.h"

#include "captures/ui/chrome.h"
#include "controls/cells.h"
#include "controls/windoweffects.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/cursors.h"
#include "platform/olecolor.h"
#include "platform/tooltips.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace marlo::captures {

namespace wd = watermarkdialog;

frmWatermark::frmWatermark(shell::AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , state_(state)
    , logic_(state)
{
    // Deleted on close, so a pointer to the dialog must not be used after closed() has been
    // emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Enter Watermark Text"));
    setBackColor(this, 0x5C5C5C);
    setFixedSize(platform::twipsToPixels(wd::kClientSize));
    // The fades of its Shadow control (fade-in off while FadeOuts is off).
    controls::applyWindowEffects(this, controls::WindowKind::frmWatermark, state_.FadeOuts);

    Picture1 = new TitlePanel(this);
    placeTwips(Picture1, wd::kTitlePanel);
    Image1 = new QLabel(Picture1);
    Image1->setPixmap(titleIcon());
    placeTwips(Image1, wd::kIcon);
    LblTitle = makeTitleLabel(Picture1, watermarkDialogTitle());
    placeTwips(LblTitle, wd::kTitle);
    fitTitleFont(LblTitle);
    Cmds0 = new controls::smallXPbuttons(Picture1);
    Cmds0->load({controls::SmallButtonKind::Close, true, false});
    placeTwips(Cmds0, wd::kClose);
    platform::setTag(*Cmds0, QStringLiteral("Cancel and Close. "));
    connect(Cmds0, &controls::SkinnedControl::Click, this, &QWidget::close);

    Picture2 = new QWidget(this);
    setBackColor(Picture2, 0x4A4A4A);
    placeTwips(Picture2, wd::kEditPanel);
    edtURL = new QLineEdit(Picture2);
    placeTwips(edtURL, wd::kEdit);
    // The edit box gets a black base with grey text.
    QPalette palette = edtURL->palette();
    palette.setColor(QPalette::Base, platform::oleToColor(0));
    palette.setColor(QPalette::Text, platform::oleToColor(0x808080));
    edtURL->setPalette(palette);
    edtURL->setFrame(true);
    platform::setTag(*edtURL, QStringLiteral("Enter the wartermark text to place on captures."));

    CmdOK = new controls::Marlobutton(Picture2);
    controls::MarlobuttonStored stored;
    stored.Caption = QStringLiteral("Save");
    // Save starts disabled until the logic accepts the typed text.
    stored.Enabled = false;
    CmdOK->load(stored);
    placeTwips(CmdOK, wd::kSave);
    platform::setTag(*CmdOK, QStringLiteral("Save Watermark."));

    connect(edtURL, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The logic sees each change before the button reads saveEnabled, so the enabled state
        // always matches the latest text.
        logic_.textChanged(text);
        CmdOK->setEnabled(logic_.saveEnabled());
    });
    connect(CmdOK, &controls::SkinnedControl::Click, this, [this] {
        // The text is read at click time and saved before the dialog closes.
        logic_.save(edtURL->text());
        close();
    });
    connect(edtURL, &QLineEdit::returnPressed, this, [this] {
        // Enter goes through the same Click path as the button, and only while saving is allowed.
        if (logic_.saveEnabled())
            CmdOK->Click();
    });

    auto* dragger = new WindowDragger(this);
    dragger->watch(this);
    dragger->watch(Picture1);
    dragger->watch(LblTitle);

    platform::applyToolTips(*this, state_.ToolTip);
    platform::DefaultCursor();

    // Centred on the primary screen's available area; with no screen it keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edtURL->setFocus();
}

void frmWatermark::keyPressEvent(QKeyEvent* event)
{
    // Escape closes without saving.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmWatermark::closeEvent(QCloseEvent* event)
{
    // Runs on every way of closing: the Save button, the close button and Escape.
    platform::DefaultCursor();
    emit closed();
    QWidget::closeEvent(event);
}

} // namespace marlo::captures
