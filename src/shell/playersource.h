#pragma once

#include "platform/player/memorysource.h"
#include "shell/appstate.h"

namespace marlo::platform {
class VideoPlayer;
}

namespace marlo::shell {

// Stops the player and lets go of its source: a byte array is reset and
// PlayerBytes emptied to one element; a memory block is read back, reset and
// freed; a file is reset.
void ReleasePlayerSource(AppState& state, platform::VideoPlayer& player);

// Gives the player the whole file named by CurrentVideo as its memory source,
// after releasing its source. A missing or unreadable file leaves the player
// without a source and shows nothing; a read that comes up short shows the
// system's error number. A file larger than `cap` is not read into memory: the
// player keeps playing it from its file.
void LoadVideoIntoMemory(AppState& state, platform::VideoPlayer& player,
                         qint64 cap = platform::kMemorySourceCap);

} // namespace marlo::shell
