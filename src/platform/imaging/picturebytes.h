#pragma once

#include <QByteArray>

#include <cstdint>

// Unsigned values of a picture file's bytes, for the checks and decoders
// that read headers themselves. The caller checks the range first.

namespace marlo::platform::filebytes {

inline std::uint32_t byteAt(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint8_t>(bytes[at]);
}

// Little-endian, as in Windows bitmaps, Targa and GIF files.
inline std::uint32_t le16(const QByteArray& bytes, qsizetype at)
{
    return byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8);
}

inline std::uint32_t le32(const QByteArray& bytes, qsizetype at)
{
    return le16(bytes, at) | (le16(bytes, at + 2) << 16);
}

// Big-endian, as in Photoshop, PNG and JPEG files.
inline std::uint32_t be16(const QByteArray& bytes, qsizetype at)
{
    return (byteAt(bytes, at) << 8) | byteAt(bytes, at + 1);
}

inline std::uint32_t be32(const QByteArray& bytes, qsizetype at)
{
    return (be16(bytes, at) << 16) | be16(bytes, at + 2);
}

// A colour channel stored in a field whose largest value is `largest`,
// widened to 0..255 so that the largest is 255: rounded down, as PIL reads
// 5- and 6-bit fields (ImageMagick's 8-bit reading agrees wherever the two
// agree).
inline int widenedChannel(std::uint32_t value, std::uint32_t largest)
{
    return largest == 0 ? 0 : static_cast<int>(std::uint64_t{value} * 255 / largest);
}

} // namespace marlo::platform::filebytes
