#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <csignal>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <limits>
#include <unistd.h>

#include "core/LineTypeNames.h"
#include "data/AreasAndClasses.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/ProjectSchema.h"
#include "data/StationsAndBreaks.h"
#include "database/frmDatabase.h"
#include "platform/db/WorkLock.h"
#include "quantities/AreaRun.h"
#include "quantities/frmAreaCalc.h"
#include "shell/frmToolBars.h"
#include "support/FaultMakers.h"
#include "support/ProgramWindows.h"
#include "support/RefusedWrites.h"
#include "ui/DatabaseFailure.h"
#include "ui/ProgramLocale.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

// Lines of the worked example: the current line stands 2 m over a flat previous line between its crossings
// at offsets -8 and 8, a fill of 24 and no cut.
const HdmxPoints kFlat{{-10, 100}, {10, 100}};
const HdmxPoints kEmbankment{{-10, 99}, {-4, 102}, {4, 102}, {10, 99}};

const QString kCurrentLineWrong = QStringLiteral("当前本期断面线数据有误，请检查！");
const QString kPreviousLineWrong = QStringLiteral("当前前期断面线数据有误，请检查！");
const QString kAreaExists = QStringLiteral("填或挖面积记录已存在,是否全部更新");
const QString kZeroQuestion = QStringLiteral("分类面积已存在,是否要进行清零操作");
const QString kSubAreaExists = QStringLiteral("分类面积已存在,是否全部更新");
const QString kRunFailed = QStringLiteral("工程量计算失败 ");
const QString kProjectBusy = QStringLiteral("另一个土石方计算正在计算本工程，请等它结束后再计算");

// Areas to the micrometre: the desktop file keeps the computed figure, the server three decimals.
double micro(const QVariant &value)
{
    return std::round(value.toDouble() * 1e6) / 1e6;
}

struct StoredArea
{
    qint64 lineId = 0;
    qint64 linePreId = 0;
    double fill = 0;
    double cut = 0;
    bool operator==(const StoredArea &) const = default;
};

// Ratio and sub-area by class name.
using StoredSubAreas = QMap<QString, QPair<double, double>>;

void expectSubAreas(const StoredSubAreas &stored, const StoredSubAreas &expected);

// A project of stations with a previous line (the ground line) and a current line (a construction line),
// and three classes: two fill classes and a cut class. Stations are stored out of chainage order.
class AreaCalcWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        addCurrentProject();
        construction = *lines.addLineType("施工线1");
        fillA = *areas.addAreaType("填土", FillOrCut::Fill);
        cutC = *areas.addAreaType("挖方", FillOrCut::Cut);
        fillB = *areas.addAreaType("填石", FillOrCut::Fill);
    }

    // A station with a ground line and a construction line; an empty list leaves that line out.
    qint64 addStation(const QString &name, double chainage, const HdmxPoints &previous = kFlat,
                      const HdmxPoints &current = kEmbankment)
    {
        const qint64 station = *StationsAndBreaks(db).addStation(project, name, chainage);
        for (const auto &[type, points] : {std::pair{qint64(1), previous}, std::pair{construction, current}}) {
            if (points.empty())
                continue;
            const qint64 line = *lines.addLine(station, type, QString(), QDateTime(QDate(2024, 1, 1), QTime()));
            lineIds[{station, type}] = line;
            for (size_t i = 0; i < points.size(); ++i)
                EXPECT_TRUE(lines.addPoint({0, int(i), line, 0, points[i].x, points[i].y, 0}));
        }
        return station;
    }

    void addThreeStations()
    {
        k40 = addStation("K0+040.00", 40);
        k0 = addStation("K0+000.00", 0);
        k20 = addStation("K0+020.00", 20);
    }

    // Stations every 20 m from K0+000.00, each with both lines; their names.
    QStringList addRoad(int count)
    {
        Transaction seeding(db);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("K%1+%2.00").arg(i * 20 / 1000).arg(i * 20 % 1000, 3, 10, QChar('0'));
            addStation(names.last(), i * 20);
        }
        EXPECT_TRUE(seeding.commit());
        return names;
    }

    // The project laid anew in a database on a server of the test's own, which the window then uses.
    void useOwnServer(const ThrowawayServer &server, std::optional<ScratchProjectDatabase> &project)
    {
        ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
        project.emplace(server.connect(kServerMaintenanceDatabase));
        ASSERT_TRUE(project->error().isEmpty()) << project->error().toStdString();
        ASSERT_TRUE(db.open(project->connectString())) << db.lastError().text.toStdString();
        terravolMain().ConnectString = terravolMain().SqlConnectString = project->connectString();
        seed();
    }

    // The run of the worked example over the three stations ends failed, with one message that begins so.
    void expectOneFailedRun(frmAreaCalc &window, const QString &beginning)
    {
        ASSERT_EQ(messages.messages().size(), 1) << messages.texts().join("\n").toStdString();
        EXPECT_TRUE(messages.texts()[0].startsWith(beginning)) << messages.texts()[0].toStdString();
        EXPECT_EQ(messages.messages()[0].icon, MsgIcon::Critical);
        EXPECT_EQ(status(window), (QStringList{kRunFailed, ""}));
    }

    void expectTheNextRunToGoThrough(frmAreaCalc &window)
    {
        messages.clear();
        window.Command1->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
        EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
        expectWorkedExampleStored();
    }

    void expectWorkedExampleStored()
    {
        EXPECT_EQ(storedAreas(), (QList<StoredArea>{embankmentAt(k0), embankmentAt(k20), embankmentAt(k40)}));
        for (const qint64 station : {k0, k20, k40})
            expectSubAreas(subAreasAt(station), {{"填土", {0.6, 14.4}}, {"填石", {0.4, 9.6}}, {"挖方", {1, 0}}});
    }

    frmAreaCalc &open()
    {
        frmAreaCalc &window = frmAreaCalc::instance();
        window.show();
        QApplication::setActiveWindow(&window);
        return window;
    }

    // The range by positions in the station lists, the ground line as previous line and the construction line
    // as current line, and the percentages of the ticked classes by name.
    void choose(frmAreaCalc &window, int start, int end, const QMap<QString, QString> &percentages,
                const QString &current = "施工线1")
    {
        window.cbStaStart->setCurrentIndex(start);
        window.cbStaEnd->setCurrentIndex(end);
        window.cbPreLine_name->setCurrentText(QString::fromUtf8(GroundLineName));
        window.cbCurLine_name->setCurrentText(current);
        for (int i = 0; i < window.lvArea_Ratio->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = window.lvArea_Ratio->topLevelItem(i);
            const bool ticked = percentages.contains(row->text(0));
            row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
            if (ticked)
                row->setText(1, percentages.value(row->text(0)));
        }
    }

    // The area records in the order they were made.
    QList<StoredArea> storedAreas()
    {
        const DbRows rows =
            *db.query("SELECT LINE_ID, LINE_PRE_ID, FILL_AREA, CUT_AREA FROM DBHDM_AREA ORDER BY DBHDM_AREA_ID");
        QList<StoredArea> areas;
        for (const QSqlRecord &row : rows)
            areas.append(
                {row.value(0).toLongLong(), row.value(1).toLongLong(), micro(row.value(2)), micro(row.value(3))});
        return areas;
    }

    StoredArea embankmentAt(qint64 station) const
    {
        return {lineIds.value({station, construction}), lineIds.value({station, 1}), 24, 0};
    }

    StoredSubAreas subAreasAt(qint64 station)
    {
        const DbRows rows = *db.query("SELECT t.AREA_TYPE_NAME, s.AREA_RATIO, s.SUBAREA FROM DBHDM_SUBAREA s "
                                      "JOIN DBAREA_TYPE t ON t.AREA_TYPE_ID = s.AREA_TYPE_ID "
                                      "JOIN DBHDM_AREA a ON a.DBHDM_AREA_ID = s.DBHDM_AREA_ID WHERE a.LINE_ID = ?",
                                      {lineIds.value({station, construction})});
        StoredSubAreas subAreas;
        for (const QSqlRecord &row : rows)
            subAreas.insert(row.value(0).toString(), {row.value(1).toDouble(), row.value(2).toDouble()});
        return subAreas;
    }

    qint64 rowCount(const char *table)
    {
        return db.query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table))->first().value(0).toLongLong();
    }

    QStringList status(const frmAreaCalc &window)
    {
        return {window.StatusPanel1->text(), window.StatusPanel2->text()};
    }

    LinesAndPoints lines{db};
    AreasAndClasses areas{db};
    qint64 construction = 0, fillA = 0, fillB = 0, cutC = 0;
    qint64 k0 = 0, k20 = 0, k40 = 0;
    QHash<QPair<qint64, qint64>, qint64> lineIds; // (station, line type) -> line
    const QMap<QString, QString> workedShares{{"填土", "60"}, {"填石", "40"}, {"挖方", "100"}};
};

