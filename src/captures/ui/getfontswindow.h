#pragma once

// The watermark font dialog: font, style and size lists, the preview, the
// colours and the shadow settings. Modal to the options dialog; hides itself
// on Save or Cancel and hands the chosen font back through `finished`.

#include "captures/getfonts.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace marlo::controls {
class xpcheckbox;
} // namespace marlo::controls

namespace marlo::captures {

class GetFonts : public QWidget {
    Q_OBJECT

public:
    GetFonts(shell::AppState& state, QWidget* owner);

    GetFontsForm& logic() { return logic_; }

signals:
    // After Save or Cancel (FontDialogCancelled tells which); the dialog then
    // closes itself.
    void finished(const FontChoice& font);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void finish();

    shell::AppState& state_;
    GetFontsForm logic_;
    bool refreshing_ = false;
    bool finished_ = false;

    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label9 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QListWidget* List3 = nullptr;
    QLabel* Label1 = nullptr;
    std::array<controls::xpcheckbox*, 2> UseShadowYesNo{};
    std::array<QLineEdit*, 3> boxes_{};
    QComboBox* TextStyleCB = nullptr;
    QLabel* PicBackColor = nullptr;
    QLabel* BorderBackColor = nullptr;
};

} // namespace marlo::captures
