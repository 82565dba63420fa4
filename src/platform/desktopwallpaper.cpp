// GIO first: its headers use names that Qt's keywords would replace.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "platform/desktopwallpaper.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace marlo::platform {

namespace {

// The runner that really starts programs, handed out by systemProgramRunner as one shared static
// instance.
class SystemRunner : public ProgramRunner {
public:
    // Waits up to timeoutMs for the start and then up to timeoutMs again for the end, so one run
    // can take about twice the time-out. A program still running is killed and given one more
    // second. Its result keeps finished false and no output.
    ProgramResult run(const QString& program, const QStringList& arguments, int timeoutMs) override
    {
        ProgramResult result;
        QProcess process;
        process.start(program, arguments);
        result.started = process.waitForStarted(timeoutMs);
        if (!result.started)
            return result;
        result.finished = process.waitForFinished(timeoutMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished(1000);
            return result;
        }
        // A program that crashed counts as exit code -1, so runChecked reports it as failed.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = process.readAllStandardOutput();
        result.errorOutput = process.readAllStandardError();
        return result;
    }
};

struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

struct GUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// The file's address as the GNOME and Cinnamon keys want it, every character
// that needs it escaped ("#", "%", blanks, quotes, non-ASCII).
QString fileUri(const QString& path)
{
    // GLib's error is only freed, never reported. When g_filename_to_uri gives nothing, Qt's fully
    // encoded file URL is used instead.
    GError* error = nullptr;
    const QByteArray native = QFile::encodeName(path);
    GText uri(g_filename_to_uri(native.constData(), nullptr, &error));
    if (error != nullptr)
        g_error_free(error);
    return uri ? QString::fromUtf8(uri.get()) : QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

ProgramRunner& systemProgramRunner()
{
    static SystemRunner runner;
    return runner;
}

DesktopKind desktopKind(const QString& xdgCurrentDesktop)
{
    // Names are trimmed and compared in upper case, and the first known one decides. For example,
    // "ubuntu:GNOME" skips the unknown "UBUNTU" and gives Gnome, while ":" alone gives
    // Unsupported.
    const QStringList names = xdgCurrentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& raw : names) {
        const QString name = raw.trimmed().toUpper();
        if (name == QLatin1String("GNOME") || name == QLatin1String("UNITY") || name == QLatin1String("BUDGIE") ||
            name == QLatin1String("GNOME-CLASSIC") || name == QLatin1String("GNOME-FLASHBACK"))
            return DesktopKind::Gnome;
        if (name == QLatin1String("X-CINNAMON") || name == QLatin1String("CINNAMON"))
            return DesktopKind::Cinnamon;
        if (name == QLatin1String("MATE"))
            return DesktopKind::Mate;
        if (name == QLatin1String("XFCE"))
            return DesktopKind::Xfce;
        if (name == QLatin1String("KDE"))
            return DesktopKind::Kde;
    }
    return DesktopKind::Unsupported;
}

QString setSettingsText(const QString& schemaId, const QStringList& keys, const QString& value)
{
    if (keys.isEmpty())
        return QStringLiteral("no setting was named.");
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    const QByteArray id = schemaId.toUtf8();
    // The lookup is recursive, so parent schema sources count too. The schema reference returned
    // here must be unreffed on every path that follows.
    GSettingsSchema* schema = source != nullptr ? g_settings_schema_source_lookup(source, id.constData(), TRUE) : nullptr;
    if (schema == nullptr)
        return QStringLiteral("the desktop's settings (%1) are not installed.").arg(schemaId);
    QList<QByteArray> present;
    // Keys go into present in order. A missing key after a found one is skipped. A missing first
    // key stops the loop, which leaves present empty. For example, {picture-uri, picture-uri-dark}
    // on a schema without the dark key sets only picture-uri.
    for (const QString& key : keys) {
        const QByteArray name = key.toUtf8();
        if (g_settings_schema_has_key(schema, name.constData()))
            present.append(name);
        else if (present.isEmpty())
            break;
    }
    if (present.isEmpty()) {
        g_settings_schema_unref(schema);
        return QStringLiteral("the desktop's settings (%1) have no %2.").arg(schemaId, keys.first());
    }

    // Settings kept only in this process's memory never reach the desktop.
    {
        // The default backend comes back with a reference that the unique_ptr drops. The memory
        // backend is recognised by its GObject type name.
        std::unique_ptr<GSettingsBackend, GUnref> backend(g_settings_backend_get_default());
        if (backend && qstrcmp(G_OBJECT_TYPE_NAME(backend.get()), "GMemorySettingsBackend") == 0) {
            g_settings_schema_unref(schema);
            return QStringLiteral("the desktop's settings cannot be stored here (no settings service).");
        }
    }

    // The settings object keeps its own reference to the schema, so the local one can be dropped
    // at once.
    std::unique_ptr<GSettings, GUnref> settings(g_settings_new_full(schema, nullptr, nullptr));
    g_settings_schema_unref(schema);
    const QByteArray text = value.toUtf8();
    // The first locked or refused key ends the loop. Keys before it in present may already hold
    // the new value.
    for (const QByteArray& key : present) {
        if (!g_settings_is_writable(settings.get(), key.constData()) ||
            !g_settings_set_string(settings.get(), key.constData(), text.constData()))
            return QStringLiteral("the setting %1 of %2 is locked.").arg(QString::fromUtf8(key), schemaId);
    }
    // Waits until the settings service has taken the change.
    g_settings_sync();
    // Each key is read back after the sync and compared byte for byte with the UTF-8 value. This
    // catches a service that accepted the write but did not store it.
    for (const QByteArray& key : present) {
        GText stored(g_settings_get_string(settings.get(), key.constData()));
        if (!stored || text != stored.get())
            return QStringLiteral("the setting %1 of %2 did not keep the new value.").arg(QString::fromUtf8(key), schemaId);
    }
    return {};
}

// Gives an empty string for a missing schema or key, without ever opening a schema that is not
// installed.
QString settingsText(const QString& schemaId, const QString& key)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    const QByteArray id = schemaId.toUtf8();
    GSettingsSchema* schema = source != nullptr ? g_settings_schema_source_lookup(source, id.constData(), TRUE) : nullptr;
    if (schema == nullptr)
        return {};
    const QByteArray name = key.toUtf8();
    QString value;
    if (g_settings_schema_has_key(schema, name.constData())) {
        std::unique_ptr<GSettings, GUnref> settings(g_settings_new_full(schema, nullptr, nullptr));
        GText stored(g_settings_get_string(settings.get(), name.constData()));
        value = stored ? QString::fromUtf8(stored.get()) : QString();
    }
    g_settings_schema_unref(schema);
    return value;
}

