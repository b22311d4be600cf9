#pragma once

#include <QStringList>

#include "data/Reporter.h"

namespace terravol::test {

// Keeps what the data layer reports, in order, where a test can read it.
class RecordingReporter : public Reporter
{
public:
    void reportFailure(const QString &text) override { texts << text; }

    QStringList texts;
};

} // namespace terravol::test
