#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "data/StationChainage.h"
#include "project/frmLine.h"
#include "project/frmProBase.h"
#include "project/frmProSet.h"
#include "project/frmStation.h"
#include "project/SetupWindows.h"
#include "shell/frmToolBars.h"
#include "support/FaultMakers.h"
#include "support/GridTyping.h"
#include "support/RecordingReporter.h"
#include "ui/DataGrid.h"

namespace terravol::test {
namespace {

using Stations = QList<QPair<QString, double>>;

class BaseDataWindowTest : public SetupWindowTest
{
protected:
    frmProBase &open()
    {
        frmProBase &window = frmProBase::showInstance();
        QApplication::setActiveWindow(&window);
        return window;
    }

    Stations storedStations(qint64 inProject = 0)
    {
        Stations rows;
        for (const StationRow &row : stations.stationsOf(inProject ? inProject : project).valueOr({}))
            rows.append({row.name, row.station.value_or(-99)});
        return rows;
    }

    QList<QPair<QString, double>> storedBreaks()
    {
        QList<QPair<QString, double>> rows;
        for (const BreakRow &row : stations.breakRowsForNames(project).valueOr({}))
            rows.append({QString::fromStdString(row.stationName2), row.station});
        return rows;
    }

    void typeAndEnter(DataGrid *grid, int row, const QString &column, const QString &text)
    {
        typeIntoCell(grid, row, column, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    void runBatch(frmProBase &window, const QString &start, const QString &end, const QString &step)
    {
        window.txtStaStart->setText(start);
        window.txtStaEnd->setText(end);
        window.txtStation->setText(step);
        window.cmdAddMore->click();
    }

    // Holds the delete button down until the question comes, or for the time given.
    void holdDelete(frmProBase &window, int releaseAfterMs = 0)
    {
        QTest::mousePress(window.cmdDeleteRecord, Qt::LeftButton);
        if (releaseAfterMs > 0)
            QTest::qWait(releaseAfterMs);
        else
            EXPECT_TRUE(QTest::qWaitFor([this] { return !messages.texts().isEmpty(); }, 10000));
        QTest::mouseRelease(window.cmdDeleteRecord, Qt::LeftButton);
    }
};

TEST_P(BaseDataWindowTest, OpensFromItsKeyOnTheCurrentProjectAndGivesTheToolbarBack)
{
    terravolMain().DBConnected = terravolMain().ProjectReady = true;
    frmToolBars &toolBars = frmToolBars::instance();
    toolBars.clickKey("probase");
    ASSERT_TRUE(frmProBase::isLoaded());
    frmProBase &window = frmProBase::instance();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "当前工程基础资料编辑");
    EXPECT_TRUE(terravolMain().ProBaseLoaded);
    EXPECT_FALSE(toolBars.Toolbar1->isEnabled());
    EXPECT_EQ(window.cbContract_name->text(), "一标");
    EXPECT_EQ(window.cbProject_name->text(), "主线");
    QStringList tabs;
    for (int i = 0; i < window.SSTab1->count(); ++i)
        tabs << window.SSTab1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"断链编辑", "断面线分类", "土石方分类", "桩号编辑"}));
    EXPECT_EQ(window.SSTab1->currentIndex(), 0);
    EXPECT_FALSE(window.DataGrid1->isEnabled()); // no break rows yet
    EXPECT_EQ(linkCalls, QStringList{"unload trapezoid window"});
    EXPECT_EQ(window.txtStaStart->text(), "K0+000.00");
    EXPECT_EQ(window.txtStaEnd->text(), "K1+000.00");
    EXPECT_EQ(window.txtStation->maxLength(), 10);

