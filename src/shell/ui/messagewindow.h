#pragma once

#include "controls/windoweffects.h"
#include "shell/appstate.h"
#include "shell/messages.h"

#include <QDialog>

#include <functional>

class QLabel;

namespace marlo::controls {
class xpcheckbox;
class ucShadow;
}

namespace marlo::shell {

// The message window: a small skinned window with a bold title line, the
// message, a close mark and, for some messages, the don't-show-again box.
// It is made for one message, deletes itself when closed and fades out
// however it closes.
class ErrFrm : public controls::FadingDialog {
    Q_OBJECT
public:
    // Loads the window for one message (the box shows when
    // MessageHasCheckBox is set). `owner` is the calling window, or none.
    ErrFrm(AppState& state, QWidget* owner);

    MessageForm& form() { return form_; }

    QLabel* ErrTitle = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LblEnd = nullptr;
    controls::xpcheckbox* check1 = nullptr;
    QLabel* Label2 = nullptr;
    controls::ucShadow* Shadow = nullptr;

    // Fills the two labels through MessageText.
    void setMessage(const QString& title, const QString& text);

    // Shows it modally over its owner (window-modal; application-modal
    // without one) or modeless; returns at once.
    void showMessage(bool modal);

    // Clicks the close mark.
    void clickCloseMark();

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCloseMark();

    AppState& state_;
    MessageForm form_;
};

// A system message box over `owner` (window-modal; application-modal
// without one) with an information icon and an OK button only, the title and
// the text as given; returns at once, `closed` runs once it has closed.
void showInformationBox(QWidget* owner, const QString& title, const QString& text,
                        std::function<void()> closed = {});

// The message service of the application: one ErrFrm per message, or a
// system box for an information message.
class MessageWindows : public Messages {
public:
    explicit MessageWindows(AppState& state) : state_(state) {}
    void show(const Message& message, std::function<void()> closed = {}) override;

private:
    AppState& state_;
};

} // namespace marlo::shell
