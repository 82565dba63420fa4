/*
 * Owns the program's single menu panel and single quick-toggle panel, making a fresh one on each
 * open and deleting the old one. openMenu records the mode, builds a Menus, places it and sets its
 * captions and ticks, then starts an application-wide event filter. That filter closes the menu
 * when the pointer enters the main window's MDI area.
 */
#include "shell/ui/popuppanels.h"

#include "controls/windowdrag.h"
#include "platform/twips.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/menuswindow.h"
#include "shell/ui/powerwindow.h"

#include <QApplication>
#include <QMdiArea>

namespace marlo::shell {

using platform::pixelsToTwips;

namespace {

QPoint toTwips(QPoint pixels) { return {pixelsToTwips(pixels.x()), pixelsToTwips(pixels.y())}; }

} // namespace

PopupPanels::PopupPanels(AppState& state, Main& main, MenuActions& actions, QObject* parent)
    : QObject(parent)
    , state_(state)
    , main_(main)
    , actions_(actions)
{
    // The main window's menu opens from Image3, with no target window.
    main_.form().openPopupMenu = [this] { openMenu(MenuModes::Main, nullptr, main_.Image3); };
}

PopupPanels::~PopupPanels()
{
    if (watching_)
        qApp->removeEventFilter(this);
    delete menus_.data();
    delete power_.data();
}

Menus* PopupPanels::menus() const { return menus_.data(); }

Power* PopupPanels::power() const { return power_.data(); }

void PopupPanels::openMenu(int mode, QWidget* window, QWidget* icon)
{
    // One panel at a time: a fresh one for each use.
    closeMenu();
    // unload only closes the old panel; deleting it here removes it at once, and the QPointer then
    // reads null.
    delete menus_.data();
    state_.MenuMode = static_cast<std::int16_t>(mode);
    // The main window's and the capture windows' menus belong to the main
    // window; the video window's has no owner.
    auto* panel = new Menus(state_, actions_, mode == MenuModes::Video ? nullptr : &main_);
    menus_ = panel;
    MenusLogic& logic = panel->logic();
    logic.setTarget(window);

    QPoint child;
    if (window != nullptr)
        child = toTwips(controls::hostWindow(window)->pos());
    // The place comes from the mode, the main window and the target's host window (0, 0 without
    // one); on Wayland it is replaced by the icon's bottom-left corner.
    QPoint place = menuPlaceTwips(mode, toTwips(main_.pos()), child);
    if (Menus::placedAsPopup() && icon != nullptr)
        place = toTwips(icon->mapToGlobal(QPoint(0, icon->height())));
    const std::array<QString, kMenuRows> rows = menuCaptions(mode);
    logic.InitTheForm(static_cast<float>(place.x()), static_cast<float>(place.y()), rows[0], rows[1], rows[2],
                      rows[3], rows[4]);
    if (mode == MenuModes::Main) {
        panel->setCheckVisible(4, false);
    } else if (mode == MenuModes::Video) {
        for (int row = 0; row < 4; ++row)
            panel->setCheckVisible(row, false);
        // Video mode ticks one size row: player size mode 3 ticks row 1; modes outside 2 to 5 tick
        // none.
        const int sizeRow = actions_.playerSizeMode() - 2;
        if (sizeRow >= 0 && sizeRow < 4)
            panel->setCheckVisible(sizeRow, true);
    }
    // Installed once and removed in the destructor.
    if (!watching_) {
        watching_ = true;
        qApp->installEventFilter(this);
    }
    panel->show();
    panel->raise();
}

void PopupPanels::closeMenu()
{
    if (Menus* panel = menus_.data())
        panel->unload();
}

void PopupPanels::openControlPanel()
{
    delete power_.data();
    // LeftBack is passed only as the strip Power places itself beside.
    auto* panel = new Power(state_, &main_, main_.LeftBack);
    power_ = panel;
    panel->show();
}

bool PopupPanels::eventFilter(QObject* watched, QEvent* event)
{
    // The pointer over the main window's client area or a window in it
    // closes the panel without running a command.
    Menus* panel = event->type() == QEvent::Enter ? menus_.data() : nullptr;
    // Only Enter events matter, and only while a panel is shown; the event always goes on
    // unhandled.
    if (panel != nullptr && panel->isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QMdiArea* area = main_.mdiArea();
        if (widget != nullptr && area != nullptr && (widget == area || area->isAncestorOf(widget)))
            closeMenu();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace marlo::shell
