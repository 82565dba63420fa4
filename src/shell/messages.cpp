/*
 * Message display for the shell. ShowMessage hands a Message to the message service,
 * textWithReason builds error text, and MessageForm holds one message window's state. The
 * don't-show-again answer passes through AppState: ShowMessage sets MessageHasCheckBox,
 * MessageForm reads it when it is constructed, and close writes ShowMessageAgain and clears the
 * flag.
 */
#include "shell/messages.h"

#include <utility>

namespace marlo::shell {

void ShowMessage(AppState& state, QWidget* owner, const QString& title, const QString& text, bool checkBox,
                 bool modal, std::function<void()> closed)
{
    Message message;
    message.title = title;
    message.text = text;
    message.hasCheckBox = checkBox;
    message.modal = modal;
    message.owner = owner;
    ShowMessage(state, message, std::move(closed));
}

void ShowMessage(AppState& state, const Message& message, std::function<void()> closed)
{
    // The flag is only set here, never cleared, so a message without the box leaves an earlier
    // setting in place until a form closes.
    if (message.hasCheckBox)
        state.MessageHasCheckBox = true;
    if (!state.services.messages) {
        // With no service no window will close to clear the flag, so it is cleared here and
        // `closed` runs at once.
        state.MessageHasCheckBox = false;
        if (closed)
            closed();
        return;
    }
    state.services.messages->show(message, std::move(closed));
}

QString textWithReason(const QString& text, const QString& reason)
{
    if (reason.isEmpty())
        return text;
    // Example: "Cannot open" and "a.avi: not found" give "Cannot open\r\na.avi: not found".
    return text + QStringLiteral("\r\n") + reason;
}

// Whether the box shows is fixed at construction from MessageHasCheckBox; later changes to the
// flag do not reach this form.
MessageForm::MessageForm(AppState& state)
    : state_(state)
    , checkBoxVisible_(state.MessageHasCheckBox)
{
}

void MessageForm::setTitle(const QString& title)
{
    // The label passes through MessageText, so that field holds the last label set.
    state_.MessageText = title;
    title_ = state_.MessageText;
}

void MessageForm::setText(const QString& text)
{
    state_.MessageText = text;
    text_ = state_.MessageText;
}

bool MessageForm::close(int checkValue)
{
    if (closed_)
        return false;
    closed_ = true;
    // Only a message that offered the box takes an answer from it; any other
    // message leaves the user's earlier answer standing for the rest of the run.
    if (checkBoxVisible_)
        state_.ShowMessageAgain = checkValue != 2;
    // The flag is cleared on every close, box or not, so the next message starts without it unless
    // it asks for the box.
    state_.MessageHasCheckBox = false;
    return true;
}

} // namespace marlo::shell
