#pragma once

#include <QString>

namespace terravol {

// Where the data layer tells the user of a failure that it does not answer to its caller: an item of a long
// run that failed, a station name that lies before the break opening its numbering. The data layer shows
// nothing itself; the windows pass the message service (ui/MessageReporter.h), a tool or a test its own.
class Reporter
{
public:
    virtual ~Reporter() = default;
    // A failure the user must read; the message service shows it with the critical icon and an OK button.
    virtual void reportFailure(const QString &text) = 0;
};

} // namespace terravol
