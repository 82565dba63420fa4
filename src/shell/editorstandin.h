#pragma once

#include "shell/appstate.h"

namespace marlo::shell {

// Stands in for the image editor's windows until they exist: the graphic
// tools never load and the visual editor never gets ready.
class EditorStandIn : public EditorWindows {
public:
    explicit EditorStandIn(AppState& state) : state_(state) {}

    void LTools(QWidget* frm) override { (void)frm; }
    void UnloadLTools() override { state_.ToolsOpen = false; }
    QWidget* Tools() override { return nullptr; }
    void loadVisual() override { state_.VisualReady = false; }
    void unloadVisual() override {}

private:
    AppState& state_;
};

} // namespace marlo::shell
