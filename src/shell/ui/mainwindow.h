#pragma once

#include "shell/appstate.h"

#include <QMainWindow>

class QMdiArea;

namespace marlo::shell {

// The main window: the multiple-document parent of the video window, the
// gallery and the capture windows. Loading it runs the start-up load.
class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(AppState& state, QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdi_; }

private:
    AppState& state_;
    QMdiArea* mdi_;
};

} // namespace marlo::shell
