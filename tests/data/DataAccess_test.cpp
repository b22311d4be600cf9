/*
 * Stores rows through the data-access classes, reads them back through the same classes and
 * compares order, missing values and refusals with what went in. The parameterised tests share a
 * fixture whose seed() leaves one contract and one project, and they hang stations, lines, points
 * and areas below that project in foreign-key order, parent before child. Reads wrap their answer
 * in a result, often with an optional inside, so a first dereference takes the successful query
 * and a second the row found. The last test stands apart: it opens connections that must fail and
 * checks how the failure text begins.
 */
#include <QDate>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/LineTypeNames.h"
#include "data/AreasAndClasses.h"
#include "data/ContractsAndProjects.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "support/ProjectDatabases.h"

namespace terravol {
namespace {

// What goes in through the data-access classes comes back typed, in the orders the windows rely on, on both
// engines.
class DataAccessTest : public test::BothDatabasesTest
{
protected:
    // A failed insert becomes 0 through valueOr, which the assertions catch before a test could
    // hang rows on a key that does not exist. The contract has to come first, since its key goes
    // into the project.
    void seed() override
    {
        contractId = catalog.addContract("一标").valueOr(0);
        ASSERT_GT(contractId, 0);
        projectId = catalog.addProject(contractId, "主线").valueOr(0);
        ASSERT_GT(projectId, 0);
    }

