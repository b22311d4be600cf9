/*
 * Drives the trapezoid cross-section window through its own widgets and then compares the points
 * stored in the database, the texts on screen and the messages told. The fixture fills a project
 * first, open() shows the window on it, choose() and type() act on it as a user would, and
 * pointsOf() reads the outcome back from storage. Database changes a test wants seen at opening
 * are made before open(). The window is reached through one shared instance and the messages pile
 * up during a test, so tests clear them before a step whose messages are compared exactly.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <limits>

#include "core/LineTypeNames.h"
#include "core/NumberText.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "database/frmDatabase.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "sections/frmPoint_Nv.h"
#include "shell/Main.h"
#include "shell/frmToolBars.h"
#include "support/GridTyping.h"
#include "support/ProgramWindows.h"
#include "support/RefusedWrites.h"
#include "support/TrapezoidExamples.h"
#include "ui/DataGrid.h"
#include "ui/TerravolMain.h"
#include "ui/WindowLinks.h"

namespace terravol {

// GoogleTest finds this by argument-dependent lookup, so it belongs in the namespace of the row
// type and not in the test namespace below. A failed comparison of point lists then prints figures
// such as (#3 type 2, -6, 103) in place of raw bytes.
void PrintTo(const HdmPointRow &point, std::ostream *out)
{
    *out << "(#" << point.orderId << " type " << static_cast<int>(point.pointType) << ", " << point.distance << ", "
         << point.elevation << ")";
}

namespace test {
namespace {

// The fixture seeds lines under these names and the tests compare the line list with them, so both
// sides follow the program's constants if a name changes.
const QString kGround = QString::fromUtf8(GroundLineName);
const QString kDesign = QString::fromUtf8(DesignLineName);
const QString kFirstStation = QStringLiteral("K0+000.00");

// A project of three stations. The first has its ground line, its design line (dated between the ground line
// and the first period) and two periods, all without points; the second only a design line with points; the
// third only a ground line with points. The design line type is made after the period types, so it is not the
// second line type listed at a station.
class TrapezoidWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        addCurrentProject();

        LinesAndPoints lines(db);
        // Removing the design type and adding it again below the periods moves it to the end of
        // the types. At the first station the list then runs ground, two periods, design, which
        // puts the design line at index 3; code that took index 1 for it would pick a period.
        ASSERT_TRUE(db.exec("DELETE FROM DBLINE_TYPE WHERE LINE_NAME = ?", {kDesign}));
        firstType = *lines.addLineType("一期");
        secondType = *lines.addLineType("二期");
        const qint64 designType = *lines.addLineType(kDesign);

        StationsAndBreaks stations(db);
        const qint64 first = *stations.addStation(project, kFirstStation, 0);
        const qint64 second = *stations.addStation(project, "K0+020.00", 20);
        const qint64 third = *stations.addStation(project, "K0+040.00", 40);
        // An invalid QTime next to a valid date makes QDateTime use midnight, so the lines differ
        // by date alone: day(3) is shown as 2024-03-01.
        const auto day = [](int month) { return QDateTime(QDate(2024, month, 1), QTime()); };
        // Type 1 is used for the ground lines without being made here. It has to exist before
        // seeding, and the deletion above, which goes by the design name, leaves it in place.
        groundId = *lines.addLine(first, 1, kGround, day(1));
        designId = *lines.addLine(first, designType, kDesign, day(2));
        firstPeriodId = *lines.addLine(first, firstType, "一期", day(3));
        secondPeriodId = *lines.addLine(first, secondType, "二期", day(6));
        // These two stations each lack one of the two lines a save writes. The line they do have
        // holds points, so there is something to preview and something that a refused save could
        // damage.
        designOnlyId = *lines.addLine(second, designType, kDesign, day(1));
        ASSERT_FALSE(lines.replacePoints(designOnlyId, kEmbankmentDesign).isError());
        groundOnlyId = *lines.addLine(third, 1, kGround, day(1));
        ASSERT_FALSE(lines.replacePoints(groundOnlyId, kEmbankmentGround).isError());
    }

    // A preview leaves a drawing window behind, which is removed before the base class clears up.
    // Deleting a null pointer does nothing, so a test without a preview needs no special case.
    void TearDown() override
    {
        delete DrawingWindow::running();
        ProjectWindowTest::TearDown();
    }

    frmPoint_Nv &open()
    {
        frmPoint_Nv &window = frmPoint_Nv::instance();
        window.show();
        // Qt reports a focus widget only within the active window. Without this line the tests
        // that follow the focus, or send Return to the focused box, would have no widget to work
        // with.
        QApplication::setActiveWindow(&window);
        return window;
    }

    // As the user picks an entry of a list.
    static void choose(QComboBox *list, const QString &text)
    {
        // The match is on the whole text, and -1 means that it is absent. The assertion below then
        // leaves this helper only; the calling test goes on with the old choice.
        const int index = list->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        list->setCurrentIndex(index);
        // Qt keeps activated for picks by the user, and setCurrentIndex does not emit it, so it is
        // sent by hand once the new index is in place. It also goes out when the entry was already
        // current, a case in which setCurrentIndex alone would signal nothing.
        emit list->activated(index);
    }

    // The text goes in key by key, so the box can reject characters or stop at its length limit;
    // setText would pass by a validator. Clearing first also removes the leading space that loaded
    // figures carry.
    static void type(QLineEdit *box, const QString &text)
    {
        box->clear();
        QTest::keyClicks(box, text);
    }

    // The order is ground elevation, design elevation, left and right half-width, left and right
    // slope. A list shorter than six leaves the remaining boxes as they were, and a longer one
    // would run past the array.
    static void typeFigures(frmPoint_Nv &window, const QStringList &figures)
    {
        QLineEdit *const boxes[] = {window.txtCenStation, window.SgxCen_Nv, window.LeftLjWide,
                                    window.RightLjWide,   window.LeftHigh,  window.RightHigh};
        for (int i = 0; i < figures.size(); ++i)
            type(boxes[i], figures[i]);
    }

    // Ground 100, design 103, half-widths 6, slopes 1:1.5 at the first station, saved.
    void saveEmbankment(frmPoint_Nv &window)
    {
        typeFigures(window, {"100", "103", "6", "6", "1.5", "1.5"});
        window.Command1->click();
    }

    // Reads the rows from the database afresh, so a check on them cannot be satisfied by what the
    // window merely displays.
    HdmPointRows pointsOf(qint64 lineId) { return *LinesAndPoints(db).typedPoints(lineId); }

    // Same order as typeFigures(). The texts are compared with their spaces: loaded elevations and
    // widths start with one, slopes do not, and an empty ground box holds a single space.
    static QStringList boxTexts(const frmPoint_Nv &window)
    {
        return {window.txtCenStation->text(), window.SgxCen_Nv->text(), window.LeftLjWide->text(),
                window.RightLjWide->text(),   window.LeftHigh->text(),  window.RightHigh->text()};
    }

    // Row ids handed out while seeding. Tests address lines by id so that they can still check a
    // line after the window has moved to another one.
    qint64 firstType = 0, secondType = 0;
    qint64 groundId = 0, designId = 0, firstPeriodId = 0, secondPeriodId = 0, designOnlyId = 0, groundOnlyId = 0;
};

// The saves build on one another: the first period needs the stored ground line, and the second
// needs the stored first period. Changing their order would change the base each layer is raised
// from.
TEST_P(TrapezoidWindowTest, GeneratesTheGroundDesignAndConstructionLinesOfAStationAndPreviewsThem)
{
    frmPoint_Nv &window = open();
    EXPECT_EQ(window.windowTitle(), "梯形方式横断面点数据录入");
    EXPECT_EQ(window.cbProject_name->text(), "主线");
    EXPECT_EQ(window.cbStation_name->count(), 3);
    EXPECT_EQ(window.cbStation_name->currentText(), kFirstStation);
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    EXPECT_EQ(window.dtpLine->text(), "2024-01-01"); // not the locale's short form
    EXPECT_EQ(boxTexts(window), (QStringList{" ", "", "", "", "", ""}));
    // The ground line has no points yet, so there is nothing to draw. The button becomes usable
    // after the save below.
    EXPECT_FALSE(window.PreView->isEnabled());
    EXPECT_TRUE(window.Command1->isEnabled());
    EXPECT_TRUE(window.Bq_TfGc->isHidden());

    choose(window.cbStation_name, kFirstStation);
    choose(window.cbLine_name, kGround);
    saveEmbankment(window);
    EXPECT_EQ(pointsOf(groundId), kEmbankmentGround);
    EXPECT_EQ(pointsOf(designId), kEmbankmentDesign);
    // The saved design line is shown, found by its name wherever it stands in the list.
    EXPECT_EQ(window.cbLine_name->currentText(), kDesign);
    EXPECT_EQ(window.cbLine_name->currentIndex(), 3);
    EXPECT_EQ(test::gridModelOf(window.DataGrid1)->rowCount(), 7);
    EXPECT_TRUE(window.PreView->isEnabled());
    EXPECT_EQ(boxTexts(window), (QStringList{" 100", " 103", " 6", " 6", "1.5", "1.5"}));

    choose(window.cbLine_name, "一期");
    EXPECT_EQ(window.dtpLine->text(), "2024-03-01");
    // A construction line takes its shape from the design, so the slope box is locked and the box
    // for the top elevation of this layer appears instead.
    EXPECT_FALSE(window.LeftHigh->isEnabled());
    EXPECT_FALSE(window.Bq_TfGc->isHidden());
    // The first period is raised over the ground line, never over the design line dated between them.
    EXPECT_EQ(window.SqTf_Gc->text(), " 100");
    type(window.Bq_TfGc, "101.5");
    window.Command1->click();
    EXPECT_EQ(pointsOf(firstPeriodId), kFirstPeriod);
    EXPECT_EQ(window.Bq_TfGc->text(), " 101.5");

    choose(window.cbLine_name, "二期");
    // The second period starts where the first one ended, at 101.5 and not at the ground's 100.
    EXPECT_EQ(window.SqTf_Gc->text(), " 101.5");
    type(window.Bq_TfGc, "103");
    window.Command1->click();
    EXPECT_EQ(pointsOf(secondPeriodId), kSecondPeriod);
    EXPECT_EQ(pointsOf(designId), kEmbankmentDesign) << "a construction line leaves the design line alone";

    const GridModel *grid = test::gridModelOf(window.DataGrid1);
    ASSERT_EQ(grid->rowCount(), 9);
    EXPECT_EQ(grid->headerData(grid->columnOf("DISTANCE"), Qt::Horizontal).toString(), "距离");
    EXPECT_EQ(grid->headerData(grid->columnOf("ELEVATION"), Qt::Horizontal).toString(), "高程");
    // The left edge of the second period where it meets the top of the first: the half-width 6
    // plus (103 - 101.5) * 1.5 = 2.25 gives 8.25, negative on the left side.
    EXPECT_EQ(grid->data(grid->index(2, grid->columnOf("DISTANCE"))).toString(), "-8.25");
    // Each column must be hidden exactly when it is neither distance nor elevation, so a visible
    // id column fails here just as a hidden distance would.
    for (int column = 0; column < grid->columnCount(); ++column)
        EXPECT_EQ(window.DataGrid1->isColumnHidden(column),
                  column != grid->columnOf("DISTANCE") && column != grid->columnOf("ELEVATION"));

    window.PreView->click();
    ASSERT_NE(terravolMain().AcadDoc, nullptr);
    // Keeps the vertices of the first polyline in model space; later ones are passed over because
    // the list is no longer empty. The kind is tested before the cast, since other entities may
    // share the space.
    std::vector<DrawingPoint> polylines;
    for (const auto &entity : terravolMain().AcadDoc->ModelSpace().entities())
        if (entity->kind() == Entity::Kind::LwPolyline && polylines.empty())
            polylines = static_cast<const LwPolyline *>(entity.get())->vertices();
    ASSERT_EQ(polylines.size(), kSecondPeriod.size());
    // The vertex at index 3 is the left edge of the crown: half-width 6 at the design elevation
    // 103.
    EXPECT_EQ(polylines[3], (DrawingPoint{-6, 103}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// Another copy deletes the chosen station: saving or previewing says so instead of "当前工程无桩号 ！", and the
// window shows the stations as stored.
TEST_P(TrapezoidWindowTest, AStationAnotherCopyDeletedIsToldAtTheNextAction)
{
    frmPoint_Nv &window = open();
    // One case goes through saving and the other through preview, since both act on a station that
    // may have gone in the meantime. Both end on K0+020.00, the one station this test does not
    // delete.
    const struct
    {
        QString station;
        std::function<void()> take;
        QString shownAfter;
    } actions[] = {{kFirstStation, [&] { saveEmbankment(window); }, "K0+020.00"},
                   {"K0+040.00", [&] { window.PreView->click(); }, "K0+020.00"}};
    for (const auto &action : actions) {
        choose(window.cbStation_name, action.station);
        // Preview must be enabled for the case that clicks it, as a click on a disabled button
        // does nothing. The first station has no points and is used for saving, so it is exempt.
        ASSERT_TRUE(window.PreView->isEnabled() || action.station == kFirstStation);
        const std::optional<StationRow> station = *StationsAndBreaks(db).stationNamed(project, action.station);
        ASSERT_TRUE(station);
        // The deletion goes straight to the database, so the window still lists the station when
        // the action starts.
        ASSERT_FALSE(StationsAndBreaks(db).deleteStationWithAll(station->id).isError());
        messages.clear();
        action.take();
        EXPECT_EQ(messages.texts(), QStringList{"桩号已被其他用户删除或改名，窗口显示数据库中的当前内容。"})
            << action.station.toStdString();
        EXPECT_EQ(window.cbStation_name->findText(action.station), -1);
        EXPECT_EQ(window.cbStation_name->currentText(), action.shownAfter);
    }
    EXPECT_EQ(window.cbStation_name->count(), 1);
    EXPECT_EQ(pointsOf(designOnlyId), kEmbankmentDesign);
}

// A preview whose line lookups cannot be read tells it once, and not as a line without points.
TEST_P(TrapezoidWindowTest, APreviewWhoseLookupsCannotBeReadIsToldOnce)
{
    frmPoint_Nv &window = open();
    choose(window.cbStation_name, "K0+040.00");
    ASSERT_TRUE(window.PreView->isEnabled());
    // The table is taken away after the station has been chosen. Choosing loads the station's
    // lines, and here only the lookups made by the preview are meant to fail.
    ASSERT_TRUE(db.exec("ALTER TABLE DBLINE_TYPE RENAME TO DBLINE_TYPE_ELSEWHERE"));
    messages.clear();
    window.PreView->click();
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查！"});
    ASSERT_TRUE(db.exec("ALTER TABLE DBLINE_TYPE_ELSEWHERE RENAME TO DBLINE_TYPE"));
}

// Both lines are written from the figures or neither: a station that lacks one keeps the other as it was.
TEST_P(TrapezoidWindowTest, ItsGridShowsItsLastRowWhole)
{
    const DataGrid *grid = open().DataGrid1;
    const int row = grid->verticalHeader()->defaultSectionSize();
    // A height that is a whole multiple of the row height leaves no row cut off at the bottom:
    // with rows of 30, a height of 90 passes and 75 fails. Zero would pass as well, which the next
    // check rules out.
    EXPECT_EQ(grid->viewport()->height() % row, 0) << grid->viewport()->height() << " / " << row;
    EXPECT_GE(grid->viewport()->height(), 2 * row);
}

// The figures typed differ from the stored embankment, so writing the one line that exists before
// noticing that the other is absent would show up in its points.
TEST_P(TrapezoidWindowTest, AStationWithoutItsGroundOrDesignLineKeepsItsLinesAsTheyWere)
{
    const struct
    {
        const char *station;
        qint64 kept;
        HdmPointRows points;
        const char *message;
    } cases[] = {
        {"K0+020.00", designOnlyId, kEmbankmentDesign, "此桩号没有地面线"},
        {"K0+040.00", groundOnlyId, kEmbankmentGround, "此桩号没有设计线"},
    };
    frmPoint_Nv &window = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.station);
        messages.clear();
        choose(window.cbStation_name, c.station);
        typeFigures(window, {"50", "52", "4", "7.5", "1", "2"});
        window.Command1->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(pointsOf(c.kept), c.points);
    }
}

TEST_P(TrapezoidWindowTest, AFailedSaveLeavesBothLinesAsTheyWereAndSaysSo)
{
    frmPoint_Nv &window = open();
    saveEmbankment(window);
    // Inserts are refused for the design line alone, so the ground line's part of the same save
    // meets no obstacle of its own. Finding both lines unchanged shows that the two are written as
    // one unit.
    ASSERT_TRUE(test::refuseWrites(db, "INSERT", "DBHDM_POINT", QString("NEW.LINE_ID = %1").arg(designId)));

    choose(window.cbLine_name, kGround);
    typeFigures(window, {"100", "104", "6", "6", "1.5", "1.5"});
    window.Command1->click();
    ASSERT_EQ(messages.texts(), QStringList{"数据库错误，请检查！"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_EQ(pointsOf(groundId), kEmbankmentGround);
    EXPECT_EQ(pointsOf(designId), kEmbankmentDesign);
}

// The slopes shown for a design line without a ground line under it come from no reference line, never
// from the station chosen before.
TEST_P(TrapezoidWindowTest, AChoiceStartsFromNoReferencePoints)
{
    frmPoint_Nv &window = open();
    // Saving first puts a real slope of 1.5 on screen, so reference points carried over to the
    // next station would be noticed.
    saveEmbankment(window);
    EXPECT_EQ(window.LeftHigh->text(), "1.5");
    choose(window.cbStation_name, "K0+020.00");
    EXPECT_EQ(window.cbLine_name->currentText(), kDesign);
    // A slope is the run from crown edge to toe over the height. With ground this is (10.5 - 6) /
    // (103 - 100) = 1.5; with no reference line toe and ground count as zero, giving (0 - 6) /
    // (103 - 0), about -0.058.
    const QString slope = QString::fromStdString(plainText(-6.0 / 103));
    EXPECT_EQ(boxTexts(window), (QStringList{" ", " 103", " 6", " 6", slope, slope}));
}

TEST_P(TrapezoidWindowTest, ARefusedSaveSaysWhyAndKeepsWhatWasTyped)
{
    const struct
    {
        QStringList figures;
        const char *message;
        // A pointer to member lets the table name a box before any window exists; it is applied to
        // the open window in the loop.
        QLineEdit *frmPoint_Nv::*focus;
        // A missing figure just receives the focus, while a wrong one is also selected, so that
        // the next key typed replaces it.
        bool selected;
    } cases[] = {
        {{"100", "103", "6", "6", "1.5"}, "请输入右脚坡度", &frmPoint_Nv::RightHigh, false},
        {{"100", "99.5", "6", "6", "1.5", "1.5"}, "设计高程不正确，请检查", &frmPoint_Nv::SgxCen_Nv, true},
        {{"100", "103", "6", "6", "1.5", "-1.5"}, "右侧填方坡度不正确，请检查", &frmPoint_Nv::RightHigh, true},
    };
    frmPoint_Nv &window = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        // All six boxes are emptied first because the first case has five figures and would
        // otherwise keep an old sixth. For that case value(5) below yields an empty string, where
        // indexing would be out of range.
        typeFigures(window, QStringList(6, QString()));
        typeFigures(window, c.figures);
        // The slope boxes take no "-": this one is filled in as a stored line without ground would show it.
        window.RightHigh->setText(c.figures.value(5));
        const QStringList typed = boxTexts(window);
        window.Command1->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(boxTexts(window), typed);
        EXPECT_EQ(QApplication::focusWidget(), window.*c.focus);
        EXPECT_EQ((window.*c.focus)->hasSelectedText(), c.selected);
        EXPECT_TRUE(pointsOf(groundId).empty());
    }
}

TEST_P(TrapezoidWindowTest, BoxesKeepTheirCharactersAndEnterWalksThroughTheFigures)
{
    frmPoint_Nv &window = open();
    const struct
    {
        QLineEdit *box;
        const char *kept;
    } cases[] = {
        {window.txtCenStation, "-1.5/2"}, {window.SgxCen_Nv, "-1.5/2"}, {window.LeftLjWide, "1.5/2"},
        {window.RightLjWide, "1.5/2"},    {window.LeftHigh, "1.5/2"},   {window.RightHigh, "1.5/2"},
        {window.Bq_TfGc, "-1.5/2"},
    };
    // This box is hidden while the ground line is chosen, so it is shown by hand to take keys like
    // the others.
    window.Bq_TfGc->show();
    for (const auto &c : cases) {
        type(c.box, "a-1.5/2x");
        EXPECT_EQ(c.box->text(), c.kept) << c.box->objectName().toStdString();
    }
    // Ten digits are typed and the first eight stay.
    type(window.LeftLjWide, "1234567890");
    EXPECT_EQ(window.LeftLjWide->text(), "12345678");

    const QString station = window.cbStation_name->currentText();
    for (QComboBox *list : {window.cbStation_name, window.cbLine_name}) {
        // Key code 0 with a text stands for a character that has no key of its own. The K that
        // follows is the letter the station names begin with, so a list that searched or edited by
        // typing would react to it.
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, "一");
        QCoreApplication::sendEvent(list, &typed);
        QTest::keyClick(list, Qt::Key_K);
    }
    EXPECT_EQ(window.cbStation_name->currentText(), station);
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);

    window.txtCenStation->setFocus();
    QStringList walked;
    // Six presses from the first of six boxes: five move on and the last finds no further figure,
    // so RightHigh appears twice in the expected walk.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked, (QStringList{"SgxCen_Nv", "LeftLjWide", "RightLjWide", "LeftHigh", "RightHigh", "RightHigh"}));
}

TEST_P(TrapezoidWindowTest, AProjectWithoutStationsOpensEmptyAndSaysSo)
{
    const qint64 other = *ContractsAndProjects(db).addProject(contract, "支线");
    // The current project is switched before the window opens, because the window takes its
    // project and stations from this setting.
    EXPECT_FALSE(saveCurrentProjectSetting(other, contract).isError());
    frmPoint_Nv &window = open();
    EXPECT_EQ(messages.texts(), QStringList{"当前工程无桩号 ！"});
    EXPECT_EQ(window.cbProject_name->text(), "支线");
    EXPECT_EQ(window.cbStation_name->count(), 0);
    EXPECT_EQ(window.cbLine_name->count(), 0);
    EXPECT_TRUE(window.dtpLine->text().isEmpty());
    EXPECT_FALSE(window.PreView->isEnabled());
    EXPECT_FALSE(window.Command1->isEnabled());
    EXPECT_TRUE(window.isVisible());
}

// A line type that is gone sends the user to the line window, which gives this window back when it closes.
TEST_P(TrapezoidWindowTest, AMissingLineTypeOpensTheLineWindowUntilItCloses)
{
    frmPoint_Nv &window = open();
    int lineWindowShown = 0;
    WindowLinks links;
    // Counts the calls in place of opening the real line window, so the test stays with this
    // window alone.
    links.showLineWindow = [&lineWindowShown] { ++lineWindowShown; };
    setWindowLinks(links);
    window.cbLine_name->setEditText("旧线");
    // setEditText does not emit activated, so the handler is called directly with a name that no
    // line of the station has.
    window.cbLine_name_Click();
    EXPECT_EQ(messages.texts(), QStringList{"[K0+000.00] 桩号中无断面线 ！"});
    EXPECT_EQ(lineWindowShown, 1);
    EXPECT_FALSE(window.isEnabled());

    // The program's own links return before the counter goes out of scope, since the lambda holds
    // a reference to it. The call after that is the one that gives this window back.
    installShellLinks();
    enableTrapezoidWindow();
    EXPECT_TRUE(window.isEnabled());
}

TEST_P(TrapezoidWindowTest, TheLineWindowEnablesItOnlyWhenLoadedAndTheBaseDataWindowUnloadsIt)
{
    frmToolBars &toolBars = frmToolBars::instance();
    // Called before any instance exists: enabling must not create the window. The order matters,
    // because instance() further down does create it.
    enableTrapezoidWindow();
    EXPECT_FALSE(frmPoint_Nv::isLoaded());

    frmPoint_Nv::instance().setEnabled(false);
    enableTrapezoidWindow();
    EXPECT_TRUE(frmPoint_Nv::instance().isEnabled());

    // The toolbar is disabled by hand because the window was not opened through its key here;
    // unloading has to release it all the same.
    toolBars.Toolbar1->setEnabled(false);
    unloadTrapezoidWindow();
    EXPECT_FALSE(frmPoint_Nv::isLoaded());
    EXPECT_TRUE(toolBars.Toolbar1->isEnabled());
}

TEST_P(TrapezoidWindowTest, TheToolbarKeyOpensItAndClosingGivesTheToolbarBack)
{
    terravolMain().DBConnected = terravolMain().ProjectReady = true;
    frmToolBars &toolBars = frmToolBars::instance();
    QAction *key = toolBars.Toolbar1->findChild<QAction *>("HdmSgx_Nv");
    ASSERT_NE(key, nullptr);
    // The finish button and the close box must have the same effect, and the second round also
    // proves that the key can open the window again after it was unloaded.
    for (const bool byCloseBox : {false, true}) {
        key->trigger();
        ASSERT_TRUE(frmPoint_Nv::isLoaded());
        EXPECT_TRUE(frmPoint_Nv::instance().isVisible());
        EXPECT_FALSE(toolBars.Toolbar1->isEnabled());
        if (byCloseBox)
            frmPoint_Nv::instance().close();
        else
            frmPoint_Nv::instance().Complish->click();
        EXPECT_FALSE(frmPoint_Nv::isLoaded());
        EXPECT_TRUE(toolBars.Toolbar1->isEnabled());
    }

    // With the database file absent the key leads to the database window instead, and the toolbar
    // must not stay locked for a window that did not open.
    terravolMain().ConnectString = ConnectString::desktopFile(missingFile());
    key->trigger();
    EXPECT_FALSE(frmPoint_Nv::isLoaded());
    ASSERT_TRUE(frmDatabase::isLoaded());
    EXPECT_TRUE(frmDatabase::instance().isVisible());
    EXPECT_TRUE(toolBars.Toolbar1->isEnabled());
}

// Lines holding values that are no numbers (written by an older build or another program; only the desktop
// file can hold them) open: the grid shows the bad cell plainly, a figure read from one stays empty, and a save
// from the figures typed mends both lines.
TEST_P(TrapezoidWindowTest, LinesHoldingInfiniteValuesOpenAndAreMendedBySaving)
{
    if (GetParam() != Engine::Desktop)
        GTEST_SKIP() << "the server's columns hold no infinite value";
    const double inf = std::numeric_limits<double>::infinity();
    LinesAndPoints lines(db);
    ASSERT_FALSE(lines.replacePoints(groundId, kEmbankmentGround).isError());
    ASSERT_FALSE(lines.replacePoints(designId, kEmbankmentDesign).isError());
    // Valid points are stored first and single values are then spoiled by SQL, one in each line.
    // The ground elevation on the axis and the left design distance become infinite, so the right
    // half-width still reads 6.
    ASSERT_TRUE(
        db.exec("UPDATE DBHDM_POINT SET ELEVATION = ? WHERE LINE_ID = ? AND POINT_TYPE_ID = 1", {inf, groundId}));
    ASSERT_TRUE(
        db.exec("UPDATE DBHDM_POINT SET DISTANCE = ? WHERE LINE_ID = ? AND POINT_TYPE_ID = 2", {-inf, designId}));
    frmPoint_Nv &window = open();
    EXPECT_EQ(boxTexts(window), (QStringList{" ", " 103", "", " 6", "", ""}));
    const GridModel *grid = test::gridModelOf(window.DataGrid1);
    EXPECT_EQ(grid->data(grid->index(2, grid->columnOf("ELEVATION"))).toString(), "无效数值");
    // The neighbouring cell of the same row still shows its number, so one bad value does not
    // spoil the whole row.
    EXPECT_EQ(grid->data(grid->index(2, grid->columnOf("DISTANCE"))).toString(), "0.0");

    // Saving with the empty boxes is refused at the first missing figure and must not write
    // anything made from the infinite values.
    window.Command1->click();
    EXPECT_EQ(messages.texts(), QStringList{"请输入地面高程"});
    messages.clear();
    saveEmbankment(window);
    EXPECT_EQ(pointsOf(groundId), kEmbankmentGround);
    EXPECT_EQ(pointsOf(designId), kEmbankmentDesign);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// Runs every test above once for each engine and names the runs after it. Without this line
// GoogleTest would have no parameter values and none of them would run.
INSTANTIATE_TEST_SUITE_P(Engines, TrapezoidWindowTest, bothEngines(), engineName);

} // namespace
} // namespace test
} // namespace terravol
