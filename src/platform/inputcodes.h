#pragma once

// The codes that mouse and key events carry to their handlers, in the classic
// numbering the windows use.

#include <Qt>

namespace marlo::platform {

// Button codes of mouse events: 1 left, 2 right, 4 middle,
// added together when several are held.
int buttonCode(Qt::MouseButtons buttons);
int buttonCode(Qt::MouseButton button);

// Shift codes: 1 Shift, 2 Ctrl, 4 Alt, added together.
int shiftCode(Qt::KeyboardModifiers modifiers);

// Key codes of KeyDown and KeyUp (the classic virtual-key numbers: letters and
// digits as their upper-case character, Space 32, Enter 13, ...); 0 for a key
// without one.
int keyCode(int qtKey);

// True for Shift, Ctrl, Alt and the other pure modifier keys.
bool isModifierKey(int qtKey);

} // namespace marlo::platform
