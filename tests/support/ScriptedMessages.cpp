/*
 * Stands in for the message boxes during a test run: each message is recorded, shown to the
 * watcher, then answered from the script or by its buttons.
 */
#include "support/ScriptedMessages.h"

#include <QMessageBox>

namespace terravol::test {

MsgAnswer ScriptedMessages::show(const Message &message)
{
    m_messages.append(message);
    // The box is built only to read its parent.
    m_owners.append(messageBox(message)->parentWidget());
    // The watcher runs before the script is read, so it can still script this message's answer.
    if (m_watcher)
        m_watcher(message);
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    switch (message.buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    default: return MsgAnswer::Ok;
    }
}

QStringList ScriptedMessages::texts() const
{
    QStringList result;
    for (const Message &m : m_messages)
        result.append(m.text);
    return result;
}

void ScriptedMessages::clear()
{
    m_messages.clear();
    m_owners.clear();
    m_script.clear();
    // A watcher may hold references into the test that set it.
    m_watcher = nullptr;
}

ScriptedMessages &ScriptedMessages::instance()
{
    static ScriptedMessages messages;
    return messages;
}

void MessageEnvironment::SetUp()
{
    MessageService::install(&ScriptedMessages::instance());
    // The listener list takes ownership.
    testing::UnitTest::GetInstance()->listeners().Append(new ClearMessagesListener);
}

void MessageEnvironment::TearDown()
{
    MessageService::install(nullptr);
}

} // namespace terravol::test