// Sub-areas are compared to within rounding: the server keeps three decimals.
void expectSubAreas(const StoredSubAreas &stored, const StoredSubAreas &expected)
{
    ASSERT_EQ(stored.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_NEAR(stored[it.key()].first, it.value().first, 1e-9) << it.key().toStdString();
        EXPECT_NEAR(stored[it.key()].second, it.value().second, 1e-9) << it.key().toStdString();
    }
}

TEST_P(AreaCalcWindowTest, LoadsTheClassesTheStationsByChainageAndTheLineTypes)
{
    addThreeStations();
    frmAreaCalc &window = open();
    EXPECT_EQ(window.windowTitle(), "土石方计算");
    QStringList rows;
    for (int i = 0; i < window.lvArea_Ratio->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = window.lvArea_Ratio->topLevelItem(i);
        rows << row->text(0) + "|" + row->text(1) + "|" + row->text(2);
        EXPECT_EQ(row->checkState(0), Qt::Unchecked);
    }
    EXPECT_EQ(rows.mid(2), QStringList{"挖方|100|挖面积"});
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.begin() + 2), (QSet<QString>{"填土|100|填面积", "填石|100|填面积"}));

    EXPECT_EQ(window.cbStaStart->currentText(), "K0+000.00");
    EXPECT_EQ(window.cbStaEnd->currentText(), "K0+000.00");
    EXPECT_EQ(window.cbStaEnd->count(), 3);
    EXPECT_EQ(window.cbStaEnd->itemText(2), "K0+040.00");
    EXPECT_EQ(window.cbCurLine_name->count(), 3);
    EXPECT_EQ(window.cbCurLine_name->currentIndex(), 0);
    EXPECT_EQ(window.cbPreLine_name->currentIndex(), 0);
    EXPECT_TRUE(window.Command1->isEnabled());

    // Choices are remembered for the next window; typing chooses nothing.
    window.cbStaEnd->setCurrentIndex(2);
    window.cbCurLine_name->setCurrentIndex(2);
    window.cbPreLine_name->setCurrentIndex(1);
    EXPECT_EQ(terravolMain().StaEndIndex, 2);
    EXPECT_EQ(terravolMain().CurLineIndex, 2);
    EXPECT_EQ(terravolMain().PreLineIndex, 1);
    for (QComboBox *box : {window.cbStaStart, window.cbStaEnd, window.cbPreLine_name, window.cbCurLine_name}) {
        const QString before = box->currentText();
        QTest::keyClicks(box, "K");
        EXPECT_EQ(box->currentText(), before);
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(AreaCalcWindowTest, APositionBeyondTheListKeepsTheDesignTextAndARangeEndNotFoundWalksNothing)
{
    addThreeStations();
    terravolMain().StaStartIndex = 1;
    terravolMain().StaEndIndex = 3;
    frmAreaCalc &window = open();
    EXPECT_EQ(window.cbStaStart->currentText(), "K0+020.00");
    EXPECT_EQ(window.cbStaEnd->currentIndex(), -1);
    EXPECT_EQ(window.cbStaEnd->placeholderText(), "K0+400.00");
    EXPECT_TRUE(window.Command1->isEnabled());

    // Read as chainage 0, the end would have made a range of no station; from the start station K0+000.00,
    // one of K0+000.00.
    window.cbStaStart->setCurrentIndex(0);
    window.Command1->click();
    ASSERT_EQ(messages.texts(), QStringList{"K0+400.00桩号中记录为空"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);
    EXPECT_EQ(rowCount("DBHDM_AREA"), 0);
    EXPECT_EQ(status(window), (QStringList{"", ""}));
}

TEST_P(AreaCalcWindowTest, AProjectWithoutStationsOffersNoRun)
{
    frmAreaCalc &window = open();
    EXPECT_EQ(window.cbStaStart->placeholderText(), "K0+000.00");
    EXPECT_EQ(window.cbStaStart->currentIndex(), -1);
    EXPECT_EQ(window.cbStaEnd->currentIndex(), -1);
    EXPECT_EQ(window.cbCurLine_name->count(), 0);
    EXPECT_EQ(window.cbPreLine_name->count(), 0);
    EXPECT_FALSE(window.Command1->isEnabled());
}

TEST_P(AreaCalcWindowTest, ThePercentageEditorTakesUpToThreeDigitsAndNeverEmptiesAPercentage)
{
    frmAreaCalc &window = open();
    QWidget *list = window.lvArea_Ratio->viewport();
    QTreeWidgetItem *second = window.lvArea_Ratio->topLevelItem(1);
    const QPoint secondRow = window.lvArea_Ratio->visualItemRect(second).center();
    QTest::mouseClick(list, Qt::LeftButton, {}, secondRow);
    QTest::mouseDClick(list, Qt::LeftButton, {}, secondRow);
    ASSERT_TRUE(window.txtRatio->isVisible());
    EXPECT_EQ(window.txtRatio->text(), "100");
    EXPECT_EQ(window.txtRatio->selectedText(), "100");
    const QRect cell = window.lvArea_Ratio->visualItemRect(second);
    EXPECT_EQ(window.txtRatio->geometry().top(), list->mapTo(&window, cell.topLeft()).y());

    QTest::keyClicks(window.txtRatio, "4-a59");
    EXPECT_EQ(window.txtRatio->text(), "459");
    QTest::keyClick(window.txtRatio, Qt::Key_Backspace);
    QTest::keyClicks(window.txtRatio, "57");
    EXPECT_EQ(window.txtRatio->text(), "455");
    window.Command3->setFocus();
    EXPECT_FALSE(window.txtRatio->isVisible());
    EXPECT_TRUE(window.txtRatio->text().isEmpty());
    EXPECT_EQ(second->text(1), "455");

    // An emptied editor leaves the percentage as it was, so a run never reads an empty one.
    QTest::mouseDClick(list, Qt::LeftButton, {}, secondRow);
    window.txtRatio->clear();
    window.Command3->setFocus();
    EXPECT_EQ(second->text(1), "455");
}

TEST_P(AreaCalcWindowTest, DoubleClickingAListWithoutRowsOpensNoEditor)
{
    ASSERT_TRUE(db.exec("DELETE FROM DBAREA_TYPE"));
    frmAreaCalc &window = open();
    QTest::mouseDClick(window.lvArea_Ratio->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(window.txtRatio->isVisible());
}

// The worked example: stations walked by chainage, each with fill 24 and no cut, split 60/40 between the
// fill classes, and 100 % of no cut for the cut class.
TEST_P(AreaCalcWindowTest, SplitsTheFillAndTheCutByThePercentages)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    window.Command1->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(storedAreas(), (QList<StoredArea>{embankmentAt(k0), embankmentAt(k20), embankmentAt(k40)}));
    for (const qint64 station : {k0, k20, k40})
        expectSubAreas(subAreasAt(station), {{"填土", {0.6, 14.4}}, {"填石", {0.4, 9.6}}, {"挖方", {1, 0}}});
    EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_P(AreaCalcWindowTest, ARerunAsksOnceForEachOverwriteWhenTheAnswersAreYes)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    window.Command1->click();

    // The second fill class is left out: its rows are zeroed, the others rewritten.
    choose(window, 0, 2, {{"填土", "100"}, {"挖方", "100"}});
    window.Command1->click();
    ASSERT_EQ(messages.texts(), (QStringList{kAreaExists, kZeroQuestion, kSubAreaExists}));
    for (const Message &question : messages.messages()) {
        EXPECT_EQ(question.buttons, MsgButtons::YesNo);
        EXPECT_EQ(question.icon, MsgIcon::None);
    }
    EXPECT_EQ(rowCount("DBHDM_AREA"), 3);
    for (const qint64 station : {k0, k20, k40})
        expectSubAreas(subAreasAt(station), {{"填土", {1, 24}}, {"填石", {0, 0}}, {"挖方", {1, 0}}});
}

// A No spares the station at hand and the question comes back at the next one.
TEST_P(AreaCalcWindowTest, ARerunKeepsWhatIsDeclinedAndAsksAgainAtTheNextStation)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    window.Command1->click();
    ASSERT_TRUE(db.exec("UPDATE DBHDM_AREA SET FILL_AREA = 7"));

    choose(window, 0, 2, {{"填土", "50"}, {"填石", "50"}, {"挖方", "100"}});
    for (const MsgAnswer answer : {MsgAnswer::No,                                // K0+000: the record stays
                                   MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::No, // K0+020: the record only
                                   MsgAnswer::Yes, MsgAnswer::Yes})              // K0+040: zeroed, rewritten
        messages.answerNext(answer);
    window.Command1->click();
    EXPECT_EQ(messages.texts(),
              (QStringList{kAreaExists, kAreaExists, kZeroQuestion, kSubAreaExists, kZeroQuestion, kSubAreaExists}));
    const QList<StoredArea> stored = storedAreas();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].fill, 7);
    EXPECT_EQ(stored[1].fill, 24);
    EXPECT_EQ(stored[2].fill, 24);
    const StoredSubAreas worked{{"填土", {0.6, 14.4}}, {"填石", {0.4, 9.6}}, {"挖方", {1, 0}}};
    expectSubAreas(subAreasAt(k0), worked);
    expectSubAreas(subAreasAt(k20), worked);
    expectSubAreas(subAreasAt(k40), {{"填土", {0.5, 12}}, {"填石", {0.5, 12}}, {"挖方", {1, 0}}});
}

