#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "core/PlaneGeometry.h"
#include "data/LongRun.h"
#include "platform/drawing/DrawingDocument.h"
#include "support/RecordingReporter.h"
#include "support/ScriptedMessages.h"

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

// Each kind of failure an item of a run can meet, told through the run's reporter and never shown by the
// data layer itself.
TEST(LongRunTest, AFailedItemIsReportedAndTheRunGoesOnWithTheNext)
{
    RecordingProgress progress;
    test::RecordingReporter reporter;
    QStringList done;
    {
        LongRun run(progress, reporter);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        run.setStatusText("正在计算");
        const std::function<void()> items[] = {
            [&] { done << "K0+000"; },
            [] { throw GeometryError("overflow"); },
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
        EXPECT_EQ(run.failedItemNames(), (QStringList{"K0+020", "K0+040", "K0+080", "K0+090"}));
        EXPECT_FALSE(run.stopped());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(done, (QStringList{"K0+000", "K0+060"}));
    EXPECT_EQ(progress.texts, QStringList{"正在计算"});
    // The fourth step would pass the end and leaves the bar where it was.
    EXPECT_EQ(progress.bar, 90);
    EXPECT_EQ(reporter.texts,
              (QStringList{"K0+020: overflow", "K0+040: Unknown command", "K0+080: refused", "K0+090: "}));
    EXPECT_TRUE(test::ScriptedMessages::instance().texts().isEmpty());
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
    EXPECT_EQ(run.stopReason().item, "K0+020");
    EXPECT_EQ(run.stopReason().why, "refused");
    EXPECT_TRUE(reporter.texts.isEmpty());
    EXPECT_FALSE(run.finish());
    EXPECT_EQ(progress.texts, QStringList{"录入失败"});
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
