#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace marlo::test {

// A frame that shows another picture on one route than walking from the
// start showed there, or that one route reaches and the walk did not.
struct RouteMismatch {
    std::int64_t frame = -1;
    std::string route;      // "jump", "step", "back", "walk-jump", "walk-again", "path", "path-filled"
    int walkedNumber = -1;  // number drawn in the walked picture (-1 none, or not clear)
    int shownNumber = -1;   // number drawn in the picture the route showed
    std::string what;
};

// What the routes to the frames of one file showed.
struct RouteCheck {
    int openResult = 0;        // the decoder's open; != 0: refused, nothing else was tried
    int scanResult = 0;        // the frame count's result
    std::int64_t walked = 0;   // frame numbers the walk asked for: 0 up to the count
    std::int64_t counted = 0;  // the frame count after the walk
    std::vector<int> numbers;  // number drawn in each walked frame (-1 also where refused)
    std::int64_t refused = 0;  // calls of the other routes refused where the walk showed a frame
    std::int64_t walkRefused = 0; // frames the other routes showed where the walk was refused
    std::vector<RouteMismatch> mismatches;
};

// Reaches the frames of a video by the three routes, each with a decoder of
// its own: walking from frame 0 one step at a time (asking every number in
// turn, past refused ones); jumps to frames in an
// order given by `seed` (`jumps` of them, besides the first, last and middle
// ones); and a jump followed by steps back and on, then steps back from the
// last frame to the first. Every picture is compared with the walk's.
// `log`, when given, hears of every frame shown: route, frame, number drawn
// and the start of the picture's hash. `walks` above 1 walks that many times
// in all, each with a fresh decoder, and compares every walk with the first
// (the pictures must not depend on the timing of the decoder's threads).
// Each of `paths` is a run of jumps in the order given, twice with a fresh
// decoder: once at once one after the other (route "path"), once letting
// the decoder make everything a jump left it to make before the next
// (route "path-filled").
RouteCheck checkRoutes(const QString& path, std::uint32_t seed, int jumps = 24,
                       const std::function<void(const std::string&)>& log = {}, int walks = 1,
                       const std::vector<std::vector<std::int64_t>>& paths = {});

// Asks a decoder of its own for the frames `requests` in turn, as jumps and
// steps would; the number drawn in the picture the last request showed, -2
// when that request was refused or landed elsewhere (-1: not clear), -3 when
// the file did not open.
int numberShownAfter(const QString& path, const std::vector<std::int64_t>& requests);

} // namespace marlo::test
