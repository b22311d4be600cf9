#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

#include "data/LongRun.h"

namespace terravol::bench {

// What a run over a generated project reports: nothing, for every name and row of it is sound, so a report
// ends the benchmark.
class FailingReporter : public RunPresenter
{
public:
    explicit FailingReporter(const char *benchmark) : m_benchmark(benchmark) {}
    void reportFailure(const QString &text) override
    {
        std::fprintf(stderr, "%s: the run reported: %s\n", m_benchmark, qPrintable(text));
        std::exit(1);
    }

private:
    const char *m_benchmark;
};

} // namespace terravol::bench
