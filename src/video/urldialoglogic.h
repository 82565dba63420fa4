#pragma once

#include "shell/appstate.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace marlo::video {

class PlayerCommands;

// The address dialog: the user types the address of a video on the network
// and Download hands it to the video window's player, which streams it.
class URLDialogLogic {
public:
    static constexpr int kShortAddress = 10;

    URLDialogLogic(shell::AppState& state, PlayerCommands& commands);

    // The prompt for an address of this length, and whether Download is
    // enabled: a longer address than 10 characters asks for the full path.
    static QString prompt(qsizetype addressLength);
    static bool downloadEnabled(qsizetype addressLength) { return addressLength > kShortAddress; }

    // Download: the player opens the address on its worker while the
    // window goes on; `done` gets true once it is open (the dialog closes),
    // or false after the error message over `owner` (the dialog stays with
    // its text). A refused address answers at once.
    void Download(const QString& address, QWidget* owner, std::function<void(bool opened)> done);

private:

    shell::AppState& state_;
    PlayerCommands& commands_;
};

} // namespace marlo::video
