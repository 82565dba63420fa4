// Checks that every frame of each video named on the command line shows one
// picture however it is reached (see routecheck.h); one line a file:
//   file=<path> open=<result> scan=<result> walked=<frames> counted=<frames>
//       refused=<calls refused where the walk showed a picture>
//       walk_refused=<pictures shown where the walk was refused> mismatches=<frames> by_number=<those of them whose
//       pictures draw other numbers> other_numbers=<walked frames drawing
//       another number than their own> peak_kb=<resident peak>
// then one line per frame that differs by route. Used by damage_fuzz.py.
// Usage: player_route_check [--seed N] [--jumps N] [--walks N] [--path A,B,...] [--log] FILE...
// (--walks: walks that many times, each compared with the first, route
// "walk-again"; --path: jumps to those frames in turn with a fresh decoder,
// routes "path" and "path-filled", and may be given again; --log: every frame
// shown, on standard error)

#include "routecheck.h"

#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv)
{
    std::uint32_t seed = 1;
    int jumps = 24;
    int walks = 1;
    int files = 0;
    bool logging = false;
    std::vector<std::vector<std::int64_t>> paths;
    av_log_set_level(AV_LOG_QUIET);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            continue;
        }
        if (std::strcmp(argv[i], "--jumps") == 0 && i + 1 < argc) {
            jumps = std::atoi(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--walks") == 0 && i + 1 < argc) {
            walks = std::atoi(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc) {
            paths.emplace_back();
            for (const QString& frame : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts))
                paths.back().push_back(frame.toLongLong());
            continue;
        }
        if (std::strcmp(argv[i], "--log") == 0) {
            logging = true;
            continue;
        }
        const QString path = QString::fromLocal8Bit(argv[i]);
        const auto log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        const marlo::test::RouteCheck check =
            marlo::test::checkRoutes(path, seed, jumps, logging ? std::function<void(const std::string&)>(log) : nullptr, walks, paths);
        // Frames that show another picture, and those among them whose
        // picture draws another number.
        std::set<std::int64_t> frames;
        std::set<std::int64_t> numbers;
        for (const auto& m : check.mismatches) {
            frames.insert(m.frame);
            if (m.walkedNumber != m.shownNumber)
                numbers.insert(m.frame);
        }
        // Walked frames whose picture draws another number than their own.
        long long renumbered = 0;
        for (std::size_t frame = 0; frame < check.numbers.size(); ++frame)
            renumbered += check.numbers[frame] != static_cast<int>(frame) ? 1 : 0;
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("file=%s open=%d scan=%d walked=%lld counted=%lld refused=%lld walk_refused=%lld mismatches=%zu "
                    "by_number=%zu other_numbers=%lld peak_kb=%ld\n",
                    argv[i], check.openResult, check.scanResult, static_cast<long long>(check.walked),
                    static_cast<long long>(check.counted), static_cast<long long>(check.refused),
                    static_cast<long long>(check.walkRefused), frames.size(), numbers.size(), renumbered,
                    usage.ru_maxrss);
        for (const auto& m : check.mismatches)
            std::printf("  frame=%lld route=%s walked_number=%d shown_number=%d %s\n", static_cast<long long>(m.frame),
                        m.route.c_str(), m.walkedNumber, m.shownNumber, m.what.c_str());
        std::fflush(stdout);
        ++files;
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: %s [--seed N] [--jumps N] [--walks N] [--path A,B,...] [--log] FILE...\n", argv[0]);
        return 2;
    }
    return 0;
}
