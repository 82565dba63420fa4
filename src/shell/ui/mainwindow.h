#pragma once

#include "shell/appstate.h"
#include "shell/services.h"

#include <QMainWindow>

class QMdiArea;

namespace marlo::shell {

// The main window: the multiple-document parent of the video window, the
// gallery and the capture windows. Loading it runs the start-up load.
class Main : public QMainWindow, public MainHost {
    Q_OBJECT
public:
    explicit Main(AppState& state, QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdi_; }

    // MainHost
    void setStatus(int index, const QString& text) override;
    QString status(int index) const override;
    void setCmdsEnabled(int index, bool enabled) override;
    void setCmd2Enabled(int index, bool enabled) override;
    void setCmd3Enabled(int index, bool enabled) override;
    QWidget* window() override { return this; }
    QMdiArea* mdiArea() override { return mdi_; }

private:
    AppState& state_;
    QMdiArea* mdi_;
};

} // namespace marlo::shell