    // Built on the connection inherited from the base fixture, so catalog and the other access
    // objects in a test see the same database and the same open transaction.
    ContractsAndProjects catalog{db};
    qint64 contractId = 0;
    qint64 projectId = 0;
};

TEST_P(DataAccessTest, ContractsAndProjectsAreFoundByKeyAndNamesCompareExactly)
{
    // Dereferenced without a check: a failure here is a broken setup, not the behaviour under
    // test.
    const qint64 other = *catalog.addContract("二标");
    const qint64 road = *catalog.addProject(other, "Road");

    // The seeded contract counts too: one from seed() and one added here.
    EXPECT_EQ(catalog.contracts()->size(), 2);
    EXPECT_EQ((*catalog.contract(other))->name, "二标");
    // The outer dereference needs a query that succeeded; what is false is the optional inside. An
    // unknown key is thus an empty answer and not an error.
    EXPECT_FALSE(*catalog.contract(999));
    EXPECT_EQ((*catalog.project(other, road))->name, "Road");
    // The project exists but under the other contract, so both parts of the key must match.
    EXPECT_FALSE(*catalog.project(contractId, road));
    EXPECT_EQ((*catalog.projectNamed(other, "Road"))->id, road);
    // Counts across contracts: the seeded project under the first and Road under the second.
    EXPECT_EQ(*catalog.projectCount(), 2);

    EXPECT_TRUE(*catalog.projectNameTaken("Road"));
    // The second argument leaves one row out of the search, so a project saved under its own
    // unchanged name does not collide with itself.
    EXPECT_FALSE(*catalog.projectNameTaken("Road", road));
    // Neither letter case nor a trailing blank is folded, on either engine, so these two count as
    // free names beside the stored Road.
    EXPECT_FALSE(*catalog.projectNameTaken("road"));
    EXPECT_FALSE(*catalog.projectNameTaken("Road "));
    EXPECT_TRUE(*catalog.contractNameTaken("一标"));
    EXPECT_FALSE(*catalog.contractNameTaken("一标", contractId));
}

TEST_P(DataAccessTest, StationsComeByChainageAndBreaksByTheirAfterBreakName)
{
    StationsAndBreaks stations(db);
    // Stored in descending chainage, so rows that came back in the order of storing would fail the
    // comparison below.
    ASSERT_TRUE(stations.addStation(projectId, "K0+200.00", 200));
    ASSERT_TRUE(stations.addStation(projectId, "K0+100.00", 100.5));
    ASSERT_TRUE(stations.addStation(projectId, QString(), std::nullopt));
    // Both the order of storing and the first of the two names (AK5+000 before K4+000) would put
    // this break first. Sorting by the second name puts AK4+050 before BK5+100 and so turns the
    // two round.
    ASSERT_TRUE(stations.addBreak({0, projectId, "AK5+000", "BK5+100", 9000}));
    ASSERT_TRUE(stations.addBreak({0, projectId, "K4+000", "AK4+050", 4000}));

    const DbResult<QList<StationRow>> rows = stations.stationsOf(projectId);
    ASSERT_TRUE(rows);
    QList<std::optional<double>> chainages;
    for (const StationRow &row : *rows)
        chainages << row.station;
    // NULL sorts first on the desktop file and last on the server: the windows never store it.
    chainages.removeAll(std::nullopt);
    EXPECT_EQ(chainages, (QList<std::optional<double>>{100.5, 200}));

    const DbResult<std::vector<BreakRow>> breaks = stations.breakRowsForNames(projectId);
    ASSERT_TRUE(breaks);
    ASSERT_EQ(breaks->size(), 2u);
    EXPECT_EQ((*breaks)[0].stationName2, "AK4+050");
    EXPECT_EQ((*breaks)[0].station, 4000);
    EXPECT_EQ((*breaks)[1].stationName2, "BK5+100");
}

TEST_P(DataAccessTest, ALinesPointsComeInTheirOrderAndEmptyValuesAreCounted)
{
    LinesAndPoints lines(db);
    const DbResult<QList<LineTypeRow>> types = lines.lineTypes();
    ASSERT_TRUE(types);
    // The test has added no line type, so these two come with a new project database, ground line
    // before design line.
    ASSERT_EQ(types->size(), 2);
    EXPECT_EQ(types->at(0).name, QString::fromUtf8(GroundLineName));
    EXPECT_EQ(types->at(1).name, QString::fromUtf8(DesignLineName));

    const qint64 station = *StationsAndBreaks(db).addStation(projectId, "K0+000.00", 0);
    const QDateTime surveyed(QDate(2024, 3, 1), QTime(0, 0));
    const DbResult<qint64> line = lines.addLine(station, types->at(0).id, QString::fromUtf8(GroundLineName), surveyed);
    ASSERT_TRUE(line) << line.error().text.toStdString();
    EXPECT_EQ(lines.linesOf(station)->first().date, surveyed);
    // Stored with order numbers 3, 1, 2, so the distances must come back as -5, 0, 5. The point
    // numbered 2 has no elevation and supplies the one incomplete point.
    for (const PointRow &point : {PointRow{0, 3, *line, 0, 5.0, 101.5, {}}, PointRow{0, 1, *line, 0, -5.0, 100.25, {}},
                                  PointRow{0, 2, *line, 1, 0.0, {}, {}}})
        ASSERT_TRUE(lines.addPoint(point));

    // Starts at a value no count can have, so a read that left it untouched would not pass for a
    // result.
    int incomplete = -1;
    const DbResult<HdmxPoints> points = lines.hdmxPoints(*line, &incomplete);
    ASSERT_TRUE(points);
    EXPECT_EQ(*points, (HdmxPoints{{-5, 100.25}, {0, 0}, {5, 101.5}}));
    EXPECT_EQ(incomplete, 1);
    // No line has this key; the read still succeeds and gives an empty list.
    EXPECT_TRUE(lines.hdmxPoints(*line + 1)->empty());

    // A second line of the same type at a station is refused by the index that keeps one line per type.
    EXPECT_EQ(lines.addLine(station, types->at(0).id, QString::fromUtf8(GroundLineName), surveyed).error().kind,
              DbErrorKind::UniqueIndex);
}

// The area calculation's range read takes every point of the lines of two types at the project's stations
// within the chainages, each line's points by ORDER_ID (points of one ORDER_ID as they were stored), with the
// line's station and type; a point without its elevation reads as 0 and is counted.
TEST_P(DataAccessTest, TheCalculationsPointReadTakesTheLinesOfTwoTypesInTheRangeInOrder)
{
    StationsAndBreaks stations(db);
    LinesAndPoints lines(db);
    const qint64 construction = *lines.addLineType("施工线");
    const qint64 otherProject = *catalog.addProject(contractId, "支线");
    const QDateTime surveyed(QDate(2024, 3, 1), QTime(0, 0));
    // Collects the lines the read must return: the seeded project's stations at 10 and 20, two
    // wanted types at each, hence four lines.
    QList<qint64> inRange;
    for (const auto &[project, chainage] : {std::pair{projectId, 10.0}, std::pair{projectId, 20.0},
                                            std::pair{projectId, 30.0}, std::pair{otherProject, 20.0}}) {
        // The stations share one name on purpose, also within a project, so that only project and
        // chainage can tell them apart.
        const qint64 station = *stations.addStation(project, "K0+000.00", chainage);
        for (const qint64 type : {qint64(1), qint64(2), construction}) {
            const qint64 line = *lines.addLine(station, type, QString(), surveyed);
            if (project == projectId && chainage <= 20 && type != 2)
                inRange << line;
            // Two points share order number 2, with x = 2 stored before x = 3, and the point at x
            // = 1 has no elevation. Sorted by number and then by storing, they read 0, 1, 2, 3.
            for (const auto &[order, x] : {std::pair{2, 2.0}, std::pair{0, 0.0}, std::pair{2, 3.0}, std::pair{1, 1.0}})
                ASSERT_TRUE(
                    lines.addPoint({0, order, line, 0, x, x == 1.0 ? std::nullopt : std::optional(100.0), {}}));
        }
    }

    // Both ends of the range fall exactly on stations, so the test also fixes that the ends are
    // included. The station at 30 and the other project's station at 20 must stay out.
    const DbResult<QHash<qint64, LinePoints>> points =
        lines.linePointsOfStations(StationRange{projectId, 10, 20}, {construction, 1});
    ASSERT_TRUE(points);
    // A QHash gives its keys in no particular order, so they are sorted first; inRange is already
    // ascending because keys grow as lines are added.
    QList<qint64> lineIds = points->keys();
    std::sort(lineIds.begin(), lineIds.end());
    EXPECT_EQ(lineIds, inRange);
    for (const qint64 line : inRange) {
        EXPECT_EQ(points->value(line).points, (HdmxPoints{{0, 100}, {1, 0}, {2, 100}, {3, 100}}));
        EXPECT_EQ(points->value(line).incompletePoints, 1);
    }
}

TEST_P(DataAccessTest, AreasHangOnTheirLineAndClassesComeFillFirst)
{
    AreasAndClasses areas(db);
    // The cut class is stored first, so the fill class can lead the list only through sorting.
    const qint64 rock = *areas.addAreaType("石方", FillOrCut::Cut);
    const qint64 fill = *areas.addAreaType("填方", FillOrCut::Fill);
    EXPECT_EQ(areas.areaTypes()->first().id, fill);

    const qint64 station = *StationsAndBreaks(db).addStation(projectId, "K0+000.00", 0);
    LinesAndPoints lines(db);
    // With a valid date and a null QTime, QDateTime takes midnight.
    const qint64 ground =
        *lines.addLine(station, 1, QString::fromUtf8(GroundLineName), QDateTime(QDate(2024, 1, 1), QTime()));
    const qint64 design =
        *lines.addLine(station, 2, QString::fromUtf8(DesignLineName), QDateTime(QDate(2024, 2, 1), QTime()));
    // The later line comes first and the line it is measured against second, then cut before fill.
    // The four values differ, so a swapped pair of columns would show below.
    const DbResult<qint64> area = areas.addArea({0, design, ground, 12.5, 3.25});
    ASSERT_TRUE(area) << area.error().text.toStdString();
    ASSERT_TRUE(areas.addSubArea({0, *area, rock, 0.4, 5.0}));

    // Equal ends make a range of a single station.
    const StationRange atStation{projectId, 0, 0};
    const AreaRow stored = areas.areasOfStations(atStation)->first();
    EXPECT_EQ(stored.lineId, design);
    EXPECT_EQ(stored.linePreId, ground);
    EXPECT_EQ(stored.cutArea, 12.5);
    EXPECT_EQ(stored.fillArea, 3.25);
    EXPECT_EQ(areas.subAreasOfStations(atStation)->first().ratio, 0.4);
    // The area itself exists, so the refusal can come only from the class key 999, which no class
    // has.
    EXPECT_EQ(areas.addSubArea({0, *area, 999, 1, 1}).error().kind, DbErrorKind::ForeignKey);
}

// A quantity table reads its range at once: the project's stations whose chainage lies between the ends
// (one placed from a name may miss the stored chainage in its last bits), and what hangs on them.
TEST_P(DataAccessTest, RangeReadsTakeWhatHangsOnTheProjectsStationsWithinTheChainages)
{
    StationsAndBreaks stations(db);
    LinesAndPoints lines(db);
    AreasAndClasses areas(db);
    const qint64 other = *catalog.addProject(contractId, "支线");
    const qint64 rock = *areas.addAreaType("石方", FillOrCut::Cut);
    const QDateTime surveyed(QDate(2024, 1, 1), QTime());
    QList<qint64> ground, design;
    // The station at 100.0002 is stored before the one at 0, so order by chainage and order of
    // storing differ. Of the other two, one lies past the end of the range and one belongs to
    // another project.
    for (const auto &[project, name, chainage] : {std::tuple{projectId, "K0+100.00", 100.0002},
                                                  {projectId, "K0+000.00", 0.0},
                                                  {projectId, "K0+100.50", 100.5},
                                                  {other, "K0+050.00", 50.0}}) {
        const qint64 station = *stations.addStation(project, name, chainage);
        ground << *lines.addLine(station, 1, QString::fromUtf8(GroundLineName), surveyed);
        design << *lines.addLine(station, 2, QString::fromUtf8(DesignLineName), surveyed);
        // Stored backwards, with order numbers 2, 1, 0. The middle point has type 0 and the centre
        // point has no elevation, which separates the typed read from the section read further
        // down.
        for (const PointRow &point :
             {PointRow{0, 2, design.last(), 3, 6.0, 101.0, {}}, PointRow{0, 1, design.last(), 0, 3.0, 101.0, {}},
              PointRow{0, 0, design.last(), 1, 0.0, {}, {}}})
            ASSERT_TRUE(lines.addPoint(point));
        const qint64 area = *areas.addArea({0, design.last(), ground.last(), 1, 2});
        // The sub-area carries its station's chainage, so the values read back tell which station
        // each came from.
        ASSERT_TRUE(areas.addSubArea({0, area, rock, 1, chainage}));
    }

    // 100.0002 still counts as within an end of 100, while 100.5 does not.
    const StationRange range{projectId, 0, 100};
    QStringList names;
    for (const StationRow &station : stations.stationsIn(range).valueOr({}))
        names << station.name;
    EXPECT_EQ(names, (QStringList{"K0+000.00", "K0+100.00"}));
    EXPECT_EQ((*stations.stationNamed(projectId, "K0+100.50"))->station, 100.5);
    // The name exists, but only in the other project.
    EXPECT_FALSE(*stations.stationNamed(projectId, "K0+050.00"));

    QList<qint64> lineIds;
    for (const LineRow &line : lines.linesOfStations(range).valueOr({}))
        lineIds << line.id;
    // Lines follow the order of storing, not the chainage: those of the station at 100.0002 come
    // before those of the station at 0, the reverse of the names above.
    EXPECT_EQ(lineIds, (QList<qint64>{ground[0], design[0], ground[1], design[1]}));
    const QList<TypedPointRow> points = lines.typedPointsOfStations(range).valueOr({});
    // Two design lines with three points each, less the point of type 0 on each, leave four. The
    // missing elevation stays empty in this read, where the section read turns it into 0.
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0].lineId, design[0]);
    EXPECT_EQ(points[0].type, PointType::Centre);
    EXPECT_FALSE(points[0].elevation);
    EXPECT_EQ(points[1].type, PointType::RightInner);
    EXPECT_EQ(points[1].distance, 6.0);
    // A section is drawn from every point of its lines, in their order however they were stored.
    const QHash<qint64, LinePoints> sections = lines.linePointsOfStations(range).valueOr({});
    // The ground lines in range have no points and therefore no entry in the hash.
    EXPECT_EQ(sections.size(), 2);
    for (const qint64 line : {design[0], design[1]})
        EXPECT_EQ(sections.value(line).points, (HdmxPoints{{0, 0}, {3, 101}, {6, 101}}));
    EXPECT_EQ(areas.areasOfStations(range)->size(), 2);
    QList<double> subAreas;
    for (const SubAreaRow &subArea : areas.subAreasOfStations(range).valueOr({}))
        subAreas << *subArea.subArea;
    EXPECT_EQ(subAreas.size(), 2);
    // The tolerance admits a value stored to three decimals: 100.000 is 0.0002 away from what was
    // written.
    EXPECT_NEAR(subAreas[0], 100.0002, 1e-3);
    EXPECT_EQ(subAreas[1], 0.0);
}

