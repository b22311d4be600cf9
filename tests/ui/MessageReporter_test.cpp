#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/ScriptedMessages.h"
#include "ui/MessageReporter.h"

namespace terravol {
namespace {

using test::ScriptedMessages;

// A window's run keeps the hourglass up for its whole life; it goes before the run's one message, which
// stands over the window with the critical icon, and after a run that had nothing to tell.
TEST(MessageReporterTest, TheHourglassLastsTheRunAndGoesBeforeItsMessage)
{
    QWidget window;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        ScriptedMessages::instance().clear();
        const QCursor *cursorAtMessage = nullptr;
        ScriptedMessages::instance().watch(
            [&](const Message &) { cursorAtMessage = QGuiApplication::overrideCursor(); });
        MessageReporter reporter{WindowMessages(&window)};
        {
            LongRun run(noRunProgress(), reporter, {"计算结束", "计算失败"});
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            run.item("K0+000", [&] {
                if (fails)
                    throw std::runtime_error("坏");
            });
            run.finish();
            EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, !fails);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(cursorAtMessage, nullptr);
        const QList<Message> &messages = ScriptedMessages::instance().messages();
        ASSERT_EQ(messages.size(), fails ? 1 : 0);
        if (fails) {
            EXPECT_EQ(messages[0].text, "以下 1 项未能完成:\nK0+000: 坏");
            EXPECT_EQ(messages[0].icon, MsgIcon::Critical);
            EXPECT_EQ(ScriptedMessages::instance().owners(), QList<QWidget *>{&window});
        }
        ScriptedMessages::instance().watch({});
    }
}

// The windows repaint at once for a new status text, and for progress only once 50 ms have gone since the
// last repaint, so that a run of many small items costs next to nothing in repaints; user input waits until
// the run is over. The reporter's clock is the test's.
TEST(MessageReporterTest, ARunLetsTheWindowsRepaintAtANewStatusTextAndNowAndThen)
{
    qint64 now = 1000;
    MessageReporter reporter{WindowMessages(nullptr), [&] { return now; }};
    LongRun run(noRunProgress(), reporter);
    int delivered = 0;
    const auto post = [&] { QTimer::singleShot(0, [&] { ++delivered; }); };
    post();
    run.setStatusText("正在计算");
    EXPECT_EQ(delivered, 1);
    post();
    now += 40;
    run.setStatusText("正在计算");
    run.setProgress(10);
    EXPECT_EQ(delivered, 1);
    now += 9;
    run.setProgress(15);
    EXPECT_EQ(delivered, 1);
    now += 1;
    run.setProgress(20);
    EXPECT_EQ(delivered, 2);
    post();
    now += 49;
    run.setStatusDetail("K0+020");
    EXPECT_EQ(delivered, 2);
    now += 1;
    run.setStatusDetail("K0+040");
    EXPECT_EQ(delivered, 3);
}

} // namespace
} // namespace terravol
