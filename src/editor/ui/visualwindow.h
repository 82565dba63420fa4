#pragma once

// The visual editor window: a thin view over VisualSession. At most one
// exists; VisualEditorWindows opens it from the graphic tools' "Edit".

#include "captures/ui/fullscreenwindow.h"
#include "editor/ui/colorreswindow.h"
#include "editor/ui/toolswindow.h"
#include "editor/visualsession.h"
#include "shell/appstate.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace marlo::editor {

// The working picture's view: draws shown() by the display rule, scaled once
// per picture.
class EffectView : public QWidget {
public:
    explicit EffectView(QWidget* parent, bool thumbnail);
    void setPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    QPixmap cached_;
    QRect target_;
    bool thumbnail_;
};

class Visual : public QWidget {
    Q_OBJECT

public:
    Visual(shell::AppState& state, const QImage& picture);
    VisualSession& session() { return session_; }

    void ShowAnswer();
    void ReAnswer(int index);

    // The dialogs and views the editor has open, for tests.
    ColorRes* colorRes() const { return colorRes_.data(); }
    captures::FullS* fullScreen() const { return fullScreen_.data(); }
    QLineEdit* answer(int row) const { return Answer[row]; }
    QSlider* slider(int row) const { return TScrolls[row]; }
    QLineEdit* folderBox() const { return LblFolder; }
    // Row i's apply button (ImageBut for rows 0..5, EffectBut for 6..11) and
    // the four edge filters' (Sobel, Prewitt, Shift, Edge).
    QPushButton* applyButton(int row) const { return row < 6 ? ImageBut[row] : EffectBut[row - 6]; }
    QPushButton* filterButton(int index) const { return filterButtons_[index]; }
    EffectView* effectView() const { return Effect; }
    QWidget* gauge() const { return StatGauge; }
    QWidget* gaugeFill() const { return StatGaugeFill; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button(const QString& caption, const QString& tip, QRect twips, QWidget* parent = nullptr);
    void showPictures();
    void setBusy(bool busy);
    void CheckClipboard();
    void Accept();
    void SaveSettings();
    void LoadSettings();
    void OpenGraphic();
    void ColorResolution();
    void ViewFullScreen();
    void GetFilt();

    shell::AppState& state_;
    VisualSession session_;
    EffectView* Effect = nullptr;
    EffectView* Original = nullptr;
    EffectView* Undos = nullptr;
    QWidget* StatGaugeFill = nullptr;
    QWidget* StatGauge = nullptr;
    std::array<QSlider*, kAdjustmentRows> TScrolls{};
    std::array<QLineEdit*, kAdjustmentRows> Answer{};
    std::array<QPushButton*, 6> ImageBut{};
    std::array<QPushButton*, 6> EffectBut{};
    std::array<QPushButton*, 4> filterButtons_{}; // Command12 .. Command15
    std::array<QRadioButton*, 2> Option1{};
    std::array<QRadioButton*, 4> Option2{};
    std::array<QRadioButton*, 2> Option3{};
    QSlider* Angle = nullptr;
    QLabel* AnswerAngle = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command3 = nullptr;      // "&Paste"
    QPushButton* ViewClip_Button = nullptr;
    QLineEdit* LblFolder = nullptr;
    QList<QPushButton*> commands_;        // disabled while busy
    QPointer<ColorRes> colorRes_;
    QPointer<captures::FullS> fullScreen_;
};

// The editor's windows for the shell: the graphic tools, and the visual editor.
class VisualEditorWindows : public EditorWindowsImpl {
public:
    VisualEditorWindows(shell::AppState& state, QWidget* mainWindow);
    ~VisualEditorWindows() override;
    void loadVisual() override;
    void unloadVisual() override;
    Visual* visual() { return visual_.data(); }

private:
    shell::AppState& state_;
    QPointer<Visual> visual_;
};

} // namespace marlo::editor