    window.SSTab1->setCurrentIndex(3);
    window.Command7->click();
    EXPECT_FALSE(frmProBase::isLoaded());
    EXPECT_FALSE(terravolMain().ProBaseLoaded);
    EXPECT_TRUE(toolBars.Toolbar1->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(BaseDataWindowTest, WithoutACurrentProjectItHandsOverToTheProjectsWindow)
{
    EXPECT_FALSE(saveCurrentProjectSetting(-1, contract).isError());
    terravolMain().DBConnected = terravolMain().ProjectReady = true;
    frmToolBars &toolBars = frmToolBars::instance();
    toolBars.clickKey("probase");
    ASSERT_EQ(messages.texts(), QStringList{"请先设置合同内容或工程内容"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_FALSE(frmProBase::isLoaded());
    EXPECT_FALSE(terravolMain().ProBaseLoaded);
    ASSERT_TRUE(frmProSet::isLoaded());
    EXPECT_TRUE(frmProSet::instance().isVisible());
    EXPECT_EQ(linkCalls, QStringList{"unload trapezoid window"});
    // The projects window keeps the toolbar until it closes.
    EXPECT_FALSE(toolBars.Toolbar1->isEnabled());
    frmProSet::instance().close();
    EXPECT_TRUE(toolBars.Toolbar1->isEnabled());
}

// A contract or project table that cannot be read is told as a database failure, once, not as a project that
// is missing: the window goes without handing over to the projects window, and the toolbar comes back.
TEST_P(BaseDataWindowTest, AHeaderThatCannotBeReadIsToldAsADatabaseFailure)
{
    for (const QString table : {"DBCONTRACT", "DBPROJECT"}) {
        SCOPED_TRACE(table.toStdString());
        messages.clear();
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(table)));
        terravolMain().DBConnected = terravolMain().ProjectReady = true;
        frmToolBars &toolBars = frmToolBars::instance();
        toolBars.clickKey("probase");
        EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
        EXPECT_FALSE(frmProBase::isLoaded());
        EXPECT_FALSE(terravolMain().ProBaseLoaded);
        EXPECT_FALSE(frmProSet::isLoaded());
        EXPECT_TRUE(toolBars.Toolbar1->isEnabled());
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1_ELSEWHERE RENAME TO %1").arg(table)));
    }
}

// The current project is found by its key alone: a saved contract section that is not the project's hides
// it from none of the setup windows.
TEST_P(BaseDataWindowTest, TheSetupWindowsFindTheProjectWhateverContractSectionIsSaved)
{
    addStation("K0000+100.00", 100);
    EXPECT_FALSE(saveCurrentProjectSetting(project, *catalog.addContract("二标")).isError());
    frmProBase &window = open();
    ASSERT_TRUE(frmProBase::isLoaded());
    EXPECT_EQ(window.cbContract_name->text(), "二标");
    EXPECT_EQ(window.cbProject_name->text(), "主线");

    window.cmdStation->click();
    frmStation &stationWindow = frmStation::instance();
    EXPECT_EQ(stationWindow.cbProject_name->currentText(), "主线");
    EXPECT_EQ(test::gridModelOf(stationWindow.DataGrid1)->rowCount(), 1);
    stationWindow.close();
    window.cmdLine->click();
    EXPECT_EQ(frmLine::instance().cbProject_Name->currentText(), "主线");
    frmLine::instance().close();
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Rows are typed in any order; the calculation walks them in the text order of their after-break names.
TEST_P(BaseDataWindowTest, BreakCalculationWalksTheChainInNameOrder)
{
    frmProBase &window = open();
    window.cmdAddRecord->click();
    EXPECT_TRUE(window.DataGrid1->isEnabled());
    EXPECT_EQ(storedBreaks(), (QList<QPair<QString, double>>{{"K", 0}}));
    typeAndEnter(window.DataGrid1, 0, "STATION_NAME1", "AK15+000");
    typeAndEnter(window.DataGrid1, 0, "STATION_NAME2", "BK15+100");
    // Enter in the chainage column of the last row adds the next row.
    QTest::keyClick(window.DataGrid1, Qt::Key_Return);
    ASSERT_EQ(window.DataGrid1->model()->rowCount(), 2);
    EXPECT_EQ(window.DataGrid1->currentIndex().row(), 1);
    typeAndEnter(window.DataGrid1, 1, "STATION_NAME1", "K10+050");
    typeAndEnter(window.DataGrid1, 1, "STATION_NAME2", "AK10+000");

    leaveTo(window.cmdBreakCalc);
    window.cmdBreakCalc->click();
    EXPECT_EQ(storedBreaks(), (QList<QPair<QString, double>>{{"AK10+000", 10050}, {"BK15+100", 15050}}));
    const GridModel *grid = test::gridModelOf(window.DataGrid1);
    EXPECT_EQ(grid->value(0, "STATION_NAME2").toString(), "AK10+000");
    EXPECT_EQ(window.DataGrid1->currentIndex().row(), 1);
    EXPECT_TRUE(messages.texts().isEmpty());

    ProjectBreakRows breaks(db, project);
    RecordingReporter reporter;
    QString name = "BK16+000";
    EXPECT_EQ(StaNameToStation(name, breaks, reporter), 15950);
}

// A new break row's cells, walked with Tab, take what is typed in the place of what they held.
TEST_P(BaseDataWindowTest, ABreakRowTypedAlongWithTabStoresWhatWasTyped)
{
    frmProBase &window = open();
    window.cmdAddRecord->click();
    typeKeys("K10+050");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeKeys("AK10+000");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeKeys("10050");
    leaveTo(window.cmdBreakCalc);
    EXPECT_EQ(storedBreaks(), (QList<QPair<QString, double>>{{"AK10+000", 10050}}));
    // Read again as stored when the grid was left.
    EXPECT_EQ(gridModelOf(window.DataGrid1)->value(0, "STATION_NAME1").toString(), "K10+050");
}

// A chain that breaks anywhere is reported and leaves every row as it was.
TEST_P(BaseDataWindowTest, ABrokenChainIsReportedAndNothingIsRecomputed)
{
    const struct
    {
        QString name1, name2, message;
    } cases[] = {
        {"BK15+000", "BK15+100", "BK15+000和前一断点桩号不匹配,请检查断链表！"},
        {"AK9+900", "BK9+900", "AK10+000桩号段距离为负,请检查断链表！"},
    };
    frmProBase &window = open();
    for (const auto &c : cases) {
        ASSERT_TRUE(stations.deleteBreaksOf(project).kind == DbErrorKind::None);
        ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 1}));
        ASSERT_TRUE(stations.addBreak({0, project, c.name1, c.name2, 1}));
        messages.clear();
        window.cmdBreakCalc->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(messages.messages().value(0).icon, MsgIcon::None);
        for (const auto &row : storedBreaks())
            EXPECT_EQ(row.second, 1) << row.first.toStdString();
    }
}