// Two ticked classes of one name are one class: the second entry finds the row the first made and asks
// before it overwrites it, as it would a stored one; a No leaves the station's later entries unwritten. The
// station keeps its area record either way.
TEST_P(AreaCalcWindowTest, TwoTickedClassesOfOneNameWriteOneRowTheSecondOverwritingTheFirst)
{
    ASSERT_TRUE(areas.addAreaType("填土", FillOrCut::Fill));
    addThreeStations();
    const struct
    {
        MsgAnswer answer;
        QStringList questions;
        StoredSubAreas stored;
    } cases[] = {
        {MsgAnswer::Yes, {kSubAreaExists}, {{"填土", {0.4, 9.6}}, {"挖方", {1, 0}}}},
        {MsgAnswer::No, {kSubAreaExists, kSubAreaExists, kSubAreaExists}, {{"填土", {0.6, 14.4}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer == MsgAnswer::Yes ? "Yes" : "No");
        ASSERT_TRUE(db.exec("DELETE FROM DBHDM_SUBAREA"));
        ASSERT_TRUE(db.exec("DELETE FROM DBHDM_AREA"));
        messages.clear();
        frmAreaCalc &window = open();
        choose(window, 0, 2, {{"挖方", "100"}});
        // The first row of the name takes 60 %, the second 40 %.
        QStringList percentages{"60", "40"};
        for (int i = 0; i < window.lvArea_Ratio->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = window.lvArea_Ratio->topLevelItem(i);
            if (row->text(0) == "填土") {
                row->setCheckState(0, Qt::Checked);
                row->setText(1, percentages.takeFirst());
            }
        }
        for (qsizetype i = 0; i < c.questions.size(); ++i)
            messages.answerNext(c.answer);
        window.Command1->click();
        EXPECT_EQ(messages.texts(), c.questions);
        EXPECT_EQ(storedAreas(), (QList<StoredArea>{embankmentAt(k0), embankmentAt(k20), embankmentAt(k40)}));
        for (const qint64 station : {k0, k20, k40})
            expectSubAreas(subAreasAt(station), c.stored);
        EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
    }
}

TEST_P(AreaCalcWindowTest, AStartAfterTheEndWalksNoStation)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 2, 0, workedShares);
    window.Command1->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(rowCount("DBHDM_AREA"), 0);
    EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
}

