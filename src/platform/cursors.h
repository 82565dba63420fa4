#pragma once

namespace marlo::platform {

// The screen-wide pointer of the program. Each call sets the pointer outright:
// calls do not stack, and DefaultCursor always brings back the normal pointer.
void HourglassCursor();
void ArrowHourglassCursor();
void DefaultCursor();

} // namespace marlo::platform
