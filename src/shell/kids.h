#pragma once

#include "shell/appstate.h"

namespace marlo::shell {

// The registry of open capture windows. A capture window that opens raises
// KidCount, calls RedimKids and then AddKid with itself; one that closes lowers
// KidCount, calls RemoveKid with itself and then RedimKids.
//
// Windows may close in any order, so the registry works by identity: AddKid
// takes the first free slot and RedimKids never drops a live entry, moving it
// into a free slot that stays.

// Resizes Kids to indexes 0..KidCount, keeping every live entry.
void RedimKids(AppState& state);

// Registers a window in a free slot. Returns 0.
std::int16_t AddKid(AppState& state, KidHandle child);

// Frees every slot that holds the window; returns the number of slots freed
// (the caller hides its hint label when any was).
int RemoveKid(AppState& state, KidHandle child);

} // namespace marlo::shell
