/*
 * Builds the borderless address dialog and runs its download. Each edit of the address recomputes
 * the title prompt and the Download button's enabled state from URLDialogLogic, using only the
 * text length. Download, by button or Return, disables the button and passes the text to
 * URLDialogLogic::Download. Its callback accepts the dialog once the address opened, or otherwise
 * turns the button back on for the current text. The close button rejects the dialog.
 */
#include "video/ui/urlwindow.h"

#include "controls/cells.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "controls/windowdrag.h"
#include "controls/windoweffects.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "video/ui/stripframe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace marlo::video {

namespace {

using platform::twipsToPixels;

// Dialog size in twips; twipsToPixels converts it when the dialog is resized.
constexpr int kWidth = 6165;
constexpr int kHeight = 1110;

} // namespace

URLfrm::URLfrm(shell::AppState& state, PlayerCommands& commands, QWidget* parent)
    : controls::FadingDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , logic_(state, commands)
    , LblTitle_(new QLabel(URLDialogLogic::prompt(0), this))
    , edtURL_(new QLineEdit(this))
    , CmdOK_(new controls::Marlobutton(this))
    , Cmds0_(new controls::smallXPbuttons(this))
{
    setObjectName(QStringLiteral("URLfrm"));
    // The fades of its Shadow control (fade-in off while FadeOuts is off).
    controls::applyWindowEffects(this, controls::WindowKind::URLfrm, state.FadeOuts);
    // Dragged by its background.
    (new controls::WindowDragger(this))->watch(this);
    setWindowTitle(QStringLiteral("Download Video"));
    resize(twipsToPixels(QSize(kWidth, kHeight)));

    LblTitle_->setGeometry(QRect(twipsToPixels(QPoint(480, 60)), twipsToPixels(QSize(5205, 195))));
    QPalette palette = LblTitle_->palette();
    palette.setColor(QPalette::WindowText, QColor(210, 210, 214));
    LblTitle_->setPalette(palette);
    QFont font = LblTitle_->font();
    font.setPixelSize(11);
    LblTitle_->setFont(font);
    // Presses over the title pass through to the dialog, which the dragger watches.
    LblTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);

    Cmds0_->load({controls::SmallButtonKind::Close, true, false});
    Cmds0_->resize(twipsToPixels(QSize(165, 165)));
    // Right-aligned from the width set above, 80 twips in from the right edge.
    Cmds0_->move(width() - Cmds0_->width() - twipsToPixels(80), twipsToPixels(90));
    platform::setTag(*Cmds0_, QStringLiteral(" Close Download Window "));
    connect(Cmds0_, &controls::SkinnedControl::Click, this, &QDialog::reject);

    // The panel below the title strip.
    const int top = twipsToPixels(kStripHeightTwips);
    CmdOK_->load({0, false, QStringLiteral("Download"), controls::kCaptionRest, std::nullopt});
    CmdOK_->setGeometry(QRect(QPoint(twipsToPixels(120), top + twipsToPixels(90)), twipsToPixels(QSize(1440, 420))));
    connect(CmdOK_, &controls::SkinnedControl::Click, this, &URLfrm::download);

    edtURL_->setObjectName(QStringLiteral("edtURL"));
    edtURL_->setGeometry(QRect(QPoint(twipsToPixels(1680), top + twipsToPixels(120)), twipsToPixels(QSize(4175, 360))));
    edtURL_->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #101012; color: #e0e0e4; border: 1px solid #505058; padding: 1px 4px; }"));
    connect(edtURL_, &QLineEdit::textChanged, this, &URLfrm::addressChanged);
    connect(edtURL_, &QLineEdit::returnPressed, this, [this] {
        // Return starts a download only while the button is on, so it sends no second request
        // while one is opening or while the text rules it out.
        if (CmdOK_->Enabled())
            download();
    });

    platform::applyToolTips(*this, state.ToolTip);
}

void URLfrm::addressChanged(const QString& text)
{
    LblTitle_->setText(URLDialogLogic::prompt(text.size()));
    CmdOK_->setEnabled(URLDialogLogic::downloadEnabled(text.size()));
}

void URLfrm::download()
{
    // Download stays off while the address opens.
    CmdOK_->setEnabled(false);
    // The callback can run after the dialog is deleted; the QPointer then reads null and the
    // result is dropped.
    logic_.Download(edtURL_->text(), this, [guard = QPointer<URLfrm>(this)](bool opened) {
        URLfrm* dialog = guard.data();
        if (dialog == nullptr)
            return;
        // On failure the button follows the text as it is now, which may have changed while the
        // address opened.
        if (opened)
            dialog->accept();
        else
            dialog->CmdOK_->setEnabled(URLDialogLogic::downloadEnabled(dialog->edtURL_->text().size()));
    });
}

void URLfrm::place(QWidget* clientArea, QWidget* videoWindowFrame)
{
    if (!clientArea)
        return;
    // A global point 40 twips right of the client area's top-left; with a video window frame, y
    // moves to 40 twips below that frame's bottom edge.
    QPoint at = clientArea->mapToGlobal(QPoint(0, 0)) + QPoint(twipsToPixels(40), 0);
    if (videoWindowFrame)
        at.setY(videoWindowFrame->mapToGlobal(QPoint(0, videoWindowFrame->height())).y() + twipsToPixels(40));
    move(at);
}

void URLfrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to the address box after the base show, so typing lands there at once.
    edtURL_->setFocus();
}

void URLfrm::paintEvent(QPaintEvent*)
{
    paintStripFrame(*this, QColor(36, 36, 40));
}

} // namespace marlo::video
