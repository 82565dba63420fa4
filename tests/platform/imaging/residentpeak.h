#pragma once

// The process's resident peak (VmHWM), which can be set back to the present
// size, so that what one piece of work took can be read afterwards.

#include <cstdio>

namespace marlo::test {

inline void resetResidentPeak()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// In kilobytes; -1 when the system does not tell.
inline long residentPeakKb()
{
    long peak = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                break;
        std::fclose(status);
    }
    return peak;
}

} // namespace marlo::test
