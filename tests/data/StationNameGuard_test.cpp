#include <QDate>
#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>

#include "data/ContractsAndProjects.h"
#include "data/LinesAndPoints.h"
#include "data/StationBatch.h"
#include "data/StationsAndBreaks.h"
#include "support/FaultMakers.h"
#include "support/ProjectDatabases.h"
#include "support/RecordingReporter.h"

namespace terravol {
namespace {

using Stations = QList<QPair<QString, double>>;

// Another copy of the program works on the same project at the same moment: what one copy reads of the
// project's stations and then writes on stays true until its writes are made, or the run fails and says so.
class StationNameGuardTest : public test::BothDatabasesTest
{
protected:
    void seed() override
    {
        ContractsAndProjects catalog(db);
        projectId = catalog.addProject(*catalog.addContract("一标"), "主线").valueOr(0);
        ASSERT_GT(projectId, 0);
    }

    RunResult enterBatch(Database &on, const QString &start, const QString &end,
                         const std::function<void(const QString &name, bool existed)> &passed)
    {
        test::RecordingReporter reporter;
        ProjectBreakRows breaks(on, projectId);
        const StationBatch planned = planStationBatch(start, end, 20, breaks, reporter);
        LongRun run(noRunProgress(), reporter, {}, LongRun::Keeps::Nothing);
        return addStationBatch(on, projectId, planned, breaks, run, passed);
    }

