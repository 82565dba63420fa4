#pragma once

#include <QColor>

class QWidget;

namespace marlo::video {

// The height of the title strip of the video list and the address dialog.
inline constexpr int kStripHeightTwips = 330;

// Paints a small borderless window of video playback: its background, the
// shaded title strip across the top and a dark edge.
void paintStripFrame(QWidget& window, const QColor& background);

} // namespace marlo::video