// Another copy changes a break row's name while the calculation starts: the chain is computed from the name it
// stored, or the calculation fails as a change by another user and leaves every row as it was; no row gets a
// chainage from a name it no longer has. Under the guard over the project's names the calculation waits for the
// other copy, as it does on the desktop file for any writer; the break grid's own writes take no guard.
TEST_P(BaseDataWindowTest, TheBreakCalculationStoresNothingFromAStaleRead)
{
    frmProBase &window = open();
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "under the guard" : "without the guard");
        ASSERT_FALSE(stations.deleteBreaksOf(project).isError());
        ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 1}));
        ASSERT_TRUE(stations.addBreak({0, project, "AK15+000", "BK15+100", 1}));
        messages.clear();
        WriterInTheWay otherCopy(scratch->connectString(), [&](Database &other) {
            if (guarded)
                if (const DbError error = StationsAndBreaks(other).guardStationNames(project); error.isError())
                    return error;
            return execute(other, "UPDATE DBBREAKSTATION SET STATION_NAME1 = ? WHERE STATION_NAME2 = ?",
                           {"AK16+000", "BK15+100"});
        });
        window.cmdBreakCalc->click();
        EXPECT_FALSE(otherCopy.finish().isError());
        EXPECT_TRUE(otherCopy.keptOneWaiting());
        if (guarded || GetParam() == Engine::Desktop) {
            EXPECT_EQ(storedBreaks(), (QList<QPair<QString, double>>{{"AK10+000", 10050}, {"BK15+100", 16050}}));
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
        } else {
            EXPECT_EQ(storedBreaks(), (QList<QPair<QString, double>>{{"AK10+000", 1}, {"BK15+100", 1}}));
            EXPECT_EQ(messages.texts(),
                      QStringList{"以下 1 项未能完成:\n断链计算: 数据已被其他用户修改或删除: 断链[BK15+100]"});
        }
    }
}

