#pragma once

#include "shell/appstate.h"

#include <QImage>

namespace marlo::editor {

// Hands a new picture made by the editor (a resized capture, the visual
// editor's accepted picture) back to the rest of the program, by OpThumb read
// again from the store: 0 the gallery only, 1 a new capture window and the
// gallery, 2 a new capture window only; any other value hands nothing back.
//
// The picture travels as a value: it goes onto the clipboard as a courtesy to
// the user, but what the new capture window or the gallery get is `picture`
// itself, so an empty clipboard, or one another program changed meanwhile,
// never swaps it. A new capture window sizes itself to the picture and becomes
// the active one. The capture the picture came from is not touched.
//
// Returns the OpThumb read (also stored in state.OpThumb); nothing is handed
// back while the capture windows are not there (state.services.captures) or
// the picture is empty.
//
// `fit` (the resize command) fits a new capture window to its picture: the
// picture box and 70 x 490 twips around it; without it (the visual editor's
// Accept) the window sizes itself as a new capture does.
int PictureHandBack(const QImage& picture, shell::AppState& state, bool fit);

} // namespace marlo::editor
