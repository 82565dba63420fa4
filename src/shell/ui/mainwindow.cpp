#include "shell/ui/mainwindow.h"

#include "platform/programfolder.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "shell/startup.h"

#include <QMdiArea>

namespace marlo::shell {

Main::Main(AppState& state, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , mdi_(new QMdiArea(this))
{
    setWindowTitle(QString::fromLatin1(platform::kApplicationName));
    setCentralWidget(mdi_);
    setAcceptDrops(true);
    resize(platform::twipsToPixels(QSize(12000, 8000)));

    LoadSettings(state_, [this](bool on) { platform::applyToolTips(*this, on); });
}

void Main::setStatus(int, const QString&) {}
QString Main::status(int) const { return {}; }
void Main::setCmdsEnabled(int, bool) {}
void Main::setCmd2Enabled(int, bool) {}
void Main::setCmd3Enabled(int, bool) {}

} // namespace marlo::shell