TEST_P(BaseDataWindowTest, ShortPressesDeleteOneBreakAndTwoSecondsAskToDeleteAll)
{
    for (const char *name : {"AK1+000", "BK2+000", "CK3+000"})
        ASSERT_TRUE(stations.addBreak({0, project, "K0+000", name, 0}));
    ASSERT_TRUE(stations.addBreak({0, otherProject, "K0+000", "AK1+000", 0}));
    frmProBase &window = open();
    EXPECT_EQ(window.cmdDeleteRecord->toolTip(), "按下鼠标左键两秒钟删除全部");
    EXPECT_EQ(window.Timer1->interval(), 400);

    window.DataGrid1->goToRow(1);
    window.cmdDeleteRecord->click();
    EXPECT_EQ(storedBreaks().size(), 2);
    EXPECT_EQ(storedBreaks().last().first, "CK3+000");

    // A press of a second is still a click: it deletes the current row and asks nothing.
    window.DataGrid1->goToRow(0);
    holdDelete(window, 1000);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(storedBreaks().size(), 1);

    messages.answerNext(MsgAnswer::No);
    holdDelete(window);
    ASSERT_EQ(messages.texts(), QStringList{"是否删除全部断链"});
    const Message question = messages.messages().first();
    EXPECT_EQ(question.icon, MsgIcon::Question);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_EQ(question.title, "警告");
    EXPECT_EQ(storedBreaks().size(), 1);

    messages.clear();
    messages.answerNext(MsgAnswer::Yes);
    holdDelete(window);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(storedBreaks().isEmpty());
    EXPECT_EQ(stations.breakRowsForNames(otherProject)->size(), 1);
    EXPECT_TRUE(window.DataGrid1->isEnabled());

    // An empty list still asks.
    messages.clear();
    holdDelete(window);
    EXPECT_EQ(messages.texts(), QStringList{"是否删除全部断链"});
}

// A delete-all the database refuses keeps every break and says so, once, over the window that asked.
TEST_P(BaseDataWindowTest, ARefusedDeleteOfAllBreaksIsTold)
{
    for (const char *name : {"AK1+000", "BK2+000"})
        ASSERT_TRUE(stations.addBreak({0, project, "K0+000", name, 0}));
    ASSERT_TRUE(refuseWrites(db, "DELETE", "DBBREAKSTATION", QString("OLD.PROJECT_ID = %1").arg(project)));
    frmProBase &window = open();
    messages.answerNext(MsgAnswer::Yes);
    holdDelete(window);
    ASSERT_EQ(messages.texts(), (QStringList{"是否删除全部断链", "数据库错误，请检查"}));
    const Message told = messages.messages().last();
    EXPECT_EQ(told.icon, MsgIcon::Critical);
    EXPECT_EQ(told.owner, &window);
    EXPECT_EQ(storedBreaks().size(), 2);
    EXPECT_EQ(test::gridModelOf(window.DataGrid1)->rowCount(), 2);
}

