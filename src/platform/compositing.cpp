#include "platform/compositing.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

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
    // Qt reports the desktop's effect setting through its platform theme;
    // a desktop without one leaves Qt's own default, which is on.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return true;
    return QApplication::isEffectEnabled(Qt::UI_General)
        || !QApplication::desktopSettingsAware();
}

} // namespace marlo::platform
