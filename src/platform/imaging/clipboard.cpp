#include "platform/imaging/clipboard.h"

#include "platform/imaging/picturefile.h"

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

// The picture files another program offers ("image/png", "image/bmp", ...),
// in its own order of preference.
QStringList pictureFileFormats(const QMimeData& data)
{
    QStringList formats;
    for (const QString& format : data.formats())
        if (format.startsWith(QLatin1String("image/")))
            formats << format;
    return formats;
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
    return data != nullptr && (data->hasImage() || !pictureFileFormats(*data).isEmpty());
}

QImage pictureFromClipboard()
{
    QClipboard* clipboard = systemClipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return {};
    // A picture file from another program is read as any picture file is:
    // whole or not at all (the window system's own conversion would show a
    // file cut short with whatever memory held). The first offer that reads
    // is taken.
    const QStringList offered = pictureFileFormats(*data);
    for (const QString& format : offered) {
        const bool targa = format.contains(QLatin1String("tga")) || format.contains(QLatin1String("targa"));
        const PictureLoad loaded =
            decodePicture(data->data(format), targa ? QStringLiteral("clipboard.tga") : QString());
        if (loaded.ok())
            return loaded.picture;
    }
    // Otherwise only a picture as such: ours, or a window system's picture.
    if (!offered.isEmpty() || !data->hasImage())
        return {};
    return qvariant_cast<QImage>(data->imageData());
}

} // namespace marlo::platform