    // By name: stations of one chainage come in no fixed order.
    Stations storedStations()
    {
        Stations rows;
        for (const StationRow &row : StationsAndBreaks(db).stationsOf(projectId).valueOr({}))
            rows.append({row.name, row.station.value_or(-99)});
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The other copy's change: under the guard over the project's names, as the program's writers of names take
    // it, or without it, as the line window's delete does and as a copy of an older program would.
    std::function<DbError(Database &)> guardedIf(bool guarded, const std::function<DbError(Database &)> &change)
    {
        return [this, guarded, change](Database &other) {
            if (guarded)
                if (const DbError error = StationsAndBreaks(other).guardStationNames(projectId); error.isError())
                    return error;
            return change(other);
        };
    }

    // Where the run, having waited for the other copy, reads what it stored: the other copy held the guard,
    // or the desktop file's one writer's place kept the run out. Elsewhere the run meets the other copy's
    // change at its write.
    bool runWaitsOut(bool guarded) const { return guarded || GetParam() == test::Engine::Desktop; }

    qint64 projectId = 0;
};

// Two copies enter overlapping batches at once: the later one waits for the earlier one, finds the names that
// it stored and is told of each, and no name is stored twice.
TEST_P(StationNameGuardTest, OverlappingBatchesStoreEachNameOnceAndTheLaterIsToldWhatExists)
{
    RunResult earlier;
    test::WriterInTheWay otherCopy(scratch->connectString(), [&](Database &other) {
        earlier = enterBatch(other, "K0+000", "K0+100", [](const QString &, bool) {});
        return earlier.failure.database;
    });
    QStringList toldExisting;
    const RunResult later = enterBatch(db, "K0+060", "K0+200", [&](const QString &name, bool existed) {
        if (existed)
            toldExisting << name;
    });
    EXPECT_FALSE(otherCopy.finish().isError());
    EXPECT_TRUE(otherCopy.keptOneWaiting());

    EXPECT_FALSE(earlier.failed()) << earlier.failure.why.toStdString();
    EXPECT_EQ(earlier.added, 6);
    EXPECT_FALSE(later.failed()) << later.failure.why.toStdString();
    EXPECT_EQ(later.added, 5);
    EXPECT_EQ(later.existing, 3);
    EXPECT_EQ(toldExisting, (QStringList{"K0000+060.00", "K0000+080.00", "K0000+100.00"}));
    QMap<QString, int> timesStored;
    for (const auto &[name, chainage] : storedStations())
        ++timesStored[name];
    EXPECT_EQ(timesStored.size(), 11);
    for (auto it = timesStored.cbegin(); it != timesStored.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

// The other copy deletes a station's line of the type while the run starts: the run gives that station a new
// line, or fails as a change by another user and writes nothing; it never counts a line it did not re-date.
TEST_P(StationNameGuardTest, ALineTypeAtEveryStationPlacesNothingFromAStaleRead)
{
    LinesAndPoints lines(db);
    StationsAndBreaks stations(db);
    const LineTypeRow type{*lines.addLineType("一期施工"), "一期施工"};
    const QDateTime before(QDate(2024, 5, 1), QTime(0, 0));
    const QDateTime after(QDate(2024, 6, 1), QTime(0, 0));
    QList<qint64> stationIds;
    for (const char *name : {"K0000+000.00", "K0000+020.00", "K0000+040.00"})
        stationIds << *stations.addStation(projectId, name, 0);
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "under the guard" : "without the guard");
        ASSERT_TRUE(db.exec("DELETE FROM DBHDM_LINE"));
        QList<qint64> lineIds;
        for (const qint64 station : stationIds)
            lineIds << *lines.addLine(station, type.id, type.name, before);

        test::WriterInTheWay otherCopy(scratch->connectString(), guardedIf(guarded, [&](Database &other) {
                                           return LinesAndPoints(other).deleteLineWithAll(lineIds[1]);
                                       }));
        test::RecordingReporter reporter;
        LongRun run(noRunProgress(), reporter, {}, LongRun::Keeps::Nothing);
        const RunResult result = lines.addLineTypeAtEveryStation(projectId, type, after, run);
        EXPECT_FALSE(otherCopy.finish().isError());
        EXPECT_TRUE(otherCopy.keptOneWaiting());

        QList<QList<QDateTime>> dates;
        for (const qint64 station : stationIds) {
            QList<QDateTime> atStation;
            for (const LineRow &line : lines.linesOf(station).valueOr({}))
                atStation << line.date;
            dates << atStation;
        }
        if (runWaitsOut(guarded)) {
            EXPECT_FALSE(result.failed()) << result.failure.why.toStdString();
            EXPECT_EQ(result.added, 1);
            EXPECT_EQ(result.existing, 2);
            EXPECT_EQ(dates, (QList<QList<QDateTime>>{{after}, {after}, {after}}));
        } else {
            EXPECT_EQ(result.failedAt, RunResult::Step::Item);
            EXPECT_EQ(result.failure.item, "K0000+020.00");
            EXPECT_EQ(result.failure.why, "数据已被其他用户修改或删除: 断面线[一期施工]");
            EXPECT_EQ(dates, (QList<QList<QDateTime>>{{before}, {}, {before}}));
        }
    }
}

// The other copy deletes a station, as the station window does, while the run starts: the run places a line on
// every station it reads, and never meets one deleted between its read and its writes.
TEST_P(StationNameGuardTest, ALineTypeAtEveryStationIsNotCutShortByAStationDeletedMeanwhile)
{
    LinesAndPoints lines(db);
    StationsAndBreaks stations(db);
    const LineTypeRow type{*lines.addLineType("一期施工"), "一期施工"};
    QList<qint64> stationIds;
    for (const char *name : {"K0000+000.00", "K0000+020.00", "K0000+040.00"})
        stationIds << *stations.addStation(projectId, name, 0);

    test::WriterInTheWay otherCopy(scratch->connectString(), [&](Database &other) {
        return StationsAndBreaks(other).deleteStationWithAll(stationIds[1]);
    });
    test::RecordingReporter reporter;
    LongRun run(noRunProgress(), reporter, {}, LongRun::Keeps::Nothing);
    const RunResult result =
        lines.addLineTypeAtEveryStation(projectId, type, QDateTime(QDate(2024, 6, 1), QTime(0, 0)), run);
    EXPECT_FALSE(otherCopy.finish().isError());
    EXPECT_TRUE(otherCopy.keptOneWaiting());

    EXPECT_FALSE(result.failed()) << result.failure.why.toStdString();
    EXPECT_EQ(result.added, 2);
    for (const qint64 station : {stationIds[0], stationIds[2]})
        EXPECT_EQ(lines.linesOf(station).valueOr({}).size(), 1);
    EXPECT_FALSE(stations.station(stationIds[1]).valueOr(std::nullopt).has_value());
}

// The other copy renames a station, with its chainage, while the recomputation starts: the station is placed
// from its new name, or the recomputation fails as a change by another user and writes nothing; it never
// gets the chainage of its old name.
TEST_P(StationNameGuardTest, TheChainageRecomputationPlacesNothingFromAStaleRead)
{
    StationsAndBreaks stations(db);
    QList<qint64> ids;
    for (const char *name : {"K0000+000.00", "K0000+200.00", "K0000+400.00"})
        ids << *stations.addStation(projectId, name, -1);
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "under the guard" : "without the guard");
        ASSERT_TRUE(db.exec("UPDATE DBSTATION SET STATION_NAME = ?, STATION = -1 WHERE STATION_ID = ?",
                            {"K0000+200.00", ids[1]}));
        ASSERT_TRUE(db.exec("UPDATE DBSTATION SET STATION = -1"));