TEST_P(AreaCalcWindowTest, TheSameLineTwiceMakesARecordWithoutArea)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 1, 1, workedShares, QString::fromUtf8(GroundLineName));
    window.Command1->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    const qint64 ground = lineIds.value({k20, 1});
    EXPECT_EQ(storedAreas(), QList<StoredArea>{(StoredArea{ground, ground, 0, 0})});
}

// A missing line, a line without points and a point without its elevation each skip their station with
// the message of the line concerned; the other stations are stored.
TEST_P(AreaCalcWindowTest, LineDataThatCannotBeUsedSkipsItsStationWithAMessage)
{
    addStation("K0+000.00", 0, kFlat, {});
    addStation("K0+020.00", 20, {}, kEmbankment);
    const qint64 incomplete = addStation("K0+040.00", 40);
    const qint64 whole = addStation("K0+060.00", 60);
    const qint64 pointless = addStation("K0+080.00", 80);
    ASSERT_TRUE(db.exec("DELETE FROM DBHDM_POINT WHERE LINE_ID = ?", {lineIds.value({pointless, 1})}));
    ASSERT_TRUE(db.exec("UPDATE DBHDM_POINT SET ELEVATION = NULL WHERE LINE_ID = ? AND ORDER_ID = 1",
                        {lineIds.value({incomplete, construction})}));
    frmAreaCalc &window = open();
    choose(window, 0, 4, workedShares);
    window.Command1->click();
    EXPECT_EQ(messages.texts(),
              (QStringList{kCurrentLineWrong, kPreviousLineWrong, kCurrentLineWrong, kPreviousLineWrong}));
    for (const Message &message : messages.messages())
        EXPECT_EQ(message.icon, MsgIcon::Exclamation);
    EXPECT_EQ(storedAreas(), QList<StoredArea>{embankmentAt(whole)});
    EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
}

// A station whose areas cannot be computed, or whose sub-area the database refuses, keeps nothing of the
// run, not even its area record; the stations after it are stored, and one message at the end lists both.
TEST_P(AreaCalcWindowTest, AStationThatFailsIsStoredNotAtAllAndTheRunGoesOn)
{
    const qint64 first = addStation("K0+000.00", 0);
    addStation("K0+020.00", 20, kFlat, {{-10, 99}, {1, 102}, {1, 101}, {-1, 101.5}, {10, 99}});
    addStation("K0+040.00", 40, {{-100, 100}, {100, 100}}, {{-100, 90}, {-40, 120}, {40, 120}, {100, 90}});
    const qint64 last = addStation("K0+060.00", 60);
    // The database refuses a sub-area above 1000 square metres, that is the fill class's of K0+040.00.
    ASSERT_TRUE(refuseWrites(db, "INSERT", "DBHDM_SUBAREA", "NEW.SUBAREA > 1000"));
    frmAreaCalc &window = open();
    choose(window, 0, 3, {{"填土", "100"}, {"挖方", "100"}});
    window.Command1->click();
    ASSERT_EQ(messages.messages().size(), 1);
    const QString told = messages.texts()[0];
    EXPECT_TRUE(told.startsWith("以下 2 项未能完成:\nK0+020.00: 断面")) << told.toStdString();
    EXPECT_TRUE(told.contains("\nK0+040.00: 数据库错误: ")) << told.toStdString();
    EXPECT_EQ(storedAreas(), (QList<StoredArea>{embankmentAt(first), embankmentAt(last)}));
    EXPECT_EQ(rowCount("DBHDM_SUBAREA"), 4);
    EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
}

// A range whose ends or rows cannot be read is told as every run of the quantities tells it, once, and the run
// ends failed.
TEST_P(AreaCalcWindowTest, ARangeThatCannotBeReadIsToldAsEveryRunTellsIt)
{
    addStation("K0+000.00", 0);
    addStation("K0+020.00", 20);
    for (const QString table : {"DBHDM_POINT", "DBSTATION"}) {
        SCOPED_TRACE(table.toStdString());
        frmAreaCalc &window = open();
        messages.clear();
        choose(window, 0, 1, {{"填土", "100"}, {"挖方", "100"}});
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(table)));
        window.Command1->click();
        expectOneFailedRun(window, kDatabaseErrorText);
        EXPECT_EQ(messages.texts(), QStringList{kDatabaseErrorText});
        EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1_ELSEWHERE RENAME TO %1").arg(table)));
        window.close();
    }
}

// A value that is no number, which an older build could store in the file, fails its station only, named.
TEST_P(AreaCalcWindowTest, AnInfiniteValueFailsItsStationByName)
{
    if (GetParam() != Engine::Desktop)
        GTEST_SKIP() << "the server's columns hold no infinite value";
    const qint64 first = addStation("K0+000.00", 0);
    addStation("K0+020.00", 20, {{-10, std::numeric_limits<double>::infinity()}, {10, 99}});
    frmAreaCalc &window = open();
    choose(window, 0, 1, {{"填土", "100"}, {"挖方", "100"}});
    window.Command1->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("以下 1 项未能完成:\nK0+020.00: "))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(storedAreas(), (QList<StoredArea>{embankmentAt(first)}));
}

