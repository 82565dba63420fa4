/*
 * Builds the per-user paths as <base>/<company>/<application>: the program folder under the
 * generic data location, and the settings file (the application name plus ".conf") under the
 * generic config location. joinPath adds a "/" only when the folder lacks one.
 */
#include "platform/programfolder.h"

#include <QDir>
#include <QStandardPaths>

namespace marlo::platform {

namespace {

QString withoutTrailingSlash(QString path)
{
    // Keeps a lone "/" intact, while "a//" becomes "a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString programFolder()
{
    // AppLocalDataLocation is <data home>/<organisation>/<application>; build it
    // from our own names so it does not depend on what main() set.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return withoutTrailingSlash(joinPath(joinPath(base, QString::fromLatin1(kCompanyName)),
                                         QString::fromLatin1(kApplicationName)));
}

QString defaultSettingsFile()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return joinPath(joinPath(base, QString::fromLatin1(kCompanyName)),
                    QString::fromLatin1(kApplicationName) + QStringLiteral(".conf"));
}

QString joinPath(const QString& folder, const QString& name)
{
    // An empty folder yields the bare name, so ("", "x") gives "x", not "/x".
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace marlo::platform
