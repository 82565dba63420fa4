#include "platform/compositing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace marlo::platform {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The X screen number the program's display connection uses.
int defaultXScreen()
{
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    return screen;
}

bool x11CompositingManagerRunning(xcb_connection_t* connection)
{
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultXScreen());
    const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(
        connection, 1, static_cast<uint16_t>(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr));
    // Only-if-exists: no atom means no manager ever announced itself.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_get_selection_owner_cookie_t ownerCookie =
        xcb_get_selection_owner(connection, atom->atom);
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

bool perPixelAlphaAvailable(const QScreen* screen)
{
    (void)screen;  // one X screen serves every monitor of the display
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform != QLatin1String("xcb"))
        return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return false;
    return x11CompositingManagerRunning(x11->connection());
}

bool desktopAnimationsEnabled()
{
    // The desktops keep the switch in their own settings files: KDE turns
    // animations off with a duration factor of 0, GTK desktops with
    // gtk-enable-animations. Where neither says anything they are on.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QSettings kde(config + QStringLiteral("/kdeglobals"), QSettings::IniFormat);
    const QVariant factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor"));
    if (factor.isValid())
        return factor.toDouble() > 0.0;
    const QSettings gtk(config + QStringLiteral("/gtk-3.0/settings.ini"), QSettings::IniFormat);
    const QVariant gtkAnimations = gtk.value(QStringLiteral("Settings/gtk-enable-animations"));
    if (gtkAnimations.isValid()) {
        const QString text = gtkAnimations.toString().trimmed().toLower();
        return !(text == QLatin1String("false") || text == QLatin1String("0"));
    }
    return true;
}

} // namespace marlo::platform
