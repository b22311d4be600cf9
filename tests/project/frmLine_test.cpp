#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "project/frmLine.h"
#include "project/frmProBase.h"
#include "project/SetupWindows.h"
#include "support/FaultMakers.h"
#include "support/GridTyping.h"
#include "ui/DataGrid.h"

namespace terravol::test {
namespace {

// Three stations, the middle one with a ground line and a design line.
class LineWindowTest : public SetupWindowTest
{
protected:
    void seedProject() override
    {
        first = addStation("K0000+000.00", 0);
        middle = addStation("K0000+020.00", 20);
        last = addStation("K0000+040.00", 40);
        ground = addLine(middle, groundType, "地面线", {2024, 3, 1});
        design = addLine(middle, designType, "设计线", {2024, 4, 1});
    }

    // Opened as the base data window's line button opens it.
    frmLine &open()
    {
        frmProBase::showInstance();
        frmProBase::instance().cmdLine->click();
        return frmLine::instance();
    }

    QStringList shownLines(frmLine &window)
    {
        QStringList shown;
        const GridModel *grid = test::gridModelOf(window.DataGrid1);
        for (int row = 0; row < grid->rowCount(); ++row)
            shown << grid->data(grid->index(row, grid->columnOf("LINE_NAME"))).toString() + " "
                         + grid->data(grid->index(row, grid->columnOf("LINE_DATE"))).toString();
        return shown;
    }

    // The lines of a station as name and date.
    QStringList storedLines(qint64 station)
    {
        QStringList stored;
        for (const LineRow &line : lines.linesOf(station).valueOr({}))
            stored << line.name + " " + line.date.date().toString("yyyy-MM-dd");
        stored.sort();
        return stored;
    }

    void choose(QComboBox *box, const QString &text) { box->setCurrentIndex(box->findText(text)); }