// A period is raised over the line dated last on an earlier day; the design line never counts as one.
TEST_P(DataAccessTest, TheLineBeforeIsTheLatestEarlierDayLeavingOutOneType)
{
    const qint64 station = *StationsAndBreaks(db).addStation(projectId, "K0+000.00", 0);
    EXPECT_EQ((*StationsAndBreaks(db).stationNamed(projectId, "K0+000.00"))->id, station);
    // The whole name has to match; a leading part of it finds nothing.
    EXPECT_FALSE(*StationsAndBreaks(db).stationNamed(projectId, "K0+000"));
    EXPECT_EQ((*catalog.projectById(projectId))->name, "主线");

    LinesAndPoints lines(db);
    const qint64 first = *lines.addLineType("一期");
    const qint64 second = *lines.addLineType("二期");
    // The first day of a month in 2024. The hour sets two lines of one day apart, which the search
    // by day must ignore.
    const auto day = [](int month, int hour = 0) { return QDateTime(QDate(2024, month, 1), QTime(hour, 0)); };
    const qint64 ground = *lines.addLine(station, 1, QString::fromUtf8(GroundLineName), day(1));
    const qint64 design = *lines.addLine(station, 2, QString::fromUtf8(DesignLineName), day(2));
    const qint64 firstPeriod = *lines.addLine(station, first, "一期", day(3, 9));
    ASSERT_TRUE(lines.addLine(station, second, "二期", day(3, 15)));

    QStringList typesAt;
    for (const LineTypeRow &type : lines.lineTypesAt(station).valueOr({}))
        typesAt << type.name;
    EXPECT_EQ(typesAt,
              (QStringList{QString::fromUtf8(GroundLineName), QString::fromUtf8(DesignLineName), "一期", "二期"}));
    EXPECT_EQ((*lines.lineTypeNamed("二期"))->id, second);
    EXPECT_EQ((*lines.lineOfType(station, first))->id, firstPeriod);
    EXPECT_FALSE(*lines.lineOfType(station, first + 100));
    EXPECT_EQ((*lines.lineNamed(station, QString::fromUtf8(GroundLineName)))->id, ground);

    // Only days strictly before the given one count. On 1 January the ground line of that same day
    // is no candidate, and on 1 March neither are the two period lines, whatever their hour. An
    // excluded type of 0 matches no type, so the design line of February may then win.
    const struct
    {
        QDate before;
        qint64 excludedType;
        qint64 expected; // 0: none
    } cases[] = {
        {QDate(2024, 3, 1), 2, ground}, // the design line lies between
        {QDate(2024, 3, 1), 0, design},
        {QDate(2024, 4, 1), 2, firstPeriod}, // of two lines of one day, the one stored first
        {QDate(2024, 1, 1), 2, 0},
    };
    for (const auto &c : cases) {
        const DbResult<std::optional<LineRow>> line = lines.lineDatedBefore(station, c.before, c.excludedType);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line ? (*line)->id : 0, c.expected) << c.before.toString().toStdString();
    }
}

