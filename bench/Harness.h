#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "data/LongRun.h"
#include "platform/messages/MessageService.h"

// What every benchmark shares: how it fails, how it times and weighs a run, the screen and settings its windows
// use, and the message service of runs that must go through without a word.
namespace terravol::bench {

// Ends the benchmark, told under the program's name: a check did not hold or a step could not be taken.
[[noreturn]] inline void fail(const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(what));
    std::exit(1);
}

// What a run over a generated project reports: nothing, for every name and row of it is sound, so a report
// ends the benchmark.
class FailingReporter : public RunPresenter
{
public:
    void reportFailure(const QString &text) override { fail(QStringLiteral("the run reported: ") + text); }
};

// The windows stand on an offscreen screen unless the caller chose one; called before the application is made.
inline void useOffscreenScreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// While it lives, settings (the current project among them) go to a scratch folder of the benchmark's own,
// never to a user's.
class ScratchSettings
{
public:
    ScratchSettings()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
    }

private:
    QTemporaryDir m_folder;
};

// The messages of a run timed or checked: the one question it may ask (by its buttons) answered and counted,
// any other message, or any message at all when no question is named, a failure of the run.
class SilentMessages : public MessageService
{
public:
    SilentMessages() = default;
    SilentMessages(MsgButtons question, MsgAnswer answer) : m_question(question), m_answer(answer), m_asks(true) {}
    MsgAnswer show(const Message &message) override
    {
        if (!m_asks || message.buttons != m_question)
            fail(QStringLiteral("the run said: ") + message.text);
        ++questions;
        return m_answer;
    }
    int questions = 0;

private:
    MsgButtons m_question = MsgButtons::Ok;
    MsgAnswer m_answer = MsgAnswer::Ok;
    bool m_asks = false;
};

// The milliseconds one call of work takes.
inline double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// The middle one of several figures (the upper middle one of an even count).
inline double medianOf(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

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
        times.push_back(elapsedMs(work));
    }
    std::ranges::sort(times);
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
