#pragma once

#include <QStringList>

#include "data/LongRun.h"

namespace terravol::test {

// Keeps what the data layer and its runs report, in order, where a test can read it; it shows nothing.
class RecordingReporter : public RunPresenter
{
public:
    void reportFailure(const QString &text) override { texts << text; }

    QStringList texts;
};

} // namespace terravol::test
