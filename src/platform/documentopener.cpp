#include "platform/documentopener.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

#include <memory>

namespace marlo::platform {

void openDocument(const QString& path, QObject* context, std::function<void(bool opened)> done,
                  const QString& opener)
{
    // Owned by nobody but itself: it goes when the opener has ended, so the
    // opener is never stopped with the window that asked for it.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    QPointer<QObject> guard(context);
    auto finish = [process, answer, guard](bool opened) {
        process->disconnect();
        process->deleteLater();
        if (guard && *answer)
            (*answer)(opened);
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && exitCode == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    process->start();
}

} // namespace marlo::platform