// Every grid of names holds what its column holds: the editor stops at the column's length, and a longer
// name that reaches the grid otherwise is refused with a message that says how long a name may be.
TEST_P(BaseDataWindowTest, NamesStopAtTheLengthTheirColumnHolds)
{
    const qint64 breakRow = *stations.addBreak({0, project, "K0+000", "AK1+000", 0});
    const qint64 stage = *lines.addLineType("一期施工");
    const qint64 soil = *areas.addAreaType("土方", FillOrCut::Fill);
    frmProBase &window = open();
    const struct
    {
        int tab;
        DataGrid *grid;
        QString column;
        qint64 key;
    } cases[] = {{0, window.DataGrid1, "STATION_NAME1", breakRow},
                 {0, window.DataGrid1, "STATION_NAME2", breakRow},
                 {1, window.DataGrid2, "LINE_NAME", stage},
                 {2, window.DataGrid3, "AREA_TYPE_NAME", soil}};
    const QString longest(60, QChar(u'名'));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        window.SSTab1->setCurrentIndex(c.tab);
        GridModel *model = test::gridModelOf(c.grid);
        const int row = model->rowOfKey(c.key);
        typeIntoCell(c.grid, row, c.column, longest + "AB");
        leaveTo(window.SSTab1);
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(model->value(row, c.column).toString(), longest);

        ASSERT_TRUE(model->setData(model->index(row, model->columnOf(c.column)), "K" + longest));
        EXPECT_TRUE(model->submitPending().isError());
        EXPECT_EQ(messages.texts(), QStringList{"名称不能超过60个字符"});
        EXPECT_EQ(model->value(row, c.column).toString(), longest);
        messages.clear();
    }
    EXPECT_EQ(storedBreaks().first().first, longest);
}

TEST_P(BaseDataWindowTest, BatchEntryAddsTheMissingStationsOfTheRange)
{
    ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 10050}));
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    const struct
    {
        QString start, end, step;
        int count;
        QPair<QString, double> first, last;
    } cases[] = {
        {"K0+000.00", "K1+000.00", "20", 51, {"K0000+000.00", 0}, {"K0001+000.00", 1000}},
        {"K0+000.00", "K1+000.00", "30", 35, {"K0000+000.00", 0}, {"K0001+000.00", 1000}},
        {"k0+5", "K0+25", "10", 3, {"K0000+005.00", 5}, {"K0000+025.00", 25}},
        {"AK10+000", "AK10+100", "50", 3, {"AK0010+000.00", 10050}, {"AK0010+100.00", 10150}},
        {"ＡＫ１０＋０００", "ａｋ１０＋１００", "50", 3, {"AK0010+000.00", 10050}, {"AK0010+100.00", 10150}},
        {"K2+000", "K2+000", "5", 1, {"K0002+000.00", 2000}, {"K0002+000.00", 2000}},
        {"K3+000", "K2+000", "5", 0, {}, {}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(db.exec("DELETE FROM DBSTATION"));
        window.Panel1->clear();
        runBatch(window, c.start, c.end, c.step);
        const Stations stored = storedStations();
        EXPECT_EQ(stored.size(), c.count) << c.start.toStdString() << " step " << c.step.toStdString();
        if (c.count > 0) {
            EXPECT_EQ(stored.value(0), c.first) << c.start.toStdString();
            EXPECT_EQ(stored.value(stored.size() - 1), c.last) << c.start.toStdString();
        }
        EXPECT_EQ(window.Panel1->text(), "数据录入结束");
    }
    // The step of 30 shortens its last step to reach the end.
    ASSERT_TRUE(db.exec("DELETE FROM DBSTATION"));
    runBatch(window, "K0+000.00", "K1+000.00", "30");
    EXPECT_EQ(storedStations().value(33).second, 990);

    // A second run finds every name stored and writes nothing.
    runBatch(window, "K0+000.00", "K1+000.00", "30");
    EXPECT_EQ(storedStations().size(), 35);
    EXPECT_EQ(window.Panel2->text(), "桩号:K0001+000.00已存在！");
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A batch whose names cannot all be placed in one numbering is refused before anything is written.
TEST_P(BaseDataWindowTest, BatchesThatCannotBePlacedAreRefusedUpFront)
{
    ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 10050}));
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    const struct
    {
        QString start, end, step;
        QStringList messages;
    } cases[] = {
        {"12+000", "K1+000", "20", {"桩号[12+000]不符合桩号命名规则"}},
        {"K0+000", "1+000", "20", {"桩号[1+000]不符合桩号命名规则"}},
        {"K0+000", "AK1+000", "20", {"起始桩号和终止桩号的冠号不同,请检查"}},
        {"K-1+000", "K1+000", "20", {"桩号[K-1+000]不符合桩号命名规则"}},
        {" ak9+990", "AK10+100", "20", {" 桩号:AK9+990 有误! 请与断链表核对检查", "桩号[AK9+990]不符合桩号命名规则"}},
        {"K0+000", "K1+000", "", {"步长必须大于 0"}},
        {"K0+000", "K1+000", "0", {"步长必须大于 0"}},
        // Chainages too large for one more step to make another number, and a batch of more stations than
        // one batch may make.
        {"K10000000000000", "K10000000000000", "1", {"桩号里程过大，无法按步长逐个录入，本批桩号未录入"}},
        {"K0+000", "K" + QString(29, '9'), "20", {"桩号里程过大，无法按步长逐个录入，本批桩号未录入"}},
        {"K0+000", "K10000", "1", {"本批将录入 10000001 个桩号，超过 100000 个，请缩小桩号范围或加大步长"}},
    };
    for (const auto &c : cases) {
        messages.clear();
        runBatch(window, c.start, c.end, c.step);
        EXPECT_EQ(messages.texts(), c.messages) << c.start.toStdString() << " " << c.end.toStdString();
        EXPECT_EQ(messages.messages().last().icon, MsgIcon::Exclamation) << c.start.toStdString();
        EXPECT_TRUE(storedStations().isEmpty()) << c.start.toStdString();
    }
    EXPECT_EQ(window.txtStaStart->text(), "K0+000");
}