// Stations are committed in batches. A batch the database refuses when it is committed is not stored, and is
// told as a failure, not as a finished run; the batches before it stay.
TEST_P(AreaCalcWindowTest, ABatchRefusedAtItsCommitStopsTheRunAndTheBatchesBeforeItStay)
{
    Transaction seeding(db);
    const int count = AreaRun::kStationsPerCommit + 2;
    QList<StoredArea> firstBatch;
    QString lastNames;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("K%1+%2.00").arg(i * 20 / 1000).arg(i * 20 % 1000, 3, 10, QChar('0'));
        // The last station's fill is too large for the database, which says so only at the commit.
        const qint64 station = i + 1 < count ? addStation(name, i * 20)
                                             : addStation(name, i * 20, {{-100, 100}, {100, 100}},
                                                          {{-100, 90}, {-40, 120}, {40, 120}, {100, 90}});
        if (i < AreaRun::kStationsPerCommit)
            firstBatch << embankmentAt(station);
        else
            lastNames += (lastNames.isEmpty() ? "" : " - ") + name;
    }
    ASSERT_TRUE(seeding.commit());
    ASSERT_TRUE(db.exec("CREATE TABLE LATE_REFUSAL (AREA_TYPE_ID INTEGER REFERENCES DBAREA_TYPE (AREA_TYPE_ID) "
                        "DEFERRABLE INITIALLY DEFERRED)"));
    if (GetParam() == Engine::Server) {
        ASSERT_TRUE(db.exec("CREATE FUNCTION refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "INSERT INTO LATE_REFUSAL VALUES (-1); RETURN NEW; END $$"));
        ASSERT_TRUE(db.exec("CREATE TRIGGER refuse_at_commit AFTER INSERT ON DBHDM_SUBAREA FOR EACH ROW "
                            "WHEN (NEW.SUBAREA > 1000) EXECUTE FUNCTION refuse_at_commit()"));
    } else {
        ASSERT_TRUE(db.exec("CREATE TRIGGER refuse_at_commit AFTER INSERT ON DBHDM_SUBAREA WHEN NEW.SUBAREA > 1000 "
                            "BEGIN INSERT INTO LATE_REFUSAL VALUES (-1); END"));
    }

    frmAreaCalc &window = open();
    choose(window, 0, count - 1, {{"填土", "100"}, {"挖方", "100"}});
    window.Command1->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("以下 1 项未能完成:\n" + lastNames + ": 数据库错误: "))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(messages.messages()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(storedAreas(), firstBatch);
    EXPECT_EQ(status(window), (QStringList{"工程量计算失败 ", ""}));
}

// Each station is named in the status before any message of its own, so the user reads the right one.
TEST_P(AreaCalcWindowTest, TheStatusNamesTheStationBeforeAnyOfItsMessages)
{
    addStation("K0+000.00", 0);
    addStation("K0+020.00", 20, kFlat, {});
    addStation("K0+040.00", 40, {}, kEmbankment);
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    QStringList namedAtMessage;
    messages.watch([&](const Message &) { namedAtMessage << window.StatusPanel2->text(); });
    window.Command1->click();
    EXPECT_EQ(messages.texts(), (QStringList{kCurrentLineWrong, kPreviousLineWrong}));
    EXPECT_EQ(namedAtMessage, (QStringList{"K0+020.00施工线1", "K0+040.00施工线1"}));
}

// A database that takes no writes (a file its user may not write, a server database set read-only) ends the
// run at its first batch with one message, not one a station; nothing is stored and the status says failed.
TEST_P(AreaCalcWindowTest, AReadOnlyDatabaseEndsTheRunAtOnceWithOneMessage)
{
    const int count = AreaRun::kStationsPerCommit + 10;
    addRoad(count);
    std::optional<UnwritableFile> unwritable;
    if (GetParam() == Engine::Desktop) {
        unwritable.emplace(scratch->connectString().filePath);
        ASSERT_TRUE(unwritable->error().isEmpty()) << unwritable->error().toStdString();
    } else {
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_read_only = on")
                                .arg(scratch->connectString().database)));
    }
    frmAreaCalc &window = open();
    choose(window, 0, count - 1, {{"填土", "100"}, {"挖方", "100"}});
    window.Command1->click();
    expectOneFailedRun(window, "数据库为只读，无法写入，运行已停止，此前保存的数据保留。\nK0+000.00 - K0+980.00: ");
    unwritable.reset();
    EXPECT_EQ(rowCount("DBHDM_AREA"), 0);
}

// Another program holds a write lock past the wait: the run waits once, not once a station, and ends.
TEST_P(AreaCalcWindowTest, ALockHeldByAnotherProgramEndsTheRunAfterOneWait)
{
    addThreeStations();
    Database otherProgram;
    ASSERT_TRUE(otherProgram.open(scratch->connectString()));
    if (GetParam() == Engine::Desktop) {
        ASSERT_TRUE(otherProgram.exec("BEGIN IMMEDIATE"));
    } else {
        ASSERT_TRUE(otherProgram.exec("BEGIN"));
        ASSERT_TRUE(otherProgram.exec("LOCK TABLE DBHDM_AREA IN EXCLUSIVE MODE"));
    }
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    window.Command1->click();
    expectOneFailedRun(window, "数据库被其他用户占用，等待超时，运行已停止，此前保存的数据保留。\n");
    ASSERT_TRUE(otherProgram.exec("ROLLBACK"));
    EXPECT_EQ(rowCount("DBHDM_AREA"), 0);
}

// Another copy of the program commits small changes all along (it renames the contract again and again) while
// the run goes over several batches: the run waits for each and stores every station, and so does the other.
TEST_P(AreaCalcWindowTest, AnotherCopysCommitsAllAlongAreWaitedForAndEveryStationIsStored)
{
    const int count = AreaRun::kStationsPerCommit * 5;
    addRoad(count);
    frmAreaCalc &window = open();
    choose(window, 0, count - 1, workedShares);
    BusyWriter otherCopy(scratch->connectString());
    const int before = otherCopy.commits();
    window.Command1->click();
    const int during = otherCopy.commits() - before;
    otherCopy.stop();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
    EXPECT_EQ(otherCopy.failure(), QString());
    EXPECT_GT(during, 0);
    const QList<StoredArea> stored = storedAreas();
    EXPECT_EQ(stored.size(), count);
    EXPECT_TRUE(std::all_of(stored.cbegin(), stored.cend(),
                            [](const StoredArea &area) { return area.fill == 24 && area.cut == 0; }));
    EXPECT_EQ(rowCount("DBHDM_SUBAREA"), 3 * count);
}

// While a question of the run waits for the user, another copy of the program writes without waiting: no batch
// holds the writer's place over a question.
TEST_P(AreaCalcWindowTest, AnotherCopyWritesAtOnceWhileTheRunAsks)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    window.Command1->click();
    Database otherCopy;
    ASSERT_TRUE(otherCopy.open(scratch->connectString()));
    messages.clear();
    messages.watch([&](const Message &question) {
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(otherCopy.exec("UPDATE DBCONTRACT SET CONTRACT_NAME = ?", {question.text}))
            << otherCopy.lastError().text.toStdString();
        EXPECT_LT(waited.elapsed(), 1000) << question.text.toStdString();
    });
    window.Command1->click();
    EXPECT_EQ(messages.texts(), (QStringList{kAreaExists, kZeroQuestion, kSubAreaExists}));
    expectWorkedExampleStored();
}

// What a run kept out by another copy's says, for a copy on the named computer that took the project's
// calculation at some moment between the two given.
QStringList projectBusy(const QString &computer, const QDateTime &earliest, const QDateTime &latest)
{
    QStringList texts;
    for (const QDateTime &taken : {earliest, latest})
        texts << kProjectBusy
                     + QStringLiteral("（计算机：%1，开始于 %2 %3）")
                           .arg(computer, programDateText(taken.date()), taken.toString(QStringLiteral("HH:mm")));
    return texts;
}

