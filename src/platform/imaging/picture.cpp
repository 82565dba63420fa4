/*
 * Small helpers for picture code: a size limit check, a bits-per-pixel classification, conversion
 * to 32-bit working pixels, and one-time heap tuning on glibc; they share no state beyond a once
 * flag.
 */
#include "platform/imaging/picture.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <mutex>

namespace marlo::platform {

bool pictureSizeFits(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return false;
    // Multiplied in 64 bits so large sides cannot overflow: 16384 x 16384 x 4 is 1 GiB, over the
    // 256 MiB limit, so the side check alone does not suffice.
    const std::int64_t bytes = std::int64_t{size.width()} * size.height() * 4;
    return bytes <= kMaxPictureBytes;
}

int pictureBits(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const int depth = picture.depth();
    if (depth <= 1)
        return 1;
    if (depth <= 8)
        return 8;
    if (depth == 32 && !picture.hasAlphaChannel())
        return 24;
    // Depths between 9 and 31 (16-bit, for one) count as 24; 32 with alpha and deeper formats
    // count as 32.
    return depth >= 32 ? 32 : 24;
}

QImage toWorkingFormat(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage::Format wanted =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // An image already in the wanted format is returned as it is, with no conversion.
    if (picture.format() == wanted)
        return picture;
    return picture.convertToFormat(wanted);
}

void keepPictureMemory()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    // call_once keeps concurrent first callers from setting the options twice.
    std::call_once(once, [] {
        constexpr int kMegabyte = 1024 * 1024;
        // Blocks up to this size come from the heap and are reused...
        mallopt(M_MMAP_THRESHOLD, 64 * kMegabyte);
        // ...and this much free heap is kept before any goes back.
        mallopt(M_TRIM_THRESHOLD, 256 * kMegabyte);
    });
#endif
}

} // namespace marlo::platform