// A batch in a numbering that a break opens, while the break rows cannot be read, is refused with the
// database's failure, not with the rule of names.
TEST_P(BaseDataWindowTest, ABatchWhoseBreaksCannotBeReadIsToldAsADatabaseFailure)
{
    ASSERT_TRUE(stations.addBreak({0, project, "K10+050", "AK10+000", 10050}));
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    ASSERT_TRUE(db.exec("ALTER TABLE DBBREAKSTATION RENAME TO DBBREAKSTATION_ELSEWHERE"));
    runBatch(window, "AK10+000", "AK10+100", "50");
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
    EXPECT_EQ(messages.messages().value(0).icon, MsgIcon::Critical);
    EXPECT_TRUE(storedStations().isEmpty());
}

TEST_P(BaseDataWindowTest, ABatchThatFailsStoresNothingAndSaysSo)
{
    addStation("K0000+020.00", 20);
    ASSERT_TRUE(test::refuseWrites(db, "INSERT", "DBSTATION", "NEW.STATION_NAME = 'K0000+060.00'"));
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    runBatch(window, "K0+000", "K0+100", "20");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("桩号[K0000+060.00]录入失败,本批 5 个新桩号均未录入: "))
        << messages.texts().first().toStdString();
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_EQ(window.Panel1->text(), "数据录入失败");
    EXPECT_EQ(storedStations(), (Stations{{"K0000+020.00", 20}}));
}

// A batch stopped by a failure of the database as a whole (a full disk under the desktop file, a server
// database set read-only) is told once by the run, which says that nothing of the batch was stored.
TEST_P(BaseDataWindowTest, ABatchStoppedByTheWholeDatabaseSaysThatNothingOfItWasStored)
{
    addStation("K0000+020.00", 20);
    SmallDisk disk(4);
    QString phrase = "数据库为只读，无法写入";
    if (GetParam() == Engine::Desktop) {
        if (!disk.error().isEmpty())
            GTEST_SKIP() << disk.error().toStdString();
        const ConnectString onDisk = disk.takeProjectFile(db);
        ASSERT_FALSE(onDisk.filePath.isEmpty()) << db.lastError().text.toStdString();
        terravolMain().ConnectString = onDisk;
        ASSERT_TRUE(disk.fill());
        phrase = "数据库所在磁盘已满";
    } else {
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_read_only = on")
                                .arg(scratch->connectString().database)));
    }
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    runBatch(window, "K0+000", "K1+000", "20");
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith(phrase + "，运行已停止，本次数据均未保存。"))
        << messages.texts().first().toStdString();
    EXPECT_EQ(window.Panel1->text(), "数据录入失败");
    disk.giveBack();
    EXPECT_EQ(storedStations(), (Stations{{"K0000+020.00", 20}}));
}

