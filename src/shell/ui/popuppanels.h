#pragma once

#include "shell/menus.h"
#include "shell/services.h"

#include <QObject>
#include <QPointer>

namespace marlo::shell {

class Main;
class Menus;
class Power;

// The one popup menu panel and the one quick-toggle panel of the program:
// opens the panel for the main window, the video window or a capture window,
// closes it when the pointer moves over the main window's client area or a
// window in it, and opens the quick-toggle panel.
class PopupPanels : public QObject, public PopupMenus {
    Q_OBJECT
public:
    PopupPanels(AppState& state, Main& main, MenuActions& actions, QObject* parent = nullptr);
    ~PopupPanels() override;

    // PopupMenus
    void openMenu(int mode, QWidget* window, QWidget* icon) override;
    void closeMenu() override;

    // "  Control Panel": a fresh quick-toggle panel, shown.
    void openControlPanel();

    Menus* menus() const;
    Power* power() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& state_;
    Main& main_;
    MenuActions& actions_;
    QPointer<Menus> menus_;
    QPointer<Power> power_;
    bool watching_ = false;
};

} // namespace marlo::shell
