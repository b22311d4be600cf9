#include "ui/MessageReporter.h"

namespace terravol {

void MessageReporter::reportFailure(const QString &text)
{
    m_messages.show(Message{text, MsgIcon::Critical, MsgButtons::Ok});
}

} // namespace terravol
