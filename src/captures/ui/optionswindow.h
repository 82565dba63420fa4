/*
 * Declares the options dialog widget, which owns its OptionsForm through a unique_ptr and builds
 * its controls onto numbered tab pages with a family of add helpers. Each helper takes a tab index
 * and a left/top position, and the number box and slider helpers also take an options::Pair of
 * settings. The widget keeps raw pointers to the built controls as fields, grouped in fixed-size
 * arrays where several belong together. Key presses and the close event are handled by the dialog
 * itself, and closed() is its signal to the owner.
 */
#pragma once

// The options dialog: eight tabs of settings, borderless, modal to the main
// window. It shows the values of OptionsForm and passes every change to it.

#include "captures/options.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QStackedWidget;
class QTabBar;
class QTextEdit;

namespace marlo::controls {
class Button_XP;
class xpcheckbox;
class xpradiobutton;
class OptionButtonGroup;
class ucShadow;
} // namespace marlo::controls

namespace marlo::captures {

// The sample picture the print preview places on the page.
QImage samplePrintPicture();

// The caller supplies the AppState by reference and it must outlive the dialog, since state_ is
// held as a reference.
class Options : public QWidget {
    Q_OBJECT

public:
    // `owner` is the main window; the dialog centres itself on it. The
    // printers come from the print system unless `askPrinters` is given.
    Options(shell::AppState& state, QWidget* owner, PrinterQuestion askPrinters = {});

    // Dereferences logic_ without a check, so it is only valid while logic_ holds a form.
    OptionsForm& logic() { return *logic_; }
    // Returns the tab bar field, which stays nullptr until the tabs have been built.
    QTabBar* tabs() const { return VideoSoftIndexTab1; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* page(int index) const;
    // The tip defaults to an empty string, so a control built without one gets no tooltip text
    // from this call.
    controls::xpcheckbox* addCheck(int tab, const QString& name, int left, int top, const QString& text,
                                   const QString& tip = {});
    controls::xpradiobutton* addOption(int tab, controls::OptionButtonGroup* group, int left, int top,
                                       const QString& text, const QString& tip = {});
    // A width of 0 is the default when no width is given.
    QLabel* addLabel(int tab, int left, int top, const QString& text, const QString& tip = {}, int width = 0);
    controls::Button_XP* addButton(QWidget* parent, int left, int top, int width, const QString& caption);
    // The box and the slider each take an options::Pair that selects which settings they edit.
    QLineEdit* addNumberBox(int tab, options::Pair pair, int left, int top);
    QSlider* addSlider(int tab, options::Pair pair, int left, int top, int width);
    void buildTabs();
    void refresh();
    void refreshLater();
    void applyText1Font();

    shell::AppState& state_;
    std::unique_ptr<OptionsForm> logic_;
    // Both flags start false on every new dialog.
    bool refreshing_ = false;
    bool closedSent_ = false;
    controls::ucShadow* Shadow = nullptr;

    QWidget* VideoSoftElastic1 = nullptr;
    QWidget* Picture1 = nullptr;
    QTabBar* VideoSoftIndexTab1 = nullptr;
    QStackedWidget* pages_ = nullptr;
    // Six command buttons, value-initialised to nullptr until built.
    std::array<controls::Button_XP*, 6> Cmds{};

    // Check boxes looked up by a string key, kept apart from the named arrays below.
    QMap<QString, controls::xpcheckbox*> checks_;
    std::array<controls::xpcheckbox*, 2> AutoCaptureOnOff{};
    std::array<controls::xpcheckbox*, 2> xpcheckbox3{};
    std::array<controls::xpcheckbox*, 2> xpcheckbox4{};
    controls::xpradiobutton* Option1 = nullptr;
    controls::xpradiobutton* Option2 = nullptr;
    std::array<controls::xpradiobutton*, 3> OpThumb{};
    std::array<controls::xpradiobutton*, 3> OpPic{};
    std::array<controls::xpradiobutton*, 7> Format{};
    controls::xpradiobutton* AutoCap1 = nullptr;
    controls::xpradiobutton* AutoCap2 = nullptr;
    // Four sliders and four number boxes, each array value-initialised to nullptr.
    std::array<QSlider*, 4> HSlider{};
    std::array<QLineEdit*, 4> Box{};
    QLineEdit* LblFolder = nullptr;
    QLineEdit* lblPic = nullptr;
    QLabel* LblTime = nullptr;
    QLabel* Label9 = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* List1Note = nullptr;
    QComboBox* cmbAlign = nullptr;
    QLabel* picPreview = nullptr;
    QWidget* Co = nullptr;
    QLabel* FontLabel = nullptr;
    QTextEdit* Text1 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* ColorBox = nullptr;
    QLabel* LabelShadow = nullptr;
};

} // namespace marlo::captures
