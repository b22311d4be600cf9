#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include "platform/messages/MessageService.h"

namespace terravol::test {

// Records every message and answers from a script; an unscripted message gets the first button's answer
// (OK or Yes), as a user who presses Enter would.
class ScriptedMessages : public MessageService
{
public:
    MsgAnswer show(const Message &message) override;

    void answerNext(MsgAnswer answer) { m_script.append(answer); }
    // Called with each message as it is shown, for a test that looks at the program at that moment.
    void watch(std::function<void(const Message &)> watcher) { m_watcher = std::move(watcher); }
    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    // The window each box stood over: the parent of the box the real service would have shown.
    const QList<QWidget *> &owners() const { return m_owners; }
    void clear();

    static ScriptedMessages &instance();

private:
    QList<Message> m_messages;
    QList<QWidget *> m_owners;
    QList<MsgAnswer> m_script;
    std::function<void(const Message &)> m_watcher;
};

// Installs the scripted service for the whole test run and clears it before each test.
class MessageEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};

class ClearMessagesListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override { ScriptedMessages::instance().clear(); }
};

} // namespace terravol::test