        test::WriterInTheWay otherCopy(
            scratch->connectString(), guardedIf(guarded, [&](Database &other) {
                return execute(other, "UPDATE DBSTATION SET STATION_NAME = ?, STATION = ? WHERE STATION_ID = ?",
                               {"K0000+250.00", 250, ids[1]});
            }));
        test::RecordingReporter reporter;
        ProjectBreakRows breaks(db, projectId);
        const DbError failure = stations.recomputeStationChainages(projectId, breaks, reporter);
        EXPECT_FALSE(otherCopy.finish().isError());
        EXPECT_TRUE(otherCopy.keptOneWaiting());

        if (runWaitsOut(guarded)) {
            EXPECT_FALSE(failure.isError()) << failure.text.toStdString();
            EXPECT_EQ(storedStations(), (Stations{{"K0000+000.00", 0}, {"K0000+250.00", 250}, {"K0000+400.00", 400}}));
        } else {
            EXPECT_EQ(failure.kind, DbErrorKind::ChangedMeanwhile);
            EXPECT_EQ(failureText(failure), "数据已被其他用户修改或删除: 桩号[K0000+200.00]");
            EXPECT_EQ(storedStations(), (Stations{{"K0000+000.00", -1}, {"K0000+250.00", 250}, {"K0000+400.00", -1}}));
        }
        EXPECT_TRUE(reporter.texts.isEmpty());
    }
}

// A name that lies before its break is told once the recomputation's transaction is over, so that the message
// waiting for the user keeps no other copy waiting.
TEST_P(StationNameGuardTest, ANameBeforeItsBreakIsToldOnceTheRecomputationHasEnded)
{
    StationsAndBreaks stations(db);
    ASSERT_TRUE(stations.addBreak({0, projectId, "K10+050", "AK10+000", 10050}));
    ASSERT_TRUE(stations.addStation(projectId, "AK0009+990.00", 0));
    ASSERT_TRUE(stations.addStation(projectId, "AK0010+010.00", 0));
    Database otherCopy;
    ASSERT_TRUE(otherCopy.open(scratch->connectString()));
    // The other copy does not wait: it finds the guard free at once, or fails.
    ASSERT_TRUE(otherCopy.exec(otherCopy.isServer() ? "SET lock_timeout = 1" : "PRAGMA busy_timeout = 1"));

    class GuardWatchingReporter : public Reporter
    {
    public:
        GuardWatchingReporter(Database &otherCopy, qint64 projectId) : m_otherCopy(otherCopy), m_projectId(projectId)
        {}
        void reportFailure(const QString &text) override
        {
            Transaction work(m_otherCopy);
            const bool guardFree =
                work.isActive() && !StationsAndBreaks(m_otherCopy).guardStationNames(m_projectId).isError();
            told << text + (guardFree ? "" : " (told while the guard was held)");
        }
        QStringList told;

    private:
        Database &m_otherCopy;
        qint64 m_projectId;
    } reporter(otherCopy, projectId);
    ProjectBreakRows breaks(db, projectId);
    ASSERT_FALSE(stations.recomputeStationChainages(projectId, breaks, reporter).isError());
    EXPECT_EQ(reporter.told, QStringList{" 桩号:AK0009+990.00 有误! 请与断链表核对检查"});
    EXPECT_EQ(storedStations(), (Stations{{"AK0009+990.00", -1}, {"AK0010+010.00", 10060}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, StationNameGuardTest, test::bothEngines(), test::engineName);

} // namespace
} // namespace terravol