// Makes the calling process a computer of its own as far as it can tell, in namespaces of its own (only root
// may; elsewhere it stays on this computer): its own name, and its own machine identity, read from the file
// given.
void becomeAnotherComputer(const QByteArray &name, const QByteArray &identityFile)
{
    if (::unshare(CLONE_NEWUTS | CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    for (const char *identity : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (::access(identity, F_OK) == 0
            && ::mount(identityFile.constData(), identity, nullptr, MS_BIND, nullptr) != 0)
            return;
    [[maybe_unused]] const int named = ::sethostname(name.constData(), name.size());
}

// Another copy of the program that runs the area calculation of a project, holding its guard until it dies.
// On the desktop file a process of its own, on a computer of its own named "drafting-2" where the test may
// make one; it dies killed, leaving what it wrote on disk. On the server a connection of its own, which dies
// cut off.
class AnotherCopysRun
{
public:
    AnotherCopysRun(Database &db, qint64 project) : m_db(db)
    {
        if (db.isServer()) {
            if (!m_connection.open(db.where()))
                m_error = m_connection.lastError().text;
            else if (!m_guard.emplace(m_connection, WorkLock::Work::AreaRun, project).held())
                m_error = QStringLiteral("the guard was not taken");
            if (const std::optional<DbRows> session = m_connection.query("SELECT pg_backend_pid()"))
                m_session = session->first().value(0).toLongLong();
            m_computer = QSysInfo::machineHostName();
            return;
        }
        const QString identityFile = m_identity.filePath(QStringLiteral("machine-id"));
        QFile identity(identityFile);
        const bool identityWritten = identity.open(QIODevice::WriteOnly)
                                     && identity.write("0123456789abcdef0123456789abcdef\n") == 33 && identity.flush();
        int ready[2];
        if (!identityWritten || ::pipe(ready) != 0 || (m_process = ::fork()) < 0) {
            m_error = QStringLiteral("no process");
            return;
        }
        if (m_process == 0) {
            ::close(ready[0]);
            becomeAnotherComputer("drafting-2", QFile::encodeName(identityFile));
            const WorkLock guard(db, WorkLock::Work::AreaRun, project);
            const QByteArray computer = guard.held() ? QSysInfo::machineHostName().toUtf8() : QByteArray();
            [[maybe_unused]] const ssize_t told = ::write(ready[1], computer.constData(), computer.size());
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        QByteArray computer(256, '\0');
        const ssize_t read = ::read(ready[0], computer.data(), computer.size());
        ::close(ready[0]);
        m_computer = QString::fromUtf8(computer.left(std::max<ssize_t>(read, 0)));
        if (m_computer.isEmpty())
            m_error = QStringLiteral("the guard was not taken");
    }
    ~AnotherCopysRun() { die(); }

    const QString &error() const { return m_error; }
    // The computer it runs on, as its own system names it.
    const QString &computer() const { return m_computer; }

    void die()
    {
        m_connection.close();
        m_guard.reset();
        // The server ends the session, and gives up its locks, a moment after the connection closed.
        for (QDeadlineTimer ended(5000); m_session > 0 && !ended.hasExpired(); QThread::msleep(10)) {
            const std::optional<DbRows> left = m_db.query("SELECT 1 FROM pg_stat_activity WHERE pid = ?", {m_session});
            if (left && left->isEmpty())
                m_session = 0;
        }
        if (m_process > 0) {
            ::kill(m_process, SIGKILL);
            ::waitpid(m_process, nullptr, 0);
            m_process = -1;
        }
    }

private:
    Database &m_db;
    Database m_connection;
    qint64 m_session = 0; // the server's process of the connection
    std::optional<WorkLock> m_guard;
    QTemporaryDir m_identity;
    pid_t m_process = -1;
    QString m_computer;
    QString m_error;
};

// Another copy of the program, on another computer over the desktop file, runs the calculation of the
// project: the window's run is told so once, with that computer and since when, and stores nothing. Once
// that copy died, with what it left beside the project file, the window's run goes through.
TEST_P(AreaCalcWindowTest, AnotherCopysRunIsToldWithItsComputerAndKeepsNoRunOutOnceThatCopyDied)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    const QDateTime before = QDateTime::currentDateTime();
    AnotherCopysRun otherCopy(db, project);
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(otherCopy.error(), QString());
    window.Command1->click();
    ASSERT_EQ(messages.messages().size(), 1) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(projectBusy(otherCopy.computer(), before, after).contains(messages.texts()[0]))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(messages.messages()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(rowCount("DBHDM_AREA"), 0);

    otherCopy.die();
    expectTheNextRunToGoThrough(window);
}

// Two copies of the program run over one project at once: the one that comes second, while the first has
// read its range but stored nothing yet, is told once that the project is being computed and stores
// nothing; the first stores each station's areas once and right.
TEST_P(AreaCalcWindowTest, ASecondRunOverOneProjectIsToldOnceAndTheFirstStoresEachStationOnce)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    const AreaChoices sameChoices{project,     "K0+000.00",
                                  "K0+040.00", QString::fromUtf8(GroundLineName),
                                  "施工线1",   {{"填土", 60}, {"填石", 40}, {"挖方", 100}}};
    Database otherProgram;
    ASSERT_TRUE(otherProgram.open(scratch->connectString()));
    std::optional<bool> secondCompleted;
    QTimer::singleShot(0, [&] {
        secondCompleted =
            AreaRun(otherProgram, sameChoices, WindowMessages(nullptr, messages), noRunProgress()).calculate();
    });
    const QDateTime before = QDateTime::currentDateTime();
    window.Command1->click();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(secondCompleted.has_value());
    EXPECT_FALSE(*secondCompleted);
    ASSERT_EQ(messages.messages().size(), 1) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(projectBusy(QSysInfo::machineHostName(), before, after).contains(messages.texts()[0]))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
    expectWorkedExampleStored();
}

// The disk under the project database fills during a run (under the desktop file, where the commit meets
// it; under the server's tables): the run stops, told as a full disk with what was stored before kept, once
// for the whole run rather than as a batch that failed.
TEST_P(AreaCalcWindowTest, AFullDiskStopsTheRunAndIsToldAsAFullDisk)
{
    SmallDisk disk(4);
    if (!disk.error().isEmpty())
        GTEST_SKIP() << disk.error().toStdString();
    std::optional<ThrowawayServer> server;
    std::optional<ScratchProjectDatabase> ownProject;
    if (GetParam() == Engine::Desktop) {
        const ConnectString onDisk = disk.takeProjectFile(db);
        ASSERT_FALSE(onDisk.filePath.isEmpty()) << db.lastError().text.toStdString();
        terravolMain().ConnectString = onDisk;
    } else {
        useOwnServer(server.emplace(), ownProject);
        const QString space = disk.path() + "/space";
        ASSERT_TRUE(QDir().mkdir(space));
        if (const passwd *serverUser = ::getpwnam("postgres"); serverUser && ::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(space).constData(), serverUser->pw_uid, serverUser->pw_gid), 0);
        }
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLESPACE small LOCATION '%1'").arg(space)))
            << db.lastError().text.toStdString();
        for (const char *table : {"DBHDM_AREA", "DBHDM_SUBAREA"})
            ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 SET TABLESPACE small").arg(table)));
    }
    const int count = AreaRun::kStationsPerCommit + 10;
    addRoad(count);
    ASSERT_TRUE(disk.fill());
    frmAreaCalc &window = open();
    choose(window, 0, count - 1, {{"填土", "100"}, {"挖方", "100"}});
    window.Command1->click();
    expectOneFailedRun(window, "数据库所在磁盘已满，运行已停止，此前保存的数据保留。\nK0+000.00 - K0+980.00: ");
    disk.giveBack();
    EXPECT_EQ(rowCount("DBHDM_AREA"), 0);
}

// The server stops during a run: the run ends at once, told that the connection was lost. Once the server
// is back, the window's next run opens its connection again and goes through.
TEST_P(AreaCalcWindowTest, AServerThatStopsEndsTheRunAndTheNextRunReopensTheConnection)
{
    if (GetParam() == Engine::Desktop)
        GTEST_SKIP() << "a desktop file has no server to stop";
    ThrowawayServer server;
    std::optional<ScratchProjectDatabase> ownProject;
    useOwnServer(server, ownProject);
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    QTimer::singleShot(0, [&] { EXPECT_TRUE(server.stop()) << server.error().toStdString(); });
    window.Command1->click();
    expectOneFailedRun(window, "与数据库服务器的连接已断开，运行已停止，此前保存的数据保留。\n");

    ASSERT_TRUE(server.start()) << server.error().toStdString();
    expectTheNextRunToGoThrough(window);
}

// The link to the server's host drops during a run (its packets are lost, nothing answers): the program
// notices by itself, tells the connection lost and ends the run; with the link back, the next run goes
// through.
TEST_P(AreaCalcWindowTest, AServerHostThatStopsAnsweringIsToldAsALostConnection)
{
    if (GetParam() == Engine::Desktop)
        GTEST_SKIP() << "a desktop file has no link to drop";
    PrivateNetwork network;
    if (!network.error().isEmpty())
        GTEST_SKIP() << "dropping a link needs root: " << network.error().toStdString();
    ThrowawayServer server;
    std::optional<ScratchProjectDatabase> ownProject;
    useOwnServer(server, ownProject);
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    // A program that never notices would wait for ever: the link comes back after a while, and the run then
    // goes through untold, which fails the test.
    std::mutex guard;
    std::condition_variable ended;
    bool runEnded = false;
    std::thread linkBack([&] {
        std::unique_lock lock(guard);
        if (!ended.wait_for(lock, std::chrono::minutes(3), [&] { return runEnded; }))
            std::system("ip link set lo up");
    });
    QElapsedTimer silent;
    qint64 toldAfter = -1;
    messages.watch([&](const Message &) {
        if (toldAfter < 0)
            toldAfter = silent.elapsed();
    });
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(network.setLoopbackUp(false));
        silent.start();
    });
    window.Command1->click();
    const qint64 windowBackAfter = silent.elapsed();
    {
        const std::lock_guard lock(guard);
        runEnded = true;
    }
    ended.notify_one();
    linkBack.join();
    expectOneFailedRun(window, "与数据库服务器的连接已断开，运行已停止，此前保存的数据保留。\n");
    // Told within 30 seconds of the host going silent, while a statement waits for its answer, and the window
    // is the user's again at once.
    EXPECT_LE(toldAfter, 30000);
    EXPECT_LE(windowBackAfter, 31000);

    ASSERT_TRUE(network.setLoopbackUp(true));
    expectTheNextRunToGoThrough(window);
}

