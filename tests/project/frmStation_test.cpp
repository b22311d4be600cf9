/*
 * Drives the station window through its buttons and grid on both database engines, then compares
 * three things: the rows in the database, the rows in the grid and the messages the user got.
 * Stations are seeded through the fixture's helpers, and the window is mostly opened by way of the
 * base data window. Several tests rename a table once the window is up, so that one later read
 * fails, and rename it back before they read that table themselves. Expected lists run in chainage
 * order, with nameless stations at -1 first.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "project/frmProBase.h"
#include "project/frmStation.h"
#include "project/SetupWindows.h"
#include "support/FaultMakers.h"
#include "support/GridTyping.h"
#include "ui/DataGrid.h"

namespace terravol::test {
namespace {

using Stations = QList<QPair<QString, double>>;

// Reads the same stations from two sides: stored() asks the database and shown() asks the grid.
// Comparing both tells a refused edit that lingers in the grid from one that reached the table.
class StationWindowTest : public SetupWindowTest
{
protected:
    // Opened as the base data window's station button opens it.
    frmStation &open()
    {
        frmProBase::showInstance();
        frmProBase::instance().cmdStation->click();
        frmStation &window = frmStation::instance();
        // Qt gives keyboard focus only within the active window, and rename() depends on focus
        // leaving the grid to get the row written.
        QApplication::setActiveWindow(&window);
        return window;
    }

    // Zero stands for the fixture's own project. A read that fails comes back as an empty list, so
    // a table renamed by a test must have its name back before this is called.
    Stations stored(qint64 inProject = 0)
    {
        Stations rows;
        // A station without a chainage turns into -99, which no expected row holds, so it cannot
        // pass for the -1 of a nameless station.
        for (const StationRow &row : stations.stationsOf(inProject ? inProject : project).valueOr({}))
            rows.append({row.name, row.station.value_or(-99)});
        return rows;
    }

    Stations shown(frmStation &window)
    {
        Stations rows;
        const GridModel *grid = test::gridModelOf(window.DataGrid1);
        for (int row = 0; row < grid->rowCount(); ++row)
            rows.append({grid->value(row, "STATION_NAME").toString(), grid->value(row, "STATION").toDouble()});
        return rows;
    }

    // Typing alone does not store the name; moving on to the add button, without clicking it, ends
    // the edit and writes the row.
    void rename(frmStation &window, int row, const QString &name)
    {
        typeIntoCell(window.DataGrid1, row, "STATION_NAME", name);
        leaveTo(window.cmdAddRecord);
    }
};

TEST_P(StationWindowTest, OpenedFromTheBaseDataWindowItShowsTheProjectAndClearsNamelessStationsOnClosing)
{
    addStation("K0000+200.00", 200);
    addStation("K0000+100.00", 100);
    const qint64 withLine = addStation("", -1);
    addLine(withLine, groundType, "地面线");
    addStation("", -1);
    addStation("", -1, otherProject);
    frmStation &window = open();
    EXPECT_EQ(window.windowTitle(), "桩号管理");
    EXPECT_FALSE(frmProBase::instance().isEnabled());
    expectNameBox(window.cbContract_name, "一标");
    expectNameBox(window.cbProject_name, "主线");
    // The stations were added as 200 before 100 but are listed by chainage. Both nameless ones of
    // this project show while the window is open; the one of the other project does not.
    EXPECT_EQ(shown(window), (Stations{{"", -1}, {"", -1}, {"K0000+100.00", 100}, {"K0000+200.00", 200}}));
    const GridModel *grid = test::gridModelOf(window.DataGrid1);
    EXPECT_EQ(grid->headerData(grid->columnOf("STATION_NAME"), Qt::Horizontal).toString(), "桩号名称");
    EXPECT_EQ(grid->headerData(grid->columnOf("STATION"), Qt::Horizontal).toString(), "桩号里程");
    EXPECT_TRUE(window.DataGrid1->isColumnHidden(grid->columnOf("STATION_ID")));
    EXPECT_TRUE(window.DataGrid1->isColumnHidden(grid->columnOf("PROJECT_ID")));

    window.cmdQuit->click();
    EXPECT_FALSE(frmStation::isLoaded());
    EXPECT_TRUE(frmProBase::instance().isEnabled());
    // The nameless station that a line hangs on stays, and so do other projects' stations.
    EXPECT_EQ(stored(), (Stations{{"", -1}, {"K0000+100.00", 100}, {"K0000+200.00", 200}}));
    EXPECT_EQ(stored(otherProject).size(), 1);
    // The point window is not loaded in this test, so closing has nobody to refill.
    EXPECT_TRUE(linkCalls.filter("refill").isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(StationWindowTest, OpenedFromThePointWindowItRefillsThatWindowsStationsOnClosing)
{
    // With the point window loaded and visible, it is the window that gets disabled while stations
    // are edited, and the one told to refill on closing.
    pointWindowLoaded = true;
    pointWindow.show();
    frmStation &window = frmStation::showInstance();
    EXPECT_FALSE(pointWindow.isEnabled());
    window.cmdAddRecord->click();
    window.close();
    EXPECT_TRUE(pointWindow.isEnabled());
    EXPECT_EQ(linkCalls, QStringList{"refill stations"});
    // The station added by the button never got a name, so closing removed it again.
    EXPECT_TRUE(stored().isEmpty());
}

// A name is stored in canonical form with its chainage; a refused name leaves the station as it was stored.
TEST_P(StationWindowTest, TypedNamesAreStoredCanonicalOrRefused)
{
    // The break sets AK10+000 at chainage 10050. AK10+250.5 therefore lies at 10050 + 250.5 =
    // 10300.5, while AK9+990 comes before the start of the AK stretch and has no place.
    ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 10050}));
    const qint64 typedInto = addStation("K0000+100.00", 100);
    addStation("K0000+200.00", 200);
    frmStation &window = open();
    // The cases build on each other, as they all retype the same station: a refused name expects
    // the result of the last accepted one. Duplicates are found on the canonical form, so
    // full-width and short spellings of K0000+200.00 both clash. Retyping the station's own name
    // is no duplicate, and an empty name is accepted and keeps the chainage.
    const struct
    {
        QString typed;
        QStringList messages;
        QPair<QString, double> stored;
    } cases[] = {
        {"k0+150", {}, {"K0000+150.00", 150}},
        // As a Chinese input method types it, in full width.
        {"K１+０２０", {}, {"K0001+020.00", 1020}},
        {"Ｋ０＋２００", {"桩号重复!"}, {"K0001+020.00", 1020}},
        {" ak10+250.5 ", {}, {"AK0010+250.50", 10300.5}},
        {"K0+200.0", {"桩号重复!"}, {"AK0010+250.50", 10300.5}},
        {"12+000", {"桩号[12+000]不符合桩号命名规则"}, {"AK0010+250.50", 10300.5}},
        {"ak9+990",
         {" 桩号:AK9+990 有误! 请与断链表核对检查", "桩号[AK9+990]不符合桩号命名规则"},
         {"AK0010+250.50", 10300.5}},
        {"K-1+000", {"桩号[K-1+000]不符合桩号命名规则"}, {"AK0010+250.50", 10300.5}},
        // A chainage too large to be a number: the editor stops at the column's 60 characters, and the
        // canonical form of what it took would not fit the column.
        {"K" + QString(308, '9'), {"名称不能超过60个字符"}, {"AK0010+250.50", 10300.5}},
        {"AK10+250.50", {}, {"AK0010+250.50", 10300.5}},
        {"", {}, {"", 10300.5}},
    };
    for (const auto &c : cases) {
        messages.clear();
        // The row is looked up by key each time, since the station's chainage passes the other's
        // 200 in the second case and its row need not stay the same.
        rename(window, test::gridModelOf(window.DataGrid1)->rowOfKey(typedInto), c.typed);
        EXPECT_EQ(messages.texts(), c.messages) << c.typed.toStdString();
        for (const Message &message : messages.messages())
            EXPECT_EQ(message.icon, MsgIcon::Critical) << message.text.toStdString();
        EXPECT_TRUE(stored().contains(c.stored)) << c.typed.toStdString();
        EXPECT_TRUE(shown(window).contains(c.stored)) << c.typed.toStdString();
    }
    EXPECT_EQ(stored().size(), 2);
}

// Another copy gives a station of the project the name that this window's new station is given at the same
// moment, its transaction still open when this window comes to write: the name is stored once, and this
// window, the later, says so.
TEST_P(StationWindowTest, TwoCopiesNamingStationsAlikeAtOnceStoreTheNameOnce)
{
    frmStation &window = open();
    window.cmdAddRecord->click();
    WriterInTheWay otherCopy(scratch->connectString(), [this](Database &other) {
        StationsAndBreaks stations(other);
        // The guard on the project's names is taken before the station is added, and a failure
        // there ends the transaction's work with that error.
        if (const DbError unguarded = stations.guardStationNames(project); unguarded.isError())
            return unguarded;
        return stations.addStation(project, "K0000+100.00", 100).error();
    });
    rename(window, 0, "k0+100");
    EXPECT_FALSE(otherCopy.finish().isError());
    // Shows that the two writers really met: without a wait the test would only cover a name
    // stored well before.
    EXPECT_TRUE(otherCopy.keptOneWaiting());
    EXPECT_EQ(stored(), (Stations{{"", -1}, {"K0000+100.00", 100}}));
    EXPECT_EQ(messages.texts(), QStringList{"桩号重复!"});
    EXPECT_EQ(messages.messages().value(0).icon, MsgIcon::Critical);
    // The other copy's station is in the database but not in this grid, which keeps its own row,
    // nameless as stored.
    EXPECT_EQ(shown(window), (Stations{{"", -1}}));
}

TEST_P(StationWindowTest, EnterOnTheLastRowAddsANamelessStation)
{
    addStation("K0000+100.00", 100);
    frmStation &window = open();
    window.DataGrid1->setFocus();
    window.DataGrid1->goToRow(0);
    QTest::keyClick(window.DataGrid1, Qt::Key_Return);
    // The database lists the new station first because -1 sorts before 100, while the grid puts it
    // after the existing row, at index 1.
    EXPECT_EQ(stored(), (Stations{{"", -1}, {"K0000+100.00", 100}}));
    const GridModel *grid = test::gridModelOf(window.DataGrid1);
    EXPECT_EQ(window.DataGrid1->currentIndex(), grid->index(1, grid->columnOf("STATION_NAME")));
    // The chainage is never typed.
    EXPECT_FALSE(grid->flags(grid->index(1, grid->columnOf("STATION"))) & Qt::ItemIsEditable);
    rename(window, 1, "K0+300");
    EXPECT_EQ(stored().last(), (QPair<QString, double>{"K0000+300.00", 300}));
}

TEST_P(StationWindowTest, RecalculationDropsNamelessStationsAndPlacesTheRest)
{
    addStation("K0000+100.00", 5);
    addStation("AK0010+250.00", 5);
    addStation("AK0009+990.00", 5);
    addStation("", -1);
    frmStation &window = open();
    // Added with the window already open, so the calculation has to work with breaks entered
    // since.
    ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 10050}));
    window.cmdBreakCalc->click();
    // AK0010+250.00 is 250 past the break at 10050, which gives 10300. AK0009+990.00 lies before
    // the break and gets -1, which also moves it to the front.
    EXPECT_EQ(stored(), (Stations{{"AK0009+990.00", -1}, {"K0000+100.00", 100}, {"AK0010+250.00", 10300}}));
    EXPECT_EQ(shown(window), stored());
    // Only the placing routine's own message for the name before its break.
    EXPECT_EQ(messages.texts(), QStringList{" 桩号:AK0009+990.00 有误! 请与断链表核对检查"});
}

// Break rows that cannot be read place nothing: a recalculation writes no chainage, as if the project had no
// breaks, and says once that it failed.
TEST_P(StationWindowTest, ARecalculationThatCannotReadTheBreaksWritesNothing)
{
    ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 10050}));
    addStation("K0000+100.00", 5);
    addStation("AK0010+250.00", 10300);
    addStation("", -1);
    frmStation &window = open();
    ASSERT_TRUE(db.exec("ALTER TABLE DBBREAKSTATION RENAME TO DBBREAKSTATION_ELSEWHERE"));
    window.cmdBreakCalc->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("以下 1 项未能完成:\n里程计算: "))
        << messages.texts()[0].toStdString();
    // The 5 would be 100 had the station been placed, and the nameless station would be gone, so
    // the failure also holds back the clearing that goes with a recalculation.
    EXPECT_EQ(stored(), (Stations{{"", -1}, {"K0000+100.00", 5}, {"AK0010+250.00", 10300}}));
}

// A name that cannot be checked, its break rows or its fellow names unread, is refused with the database's
// failure, not with a rule of names and not without a word; the station keeps what is stored.
TEST_P(StationWindowTest, ANameThatCannotBeCheckedIsRefusedAsADatabaseFailure)
{
    ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 10050}));
    addStation("K0000+100.00", 100);
    // An AK name needs the break rows to find its chainage, and a K name still has to be compared
    // with the other stations, so each case fails at a different read.
    const struct
    {
        QString table;
        QString typed;
    } cases[] = {{"DBBREAKSTATION", "ak10+250"}, {"DBSTATION", "k0+150"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        frmStation &window = open();
        messages.clear();
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(c.table)));
        rename(window, 0, c.typed);
        EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
        // The table gets its name back before stored() reads it and before the window closes, as
        // closing clears nameless stations from it.
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1_ELSEWHERE RENAME TO %1").arg(c.table)));
        EXPECT_EQ(stored(), (Stations{{"K0000+100.00", 100}}));
        window.close();
        frmProBase::instance().close();
    }
}

// A project database the window cannot open or read is told once when it opens, for what it is.
TEST_P(StationWindowTest, ADatabaseThatCannotBeOpenedOrReadIsToldOnceAtOpening)
{
    // A desktop database is made missing by its file path, a server one by its database name.
    ConnectString missing = scratch->connectString();
    if (GetParam() == Engine::Desktop)
        missing.filePath = missingFile();
    else
        missing.database += "_missing";
    const struct
    {
        bool opens;
        QString table;
    } cases[] = {{false, {}}, {true, "DBCONTRACT"}, {true, "DBSTATION"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // The first case leaves the connection pointing at the missing database. It is put right
        // before the base data window opens, so that the one message counted comes from opening
        // the station window.
        terravolMain().ConnectString = scratch->connectString();
        frmProBase::showInstance();
        messages.clear();
        if (!c.opens)
            terravolMain().ConnectString = missing;
        else
            ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(c.table)));
        frmProBase::instance().cmdStation->click();
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join("\n").toStdString();
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
        if (c.opens) {
            EXPECT_EQ(messages.texts().first(), "数据库错误，请检查");
            ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1_ELSEWHERE RENAME TO %1").arg(c.table)));
        }
        frmStation::instance().close();
        frmProBase::instance().close();
    }
}

TEST_P(StationWindowTest, DeletingAStationTakesEverythingThatHangsOnIt)
{
    addStation("K0000+000.00", 0);
    const qint64 station = addStation("K0000+020.00", 20);
    addStation("K0000+040.00", 40);
    // Two lines, a point on each, the area between them and its sub-area all depend on the middle
    // station alone, so every table counted below must end up empty.
    const qint64 ground = addLine(station, groundType, "地面线");
    const qint64 design = addLine(station, designType, "设计线");
    ASSERT_TRUE(lines.addPoint({0, 1, ground, 1, 0.0, 100.0, 0.0}));
    ASSERT_TRUE(lines.addPoint({0, 1, design, 1, 0.0, 101.0, 1.0}));
    const qint64 areaType = *areas.addAreaType("土方", FillOrCut::Fill);
    const qint64 area = *areas.addArea({0, design, ground, 1.5, 2.5});
    ASSERT_TRUE(areas.addSubArea({0, area, areaType, 1, 2.5}));
    frmStation &window = open();
    window.DataGrid1->goToRow(1);

    // The answer is queued before the click, because the question is put and answered while the
    // click is handled.
    messages.answerNext(MsgAnswer::No);
    window.cmdDeleteRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"如果删除该桩号，将删除该桩号上所有线点,及线间组成的面积"});
    EXPECT_EQ(messages.messages().first().buttons, MsgButtons::YesNo);
    EXPECT_EQ(stored().size(), 3);

    messages.answerNext(MsgAnswer::Yes);
    window.cmdDeleteRecord->click();
    EXPECT_EQ(stored(), (Stations{{"K0000+000.00", 0}, {"K0000+040.00", 40}}));
    for (const char *table : {"DBHDM_LINE", "DBHDM_POINT", "DBHDM_AREA", "DBHDM_SUBAREA"})
        EXPECT_EQ(count(table), 0) << table;
    // After row 1 is deleted the selection moves to the row before it.
    EXPECT_EQ(window.DataGrid1->currentIndex().row(), 0);

    // A nameless station goes without a question; deleting the first row stays on the first row.
    messages.clear();
    window.cmdAddRecord->click();
    // The new station stands last in the grid, after the two that remain at 0 and 40.
    window.DataGrid1->goToRow(2);
    window.cmdDeleteRecord->click();
    window.DataGrid1->goToRow(0);
    messages.answerNext(MsgAnswer::Yes);
    window.cmdDeleteRecord->click();
    // This one message is the question for the named station in the first row.
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(stored(), (Stations{{"K0000+040.00", 40}}));
    EXPECT_EQ(window.DataGrid1->currentIndex().row(), 0);
}

TEST_P(StationWindowTest, AFailedDeleteLeavesTheStationWhole)
{
    const qint64 station = addStation("K0000+020.00", 20);
    const qint64 ground = addLine(station, groundType, "地面线");
    ASSERT_TRUE(lines.addPoint({0, 1, ground, 1, 0.0, 100.0, 0.0}));
    // Only the delete of the station row itself is refused; its line and point could still be
    // deleted. That both are counted afterwards shows the deletion is undone as a whole.
    ASSERT_TRUE(test::refuseWrites(db, "DELETE", "DBSTATION", QString("OLD.STATION_ID = %1").arg(station)));
    frmStation &window = open();
    window.DataGrid1->goToRow(0);
    messages.answerNext(MsgAnswer::Yes);
    window.cmdDeleteRecord->click();
    // The first message is the question, the second the failure.
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().last().startsWith("删除桩号失败,未作任何删除: "));
    EXPECT_EQ(messages.messages().last().icon, MsgIcon::Critical);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(count("DBHDM_LINE"), 1);
    EXPECT_EQ(count("DBHDM_POINT"), 1);
}

// Runs the whole suite once per engine; a test can ask GetParam() which one it is on.
INSTANTIATE_TEST_SUITE_P(Engines, StationWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
