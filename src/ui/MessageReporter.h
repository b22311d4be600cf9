#pragma once

#include "data/Reporter.h"
#include "platform/messages/MessageService.h"

namespace terravol {

// The message service as the data layer and the runs report to it: each failure in a box of its own, with
// the critical icon and an OK button.
class MessageReporter : public Reporter
{
public:
    explicit MessageReporter(MessageService &service = MessageService::current()) : m_service(service) {}
    void reportFailure(const QString &text) override;

private:
    MessageService &m_service;
};

} // namespace terravol
