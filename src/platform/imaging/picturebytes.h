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

} // namespace marlo::platform::filebytes
