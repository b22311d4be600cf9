#pragma once

#include "data/Reporter.h"
#include "platform/messages/MessageService.h"

namespace terravol {

// The message service as the data layer and the runs report to it: each failure in a box of its own over the
// window whose work it is, with the critical icon and an OK button.
class MessageReporter : public Reporter
{
public:
    explicit MessageReporter(WindowMessages messages) : m_messages(std::move(messages)) {}
    void reportFailure(const QString &text) override;

private:
    WindowMessages m_messages;
};

} // namespace terravol