// Another copy's batch holds the guard over the project's names past the lock wait (a batch of many stations
// takes longer): this copy's batch waits that long and is then told that the database is taken, and stores
// nothing, rather than storing names that the other copy may be storing too.
TEST_P(BaseDataWindowTest, ABatchKeptWaitingPastTheLockWaitIsToldAsLockedAndStoresNothing)
{
    Database otherCopy;
    ASSERT_TRUE(otherCopy.open(scratch->connectString()));
    Transaction holding(otherCopy);
    ASSERT_FALSE(StationsAndBreaks(otherCopy).guardStationNames(project).isError());
    ASSERT_TRUE(StationsAndBreaks(otherCopy).addStation(project, "K0000+020.00", 20));
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    runBatch(window, "K0+000", "K0+100", "20");
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith("数据库被其他用户占用，等待超时，运行已停止，本次数据均未保存。"))
        << messages.texts().first().toStdString();
    EXPECT_EQ(window.Panel1->text(), "数据录入失败");
    ASSERT_TRUE(holding.commit());
    EXPECT_EQ(storedStations(), (Stations{{"K0000+020.00", 20}}));
}

TEST_P(BaseDataWindowTest, TheStepBoxTakesDigitsOnly)
{
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    window.txtStation->setFocus();
    QTest::keyClicks(window.txtStation, "2a0.b");
    EXPECT_EQ(window.txtStation->text(), "20");
    QTest::keyClick(window.txtStation, Qt::Key_Backspace);
    EXPECT_EQ(window.txtStation->text(), "2");
}