// The desktop is decided once, here. The runner is held by reference, so it must outlive this
// object.
DesktopWallpaper::DesktopWallpaper(const QString& xdgCurrentDesktop, ProgramRunner& runner)
    : kind_(desktopKind(xdgCurrentDesktop))
    , runner_(runner)
{
}

QString DesktopWallpaper::show(const QString& path)
{
    // The GSettings desktops are set inside this process. Xfce and KDE go through runChecked with
    // their own programs.
    switch (kind_) {
    case DesktopKind::Gnome:
        // The picture for the light and the dark style; the user's
        // picture-options (zoom, centred, ...) stay as they are.
        return setSettingsText(QStringLiteral("org.gnome.desktop.background"),
                               {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}, fileUri(path));
    case DesktopKind::Cinnamon:
        return setSettingsText(QStringLiteral("org.cinnamon.desktop.background"), {QStringLiteral("picture-uri")},
                               fileUri(path));
    case DesktopKind::Mate:
        // MATE's key holds a plain path.
        return setSettingsText(QStringLiteral("org.mate.background"), {QStringLiteral("picture-filename")}, path);
    case DesktopKind::Xfce:
        return showXfce(path);
    case DesktopKind::Kde:
        return showKde(path);
    case DesktopKind::Unsupported:
        break;
    }
    return QStringLiteral("this desktop is not supported.");
}

// The result is copied out before any check, so a caller such as showXfce can read the output even
// when the run failed. The checks go in order: started, finished, then exit code. Exit code 2 with
// empty error output reads "xfconf-query failed (exit code 2)."; otherwise the program's own
// trimmed error text is shown.
QString DesktopWallpaper::runChecked(const QString& program, const QStringList& arguments, ProgramResult* result)
{
    const ProgramResult run = runner_.run(program, arguments, kDesktopProgramTimeoutMs);
    if (result != nullptr)
        *result = run;
    if (!run.started)
        return QStringLiteral("%1 could not be started.").arg(program);
    if (!run.finished)
        return QStringLiteral("%1 did not finish in time.").arg(program);
    if (run.exitCode != 0) {
        const QString said = QString::fromLocal8Bit(run.errorOutput).trimmed();
        return said.isEmpty() ? QStringLiteral("%1 failed (exit code %2).").arg(program).arg(run.exitCode)
                              : QStringLiteral("%1 failed: %2").arg(program, said);
    }
    return {};
}

// First lists every property of the xfce4-desktop channel with -l. The listing's output decides
// which properties to set.
QString DesktopWallpaper::showXfce(const QString& path)
{
    const QString program = QStringLiteral("xfconf-query");
    const QStringList channel{QStringLiteral("-c"), QStringLiteral("xfce4-desktop")};
    ProgramResult listing;
    if (QString error = runChecked(program, channel + QStringList{QStringLiteral("-l")}, &listing); !error.isEmpty())
        return error;
    // Every monitor and workspace has its own picture.
    QStringList properties;
    // Only absolute property paths ending in /last-image are kept, such as
    // /backdrop/screen0/monitor0/workspace0/last-image. Other lines of the listing are ignored.
    for (const QByteArray& line : listing.output.split('\n')) {
        const QString property = QString::fromUtf8(line).trimmed();
        if (property.startsWith(QLatin1Char('/')) && property.endsWith(QLatin1String("/last-image")))
            properties.append(property);
    }
    QStringList create;
    // When no such property exists yet, one default property is written. The -n and -t string
    // options create it as a new string property.
    if (properties.isEmpty()) {
        properties.append(QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"));
        create = {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string")};
    }
    for (const QString& property : properties) {
        if (QString error = runChecked(program, channel + QStringList{QStringLiteral("-p"), property} + create +
                                                    QStringList{QStringLiteral("-s"), path});
            !error.isEmpty())
            return error;
        // Each property is read back right after it is written. The first one that fails ends the
        // whole run, leaving earlier ones already set.
        ProgramResult readBack;
        if (QString error = runChecked(program, channel + QStringList{QStringLiteral("-p"), property}, &readBack);
            !error.isEmpty())
            return error;
        // One trailing newline is removed from the output before comparing it with path. Any other
        // difference counts as not kept.
        if (QString::fromUtf8(readBack.output).chopped(readBack.output.endsWith('\n') ? 1 : 0) != path)
            return QStringLiteral("the desktop's setting %1 did not keep the new picture.").arg(property);
    }
    return {};
}

// Success here rests only on the program's exit code. The wallpaper is not read back afterwards.
QString DesktopWallpaper::showKde(const QString& path)
{
    return runChecked(QStringLiteral("plasma-apply-wallpaperimage"), {path});
}

} // namespace marlo::platform
