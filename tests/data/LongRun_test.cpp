#include <gtest/gtest.h>

#include "core/PlaneGeometry.h"
#include "data/LongRun.h"
#include "platform/drawing/DrawingDocument.h"
#include "support/RecordingReporter.h"

namespace terravol {
namespace {

class RecordingProgress : public RunProgress
{
public:
    void setStatusText(const QString &text) override { texts << text; }
    void setStatusDetail(const QString &detail) override { details << detail; }
    void setProgress(int value) override { bar = value; }
    int progress() const override { return bar; }
    int progressEnd() const override { return 100; }

    QStringList texts;
    QStringList details;
    int bar = 0;
};

// Counts the ends of the run's presentation that came before its message.
class EndRecordingReporter : public test::RecordingReporter
{
public:
    void runEnds() override { ++ends; }
    void reportFailure(const QString &text) override
    {
        endsBeforeMessage = ends;
        RecordingReporter::reportFailure(text);
    }

    int ends = 0;
    int endsBeforeMessage = -1;
};

// Each kind of failure an item of a run can meet is gathered, and the run goes on with the next. The run tells them in
// one message at its end, each with a reason in Chinese (an engine's own text after a Chinese phrase); the window's
// side of it (the hourglass, the box) is ui/MessageReporter's and tested there.
TEST(LongRunTest, FailedItemsAreGatheredIntoOneMessageAtTheEnd)
{
    RecordingProgress progress;
    EndRecordingReporter reporter;
    QStringList done;
    {
        LongRun run(progress, reporter, {"计算结束", "计算失败"});
        run.setStatusText("正在计算");
        const std::function<void()> items[] = {
            [&] { done << "K0+000"; },
            [] { throw GeometryError("断面几何计算出错"); },
            [] { throw DrawingError("Unknown command"); },
            [&] { done << "K0+060"; },
        };
        int i = 0;
        for (const auto &work : items) {
            run.item(QStringLiteral("K0+0%1").arg(i * 20, 2, 10, QLatin1Char('0')), work);
            run.advance(30);
            ++i;
        }
        EXPECT_FALSE(run.item("K0+080", [] { return DbError{DbErrorKind::ForeignKey, "refused"}; }));
        // A refusal the database gives no words for is a failure all the same.
        EXPECT_FALSE(run.item("K0+090", [] { return DbError{DbErrorKind::Other, QString()}; }));
        EXPECT_TRUE(run.item("K0+100", [] { return DbError{}; }));
        EXPECT_FALSE(run.stopped());
        EXPECT_TRUE(reporter.texts.isEmpty());
        EXPECT_TRUE(run.finish());
    }
    EXPECT_EQ(done, (QStringList{"K0+000", "K0+060"}));
    EXPECT_EQ(progress.texts, (QStringList{"正在计算", "计算结束"}));
    // The fourth step would pass the end and leaves the bar where it was.
    EXPECT_EQ(progress.bar, 90);
    EXPECT_EQ(reporter.texts, QStringList{"以下 4 项未能完成:\n"
                                          "K0+020: 断面几何计算出错\n"
                                          "K0+040: 绘图出错: Unknown command\n"
                                          "K0+080: 数据库错误: refused\n"
                                          "K0+090: 数据库错误"});
    // The message comes after the run's presentation has ended: in a window, the hourglass is down first.
    EXPECT_EQ(reporter.endsBeforeMessage, 1);
}

// However many items fail, one message lists the first twenty and counts the rest; a run that ends without
// finish() tells it all the same.
TEST(LongRunTest, OneMessageListsTheFirstTwentyFailedItemsAndCountsTheRest)
{
    RecordingProgress progress;
    test::RecordingReporter reporter;
    {
        LongRun run(progress, reporter);
        for (int i = 0; i < 300; ++i)
            run.item(QStringLiteral("K%1").arg(i), [] { throw std::runtime_error("坏"); });
    }
    ASSERT_EQ(reporter.texts.size(), 1);
    const QStringList lines = reporter.texts.first().split('\n');
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.first(), "以下 300 项未能完成:");
    EXPECT_EQ(lines[1], "K0: 坏");
    EXPECT_EQ(lines[20], "K19: 坏");
    EXPECT_EQ(lines.last(), "另有 280 项未列出");
}

// A failure of the database as a whole ends the run at once: no item runs after it, its status is the
// failed one, and one message says what happened with the engine's text, after the items gathered before.
TEST(LongRunTest, AFailureOfTheWholeDatabaseStopsTheRunAtOnce)
{
    const struct
    {
        DbErrorKind kind;
        QString phrase;
    } cases[] = {
        {DbErrorKind::ReadOnly, "数据库为只读，无法写入"},
        {DbErrorKind::DiskFull, "数据库所在磁盘已满"},
        {DbErrorKind::Locked, "数据库被其他用户占用，等待超时"},
        {DbErrorKind::ConnectionLost, "与数据库服务器的连接已断开"},
        {DbErrorKind::Damaged, "数据库文件已损坏"},
        {DbErrorKind::NoRights, "当前登录用户没有读写该数据的权限"},
        {DbErrorKind::CannotConnect, "无法连接数据库"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phrase.toStdString());
        RecordingProgress progress;
        test::RecordingReporter reporter;
        LongRun run(progress, reporter, {"计算结束", "计算失败"});
        int ran = 0;
        run.item("K0+000", [&] {
            ++ran;
            throw GeometryError("断面几何计算出错");
        });
        EXPECT_FALSE(run.item("K0+020", [&] {
            ++ran;
            return DbError{c.kind, "engine says no"};
        }));
        EXPECT_TRUE(run.stopped());
        EXPECT_FALSE(run.item("K0+040", [&] { ++ran; }));
        EXPECT_EQ(ran, 2);
        EXPECT_FALSE(run.finish());
        EXPECT_EQ(progress.texts, QStringList{"计算失败"});
        EXPECT_EQ(reporter.texts, QStringList{c.phrase
                                              + "，运行已停止，此前保存的数据保留。\nK0+020: engine says no\n\n"
                                                "以下 1 项未能完成:\nK0+000: 断面几何计算出错"});
    }
}

// A run that keeps all or nothing stops at its first failed item and leaves the telling to its caller.
TEST(LongRunTest, AFailedItemOfAnAllOrNothingRunStopsItUntold)
{
    RecordingProgress progress;
    test::RecordingReporter reporter;
    LongRun run(progress, reporter, {"录入结束", "录入失败"});
    EXPECT_TRUE(run.itemOrStop("K0+000", [] {}));
    EXPECT_FALSE(run.stopped());
    EXPECT_FALSE(run.itemOrStop("K0+020", [] { throw std::runtime_error("refused"); }));
    EXPECT_TRUE(run.stopped());
    EXPECT_FALSE(run.stoppedByDatabase());
    EXPECT_EQ(run.stopReason().item, "K0+020");
    EXPECT_EQ(run.stopReason().why, "refused");
    EXPECT_TRUE(reporter.texts.isEmpty());
    EXPECT_FALSE(run.finish());
    EXPECT_EQ(progress.texts, QStringList{"录入失败"});
}

// A failure of the database as a whole stops a run that keeps all or nothing as it stops any run, and the run
// tells it, so that the caller adds nothing; a failure met between items (a commit) goes through the same way.
// The message says what of the run stays: nothing of a run in one transaction.
TEST(LongRunTest, AFailureOfTheWholeDatabaseInAnAllOrNothingRunIsToldByTheRun)
{
    const struct
    {
        LongRun::Keeps keeps;
        QString kept;
    } runs[] = {{LongRun::Keeps::Nothing, "，运行已停止，本次数据均未保存。\n"},
                {LongRun::Keeps::StoredSoFar, "，运行已停止，此前保存的数据保留。\n"}};
    for (const auto &r : runs) {
        for (const QString &item : {QStringLiteral("K0+020"), QString()}) {
            SCOPED_TRACE((r.kept + item).toStdString());
            RecordingProgress progress;
            test::RecordingReporter reporter;
            LongRun run(progress, reporter, {"录入结束", "录入失败"}, r.keeps);
            EXPECT_FALSE(run.itemOrStop(item, [] {
                return DbError{DbErrorKind::DiskFull, "database or disk is full"};
            }));
            EXPECT_TRUE(run.stoppedByDatabase());
            EXPECT_FALSE(run.finish());
            EXPECT_EQ(reporter.texts,
                      QStringList{"数据库所在磁盘已满" + r.kept + (item.isEmpty() ? QString() : item + ": ")
                                  + "database or disk is full"});
        }
    }
}

// A failure met outside the items and worded by the caller stops the run: one of the database as a whole the
// run tells with the caller's words after its phrase (the phrase alone where there are none), any other it
// leaves to the caller.
TEST(LongRunTest, AFailureWordedByTheCallerStopsTheRun)
{
    const struct
    {
        RunFailure failure;
        QStringList told;
    } cases[] = {
        {{"数据导出", "DBSTATION: disk I/O error", {DbErrorKind::DiskFull, "disk I/O error"}},
         {"数据库所在磁盘已满，运行已停止，此前保存的数据保留。\n数据导出: DBSTATION: disk I/O error"}},
        {{"数据导出", QString(), {DbErrorKind::ReadOnly, QString()}},
         {"数据库为只读，无法写入，运行已停止，此前保存的数据保留。\n数据导出: 数据库为只读，无法写入"}},
        {{"K0+020", "桩号无法换算为里程", {}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure.why.toStdString());
        RecordingProgress progress;
        test::RecordingReporter reporter;
        LongRun run(progress, reporter, {"录入结束", "录入失败"});
        run.stopAt(c.failure);
        EXPECT_TRUE(run.stopped());
        EXPECT_EQ(run.stoppedByDatabase(), c.failure.database.isError());
        EXPECT_EQ(run.stopReason().why, c.failure.why);
        EXPECT_FALSE(run.finish());
        EXPECT_EQ(progress.texts, QStringList{"录入失败"});
        EXPECT_EQ(reporter.texts, c.told);
    }
}

TEST(LongRunTest, ARunEndsWithTheStatusOfHowItEnded)
{
    const struct
    {
        LongRun::EndTexts ends;
        bool stopped;
        QStringList shown;
    } cases[] = {
        {{"工程量计算结束", "工程量计算失败 "}, false, {"工程量计算结束"}},
        {{"工程量计算结束", "工程量计算失败 "}, true, {"工程量计算失败 "}},
        {{}, false, {}},
        {{}, true, {}},
    };
    for (const auto &c : cases) {
        RecordingProgress progress;
        test::RecordingReporter reporter;
        LongRun run(progress, reporter, c.ends);
        if (c.stopped)
            run.stop();
        EXPECT_EQ(run.finish(), !c.stopped);
        EXPECT_EQ(progress.texts, c.shown) << c.ends.done.toStdString() << c.stopped;
        EXPECT_TRUE(progress.details.isEmpty());
    }
}

} // namespace
} // namespace terravol