    qint64 first = 0, middle = 0, last = 0, ground = 0, design = 0;
};

TEST_P(LineWindowTest, OpensOnTheRememberedStationOverTheBaseDataWindow)
{
    terravolMain().StationIndex = 1;
    frmLine &window = open();
    EXPECT_EQ(window.windowTitle(), "线管理");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(frmProBase::instance().isEnabled());
    expectNameBox(window.cbProject_Name, "主线");
    EXPECT_EQ(window.cbStation_name->count(), 3);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0000+020.00");
    EXPECT_EQ(window.cbLine_Name->currentText(), "地面线");
    EXPECT_EQ(window.LineDTPicker->date(), QDate::currentDate());
    EXPECT_EQ(shownLines(window), (QStringList{"地面线 2024-03-01", "设计线 2024-04-01"}));
    const GridModel *grid = test::gridModelOf(window.DataGrid1);
    EXPECT_EQ(grid->headerData(grid->columnOf("LINE_NAME"), Qt::Horizontal).toString(), "断面线线名称");
    EXPECT_EQ(grid->headerData(grid->columnOf("LINE_DATE"), Qt::Horizontal).toString(), "断面线日期");
    for (const char *hidden : {"LINE_ID", "STATION_ID", "LINE_TYPE_ID"})
        EXPECT_TRUE(window.DataGrid1->isColumnHidden(grid->columnOf(hidden))) << hidden;
    EXPECT_FALSE(window.cmdAddRecord->isEnabled()); // the station has its ground line
    EXPECT_TRUE(window.cmdAddRecordAll->isEnabled());
    EXPECT_TRUE(window.Command3->isEnabled());

    choose(window.cbStation_name, "K0000+040.00");
    EXPECT_EQ(terravolMain().StationIndex, 2);
    EXPECT_TRUE(shownLines(window).isEmpty());
    EXPECT_TRUE(window.cmdAddRecord->isEnabled());

    window.Command1->click();
    EXPECT_FALSE(frmLine::isLoaded());
    EXPECT_TRUE(frmProBase::instance().isEnabled());
    // The base data window's own load, then the line window's closing.
    EXPECT_EQ(linkCalls, (QStringList{"unload trapezoid window", "enable trapezoid window"}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(LineWindowTest, AProjectWithoutStationsOffersNoAction)
{
    EXPECT_FALSE(saveCurrentProjectSetting(otherProject, contract).isError());
    frmLine &window = open();
    EXPECT_EQ(window.cbStation_name->count(), 0);
    EXPECT_EQ(messages.texts(), QStringList{"当前工程无桩号"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    for (QPushButton *button : {window.cmdAddRecord, window.cmdAddRecordAll, window.Command3})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

TEST_P(LineWindowTest, AddingALineFollowsTheChosenType)
{
    terravolMain().StationIndex = 1;
    const qint64 stage = *lines.addLineType("一期施工");
    frmLine &window = open();
    choose(window.cbLine_Name, "设计线");
    EXPECT_FALSE(window.cmdAddRecord->isEnabled());
    choose(window.cbLine_Name, "一期施工");
    ASSERT_TRUE(window.cmdAddRecord->isEnabled());
    window.LineDTPicker->setDate({2024, 6, 15});
    EXPECT_EQ(window.LineDTPicker->text(), "2024/6/15");
    window.cmdAddRecord->click();
    EXPECT_FALSE(window.cmdAddRecord->isEnabled());
    EXPECT_EQ(shownLines(window).last(), "一期施工 2024-06-15");
    const QList<LineRow> stored = *lines.linesOf(middle);
    EXPECT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.last().lineTypeId, stage);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The grid shows a line's date as year, month and day in four, two and two digits, and the picker in the
// program's short form, whatever the machine's locale.
TEST_P(LineWindowTest, TheGridShowsYearMonthAndDayAndThePickerTheShortForm)
{
    ASSERT_TRUE(lines.addLineType("一期施工"));
    terravolMain().StationIndex = 1;
    const QLocale machine;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    frmLine &window = open();
    choose(window.cbLine_Name, "一期施工");
    window.LineDTPicker->setDate({2026, 12, 18});
    window.cmdAddRecord->click();
    const QStringList shown = shownLines(window);
    const QString picked = window.LineDTPicker->text();
    QLocale::setDefault(machine);
    EXPECT_EQ(shown, (QStringList{"地面线 2024-03-01", "设计线 2024-04-01", "一期施工 2026-12-18"}));
    EXPECT_EQ(picked, "2026/12/18");
}

// The stations that have a line of the type get the new date on it, whatever name the line carries; the
// others get a new line.
TEST_P(LineWindowTest, AddingATypeEverywhereRedatesTheLinesOfThatType)
{
    const qint64 stage = *lines.addLineType("一期施工");
    addLine(middle, stage, "一期施工", {2024, 1, 1});
    ASSERT_TRUE(db.exec("UPDATE DBLINE_TYPE SET LINE_NAME = ? WHERE LINE_TYPE_ID = ?", {"一期路基", stage}));
    frmLine &window = open();
    choose(window.cbLine_Name, "一期路基");
    window.LineDTPicker->setDate({2024, 7, 1});

    messages.answerNext(MsgAnswer::No);
    window.cmdAddRecordAll->click();
    EXPECT_EQ(messages.texts(), QStringList{"本操作将增加本工程中所有桩号 [一期路基] 的资料，如果资料己存在，"
                                            "则更新原有的日期。是否继续？"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    EXPECT_EQ(count("DBHDM_LINE"), 3);

    window.cmdAddRecordAll->click();
    EXPECT_EQ(storedLines(first), QStringList{"一期路基 2024-07-01"});
    EXPECT_EQ(storedLines(middle), (QStringList{"一期施工 2024-07-01", "地面线 2024-03-01", "设计线 2024-04-01"}));
    EXPECT_EQ(storedLines(last), QStringList{"一期路基 2024-07-01"});
    EXPECT_EQ(messages.texts().size(), 2);
}

// The line window stays on top: a box of its own that it did not own would open behind it.
TEST_P(LineWindowTest, ItsQuestionsBelongToIt)
{
    frmLine &window = open();
    QApplication::setActiveWindow(&window);
    messages.answerNext(MsgAnswer::No);
    window.cmdAddRecordAll->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().owner, &window);
}

TEST_P(LineWindowTest, DeletingALineTakesItsPointsAndEveryAreaItBelongsTo)
{
    terravolMain().StationIndex = 1;
    const qint64 stage = *lines.addLineType("一期施工");
    const qint64 construction = addLine(middle, stage, "一期施工", {2024, 5, 1});
    ASSERT_TRUE(lines.addPoint({0, 1, ground, 1, 0.0, 100.0, 0.0}));
    const qint64 areaType = *areas.addAreaType("土方", FillOrCut::Fill);
    // The ground line is the current line of one area and the previous line of two others.
    const std::pair<qint64, std::optional<qint64>> currentAndPrevious[] = {{ground, std::nullopt},
                                                                           {design, ground},
                                                                           {construction, ground}};
    for (const auto &[current, previous] : currentAndPrevious) {
        const qint64 area = *areas.addArea({0, current, previous, 1, 2});
        ASSERT_TRUE(areas.addSubArea({0, area, areaType, 1, 2}));
    }
    const qint64 kept = *areas.addArea({0, construction, design, 1, 2});
    frmLine &window = open();
    window.DataGrid1->goToRow(0);

    messages.answerNext(MsgAnswer::No);
    window.Command3->click();
    EXPECT_EQ(messages.texts(), QStringList{"如果要删除 [地面线]，则将删除该断面线上所有点,及线间组成的面积"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);
    EXPECT_EQ(count("DBHDM_LINE"), 3);

    window.Command3->click();
    EXPECT_EQ(storedLines(middle), (QStringList{"一期施工 2024-05-01", "设计线 2024-04-01"}));
    EXPECT_EQ(count("DBHDM_POINT"), 0);
    EXPECT_EQ(count("DBHDM_SUBAREA"), 0);
    ASSERT_EQ(count("DBHDM_AREA"), 1);
    EXPECT_EQ(db.query("SELECT DBHDM_AREA_ID FROM DBHDM_AREA")->first().value(0).toLongLong(), kept);
    EXPECT_TRUE(window.cmdAddRecord->isEnabled()); // the ground line may be added again
}

TEST_P(LineWindowTest, AFailedDeleteLeavesTheLineWhole)
{
    terravolMain().StationIndex = 1;
    ASSERT_TRUE(lines.addPoint({0, 1, ground, 1, 0.0, 100.0, 0.0}));
    ASSERT_TRUE(test::refuseWrites(db, "DELETE", "DBHDM_LINE", QString("OLD.LINE_ID = %1").arg(ground)));
    frmLine &window = open();
    window.DataGrid1->goToRow(0);
    window.Command3->click();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().last().startsWith("删除断面线失败,未作任何删除: "));
    EXPECT_EQ(count("DBHDM_POINT"), 1);
    EXPECT_EQ(count("DBHDM_LINE"), 2);
}

// A read that fails is told once for its action, as a database failure: not as a project without stations,
// and not passed over.
TEST_P(LineWindowTest, AFailedReadIsToldOnceForWhatItIs)
{
    const struct
    {
        QString action;
        QString table;
    } cases[] = {{"open", "DBSTATION"}, {"choose type", "DBLINE_TYPE"}, {"add everywhere", "DBLINE_TYPE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        terravolMain().StationIndex = 1;
        const bool atOpen = c.action == "open";
        if (atOpen) {
            ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(c.table)));
        }
        frmLine &window = open();
        if (!atOpen) {
            ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
            ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(c.table)));
        }
        if (c.action == "choose type")
            choose(window.cbLine_Name, "设计线");
        if (c.action == "add everywhere") {
            messages.answerNext(MsgAnswer::Yes);
            window.cmdAddRecordAll->click();
        }
        QStringList told = messages.texts();
        if (c.action == "add everywhere")
            told.removeFirst(); // the question
        EXPECT_EQ(told, QStringList{"数据库错误，请检查"});
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1_ELSEWHERE RENAME TO %1").arg(c.table)));
        window.close();
        frmProBase::instance().close();
        messages.clear();
    }
    EXPECT_EQ(storedLines(first), QStringList{});
}

// Another copy deletes the line the grid shows, or the chosen station: the next delete or add says so instead
// of asking about what is gone or adding to it, and the window shows what is stored.
TEST_P(LineWindowTest, ALineOrStationAnotherCopyDeletedIsToldAtTheNextAction)
{
    terravolMain().StationIndex = 1;
    frmLine &window = open();
    ASSERT_FALSE(lines.deleteLineWithAll(design).isError());
    window.DataGrid1->goToRow(1);
    window.Command3->click();
    EXPECT_EQ(messages.texts(), QStringList{"断面线已被其他用户删除，窗口显示数据库中的当前内容。"});
    EXPECT_EQ(shownLines(window), QStringList{"地面线 2024-03-01"});

    messages.clear();
    choose(window.cbStation_name, "K0000+040.00");
    ASSERT_TRUE(window.cmdAddRecord->isEnabled());
    ASSERT_TRUE(db.exec("DELETE FROM DBSTATION WHERE STATION_ID = ?", {last}));
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"桩号已被其他用户删除或改名，窗口显示数据库中的当前内容。"});
    EXPECT_EQ(window.cbStation_name->count(), 2);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0000+000.00");
    EXPECT_EQ(count("DBHDM_LINE"), 1);
}

// A line type at every station that fails is told once: the window does not read again what just failed.
TEST_P(LineWindowTest, AFailedAddAtEveryStationIsToldOnce)
{
    terravolMain().StationIndex = 1;
    frmLine &window = open();
    ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_LINE RENAME TO DBHDM_LINE_ELSEWHERE"));
    messages.answerNext(MsgAnswer::Yes);
    window.cmdAddRecordAll->click();
    QStringList told = messages.texts();
    ASSERT_FALSE(told.isEmpty());
    told.removeFirst(); // the question
    ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
    EXPECT_TRUE(told.first().contains("本次批量添加未作改动")) << told.first().toStdString();
    ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_LINE_ELSEWHERE RENAME TO DBHDM_LINE"));
}

// A line type at every station whose run meets a line another copy deleted meanwhile stores nothing, or waits
// for that copy where the desktop file keeps one writer at a time; either way the grid shows what is stored.
TEST_P(LineWindowTest, AnAddAtEveryStationAfterAnotherCopysDeleteShowsWhatIsStored)
{
    terravolMain().StationIndex = 1;
    frmLine &window = open();
    choose(window.cbLine_Name, "设计线");
    WriterInTheWay otherCopy(scratch->connectString(),
                             [&](Database &other) { return LinesAndPoints(other).deleteLineWithAll(design); });
    messages.answerNext(MsgAnswer::Yes);
    window.cmdAddRecordAll->click();
    EXPECT_FALSE(otherCopy.finish().isError());
    EXPECT_TRUE(otherCopy.keptOneWaiting());

    QStringList told = messages.texts();
    ASSERT_FALSE(told.isEmpty());
    told.removeFirst(); // the question
    if (GetParam() == Engine::Server)
        EXPECT_EQ(told, QStringList{"桩号[K0000+020.00]添加断面线失败,本次批量添加未作改动: "
                                    "数据已被其他用户修改或删除: 断面线[设计线]"});
    else
        EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
    QStringList shown = shownLines(window);
    shown.sort();
    EXPECT_EQ(shown, storedLines(middle));
}

TEST_P(LineWindowTest, OpenedFromThePointWindowItRefreshesItsLineTypesOnClosing)
{
    pointWindowLoaded = true;
    pointWindow.show();
    TerravolMain &m = terravolMain();
    m.PointFormLoaded = true;
    m.CurLineTypeName = "地面线";
    frmLine &window = frmLine::showInstance();
    EXPECT_FALSE(pointWindow.isEnabled());
    window.close();
    EXPECT_TRUE(pointWindow.isEnabled());
    EXPECT_EQ(linkCalls, (QStringList{"enable trapezoid window", "query line type 地面线"}));
}

TEST_P(LineWindowTest, OpenedFromTheTrapezoidWindowItEnablesThatOneOnClosing)
{
    pointWindow.show();
    frmLine &window = frmLine::showInstance();
    EXPECT_TRUE(pointWindow.isEnabled());
    window.close();
    EXPECT_EQ(linkCalls, QStringList{"enable trapezoid window"});
}

INSTANTIATE_TEST_SUITE_P(Engines, LineWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
