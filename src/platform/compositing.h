#pragma once

// What the desktop offers for window effects: whether top-level windows can
// be translucent pixel by pixel (a compositing manager is at work), and
// whether the desktop wants animations.

class QScreen;

namespace marlo::platform {

// True when top-level windows on `screen` can have per-pixel alpha: on X11
// when the screen's compositing manager selection has an owner, on Wayland
// always, elsewhere (offscreen, minimal) never. Asks the display server each
// time, so a compositing manager started or stopped later is noticed.
// A null screen means the primary screen.
bool perPixelAlphaAvailable(const QScreen* screen = nullptr);

// The desktop's animation setting where the desktop keeps one (KDE's
// kdeglobals, GTK's settings.ini), True otherwise.
bool desktopAnimationsEnabled();

} // namespace marlo::platform