// A project file whose pages are damaged is told as damaged when the run reads the damage, and nothing
// more is written to it, by this window or any other connection of the program.
TEST_P(AreaCalcWindowTest, ADamagedFileIsToldAsDamagedAndNothingMoreIsWrittenToIt)
{
    if (GetParam() == Engine::Server)
        GTEST_SKIP() << "the server keeps its own pages";
    addThreeStations();
    const QString path = scratch->connectString().filePath;
    // The points' page no longer says what kind of page it is.
    ASSERT_EQ(damageTablePage(db, "DBHDM_POINT"), QString());
    const auto fileBytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray damaged = fileBytes();

    frmAreaCalc &window = open();
    choose(window, 0, 2, workedShares);
    window.Command1->click();
    ASSERT_EQ(messages.messages().size(), 1) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith("数据库文件已损坏")) << messages.texts()[0].toStdString();
    EXPECT_EQ(status(window), (QStringList{kRunFailed, ""}));

    Database otherWindow;
    ASSERT_TRUE(otherWindow.open(scratch->connectString()));
    EXPECT_FALSE(otherWindow.exec("DELETE FROM DBSTATION"));
    EXPECT_EQ(otherWindow.lastError().kind, DbErrorKind::Damaged);
    EXPECT_EQ(otherWindow.query("SELECT COUNT(*) FROM DBSTATION")->first().value(0).toInt(), 3);
    EXPECT_EQ(fileBytes(), damaged);
}

// The sums are checked once, before the first station: a Yes stops the run before anything is written, a No
// goes on with the percentages at every station without asking again.
TEST_P(AreaCalcWindowTest, PercentagesAreCheckedOnceBeforeTheFirstStation)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 2, {{"填土", "60"}, {"填石", "30"}, {"挖方", "90"}});
    window.Command1->click();
    ASSERT_EQ(messages.texts(), QStringList{"含量比例输入不对,是否退出重新检查90,90"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.messages().first().buttons, MsgButtons::YesNo);
    EXPECT_EQ(rowCount("DBHDM_AREA"), 0);
    EXPECT_EQ(status(window), (QStringList{"工程量计算失败 ", ""}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);

    messages.clear();
    messages.answerNext(MsgAnswer::No);
    window.Command1->click();
    EXPECT_EQ(messages.texts(), QStringList{"含量比例输入不对,是否退出重新检查90,90"});
    EXPECT_EQ(rowCount("DBHDM_AREA"), 3);
    for (const qint64 station : {k0, k20, k40})
        expectSubAreas(subAreasAt(station), {{"填土", {0.6, 14.4}}, {"填石", {0.3, 7.2}}, {"挖方", {0.9, 0}}});
    EXPECT_EQ(status(window), (QStringList{"工程量计算结束", ""}));
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
}

// The run's question and its account of what failed stand over the window, also once a box has closed and
// left no window active.
TEST_P(AreaCalcWindowTest, TheRunsQuestionsAndItsAccountStandOverTheWindow)
{
    addStation("K0+000.00", 0);
    addStation("K0+020.00", 20, kFlat, {{-10, 99}, {1, 102}, {1, 101}, {-1, 101.5}, {10, 99}});
    frmAreaCalc &window = open();
    choose(window, 0, 1, {{"填土", "60"}, {"挖方", "100"}});
    messages.watch([](const Message &) { QApplication::setActiveWindow(nullptr); });
    messages.answerNext(MsgAnswer::No);
    window.Command1->click();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith("含量比例输入不对")) << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[1].startsWith("以下 1 项未能完成:")) << messages.texts()[1].toStdString();
    EXPECT_EQ(messages.owners(), (QList<QWidget *>{&window, &window}));
}

