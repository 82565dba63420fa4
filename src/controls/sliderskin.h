#pragma once

class QSlider;

namespace marlo::controls {

// Gives a horizontal slider the program's own look: a dark groove, the part
// up to the handle in amber and a small light handle, as on the main window's
// position bar.
void skinSlider(QSlider* slider);

} // namespace marlo::controls
