#pragma once

#include <QColor>
#include <cstdint>

namespace marlo::platform {

// OLE colours as stored in settings and control properties: &HBBGGRR for a
// plain colour; a value with the high bit set names a system colour by the
// index in its low byte (for example &H8000000F is the button face).
using OleColor = std::uint32_t;

inline constexpr OleColor kSystemColorFlag = 0x80000000u;

// Resolves an OLE colour to an RGB colour; system colours go through one table.
// An unknown system colour index resolves to black.
QColor oleToColor(OleColor ole);

// An RGB colour as a plain OLE colour (&HBBGGRR).
OleColor colorToOle(const QColor& color);

// True when the value names a system colour.
constexpr bool isSystemColor(OleColor ole) { return (ole & kSystemColorFlag) != 0; }

} // namespace marlo::platform
