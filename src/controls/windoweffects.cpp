/*
 * Turns a window kind into a rule of shadow and fade flags, and applies that rule by placing a
 * ucShadow named Shadow on the window. FadingDialog looks that child up by the same name, so that
 * its done() can run the close fade before the dialog finishes.
 */
#include "controls/windoweffects.h"

#include <QWidget>

#include <utility>

namespace marlo::controls {

WindowEffectRule windowEffectRule(WindowKind kind)
{
    WindowEffectRule rule;
    // Only the message window and the options dialog draw a drop shadow; every other kind keeps
    // the default false.
    rule.shadowVisible = kind == WindowKind::ErrFrm || kind == WindowKind::Options;
    switch (kind) {
    case WindowKind::VideoWindow:
    case WindowKind::Tools:
    case WindowKind::Viewer:
    case WindowKind::URLfrm:
    case WindowKind::Options:
    case WindowKind::frmWatermark:
        rule.fadeInFollowsFadeOuts = true;
        rule.fadeOutOnClose = true;
        rule.closeWaitsForFade = true;
        break;
    case WindowKind::ErrFrm:
        // The message window lets its close go on at once.
        rule.fadeInFollowsFadeOuts = true;
        rule.fadeOutOnClose = true;
        break;
    case WindowKind::VideoList:
        rule.fadeInFollowsFadeOuts = true;
        break;
    case WindowKind::ColorRes:
    case WindowKind::Resize:
    case WindowKind::GetFonts:
    case WindowKind::Power:
    case WindowKind::Visual:
        break;
    }
    return rule;
}

ucShadow* applyWindowEffects(QWidget* form, WindowKind kind, bool fadeOuts, ShadowEnvironment environment)
{
    if (form == nullptr)
        return nullptr;
    const WindowEffectRule rule = windowEffectRule(kind);
    auto* shadow = new ucShadow(form, std::move(environment));
    shadow->setObjectName(QStringLiteral("Shadow"));
    ucShadowStored stored;
    stored.Visible = rule.shadowVisible;
    shadow->load(stored);
    // With FadeOuts on, or for the last five kinds, setFadeIn is not called at all.
    if (!fadeOuts && rule.fadeInFollowsFadeOuts)
        shadow->setFadeIn(false);
    if (fadeOuts && rule.fadeOutOnClose)
        shadow->setFadeOutOnClose(kCloseFadeMs, rule.closeWaitsForFade);
    return shadow;
}

void FadingDialog::done(int result)
{
    setResult(result);
    // The name must match the one set in applyWindowEffects. When the shadow takes the close, the
    // lambda finishes it later with the same result; a dialog without that direct child, or whose
    // shadow declines, finishes at once.
    auto* shadow = findChild<ucShadow*>(QStringLiteral("Shadow"), Qt::FindDirectChildrenOnly);
    if (shadow != nullptr && shadow->fadeOutOnDone([this, result] { QDialog::done(result); }))
        return;
    QDialog::done(result);
}

} // namespace marlo::controls
