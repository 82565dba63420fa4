#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

// Reading and writing picture files.
//
// Saving takes the imaging control's file-format codes with their bits per
// pixel and quality factor. BMP, JPEG, PNG and TIFF are encoded by Qt, GIF and
// Photoshop by ImageMagick, Targa by our own writer. Every save encodes into
// memory and reaches the disk through commitFile (filecommit.h), so a failed
// save, a full disk included, leaves no partial file and keeps the file it
// would replace. Saving to a symbolic link replaces the file it points to.
//
// Loading refuses files that are not pictures, are cut short, or would need
// more memory than the limits in picture.h, with a message for the user. Only
// regular files are read (regularfile.h): a FIFO or a device is refused at once.

namespace marlo::platform {

// File-format codes of the imaging control.
namespace format {
inline constexpr int kGif = 2;
inline constexpr int kTiff = 3;
inline constexpr int kTarga = 4;
inline constexpr int kBmp = 6;
inline constexpr int kJpeg = 10;
inline constexpr int kWallpaper = 14; // a Windows bitmap the desktop accepts
inline constexpr int kPng = 75;
inline constexpr int kPsd = 76;
} // namespace format

// The bits per pixel a format code writes when the caller passes 0.
// 0 for an unknown code.
int defaultBitsForFormat(int formatCode);

// The imaging control's quality factor (2 best .. 255 smallest file; 0 means
// the default) on libjpeg's quality scale (100 best).
int jpegQualityFromFactor(int factor);

// Writes the picture. Returns an empty string on success, otherwise
// "Cannot write <path>: <reason>" (for a refused write, the system's own
// reason); the target file is then left as it was.
QString savePicture(const QImage& picture, const QString& path, int formatCode, int bits = 0,
                    int quality = 0);

// The file savePicture writes, in memory. Returns an empty string on
// success, otherwise the reason, to follow "Cannot write <path>: ".
QString encodePicture(const QImage& picture, int formatCode, int bits, int quality, QByteArray* file);

struct PictureLoad {
    QImage picture; // null on failure
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

struct PictureFrames {
    std::vector<QImage> frames; // whole frames, each as the viewer would show it
    std::vector<int> delaysMs;  // display time of each frame (0 when the file has none)
    QString error;
    bool ok() const { return error.isEmpty(); }
};

struct PictureFileInfo {
    QString format;     // "bmp", "jpeg", "png", "gif", "tiff", "tga", "psd", ...
    QSize size;         // pixels
    int bits = 0;       // bits per pixel of the picture
    int pageCount = 0;  // frames or pages in the file
    bool animated = false;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The picture of one page (page 0 and 1 both mean the first page). Every
// picture the program takes from a file comes through here or the two below,
// so a file is read completely or refused the same way wherever it is opened.
PictureLoad loadPicture(const QString& path, int page = 0);

// The first picture of a file's bytes held in memory (the clipboard's), by
// the same rules as loadPicture; `name` stands for the file's name, for the
// formats known only by it (".tga").
PictureLoad decodePicture(const QByteArray& bytes, const QString& name = {});

// Loads pages of a file: from `firstPage` (0 and 1 both mean the first), `pageCount`
// pages, or all the rest when pageCount is 0 or negative. The frames of an
// animated GIF come out composed as they are shown. All frames together stay
// within kMaxPictureBytes.
PictureFrames loadPictureFrames(const QString& path, int firstPage, int pageCount);

// Reads what a file holds, by the same walk over the file the loads make:
// its size, page count and whether it is taken at all are what the loads
// give. Bitmap, TIFF, Targa, Photoshop, JPEG and PNG files are read as
// loadPicture reads their first picture (for JPEG and PNG nothing else tells
// whether their pixels are whole); GIF is walked without decoding.
PictureFileInfo queryPictureFile(const QString& path);

} // namespace marlo::platform
