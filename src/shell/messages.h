#pragma once

// The message window's logic and the one call every part of the program uses
// to show a message.

#include "shell/appstate.h"

#include <QString>

#include <functional>

class QWidget;

namespace marlo::shell {

// Shows a message through the message window (AppState::services). With
// `checkBox` the window offers the don't-show-again box this time. Modal
// messages are modal over `owner` (centred on the screen when there is none);
// showing never waits: `closed` runs once the user has closed the window and
// ShowMessageAgain holds the answer. Without a message service `closed` runs
// at once.
void ShowMessage(AppState& state, QWidget* owner, const QString& title, const QString& text, bool checkBox = false,
                 bool modal = true, std::function<void()> closed = {});
void ShowMessage(AppState& state, const Message& message, std::function<void()> closed = {});

// An error message's own text, then on a line of its own what went wrong
// (which file and the system's reason); the text alone when there is no
// reason.
QString textWithReason(const QString& text, const QString& reason);

// The state of one message window, from load to close; the window calls it
// and tests drive it without a screen.
class MessageForm {
public:
    explicit MessageForm(AppState& state);

    // Load: the box and its text show when MessageHasCheckBox is set.
    bool checkBoxVisible() const { return checkBoxVisible_; }

    // The two labels, filled through MessageText as the callers do.
    void setTitle(const QString& title);
    void setText(const QString& text);
    const QString& title() const { return title_; }
    const QString& text() const { return text_; }

    // The close mark turns yellow under the pointer and black again when the
    // pointer moves on over the background.
    void pointerOverCloseMark() { closeMarkHot_ = true; }
    void pointerOverBackground() { closeMarkHot_ = false; }
    bool closeMarkHot() const { return closeMarkHot_; }

    // Every way of closing (close mark, Escape, the window manager) ends here:
    // with the box shown, ShowMessageAgain = False when it is ticked (value
    // 2) and True otherwise; MessageHasCheckBox is cleared. Runs once; later
    // calls do nothing. Returns true the first time.
    bool close(int checkValue);
    bool isClosed() const { return closed_; }

private:
    AppState& state_;
    bool checkBoxVisible_ = false;
    bool closeMarkHot_ = false;
    bool closed_ = false;
    QString title_;
    QString text_;
};

} // namespace marlo::shell
