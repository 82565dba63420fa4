#pragma once

// The one call a window makes at creation to carry its drop shadow and fades.
//
//     Shadow = marlo::controls::applyWindowEffects(this, WindowKind::ErrFrm, state.FadeOuts);
//
// It places a ucShadow on the window with the window's own settings: the drop
// shadow shows only on the message window and the options dialog; every
// window fades in when shown, except that the first eight kinds below switch
// that off while FadeOuts is off; the first seven fade out over 400 ms when
// they close while FadeOuts is on.

#include "controls/ucshadow.h"

#include <QDialog>

class QWidget;

namespace marlo::controls {

enum class WindowKind {
    VideoWindow,
    ErrFrm,
    Tools,
    Viewer,
    URLfrm,
    Options,
    frmWatermark,
    VideoList,
    ColorRes,
    Resize,
    GetFonts,
    Power,
    Visual,
};

// How a kind of window uses its shadow control.
struct WindowEffectRule {
    bool shadowVisible = false;       // draws a drop shadow
    bool fadeInFollowsFadeOuts = false;  // FadeIn is switched off while FadeOuts is off
    bool fadeOutOnClose = false;      // fades out when closing while FadeOuts is on
    bool closeWaitsForFade = false;   // the close goes on only after the fade
};

WindowEffectRule windowEffectRule(WindowKind kind);

// The close fade's length.
inline constexpr int kCloseFadeMs = 400;

// Gives `form` its shadow control, set up for its kind and the FadeOuts
// setting; the control is a child of the form and goes with it. Call it
// once, at creation, before the window is first shown.
ucShadow* applyWindowEffects(QWidget* form, WindowKind kind, bool fadeOuts,
                             ShadowEnvironment environment = {});

// A dialog whose every way out fades as its close does: done() (accept(),
// reject(), Escape) hands the form to its Shadow's close fade first, which
// a dialog's own done() would pass by, as it sends no Close event. The
// result is set at once, so that exec() returns it when the fade hides the
// dialog.
class FadingDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void done(int result) override;
};

} // namespace marlo::controls
