#include <QGuiApplication>
#include <gtest/gtest.h>

#include "core/PlaneGeometry.h"
#include "data/LongRun.h"
#include "platform/drawing/DrawingDocument.h"
#include "support/ScriptedMessages.h"

namespace terravol {
namespace {

class RecordingProgress : public RunProgress
{
public:
    void setStatusText(const QString &text) override { texts << text; }
    void setProgress(int value) override { bar = value; }
    int progress() const override { return bar; }
    int progressEnd() const override { return 100; }

    QStringList texts;
    int bar = 0;
};

// Each kind of failure an item of a run can meet.
TEST(LongRunTest, AFailedItemIsReportedAndTheRunGoesOnWithTheNext)
{
    RecordingProgress progress;
    QStringList done;
    {
        LongRun run(progress);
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
        EXPECT_TRUE(run.item("K0+100", [] { return DbError{}; }));
        EXPECT_EQ(run.failedItemNames(), (QStringList{"K0+020", "K0+040", "K0+080"}));
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(done, (QStringList{"K0+000", "K0+060"}));
    EXPECT_EQ(progress.texts, QStringList{"正在计算"});
    // The fourth step would pass the end and leaves the bar where it was.
    EXPECT_EQ(progress.bar, 90);
    EXPECT_EQ(test::ScriptedMessages::instance().texts(),
              (QStringList{"K0+020: overflow", "K0+040: Unknown command", "K0+080: refused"}));
}

TEST(LongRunTest, AWindowMayReportFailuresItsOwnWay)
{
    LongRun run;
    QStringList reported;
    run.setFailureReport([&](const QString &item, const QString &why) { reported << item + "|" + why; });
    run.item("K1+000", [] { throw std::runtime_error("no points"); });
    EXPECT_EQ(reported, QStringList{"K1+000|no points"});
    EXPECT_TRUE(test::ScriptedMessages::instance().texts().isEmpty());
}

} // namespace
} // namespace terravol
