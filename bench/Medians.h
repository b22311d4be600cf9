#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <malloc.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace terravol::bench {

// The fastest, median and slowest of several runs, in milliseconds.
struct Spread
{
    double min = 0, median = 0, max = 0;
};

// `runs` runs of work, each after an untimed prepare.
inline Spread spreadMs(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

inline double medianMs(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    return spreadMs(runs, work, prepare).median;
}

// A figure of /proc/self/status in kB: VmRSS, what the process holds now, or VmHWM, the most it held.
inline long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    const QRegularExpression pattern(QStringLiteral("%1:\\s+(\\d+)").arg(QLatin1String(field)));
    return pattern.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

// The memory one run adds, in MB, to what the process holds when it starts: the heap gives its free pages
// back and the kernel's high-water mark is reset to the present size first.
inline double peakMb(const std::function<void()> &work)
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const long before = statusKb("VmRSS");
    work();
    return (statusKb("VmHWM") - before) / 1024.0;
}

} // namespace terravol::bench