// A ticked class that was deleted after the window loaded is told and left out; its share goes under no
// other class.
TEST_P(AreaCalcWindowTest, AClassNoLongerStoredIsLeftOut)
{
    addThreeStations();
    frmAreaCalc &window = open();
    choose(window, 0, 0, workedShares);
    ASSERT_TRUE(db.exec("DELETE FROM DBAREA_TYPE WHERE AREA_TYPE_ID = ?", {fillB}));
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::No);
    window.Command1->click();
    EXPECT_EQ(messages.texts(), (QStringList{"面积类型不存在", "含量比例输入不对,是否退出重新检查60,100"}));
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);
    expectSubAreas(subAreasAt(k0), {{"填土", {0.6, 14.4}}, {"挖方", {1, 0}}});
}

// Keys beyond 16 bits and more classes than the old limit of 21.
TEST_P(AreaCalcWindowTest, AnyNumberOfClassesAndKeysOfAnySize)
{
    ASSERT_TRUE(db.exec("INSERT INTO DBSTATION (STATION_ID, PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?, ?)",
                        {40000, project, "K0+000.00", 0}));
    for (const auto &[line, type] : {std::pair{50001, 1}, std::pair{50002, int(construction)}})
        ASSERT_TRUE(
            db.exec("INSERT INTO DBHDM_LINE (LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_DATE) VALUES (?, ?, ?, ?)",
                    {line, 40000, type, QDateTime(QDate(2024, 1, 1), QTime())}));
    for (const auto &[line, points] : {std::pair{50001, kFlat}, std::pair{50002, kEmbankment}})
        for (size_t i = 0; i < points.size(); ++i)
            ASSERT_TRUE(lines.addPoint({0, int(i), line, 0, points[i].x, points[i].y, 0}));
    ASSERT_TRUE(db.exec("DELETE FROM DBAREA_TYPE"));
    QMap<QString, QString> shares{{"填方", "100"}};
    ASSERT_TRUE(db.exec("INSERT INTO DBAREA_TYPE (AREA_TYPE_ID, AREA_TYPE_NAME, FILL_CUT_ID) VALUES (?, ?, ?)",
                        {60000, "填方", 0}));
    for (int c = 1; c <= 25; ++c) {
        const QString name = QStringLiteral("挖%1").arg(c);
        ASSERT_TRUE(db.exec("INSERT INTO DBAREA_TYPE (AREA_TYPE_ID, AREA_TYPE_NAME, FILL_CUT_ID) VALUES (?, ?, ?)",
                            {60000 + c, name, 1}));
        shares.insert(name, "4");
    }
    ASSERT_TRUE(db.exec("INSERT INTO DBHDM_AREA (DBHDM_AREA_ID, LINE_ID, LINE_PRE_ID) VALUES (?, ?, ?)",
                        {70000, 50001, 50001}));
    ASSERT_FALSE(ProjectSchema::followStoredKeys(db).isError());

    frmAreaCalc &window = open();
    choose(window, 0, 0, shares);
    window.Command1->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    const DbRows stored = *db.query("SELECT DBHDM_AREA_ID, FILL_AREA FROM DBHDM_AREA WHERE LINE_ID = 50002");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_GT(stored.first().value(0).toLongLong(), 70000);
    EXPECT_EQ(micro(stored.first().value(1)), 24);
    const DbRows subAreas = *db.query("SELECT AREA_TYPE_ID, SUBAREA FROM DBHDM_SUBAREA WHERE DBHDM_AREA_ID = ? "
                                      "ORDER BY AREA_TYPE_ID",
                                      {stored.first().value(0)});
    ASSERT_EQ(subAreas.size(), 26);
    EXPECT_EQ(subAreas.first().value(0).toLongLong(), 60000);
    EXPECT_EQ(micro(subAreas.first().value(1)), 24);
    EXPECT_EQ(subAreas.last().value(0).toLongLong(), 60025);
}

// The toolbar's key names the window, which loads it hidden even while the gate is closed.
TEST_P(AreaCalcWindowTest, TheCalculationKeyLoadsTheWindowWhateverTheGate)
{
    addThreeStations();
    frmToolBars &toolBars = frmToolBars::instance();
    toolBars.show();
    QAction *key = toolBars.Toolbar1->findChild<QAction *>("HdmCalc");
    key->trigger();
    ASSERT_TRUE(frmAreaCalc::isLoaded());
    EXPECT_FALSE(frmAreaCalc::instance().isVisible());
    EXPECT_EQ(frmAreaCalc::instance().windowTitle(), "路基土石方数量计算");
    EXPECT_EQ(frmAreaCalc::instance().cbStaEnd->count(), 3);
    EXPECT_TRUE(toolBars.Toolbar1->isEnabled());

    terravolMain().DBConnected = terravolMain().ProjectReady = true;
    key->trigger();
    EXPECT_TRUE(frmAreaCalc::instance().isVisible());
    EXPECT_FALSE(toolBars.Toolbar1->isEnabled());
    frmAreaCalc::instance().Command3->click();
    EXPECT_FALSE(frmAreaCalc::isLoaded());
    EXPECT_TRUE(toolBars.Toolbar1->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(AreaCalcWindowTest, ADatabaseThatCannotBeReadShowsTheSettingsWindow)
{
    terravolMain().ConnectString = ConnectString::desktopFile(missingFile());
    frmAreaCalc &window = open();
    EXPECT_TRUE(frmDatabase::isLoaded() && frmDatabase::instance().isVisible());
    EXPECT_EQ(window.lvArea_Ratio->topLevelItemCount(), 0);
    EXPECT_EQ(window.cbStaStart->count(), 0);
    EXPECT_FALSE(window.Command1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, AreaCalcWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