TEST_P(BaseDataWindowTest, TheReservedLineTypesKeepTheirNames)
{
    const qint64 stage = *lines.addLineType("一期施工");
    addLine(addStation("K0000+000.00", 0), stage, "一期施工");
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(1);
    DataGrid *grid = window.DataGrid2;
    const GridModel *model = test::gridModelOf(grid);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(grid->isColumnHidden(model->columnOf("LINE_TYPE_ID")));
    EXPECT_EQ(model->headerData(model->columnOf("LINE_NAME"), Qt::Horizontal).toString(), "线型名称");

    grid->setFocus();
    grid->edit(model->index(1, model->columnOf("LINE_NAME")));
    EXPECT_EQ(messages.texts(), QStringList{"[设计线]在本软件中是必须的 ！"});
    EXPECT_EQ(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr);

    messages.clear();
    window.Command1->click();
    window.Command1->click();
    EXPECT_EQ(model->value(3, "LINE_NAME").toString(), "NEW");
    EXPECT_EQ(model->value(4, "LINE_NAME").toString(), "NEW");
    typeIntoCell(grid, 3, "LINE_NAME", "设计线");
    leaveTo(window.Command1);
    typeIntoCell(grid, 4, "LINE_NAME", "地面线 ");
    leaveTo(window.Command1);
    EXPECT_EQ(messages.texts(), QStringList{"[设计线] 只能存在一个"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    QStringList names;
    for (const LineTypeRow &type : lines.lineTypes().valueOr({}))
        names << type.name;
    names.sort();
    EXPECT_EQ(names, (QStringList{"NEW", "一期施工", "地面线", "地面线 ", "设计线"}));

    messages.clear();
    grid->goToRow(0);
    window.cmdDelRecord->click();
    grid->goToRow(2);
    window.cmdDelRecord->click();
    EXPECT_EQ(messages.texts(), (QStringList{"[地面线]在本软件中是必须的 ！", "请先清除该线下其它关联信息"}));
    EXPECT_EQ(messages.messages().last().icon, MsgIcon::None);
    EXPECT_EQ(model->rowCount(), 5);
    grid->goToRow(model->rowOfKey((*lines.lineTypeNamed("NEW"))->id));
    window.cmdDelRecord->click();
    EXPECT_EQ(lines.lineTypes()->size(), 4);
}

TEST_P(BaseDataWindowTest, SoilRockClassesChooseFillOrCutInTheChooser)
{
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(2);
    DataGrid *grid = window.DataGrid3;
    EXPECT_FALSE(grid->isEnabled());
    window.Command2->click();
    EXPECT_TRUE(grid->isEnabled());
    ASSERT_EQ(areas.areaTypes()->size(), 1);
    EXPECT_EQ(areas.areaTypes()->first().name, "NEW");
    EXPECT_EQ(areas.areaTypes()->first().fillCut, FillOrCut::Fill);
    const GridModel *model = test::gridModelOf(grid);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "土石分类");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "填挖类型");

    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 2));
    EXPECT_TRUE(window.cbFillCut->isVisible());
    EXPECT_EQ(window.cbFillCut->currentText(), "填");
    window.cbFillCut->setFocus();
    window.cbFillCut->setCurrentIndex(1);
    QTest::keyClick(window.cbFillCut, Qt::Key_Return);
    EXPECT_FALSE(window.cbFillCut->isVisible());
    EXPECT_EQ(areas.areaTypes()->first().fillCut, FillOrCut::Cut);

    // A digit typed into the cell changes nothing and puts the chooser away.
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 1));
    EXPECT_FALSE(window.cbFillCut->isVisible());
    grid->setCurrentIndex(model->index(0, 2));
    EXPECT_EQ(window.cbFillCut->currentText(), "挖");
    QTest::keyClick(grid, Qt::Key_0);
    EXPECT_FALSE(window.cbFillCut->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(model->value(0, "FILL_CUT_ID").toInt(), 1);

    // Leaving the chooser takes its choice too.
    grid->setCurrentIndex(model->index(0, 1));
    grid->setCurrentIndex(model->index(0, 2));
    window.cbFillCut->setFocus();
    window.cbFillCut->setCurrentIndex(0);
    leaveTo(window.Command2);
    EXPECT_EQ(areas.areaTypes()->first().fillCut, FillOrCut::Fill);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(BaseDataWindowTest, AClassThatSubAreasUseIsNotDeleted)
{
    const qint64 used = *areas.addAreaType("土方", FillOrCut::Fill);
    ASSERT_TRUE(areas.addAreaType("石方", FillOrCut::Cut));
    const qint64 line = addLine(addStation("K0000+000.00", 0), groundType, "地面线");
    const qint64 area = *areas.addArea({0, line, std::nullopt, 1, 2});
    ASSERT_TRUE(areas.addSubArea({0, area, used, 1, 2}));
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(2);
    const GridModel *model = test::gridModelOf(window.DataGrid3);
    window.DataGrid3->goToRow(model->rowOfKey(used));
    window.Command3->click();
    EXPECT_EQ(messages.texts(), QStringList{"不能删除该面积类型名称,因为已有面积数据与此名称关联"});
    EXPECT_EQ(model->rowCount(), 2);
    window.DataGrid3->goToRow(model->rowOfKey(used) == 0 ? 1 : 0);
    window.Command3->click();
    EXPECT_EQ(areas.areaTypes()->size(), 1);
}

TEST_P(BaseDataWindowTest, TheStationButtonOpensTheStationWindowOverThisOne)
{
    frmProBase &window = open();
    window.SSTab1->setCurrentIndex(3);
    window.cmdStation->click();
    ASSERT_TRUE(frmStation::isLoaded());
    EXPECT_TRUE(frmStation::instance().isVisible());
    EXPECT_FALSE(window.isEnabled());
    frmStation::instance().cmdQuit->click();
    EXPECT_TRUE(window.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, BaseDataWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