TEST_P(DataAccessTest, ReplacedPointsComeBackWithTheirTypesAndATransactionTakesThemBack)
{
    const qint64 station = *StationsAndBreaks(db).addStation(projectId, "K0+000.00", 0);
    LinesAndPoints lines(db);
    const qint64 line =
        *lines.addLine(station, 1, QString::fromUtf8(GroundLineName), QDateTime(QDate(2024, 1, 1), QTime()));
    const HdmPointRows stored{{1, PointType::LeftInner, -10.5, 100, 0}, {2, PointType::Centre, 0, 100, 0}};
    ASSERT_FALSE(lines.replacePoints(line, stored).isError());
    // Added last but numbered 0, so it must be read first. Its missing elevation and last value
    // come back as 0 in the typed rows.
    ASSERT_TRUE(lines.addPoint({0, 0, line, 5, 12.5, {}, {}}));
    EXPECT_EQ(*lines.typedPoints(line), (HdmPointRows{{0, PointType::RightOuter, 12.5, 0, 0},
                                                      {1, PointType::LeftInner, -10.5, 100, 0},
                                                      {2, PointType::Centre, 0, 100, 0}}));

    {
        // Leaves its scope without a commit, which rolls the replacement back. The replacement
        // must therefore not make itself permanent inside a caller's transaction, or the three
        // points would be lost.
        Transaction work(db);
        ASSERT_FALSE(lines.replacePoints(line, {{1, PointType::Centre, 0, 101, 0}}).isError());
    }
    EXPECT_EQ(lines.typedPoints(line)->size(), 3u);
    // An empty list is a valid replacement and clears the line.
    ASSERT_FALSE(lines.replacePoints(line, {}).isError());
    EXPECT_TRUE(lines.typedPoints(line)->empty());
}

