#pragma once

#include "shell/menus.h"

#include <QWidget>

#include <array>

class QLabel;

namespace marlo::shell {

// The popup menu panel: a small borderless rounded panel of five rows with a
// check-mark column. Its behaviour is MenusLogic; it closes itself after a
// row's command and is deleted then.
class Menus : public QWidget, public MenusView {
    Q_OBJECT
public:
    // `owner` keeps the panel above it (the main window; none for the video
    // window's menu).
    Menus(AppState& state, MenuActions& actions, QWidget* owner);

    MenusLogic& logic() { return logic_; }
    QLabel* row(int index) const { return Label1[static_cast<std::size_t>(index)]; }
    QWidget* check(int index) const { return Check[static_cast<std::size_t>(index)]; }

    // True where the panel is a popup placed from its icon (Wayland, where a
    // window cannot place itself).
    static bool placedAsPopup();

    // MenusView
    void moveToTwips(QPoint twips) override;
    void setRowCaption(int row, const QString& text) override;
    void setCheckVisible(int row, bool visible) override;
    bool checkVisible(int row) const override;
    void setRowHighlighted(int row, bool highlighted) override;
    void hidePanel() override;
    void unload() override;
    QWidget* widget() override { return this; }

signals:
    void unloaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    MenusLogic logic_;
    std::array<QLabel*, kMenuRows> Label1{};
    std::array<QWidget*, kMenuRows> Check{};
    bool unloaded_ = false;
};

} // namespace marlo::shell
