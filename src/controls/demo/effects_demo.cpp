// A window that opens message-style windows with their drop shadow and fades,
// for trying the window effects by hand.
//
//   effects_demo                 shows the launcher window
//   effects_demo --message       also opens one message window at once
//   effects_demo --no-fadeouts   starts with FadeOuts off
//   effects_demo --shot-in FILE  opens a message and writes the screen half-way
//                                through its fade-in, then quits
//   effects_demo --shot-out FILE the same half-way through its fade-out

#include "controls/windowdrag.h"
#include "controls/windoweffects.h"
#include "platform/twips.h"

#include <QApplication>
#include <QTimer>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QVBoxLayout>

using namespace marlo::controls;
using marlo::platform::twipsToPixels;

namespace {

// A small borderless window in the message window's size, moved by dragging
// its background and closed by its "x".
class MessageLike : public QWidget
{
public:
    MessageLike(const QString& title, const QString& text, bool fadeOuts)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setWindowTitle(title);
        setFixedSize(twipsToPixels(7500), twipsToPixels(2910));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(46, 52, 64));
        pal.setColor(QPalette::WindowText, QColor(230, 230, 230));
        setPalette(pal);
        setAutoFillBackground(true);

        auto* heading = new QLabel(title, this);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setGeometry(twipsToPixels(360), twipsToPixels(480), twipsToPixels(6765), twipsToPixels(300));
        auto* body = new QLabel(text, this);
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        body->setGeometry(twipsToPixels(480), twipsToPixels(960), twipsToPixels(6495), twipsToPixels(1455));
        auto* end = new QPushButton(QStringLiteral("x"), this);
        end->setFlat(true);
        end->setGeometry(twipsToPixels(7200), twipsToPixels(360), twipsToPixels(255), twipsToPixels(360));
        connect(end, &QPushButton::clicked, this, &QWidget::close);

        (new WindowDragger(this))->watch(this);
        shadow_ = applyWindowEffects(this, WindowKind::ErrFrm, fadeOuts);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        move(screen.center() - rect().center());
    }

    ucShadow* shadow() const { return shadow_; }

private:
    ucShadow* shadow_ = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();

    QWidget launcher;
    launcher.setWindowTitle(QStringLiteral("Window effects"));
    auto* layout = new QVBoxLayout(&launcher);
    auto* fadeOuts = new QCheckBox(QStringLiteral("Use Window Fade."), &launcher);
    fadeOuts->setChecked(!args.contains(QStringLiteral("--no-fadeouts")));
    auto* open = new QPushButton(QStringLiteral("Show a message"), &launcher);
    auto* status = new QLabel(&launcher);
    layout->addWidget(fadeOuts);
    layout->addWidget(open);
    layout->addWidget(status);
    launcher.setGeometry(40, 40, 240, 130);

    int count = 0;
    MessageLike* last = nullptr;
    const auto openMessage = [&] {
        ++count;
        auto* message = new MessageLike(QStringLiteral("Success!"),
                                        QStringLiteral("Message %1. Drag it by its background; "
                                                       "close it with the x.").arg(count),
                                        fadeOuts->isChecked());
        last = message;
        message->show();
        status->setText(message->shadow()->IsLayered() ? QStringLiteral("per-pixel alpha: yes")
                                                       : QStringLiteral("per-pixel alpha: no"));
        QTextStream(stdout) << "IsLayered " << message->shadow()->IsLayered() << " IsSysFadeEnabled "
                            << message->shadow()->IsSysFadeEnabled() << Qt::endl;
    };
    QObject::connect(open, &QPushButton::clicked, &launcher, openMessage);
    launcher.show();
    if (args.contains(QStringLiteral("--message")))
        openMessage();

    // Screen pictures half-way through a fade, taken by the program itself so
    // that the moment is exact.
    const auto screenShot = [](const QString& file) {
        QApplication::exit(QGuiApplication::primaryScreen()->grabWindow(0).save(file) ? 0 : 1);
    };
    const qsizetype inAt = args.indexOf(QStringLiteral("--shot-in"));
    if (inAt > 0 && inAt + 1 < args.size()) {
        const QString file = args.at(inAt + 1);
        QTimer::singleShot(800, &launcher, [&, file] {
            openMessage();
            QTimer::singleShot(250, &launcher, [=] { screenShot(file); });
        });
    }
    const qsizetype outAt = args.indexOf(QStringLiteral("--shot-out"));
    if (outAt > 0 && outAt + 1 < args.size()) {
        const QString file = args.at(outAt + 1);
        QTimer::singleShot(800, &launcher, [&, file] { openMessage(); });
        QTimer::singleShot(2000, &launcher, [&, file] {
            last->close();
            QTimer::singleShot(200, &launcher, [=] { screenShot(file); });
        });
    }
    return QApplication::exec();
}