// Runs the parameterised tests above once for each engine; without it they would not run at all.
INSTANTIATE_TEST_SUITE_P(Engines, DataAccessTest, test::bothEngines(), test::engineName);

// What the user reads of a failure begins with what happened: a login the server refuses is a wrong name or
// password, not a server that cannot be reached; the engine's words follow.
TEST(FailureText, ALoginTheServerRefusesIsToldAsAWrongNameOrPassword)
{
    if (!test::testServerConfigured())
        GTEST_SKIP() << "no test server";
    ConnectString wrongPassword = test::testServerConnect(kServerMaintenanceDatabase);
    wrongPassword.password += "x";
    // Copies the wrong password too, but a host under the reserved invalid domain never resolves,
    // so no login is attempted and the failure must read as a missing connection.
    ConnectString noServer = wrongPassword;
    noServer.server = "no-such-host.invalid";
    const struct
    {
        ConnectString where;
        QString phrase;
    } cases[] = {{wrongPassword, "用户名或密码不正确: "}, {noServer, "无法连接数据库: "}};
    for (const auto &c : cases) {
        // A fresh connection object for each case, so the error read below belongs to this
        // attempt.
        Database db;
        EXPECT_FALSE(db.open(c.where, 1));
        const QString text = failureText(db.lastError());
        EXPECT_TRUE(text.startsWith(c.phrase)) << text.toStdString();
    }
}

} // namespace
} // namespace terravol
