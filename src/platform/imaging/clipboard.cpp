#include "platform/imaging/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace marlo::platform {

namespace {

QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

bool putPictureOnClipboard(const QImage& picture)
{
    QClipboard* clipboard = systemClipboard();
    if (clipboard == nullptr || picture.isNull())
        return false;
    clipboard->setImage(picture);
    return true;
}

bool clipboardHasPicture()
{
    QClipboard* clipboard = systemClipboard();
    if (clipboard == nullptr)
        return false;
    const QMimeData* data = clipboard->mimeData(); // null while the clipboard is empty
    return data != nullptr && data->hasImage();
}

QImage pictureFromClipboard()
{
    if (!clipboardHasPicture())
        return {};
    return QGuiApplication::clipboard()->image();
}

} // namespace marlo::platform
