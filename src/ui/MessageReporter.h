#pragma once

#include <functional>
#include <optional>

#include "data/LongRun.h"
#include "platform/messages/MessageService.h"
#include "platform/messages/WaitCursor.h"

namespace terravol {

// The message service as the data layer and the runs report to it: each failure in a box of its own over the
// window whose work it is, with the critical icon and an OK button. Given to a LongRun, it is the run's
// presenter: the hourglass for the run's whole life, gone before the run's one end message, and repaints let
// through while it goes (user input waits until the run is over, so nothing can start a second run meanwhile).
class MessageReporter : public RunPresenter
{
public:
    // What the repaints are paced by: milliseconds from any fixed start. A test gives a clock it moves itself.
    using Clock = std::function<qint64()>;
    static Clock monotonicClock();

    explicit MessageReporter(WindowMessages messages, Clock clock = monotonicClock())
        : m_messages(std::move(messages)), m_clock(std::move(clock))
    {}
    void reportFailure(const QString &text) override;

    void runStarts() override;
    void runMoved(bool statusTextChanged) override;
    void runEnds() override;

private:
    void letRepaint();

    WindowMessages m_messages;
    Clock m_clock;
    std::optional<WaitCursor> m_hourglass;
    qint64 m_lastRepaint = 0;
};

} // namespace terravol
