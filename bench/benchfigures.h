#pragma once

// What every benchmark shares: the median of timed runs and the one line per
// figure, "<figure> ours=<value> ref=<value> ratio=<ours/ref>".

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace marlo::bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

inline void printFigure(const QString& figure, double ours, double ref)
{
    std::printf("%s ours=%.2f ref=%.2f ratio=%.3f\n", qPrintable(figure), ours, ref, ref > 0 ? ours / ref : 0.0);
    std::fflush(stdout);
}

// The real convert, not a wrapper script that may stand in front of it.
inline QString convertProgram()
{
    for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (QFile::exists(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    return QStringLiteral("convert");
}

// The count of timed runs: a number as the first argument, else `fallback`.
inline int runCount(int argc, char** argv, int fallback)
{
    const int asked = argc > 1 ? std::atoi(argv[1]) : 0;
    return asked > 0 ? asked : fallback;
}

// Benchmarks draw off screen unless QT_QPA_PLATFORM asks for a display.
inline void offscreenUnlessAsked()
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

inline double milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Runs the event loop until `done` holds, looking again after every event (no
// polling pause to add to a figure); false when `withinMs` passed first.
inline bool runUntil(const std::function<bool()>& done, int withinMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // wakes the loop at the deadline
    wake.start(withinMs);
    while (!done()) {
        if (clock.elapsed() >= withinMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace marlo::bench
