#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <limits>

#include "core/LineTypeNames.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "project/frmLine.h"
#include "project/frmStation.h"
#include "sections/frmPoint.h"
#include "shell/frmToolBars.h"
#include "support/FaultMakers.h"
#include "support/GridTyping.h"
#include "support/ProgramWindows.h"
#include "support/RefusedWrites.h"
#include "ui/ChangedMeanwhile.h"
#include "ui/DataGrid.h"
#include "ui/TerravolMain.h"
#include "ui/WindowLinks.h"

namespace terravol::test {
namespace {

const QString kGround = QString::fromUtf8(GroundLineName);
const QString kDesign = QString::fromUtf8(DesignLineName);

struct Point
{
    double distance;
    double elevation;
};

// Three stations of one project: the first has a ground line of five points numbered 0 to 4 and a design
// line, the second has no line, the third a ground line of three points without types or height differences.
class PointWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        addCurrentProject();
        StationsAndBreaks stations(db);
        first = *stations.addStation(project, "K0+000.00", 0);
        second = *stations.addStation(project, "K0+020.00", 20);
        third = *stations.addStation(project, "K0+040.00", 40);
        groundType = (*lines.lineTypeNamed(kGround))->id;
        designType = (*lines.lineTypeNamed(kDesign))->id;
        firstGround =
            addLine(first, groundType, QDate(2024, 3, 1), {{-10, 99}, {-5, 98}, {0, 100}, {5, 101}, {10, 99}}, true);
        firstDesign = addLine(first, designType, QDate(2024, 3, 5), {{-6, 100.5}, {0, 101}, {6, 100.5}}, true);
        thirdGround = addLine(third, groundType, QDate(2024, 3, 9), {{-5, 97}, {0, 98}, {5, 100}}, false);
        terravolMain().CurLineTypeName = kGround;
    }

    // Points numbered from 0; typed lines carry their centre point and height differences.
    qint64 addLine(qint64 station, qint64 type, QDate date, const QList<Point> &points, bool typed)
    {
        const qint64 line = *lines.addLine(station, type, type == groundType ? kGround : kDesign, QDateTime(date, {}));
        double centre = 0;
        for (const Point &point : points)
            if (point.distance == 0)
                centre = point.elevation;
        for (int i = 0; i < points.size(); ++i) {
            const bool isCentre = typed && points[i].distance == 0;
            EXPECT_TRUE(lines.addPoint({0, i, line, isCentre ? 1 : 0, points[i].distance, points[i].elevation,
                                        typed ? std::optional<double>(points[i].elevation - centre) : std::nullopt}));
        }
        return line;
    }

    frmPoint &open()
    {
        frmPoint &window = frmPoint::instance();
        window.show();
        QApplication::setActiveWindow(&window);
        return window;
    }

    QList<PointRow> stored(qint64 line)
    {
        QList<PointRow> points;
        const std::optional<DbRows> rows =
            db.query("SELECT DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, DELTA "
                     "FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID, DBHDM_POINT_ID",
                     {line});
        for (const QSqlRecord &row : rows.value_or(DbRows()))
            points.append({row.value(0).toLongLong(), row.value(1).toInt(), row.value(2).toLongLong(),
                           row.value(3).toInt(), optionalNumber(row.value(4)), optionalNumber(row.value(5)),
                           optionalNumber(row.value(6))});
        return points;
    }
    QList<int> orders(qint64 line)
    {
        QList<int> numbers;
        for (const PointRow &point : stored(line))
            numbers.append(point.orderId);
        return numbers;
    }
    QList<std::optional<double>> measures(qint64 line, std::optional<double> PointRow::*measure)
    {
        QList<std::optional<double>> values;
        for (const PointRow &point : stored(line))
            values.append(point.*measure);
        return values;
    }

    static QStringList captions(frmPoint &window)
    {
        QStringList shown;
        const GridModel *model = test::gridModelOf(window.DataGrid1);
        for (int column = 0; column < model->columnCount(); ++column)
            if (!window.DataGrid1->isColumnHidden(column))
                shown << model->headerData(column, Qt::Horizontal).toString();
        return shown;
    }
    // The texts the grid shows in a row, its visible columns left to right.
    static QStringList rowTexts(frmPoint &window, int row)
    {
        QStringList texts;
        const GridModel *model = test::gridModelOf(window.DataGrid1);
        for (int column = 0; column < model->columnCount(); ++column)
            if (!window.DataGrid1->isColumnHidden(column))
                texts << model->index(row, column).data().toString();
        return texts;
    }
    static int rows(frmPoint &window) { return window.DataGrid1->model()->rowCount(); }
    static int currentRow(frmPoint &window) { return window.DataGrid1->currentIndex().row(); }

    static void pressEnter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
    static void altKey(QWidget *widget, Qt::Key key) { QTest::keyClick(widget, key, Qt::AltModifier); }

    void goToStation(frmPoint &window, int index)
    {
        window.cbStation_name->setCurrentIndex(index);
        emit window.cbStation_name->activated(index);
    }
    void goToLine(frmPoint &window, const QString &type)
    {
        const int index = window.cbLine_name->findText(type);
        window.cbLine_name->setCurrentIndex(index);
        emit window.cbLine_name->activated(index);
    }

    LinesAndPoints lines{db};
    qint64 first = 0, second = 0, third = 0;
    qint64 groundType = 0, designType = 0;
    qint64 firstGround = 0, firstDesign = 0, thirdGround = 0;
};

using Heights = QList<std::optional<double>>;

// Heights as the columns keep them, to three decimals.
Heights kept(Heights heights)
{
    for (std::optional<double> &height : heights)
        if (height)
            height = std::round(*height * 1000) / 1000;
    return heights;
}

TEST_P(PointWindowTest, OpensFromItsToolbarKeyAtTheRememberedStation)
{
    TerravolMain &m = terravolMain();
    m.DBConnected = m.ProjectReady = true;
    m.CurLineTypeName = kDesign;
    m.StationIndex = 2;
    frmToolBars &toolbar = frmToolBars::instance();
    toolbar.clickKey("HdmSgx");
    ASSERT_TRUE(frmPoint::isLoaded());
    frmPoint &window = frmPoint::instance();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(toolbar.Toolbar1->isEnabled());
    EXPECT_TRUE(m.PointFormLoaded);
    EXPECT_EQ(window.windowTitle(), "横断面点数据录入");
    EXPECT_EQ(window.cbProject_name->currentText(), "主线");
    EXPECT_EQ(window.cbStation_name->count(), 3);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+040.00");
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    EXPECT_EQ(window.dtpLine->text(), "2024-03-09"); // not the locale's short form
    EXPECT_EQ(window.txtCenStation->text(), "-1");
    EXPECT_FALSE(window.txtCenStation->isEnabled());
    EXPECT_TRUE(window.opElevation->isChecked());
    EXPECT_EQ(captions(window), (QStringList{"距离", "高程"}));
    EXPECT_EQ(rowTexts(window, 2), (QStringList{"5.0", "100.0"}));
    for (QWidget *button : {static_cast<QWidget *>(window.cmdPreView), static_cast<QWidget *>(window.cmdAddRecord),
                            static_cast<QWidget *>(window.cmdDelRecord)})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(messages.texts().isEmpty());

    goToStation(window, 0);
    EXPECT_EQ(window.txtCenStation->text(), "100");
    EXPECT_EQ(rowTexts(window, 1), (QStringList{"-5.0", "98.0"}));
    EXPECT_EQ(m.StationIndex, 0);
    goToLine(window, kDesign);
    EXPECT_EQ(window.dtpLine->text(), "2024-03-05");
    EXPECT_EQ(rowTexts(window, 0), (QStringList{"-6.0", "100.5"}));

    window.cmdQuit->click();
    EXPECT_FALSE(frmPoint::isLoaded());
    EXPECT_FALSE(m.PointFormLoaded);
    EXPECT_TRUE(toolbar.Toolbar1->isEnabled());
    EXPECT_EQ(m.CurLineTypeName, kGround); // the key chose the ground line
}

// A line of 40 to 60 points needs more rows than the design size shows.
TEST_P(PointWindowTest, OpensAtItsDesignSizeAndTheGridTakesTheRoomTheUserAdds)
{
    frmPoint &window = open();
    EXPECT_EQ(window.size(), window.minimumSize());
    EXPECT_GT(window.maximumHeight(), window.height());
    const QSize grid = window.DataGrid1->size();
    window.resize(window.size() + QSize(100, 300));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(window.DataGrid1->size(), grid + QSize(100, 300));
}

// The user enlarges the window for the long lines once; it opens again as left, and always within the screen.
TEST_P(PointWindowTest, OpensAgainAtTheSizeAndPlaceTheUserLeftItAtWithinTheScreen)
{
    const auto reopen = [this](frmPoint &window) -> frmPoint & {
        window.cmdQuit->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return open();
    };
    frmPoint &window = open();
    const QRect free = window.screen()->availableGeometry();
    const QRect left(free.topLeft() + QPoint(40, 30), window.size() + QSize(100, 150));
    window.resize(left.size());
    window.move(left.topLeft());
    frmPoint &again = reopen(window);
    EXPECT_EQ(QRect(again.pos(), again.size()), left);

    // Partly off the screen and larger than its free area: back within it.
    again.resize(free.size() + QSize(200, 200));
    again.move(free.bottomRight() - QPoint(50, 50));
    frmPoint &within = reopen(again);
    EXPECT_EQ(QRect(within.pos(), within.size()), free);
}

TEST_P(PointWindowTest, AStationReachedWithoutTheChosenLineTypeGetsThatLineWithItsCentrePoint)
{
    frmPoint &window = open();
    goToLine(window, kDesign);
    altKey(window.cbStation_name, Qt::Key_PageDown);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+020.00");
    const std::optional<LineRow> created = *lines.lineOfType(second, designType);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, kDesign);
    EXPECT_EQ(created->date.date(), QDate(2024, 3, 5)); // as the date box showed
    const QList<PointRow> centre = stored(created->id);
    ASSERT_EQ(centre.size(), 1);
    EXPECT_EQ(centre[0], (PointRow{centre[0].id, 0, created->id, 1, 0.0, 1.0, std::nullopt}));
    EXPECT_EQ(window.cbLine_name->currentText(), kDesign);
    EXPECT_EQ(rowTexts(window, 0), (QStringList{"0.0", "1.0"}));
    EXPECT_EQ(window.txtCenStation->text(), "1");
    EXPECT_TRUE(window.cbStation_name->hasFocus());

    // The third station has other lines: the design line is made there too and stays chosen.
    altKey(window.cbStation_name, Qt::Key_PageDown);
    EXPECT_TRUE(*lines.lineOfType(third, designType));
    EXPECT_EQ(window.cbLine_name->currentText(), kDesign);
    EXPECT_EQ(window.cbLine_name->count(), 2);
    altKey(window.cbStation_name, Qt::Key_PageDown);
    EXPECT_EQ(messages.texts(), QStringList{"桩号己到末"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Information);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+040.00");
}

// The date box shows the first station's line before the remembered station is chosen; a line that station
// lacks is made with today's date all the same.
TEST_P(PointWindowTest, ALineMadeWhileOpeningIsDatedToday)
{
    terravolMain().StationIndex = 1;
    frmPoint &window = open();
    const std::optional<LineRow> created = *lines.lineOfType(second, groundType);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->date.date(), QDate::currentDate());
    EXPECT_EQ(window.dtpLine->text(), QDate::currentDate().toString("yyyy-MM-dd"));
}

TEST_P(PointWindowTest, AProjectWithoutStationsSaysSoOnceAndOffersNothing)
{
    ASSERT_TRUE(db.exec("DELETE FROM DBHDM_POINT"));
    ASSERT_TRUE(db.exec("DELETE FROM DBHDM_LINE"));
    ASSERT_TRUE(db.exec("DELETE FROM DBSTATION"));
    frmPoint &window = open();
    EXPECT_EQ(messages.texts(), QStringList{"当前工程无桩号 ！"});
    EXPECT_EQ(window.cbStation_name->count(), 0);
    EXPECT_EQ(window.cbLine_name->count(), 0);
    EXPECT_EQ(rows(window), 0);
    EXPECT_FALSE(window.cmdPreView->isEnabled());
    EXPECT_FALSE(window.cmdDelRecord->isEnabled());
    EXPECT_FALSE(window.cmdAddRecord->isEnabled());
}

// The worked derivations: elevation mode derives height differences when the grid is left, height-difference
// mode derives elevations, a new centre elevation reaches every point, and each mode keeps what it typed.
TEST_P(PointWindowTest, BothEntryModesDeriveTheOtherMeasure)
{
    terravolMain().StationIndex = 2;
    frmPoint &window = open();
    const QStringList elevations{"98", "100", "101"};
    for (int row = 0; row < 3; ++row)
        typeIntoCell(window.DataGrid1, row, "ELEVATION", elevations[row]);
    leaveTo(window.cbStation_name);
    EXPECT_EQ(measures(thirdGround, &PointRow::delta), (Heights{-2.0, 0.0, 1.0}));
    EXPECT_EQ(stored(thirdGround)[1].pointTypeId, 1);
    EXPECT_EQ(window.txtCenStation->text(), "100");

    window.opDelta->click();
    EXPECT_EQ(captions(window), (QStringList{"距离", "高差"}));
    EXPECT_TRUE(window.txtCenStation->isEnabled());
    EXPECT_EQ(rowTexts(window, 0), (QStringList{"-5.0", "-2.0"}));
    const QStringList differences{"-1", "0", "2"};
    for (int row = 0; row < 3; ++row)
        typeIntoCell(window.DataGrid1, row, "DELTA", differences[row]);
    leaveTo(window.txtCenStation);
    EXPECT_EQ(measures(thirdGround, &PointRow::elevation), (Heights{99.0, 100.0, 102.0}));
    window.txtCenStation->selectAll();
    typeKeys("50");
    pressEnter();
    EXPECT_EQ(measures(thirdGround, &PointRow::elevation), (Heights{49.0, 50.0, 52.0}));
    EXPECT_EQ(measures(thirdGround, &PointRow::delta), (Heights{-1.0, 0.0, 2.0}));

    window.opElevation->click();
    EXPECT_EQ(captions(window), (QStringList{"距离", "高程"}));
    EXPECT_FALSE(window.txtCenStation->isEnabled());
    EXPECT_EQ(measures(thirdGround, &PointRow::elevation), (Heights{49.0, 50.0, 52.0}));
    EXPECT_EQ(rowTexts(window, 2), (QStringList{"5.0", "52.0"}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A centre point typed away from the centre is an ordinary point once the grid is left, so that the readers
// that find the centre by its type alone never meet two; a point typed to offset 0 becomes the centre, also
// one typed to it before the centre point, which is then an ordinary one.
TEST_P(PointWindowTest, ACentrePointMovedOffTheCentreBecomesOrdinary)
{
    const auto types = [this] {
        QList<int> found;
        for (const PointRow &point : stored(firstGround))
            found.append(point.pointTypeId);
        return found;
    };
    terravolMain().StationIndex = 0;
    frmPoint &window = open();
    ASSERT_EQ(types(), (QList<int>{0, 0, 1, 0, 0}));
    typeIntoCell(window.DataGrid1, 2, "DISTANCE", "-10");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(types(), (QList<int>{0, 0, 0, 0, 0}));
    typeIntoCell(window.DataGrid1, 3, "DISTANCE", "0");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(types(), (QList<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(window.txtCenStation->text(), "101");
    typeIntoCell(window.DataGrid1, 1, "DISTANCE", "0");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(types(), (QList<int>{0, 1, 0, 0, 0}));
    EXPECT_EQ(window.txtCenStation->text(), "98");
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Enter moves from the offset to the height and on to the next point; Enter on the last point appends one.
TEST_P(PointWindowTest, AWholeLineIsTypedFromTheKeyboard)
{
    frmPoint &window = open();
    goToStation(window, 1);
    const qint64 line = (*lines.lineOfType(second, groundType))->id;
    window.cbStation_name->setFocus();
    pressEnter();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    EXPECT_EQ(qobject_cast<QLineEdit *>(QApplication::focusWidget())->selectedText(), "0");
    for (const char *typed : {"0", "100", "-5", "98.5", "6", "99"}) {
        typeKeys(typed);
        pressEnter();
    }
    leaveTo(window.cbStation_name);
    const QList<PointRow> points = stored(line);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(orders(line), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(measures(line, &PointRow::distance), (Heights{0.0, -5.0, 6.0, 1.0}));
    EXPECT_EQ(measures(line, &PointRow::elevation), (Heights{100.0, 98.5, 99.0, 0.0}));
    EXPECT_EQ(measures(line, &PointRow::delta), (Heights{0.0, -1.5, -1.0, -100.0}));
    EXPECT_EQ(points[0].pointTypeId, 1);
    EXPECT_EQ(window.txtCenStation->text(), "100");
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A line made elsewhere starts without points: its first append warns once, and the centre point typed
// into it counts from the moment it is stored, though the box stays closed to typing in elevation mode.
TEST_P(PointWindowTest, TheCentreElevationCountsAsSoonAsItsPointIsStored)
{
    const qint64 line = *lines.addLine(second, groundType, kGround, QDateTime(QDate(2024, 3, 2), {}));
    frmPoint &window = open();
    goToStation(window, 1);
    EXPECT_EQ(window.txtCenStation->text(), "-1");
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"请先输入中桩高程！"});
    for (const char *typed : {"0", "100"}) {
        typeKeys(typed);
        pressEnter();
    }
    EXPECT_EQ(window.txtCenStation->text(), "100");
    for (const char *typed : {"-5", "98.5"}) {
        typeKeys(typed);
        pressEnter();
    }
    EXPECT_EQ(messages.texts(), QStringList{"请先输入中桩高程！"});
    EXPECT_EQ(stored(line).size(), 3);
}

TEST_P(PointWindowTest, AnAppendedPointComesAfterTheLargestNumber)
{
    terravolMain().StationIndex = 2;
    frmPoint &window = open();
    window.cmdAddRecord->click();
    // The third line has no centre point: the append warns and goes on.
    EXPECT_EQ(messages.texts(), QStringList{"请先输入中桩高程！"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);
    QList<PointRow> points = stored(thirdGround);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[3], (PointRow{points[3].id, 3, thirdGround, 0, 1.0, 0.0, 0.0}));
    EXPECT_EQ(currentRow(window), 3);

    messages.clear();
    messages.answerNext(MsgAnswer::Yes);
    altKey(window.DataGrid1, Qt::Key_End);
    EXPECT_TRUE(stored(thirdGround).isEmpty());
    EXPECT_FALSE(window.cmdDelRecord->isEnabled());
    EXPECT_FALSE(window.cmdPreView->isEnabled());
    window.cmdAddRecord->click();
    points = stored(thirdGround);
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].orderId, 1);
    EXPECT_TRUE(window.cmdDelRecord->isEnabled());
    EXPECT_TRUE(window.cmdPreView->isEnabled());
}

// The stored numbers close the gap a delete leaves, so the moves that follow keep every number once.
TEST_P(PointWindowTest, DeletesInsertsAndMovesKeepTheNumbersInOrder)
{
    frmPoint &window = open();
    window.DataGrid1->goToRow(2);
    window.cmdDelRecord->click();
    EXPECT_EQ(orders(firstGround), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(measures(firstGround, &PointRow::distance), (Heights{-10.0, -5.0, 5.0, 10.0}));
    EXPECT_EQ(currentRow(window), 1);

    altKey(window.DataGrid1, Qt::Key_Down);
    EXPECT_EQ(orders(firstGround), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(measures(firstGround, &PointRow::distance), (Heights{-10.0, 5.0, -5.0, 10.0}));
    EXPECT_EQ(currentRow(window), 2);
    altKey(window.DataGrid1, Qt::Key_Up);
    EXPECT_EQ(measures(firstGround, &PointRow::distance), (Heights{-10.0, -5.0, 5.0, 10.0}));
    EXPECT_EQ(currentRow(window), 1);

    // The popup offers what the current point allows.
    window.DataGrid1->goToRow(0);
    emit window.DataGrid1->customContextMenuRequested({5, 5});
    window.PMPoint->hide();
    EXPECT_FALSE(window.Previous->isEnabled());
    EXPECT_TRUE(window.Lower->isEnabled());
    EXPECT_TRUE(window.Insert->isEnabled());
    altKey(window.DataGrid1, Qt::Key_Up);
    window.DataGrid1->goToRow(3);
    altKey(window.DataGrid1, Qt::Key_Down);
    EXPECT_EQ(measures(firstGround, &PointRow::distance), (Heights{-10.0, -5.0, 5.0, 10.0}));

    window.DataGrid1->goToRow(1);
    window.Insert->trigger();
    EXPECT_EQ(orders(firstGround), (QList<int>{0, 1, 2, 3, 4}));
    const PointRow inserted = stored(firstGround)[1];
    EXPECT_EQ(inserted, (PointRow{inserted.id, 1, firstGround, 0, 1.0, 0.0, std::nullopt}));
    EXPECT_EQ(currentRow(window), 1);
    EXPECT_EQ(rowTexts(window, 1), (QStringList{"1.0", "0.0"}));

    // Deleting the only point of a line leaves nothing to preview or delete.
    goToStation(window, 1);
    window.cmdDelRecord->click();
    EXPECT_EQ(rows(window), 0);
    EXPECT_FALSE(window.cmdDelRecord->isEnabled());
    EXPECT_FALSE(window.cmdPreView->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Held down, the delete button asks to delete the whole line; a short press deletes the current point.
TEST_P(PointWindowTest, HoldingTheDeleteButtonAsksToDeleteTheWholeLine)
{
    frmPoint &window = open();
    const auto hold = [&] {
        QTest::mousePress(window.cmdDelRecord, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.texts().isEmpty(); }, 5000));
        QTest::mouseRelease(window.cmdDelRecord, Qt::LeftButton);
    };
    messages.answerNext(MsgAnswer::No);
    hold();
    ASSERT_EQ(messages.texts(), QStringList{"是否删除当前断面线的全部记录"});
    const Message asked = messages.messages().first();
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.title, "警告");
    EXPECT_EQ(stored(firstGround).size(), 5);

    messages.clear();
    QTest::mouseClick(window.cmdDelRecord, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(stored(firstGround).size(), 4);

    messages.answerNext(MsgAnswer::Yes);
    hold();
    EXPECT_TRUE(stored(firstGround).isEmpty());
    EXPECT_TRUE(*lines.lineOfType(first, groundType));
    EXPECT_EQ(rows(window), 0);
}

TEST_P(PointWindowTest, TheGridAndTheListsTakeOnlyTheirKeys)
{
    frmPoint &window = open();
    window.DataGrid1->setFocus();
    window.DataGrid1->goToRow(1);
    for (const char refused : {'a', '+', ' '}) {
        QTest::keyClick(window.DataGrid1, refused);
        EXPECT_EQ(QApplication::focusWidget(), window.DataGrid1) << refused; // no editor opened
    }
    typeKeys("-7.5");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(measures(firstGround, &PointRow::distance)[1], -7.5);

    QTest::keyClick(window.cbStation_name, 'K');
    QTest::keyClick(window.cbLine_name, '9');
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+000.00");
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    altKey(window.cbStation_name, Qt::Key_PageUp);
    EXPECT_EQ(messages.texts(), QStringList{"桩号己到头"});
    altKey(window.cbLine_name, Qt::Key_PageDown);
    EXPECT_EQ(window.cbLine_name->currentText(), kDesign);
    EXPECT_EQ(rows(window), 3);
    altKey(window.cbLine_name, Qt::Key_PageDown);
    EXPECT_EQ(window.cbLine_name->currentText(), kDesign);

    // From the grid, Alt+PageDown goes to the next station and leaves the focus in the station list.
    window.DataGrid1->setFocus();
    altKey(window.DataGrid1, Qt::Key_PageDown);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+020.00");
    EXPECT_TRUE(window.cbStation_name->hasFocus());
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_P(PointWindowTest, ThePreviewDrawsTheLineOverTheGroundLine)
{
    ASSERT_TRUE(db.exec("UPDATE DBHDM_POINT SET ORDER_ID = ORDER_ID * 3 + 2 WHERE LINE_ID = ?", {firstDesign}));
    frmPoint &window = open();
    goToLine(window, kDesign);
    window.cmdPreView->click();
    EXPECT_EQ(orders(firstDesign), (QList<int>{0, 1, 2}));
    ASSERT_NE(DrawingWindow::running(), nullptr);
    const auto &entities = terravolMain().AcadDoc->ModelSpace().entities();
    std::vector<const LwPolyline *> polylines;
    std::vector<const Line *> centreLines;
    std::vector<const Text *> texts;
    for (const auto &entity : entities) {
        if (entity->kind() == Entity::Kind::LwPolyline)
            polylines.push_back(static_cast<const LwPolyline *>(entity.get()));
        else if (entity->kind() == Entity::Kind::Line)
            centreLines.push_back(static_cast<const Line *>(entity.get()));
        else if (entity->kind() == Entity::Kind::Text)
            texts.push_back(static_cast<const Text *>(entity.get()));
    }
    ASSERT_EQ(polylines.size(), 4u); // each line and its centre marker
    EXPECT_EQ(polylines[0]->vertices(), (std::vector<DrawingPoint>{{-6, 100.5}, {0, 101}, {6, 100.5}}));
    EXPECT_EQ(polylines[0]->color(), 1);
    EXPECT_EQ(polylines[2]->vertices().size(), 5u);
    EXPECT_EQ(polylines[2]->color(), 3);
    EXPECT_EQ(polylines[2]->linetype(), "HIDDEN");
    ASSERT_EQ(centreLines.size(), 1u);
    EXPECT_EQ(centreLines[0]->startPoint(), (DrawingPoint{0, 102}));
    EXPECT_EQ(centreLines[0]->endPoint(), (DrawingPoint{0, 99}));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back()->textString(), "桩号:K0+000.00");
    EXPECT_EQ(texts.back()->insertionPoint(), (DrawingPoint{-2, 102}));
    EXPECT_TRUE(messages.texts().isEmpty());

    // Looking at the preview brings the window back over the drawing window, which keeps the activation.
    QApplication::setActiveWindow(&window);
    const RaiseCounter counter(window);
    QApplication::setActiveWindow(DrawingWindow::running());
    EXPECT_EQ(counter.raises, 1);
    EXPECT_EQ(QApplication::activeWindow(), DrawingWindow::running());
    delete DrawingWindow::running();
}

// Points the preview cannot number or read are told once as a database failure, and nothing is drawn: the
// drawing is not erased for a preview that cannot be made.
TEST_P(PointWindowTest, APreviewWhosePointsCannotBeReadIsToldAndDrawsNothing)
{
    frmPoint &window = open();
    goToLine(window, kDesign);
    ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_POINT RENAME TO DBHDM_POINT_ELSEWHERE"));
    window.cmdPreView->click();
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
    EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
    EXPECT_EQ(DrawingWindow::running(), nullptr);
    ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_POINT_ELSEWHERE RENAME TO DBHDM_POINT"));
}

// A project file whose points are damaged is told once when the window opens, however many of its load steps
// meet the damage.
TEST_P(PointWindowTest, OpeningOnADamagedFileTellsItOnce)
{
    if (GetParam() == Engine::Server)
        GTEST_SKIP() << "the server keeps its own pages";
    ASSERT_EQ(damageTablePage(db, "DBHDM_POINT"), QString());
    terravolMain().StationIndex = 2;
    frmPoint &window = open();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith("数据库文件已损坏")) << messages.texts().first().toStdString();
    EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
}

// Choosing height-difference mode while the grid has no current cell still shows the height-difference
// column: typing there changes that point's height difference and no other point's elevation.
TEST_P(PointWindowTest, TheColumnsFollowTheModeWhateverTheCurrentCell)
{
    frmPoint &window = open();
    window.DataGrid1->setCurrentIndex({});
    window.opDelta->click();
    EXPECT_EQ(captions(window), (QStringList{"距离", "高差"}));
    EXPECT_TRUE(window.txtCenStation->isEnabled());
    typeIntoCell(window.DataGrid1, 0, "DELTA", "-3");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{97.0, 98.0, 100.0, 101.0, 99.0}));
    EXPECT_EQ(measures(firstGround, &PointRow::delta), (Heights{-3.0, -2.0, 0.0, 1.0, -1.0}));
}

// A delete and its renumbering, and a new centre elevation over every point, are one unit each: when the
// database refuses part of it the line stays as it was, and the window says so.
TEST_P(PointWindowTest, AFailedChangeOfSeveralPointsLeavesTheLineAsItWas)
{
    frmPoint &window = open();
    ASSERT_TRUE(test::refuseWrites(db, "UPDATE", "DBHDM_POINT", "NEW.ORDER_ID = 3"));
    window.DataGrid1->goToRow(2);
    window.cmdDelRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
    EXPECT_EQ(orders(firstGround), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rows(window), 5);
    ASSERT_TRUE(test::acceptWrites(db, "DBHDM_POINT"));

    messages.clear();
    window.opDelta->click();
    ASSERT_TRUE(test::refuseWrites(db, "UPDATE", "DBHDM_POINT", "NEW.ELEVATION = 51"));
    window.txtCenStation->setFocus();
    window.txtCenStation->selectAll();
    typeKeys("50");
    pressEnter();
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.0, 98.0, 100.0, 101.0, 99.0}));
    EXPECT_EQ(rowTexts(window, 0), (QStringList{"-10.0", "-1.0"}));
}

// A typed text that begins with no number, and a stored point without an elevation, are never read as 0.
TEST_P(PointWindowTest, NoNumberIsGuessed)
{
    frmPoint &window = open();
    typeIntoCell(window.DataGrid1, 1, "DISTANCE", ".");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(messages.texts(), QStringList{"输入的数值不正确，请检查"});
    typeIntoCell(window.DataGrid1, 1, "ELEVATION", "-");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(stored(firstGround)[1].distance, -5.0);
    EXPECT_EQ(stored(firstGround)[1].elevation, 98.0);
    EXPECT_EQ(rowTexts(window, 1), (QStringList{"-5.0", "98.0"}));
    // A text that begins with a number is that number.
    typeIntoCell(window.DataGrid1, 1, "ELEVATION", "97.5/2");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(stored(firstGround)[1].elevation, 97.5);
    EXPECT_EQ(stored(firstGround)[1].delta, -2.5);

    messages.clear();
    ASSERT_TRUE(db.exec("UPDATE DBHDM_POINT SET ELEVATION = NULL WHERE LINE_ID = ? AND ORDER_ID = 4", {firstGround}));
    goToStation(window, 0);
    typeIntoCell(window.DataGrid1, 0, "ELEVATION", "99.5");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(messages.texts(), QStringList{"第5点没有高程，请检查"});
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.5, 97.5, 100.0, 101.0, std::nullopt}));
    EXPECT_EQ(measures(firstGround, &PointRow::delta), (Heights{-0.5, -2.5, 0.0, 1.0, -1.0}));
}

TEST_P(PointWindowTest, WhatWasTypedIsStoredBeforeTheWindowShowsSomethingElse)
{
    frmPoint &window = open();
    typeIntoCell(window.DataGrid1, 0, "ELEVATION", "95");
    altKey(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+020.00");
    EXPECT_EQ(stored(firstGround)[0].elevation, 95.0);
    EXPECT_EQ(stored(firstGround)[0].delta, -5.0);

    goToStation(window, 0);
    typeIntoCell(window.DataGrid1, 1, "ELEVATION", "96");
    goToLine(window, kDesign);
    EXPECT_EQ(stored(firstGround)[1].elevation, 96.0);

    goToLine(window, kGround);
    typeIntoCell(window.DataGrid1, 2, "ELEVATION", "100.5");
    window.opDelta->click();
    EXPECT_EQ(stored(firstGround)[2].elevation, 100.5);
    EXPECT_EQ(window.txtCenStation->text(), "100.5");
    typeIntoCell(window.DataGrid1, 3, "DELTA", "0.25");
    window.close();
    EXPECT_EQ(stored(firstGround)[3].elevation, 100.75);
}

// The station and line windows refill the lists when they close; the lists still name the line the grid
// shows, so a command never reaches another line than the one in view.
TEST_P(PointWindowTest, TheStationAndLineWindowsRefillTheLists)
{
    refillPointStationList();
    ASSERT_TRUE(frmPoint::isLoaded());
    frmPoint &window = frmPoint::instance();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(terravolMain().PointFormLoaded);
    EXPECT_EQ(loadedPointWindow(), &window);
    open();
    goToStation(window, 2);
    ASSERT_TRUE(StationsAndBreaks(db).addStation(project, "K0+010.00", 10));
    refillPointStationList();
    EXPECT_EQ(window.cbStation_name->count(), 4);
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+040.00");
    EXPECT_EQ(rows(window), 3);

    goToStation(window, 0);
    goToLine(window, kDesign);
    queryPointLineType(kGround);
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    EXPECT_EQ(rows(window), 5);
    queryPointLineType("施工线");
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    messages.answerNext(MsgAnswer::Yes);
    window.DelAllPoint->trigger();
    EXPECT_TRUE(stored(firstGround).isEmpty());
    EXPECT_EQ(stored(firstDesign).size(), 3);

    // The real station and line windows disable this window while they are open, and refill its lists when
    // they close.
    terravolMain().CurLineTypeName = kDesign;
    window.cmdLineType->click();
    ASSERT_TRUE(frmLine::isLoaded());
    EXPECT_FALSE(window.isEnabled());
    frmLine::instance().close();
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(window.cbLine_name->currentText(), kDesign);
    EXPECT_EQ(rows(window), 3);
    window.cmdStation->click();
    ASSERT_TRUE(frmStation::isLoaded());
    EXPECT_FALSE(window.isEnabled());
    frmStation::instance().close();
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+000.00");
    EXPECT_EQ(rows(window), 3);

    int stationWindows = 0, lineWindows = 0;
    WindowLinks links;
    links.showStationWindow = [&] { ++stationWindows; };
    links.showLineWindow = [&] { ++lineWindows; };
    setWindowLinks(links);
    window.cmdStation->click();
    window.cmdLineType->click();
    EXPECT_EQ(stationWindows, 1);
    EXPECT_EQ(lineWindows, 1);
}

// When the station the window shows is deleted in the station window, the refill shows the first station
// as stored: no line is made there.
TEST_P(PointWindowTest, ARefillAfterTheShownStationWentWritesNothing)
{
    frmPoint &window = open();
    window.cmdStation->click();
    ASSERT_TRUE(frmStation::isLoaded());
    frmStation &stations = frmStation::instance();
    stations.DataGrid1->goToRow(0);
    messages.answerNext(MsgAnswer::Yes);
    stations.cmdDeleteRecord->click();
    stations.close();
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+020.00");
    EXPECT_EQ(lines.linesOf(second)->size(), 0);
    EXPECT_EQ(window.cbLine_name->count(), 0);
    EXPECT_EQ(rows(window), 0);
    EXPECT_EQ(messages.texts(), QStringList{"如果删除该桩号，将删除该桩号上所有线点,及线间组成的面积"});

    // The next station with lines shows its line of the chosen type, still as stored.
    ASSERT_TRUE(db.exec("DELETE FROM DBSTATION WHERE STATION_ID = ?", {second}));
    refillPointStationList();
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+040.00");
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    EXPECT_EQ(rows(window), 3);
    EXPECT_EQ(lines.linesOf(third)->size(), 1);
}

// A line another window wrote without height differences is not flattened by height-difference mode.
TEST_P(PointWindowTest, HeightDifferenceModeStartsFromTheStoredElevations)
{
    ASSERT_TRUE(db.exec("UPDATE DBHDM_POINT SET DELTA = 0 WHERE LINE_ID = ?", {thirdGround}));
    frmPoint &window = open();
    window.opDelta->click();
    goToStation(window, 2);
    EXPECT_EQ(rowTexts(window, 0), (QStringList{"-5.0", "-1.0"}));
    window.DataGrid1->setFocus();
    leaveTo(window.cbStation_name);
    EXPECT_EQ(measures(thirdGround, &PointRow::elevation), (Heights{97.0, 98.0, 100.0}));
    EXPECT_EQ(measures(thirdGround, &PointRow::delta), (Heights{-1.0, 0.0, 2.0}));
}

// A number too large for its column, typed into a cell or into the centre elevation box, is refused with the
// number message, and nothing is stored.
TEST_P(PointWindowTest, ANumberBeyondItsColumnIsRefused)
{
    const QString nines(400, QLatin1Char('9'));
    frmPoint &window = open();
    const QList<PointRow> before = stored(firstGround);
    typeIntoCell(window.DataGrid1, 1, "ELEVATION", nines);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 14); // numeric(12,3): twelve digits, the point and a sign
    pressEnter();
    EXPECT_EQ(messages.texts(), QStringList{"输入的数值不正确，请检查"});
    leaveTo(window.cbStation_name);
    EXPECT_EQ(stored(firstGround), before);
    EXPECT_EQ(rowTexts(window, 1), (QStringList{"-5.0", "98.0"}));

    messages.clear();
    window.opDelta->click();
    ASSERT_TRUE(window.txtCenStation->isEnabled());
    EXPECT_EQ(window.txtCenStation->maxLength(), 14);
    window.txtCenStation->setText(nines);
    window.txtCenStation->setFocus();
    pressEnter();
    EXPECT_EQ(messages.texts(), QStringList{"输入的数值不正确，请检查"});
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.0, 98.0, 100.0, 101.0, 99.0}));
    window.txtCenStation->setText("1000000000");
    pressEnter();
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.0, 98.0, 100.0, 101.0, 99.0}));
}

// The refusal box is a window of its own: while it is up the focus has left the grid, and the window is active
// again only once the window manager says so, after the box has gone. However the refused cell is left, Qt has
// nothing to warn about, the focus comes back to the grid (not to the window's first control), and nothing of
// the refused text is stored.
TEST_P(PointWindowTest, ARefusedNumberLeftAnyWayLeavesNoWarningAndTheFocusInTheGrid)
{
    static QStringList warnings;
    frmPoint &window = open();
    const QList<PointRow> before = stored(firstGround);
    // As the real box: it becomes the active window while its own event loop runs; once it has gone, the window
    // manager gives the activation back a moment later.
    const auto boxTakingTheFocus = [&window](const Message &) {
        QWidget box(&window, Qt::Dialog);
        box.show();
        QApplication::setActiveWindow(&box);
        QCoreApplication::processEvents();
        box.hide();
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        QTimer::singleShot(0, &window, [&window] { QApplication::setActiveWindow(&window); });
    };
    const int distance = test::gridModelOf(window.DataGrid1)->columnOf("DISTANCE");
    const int elevation = test::gridModelOf(window.DataGrid1)->columnOf("ELEVATION");
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        return [key, modifiers](frmPoint &) { QTest::keyClick(QApplication::focusWidget(), key, modifiers); };
    };
    const struct
    {
        const char *way;
        std::function<void(frmPoint &)> leave;
        int row, column; // the cell current afterwards
    } ways[] = {
        {"Tab", key(Qt::Key_Tab), 1, elevation},
        {"Shift+Tab", key(Qt::Key_Backtab, Qt::ShiftModifier), 0, elevation},
        {"Enter", key(Qt::Key_Return), 1, elevation},
        {"Down", key(Qt::Key_Down), 2, distance},
        {"Up", key(Qt::Key_Up), 0, distance},
        {"a click on another cell",
         [elevation](frmPoint &shown) {
             QTest::mouseClick(shown.DataGrid1->viewport(), Qt::LeftButton, {},
                               shown.DataGrid1->visualRect(shown.DataGrid1->model()->index(3, elevation)).center());
         },
         3, elevation},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        QApplication::setActiveWindow(&window);
        messages.clear();
        messages.watch(boxTakingTheFocus);
        warnings.clear();
        typeIntoCell(window.DataGrid1, 1, "DISTANCE", QString(400, QLatin1Char('9')));
        ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr);
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type != QtDebugMsg)
                    warnings << text;
            });
        way.leave(window);
        const bool activeAgain = QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
        qInstallMessageHandler(previous);
        ASSERT_TRUE(activeAgain);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        EXPECT_EQ(messages.texts(), QStringList{"输入的数值不正确，请检查"});
        const QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == window.DataGrid1 || window.DataGrid1->isAncestorOf(focus))
            << (focus ? focus->metaObject()->className() : "no focus");
        EXPECT_EQ(window.DataGrid1->currentIndex(), window.DataGrid1->model()->index(way.row, way.column));
        EXPECT_EQ(rowTexts(window, 1), (QStringList{"-5.0", "98.0"}));
        if (QWidget *editor = window.DataGrid1->indexWidget(window.DataGrid1->currentIndex()))
            QTest::keyClick(editor, Qt::Key_Escape);
    }
    leaveTo(window.cbStation_name);
    EXPECT_EQ(stored(firstGround), before);
}

// A line that holds a value that is no number (written by an older build or another program) opens, shows the
// bad cell plainly, and is mended there; only the desktop file can hold such a value.
TEST_P(PointWindowTest, ALineHoldingAnInfiniteValueOpensAndIsMendedThere)
{
    if (GetParam() != Engine::Desktop)
        GTEST_SKIP() << "the server's columns hold no infinite value";
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(
        db.exec("UPDATE DBHDM_POINT SET ELEVATION = ? WHERE LINE_ID = ? AND ORDER_ID = 2", {inf, firstGround}));
    ASSERT_TRUE(
        db.exec("UPDATE DBHDM_POINT SET ELEVATION = ? WHERE LINE_ID = ? AND ORDER_ID = 4", {-inf, firstGround}));
    frmPoint &window = open();
    EXPECT_EQ(window.txtCenStation->text(), "无效数值");
    EXPECT_EQ(rowTexts(window, 2), (QStringList{"0.0", "无效数值"}));
    EXPECT_EQ(rowTexts(window, 4), (QStringList{"10.0", "无效数值"}));

    typeIntoCell(window.DataGrid1, 2, "ELEVATION", "100.5");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(window.txtCenStation->text(), "100.5");
    EXPECT_EQ(messages.texts(), QStringList{"第5点没有高程，请检查"});
    const Heights elevations = measures(firstGround, &PointRow::elevation);
    EXPECT_EQ(elevations.mid(0, 4), (Heights{99.0, 98.0, 100.5, 101.0}));
    EXPECT_EQ(kept(measures(firstGround, &PointRow::delta)).mid(0, 4), (Heights{-1.5, -2.5, 0.0, 0.5}));

    window.DataGrid1->goToRow(4);
    window.cmdDelRecord->click();
    EXPECT_EQ(stored(firstGround).size(), 4);
    goToStation(window, 2);
    goToStation(window, 0);
    EXPECT_EQ(rowTexts(window, 3), (QStringList{"5.0", "101.0"}));
}

// Two programs on one line: leaving the grid stores what this program's user typed, and derives the other
// points from what is stored now, so the other program's edit stays; a height difference that changes only
// beyond the three decimals the columns keep is not written at all.
TEST_P(PointWindowTest, LeavingTheGridWritesOnlyWhatChanged)
{
    // Three decimals, as a server keeps them; the last point as the trapezoid window writes one, without its
    // height difference.
    const QList<double> elevations{99.456, 98.789, 100.123, 101.321, 99.987};
    for (int i = 0; i < elevations.size(); ++i) {
        const double delta = i == 4 ? 0 : std::round((elevations[i] - 100.123) * 1000) / 1000;
        ASSERT_TRUE(db.exec("UPDATE DBHDM_POINT SET ELEVATION = ?, DELTA = ? WHERE LINE_ID = ? AND ORDER_ID = ?",
                            {elevations[i], delta, firstGround, i}));
    }
    frmPoint &window = open();
    const QList<PointRow> seen = stored(firstGround);

    // The other program stores an elevation with the height difference it derived.
    ASSERT_TRUE(
        db.exec("UPDATE DBHDM_POINT SET ELEVATION = 102.5, DELTA = 2.377 WHERE DBHDM_POINT_ID = ?", {seen[4].id}));
    // No point but the one typed here may be written.
    ASSERT_TRUE(
        test::refuseWrites(db, "UPDATE", "DBHDM_POINT", QStringLiteral("NEW.DBHDM_POINT_ID <> %1").arg(seen[0].id)));
    typeIntoCell(window.DataGrid1, 0, "ELEVATION", "99.5");
    leaveTo(window.cbStation_name);
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_TRUE(test::acceptWrites(db, "DBHDM_POINT"));
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.5, 98.789, 100.123, 101.321, 102.5}));
    EXPECT_EQ(kept(measures(firstGround, &PointRow::delta)), (Heights{-0.623, -1.334, 0.0, 1.198, 2.377}));
    EXPECT_EQ(rowTexts(window, 4), (QStringList{"10.0", "102.5"}));

    // Each program's edit of its own point stays when the other leaves its grid.
    ASSERT_TRUE(
        db.exec("UPDATE DBHDM_POINT SET ELEVATION = 97.0, DELTA = -3.123 WHERE DBHDM_POINT_ID = ?", {seen[1].id}));
    typeIntoCell(window.DataGrid1, 3, "ELEVATION", "101");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.5, 97.0, 100.123, 101.0, 102.5}));
    EXPECT_EQ(kept(measures(firstGround, &PointRow::delta)), (Heights{-0.623, -3.123, 0.0, 0.877, 2.377}));
}

// Another copy of the program commits small changes all along (it renames the contract again and again) while
// this one's user types elevations and leaves the grid: each derivation waits for the other's writes and is
// stored without a word.
TEST_P(PointWindowTest, LeavingTheGridWaitsForAnotherCopysCommits)
{
    frmPoint &window = open();
    BusyWriter otherCopy(scratch->connectString());
    for (int round = 0; round < 12; ++round) {
        typeIntoCell(window.DataGrid1, 0, "ELEVATION", QString::number(90 + round));
        leaveTo(window.cbStation_name);
        ASSERT_TRUE(messages.texts().isEmpty()) << round << ": " << messages.texts().join("\n").toStdString();
        EXPECT_EQ(measures(firstGround, &PointRow::delta).value(0), round - 10.0) << round;
    }
    otherCopy.stop();
    EXPECT_EQ(otherCopy.failure(), QString());
}

// Two copies of the program on one line (the test's connection is the other copy): a value it stored since this
// window read the row is not typed over, and a point it deleted takes nothing; the grid shows what is stored.
TEST_P(PointWindowTest, APointAnotherCopyChangedOrDeletedIsNotTypedOver)
{
    frmPoint &window = open();
    const QList<PointRow> seen = stored(firstGround);
    ASSERT_TRUE(db.exec("UPDATE DBHDM_POINT SET ELEVATION = 97.25 WHERE DBHDM_POINT_ID = ?", {seen[1].id}));
    typeIntoCell(window.DataGrid1, 1, "ELEVATION", "95");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(messages.texts(), QStringList{staleRowText(StaleRow::Changed)});
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.0, 97.25, 100.0, 101.0, 99.0}));
    EXPECT_EQ(rowTexts(window, 1), (QStringList{"-5.0", "97.25"}));

    messages.clear();
    ASSERT_TRUE(db.exec("DELETE FROM DBHDM_POINT WHERE DBHDM_POINT_ID = ?", {seen[3].id}));
    typeIntoCell(window.DataGrid1, 3, "ELEVATION", "102");
    leaveTo(window.cbStation_name);
    EXPECT_EQ(messages.texts(), QStringList{staleRowText(StaleRow::Deleted)});
    EXPECT_EQ(measures(firstGround, &PointRow::elevation), (Heights{99.0, 97.25, 100.0, 99.0}));
    EXPECT_EQ(rows(window), 4);
}

// Another copy deletes the station, or the line, whose points this window shows: the next action on them says
// so instead of acting on what is gone, and the window shows what is stored.
TEST_P(PointWindowTest, AStationOrLineAnotherCopyDeletedIsToldAtTheNextAction)
{
    frmPoint &window = open();
    const QString stationGone = QStringLiteral("桩号已被其他用户删除，窗口显示数据库中的当前内容。");
    const struct
    {
        const char *action;
        std::function<void()> take;
    } actions[] = {{"append", [&] { window.cmdAddRecord->click(); }},
                   {"delete", [&] { window.cmdDelRecord->click(); }},
                   {"insert", [&] { window.Insert->trigger(); }},
                   {"move", [&] { altKey(window.DataGrid1, Qt::Key_Down); }},
                   {"preview", [&] { window.cmdPreView->click(); }},
                   {"delete all", [&] { altKey(window.DataGrid1, Qt::Key_End); }}};
    int added = 0;
    for (const auto &action : actions) {
        const QString name = QStringLiteral("K0+%1.00").arg(100 + ++added);
        const qint64 station = *StationsAndBreaks(db).addStation(project, name, 100 + added);
        const qint64 line = addLine(station, groundType, QDate(2024, 4, 1), {{-5, 97}, {0, 98}, {5, 100}}, true);
        window.RefillStationList();
        goToStation(window, window.cbStation_name->findText(name));
        ASSERT_EQ(rows(window), 3) << action.action;
        ASSERT_FALSE(StationsAndBreaks(db).deleteStationWithAll(station).isError());
        messages.clear();
        action.take();
        EXPECT_EQ(messages.texts(), QStringList{stationGone}) << action.action;
        EXPECT_EQ(window.cbStation_name->findText(name), -1) << action.action;
        EXPECT_EQ(window.cbStation_name->currentText(), "K0+000.00") << action.action;
        EXPECT_EQ(window.cbLine_name->currentText(), kGround) << action.action;
        EXPECT_EQ(rows(window), 5) << action.action;
        EXPECT_TRUE(stored(line).isEmpty()) << action.action;
    }

    goToLine(window, kDesign);
    ASSERT_FALSE(lines.deleteLineWithAll(firstDesign).isError());
    messages.clear();
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"断面线已被其他用户删除，窗口显示数据库中的当前内容。"});
    EXPECT_EQ(window.cbLine_name->findText(kDesign), -1);
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    EXPECT_EQ(rows(window), 5);
    EXPECT_EQ(stored(firstGround).size(), 5);
}

// Another copy deletes the station, or the line, whose points this window shows, and the user types into a cell
// of it: the write that finds the point gone says what went with it, once, and the window shows what is stored.
TEST_P(PointWindowTest, AStationOrLineAnotherCopyDeletedIsToldAtTheFirstCellTyped)
{
    frmPoint &window = open();
    const struct
    {
        const char *name;
        bool wholeStation;
        std::function<void()> leave;
    } cases[] = {{"station, the focus leaving the grid", true, [&] { leaveTo(window.cbStation_name); }},
                 {"station, Enter moving to the next point", true, [] { pressEnter(); }},
                 {"line, the focus leaving the grid", false, [&] { leaveTo(window.cbStation_name); }}};
    int added = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("K0+%1.00").arg(100 + ++added);
        const qint64 station = *StationsAndBreaks(db).addStation(project, name, 100 + added);
        const qint64 line = addLine(station, groundType, QDate(2024, 4, 1), {{-5, 97}, {0, 98}, {5, 100}}, true);
        addLine(station, designType, QDate(2024, 4, 2), {{-5, 96}, {0, 97}, {5, 96}}, true);
        window.RefillStationList();
        goToStation(window, window.cbStation_name->findText(name));
        ASSERT_EQ(rows(window), 3);
        ASSERT_FALSE(
            (c.wholeStation ? StationsAndBreaks(db).deleteStationWithAll(station) : lines.deleteLineWithAll(line))
                .isError());
        messages.clear();
        typeIntoCell(window.DataGrid1, 1, "ELEVATION", "95");
        c.leave();
        if (c.wholeStation) {
            EXPECT_EQ(messages.texts(), QStringList{kStationGoneText});
            EXPECT_EQ(window.cbStation_name->findText(name), -1);
            EXPECT_EQ(window.cbStation_name->currentText(), "K0+000.00");
            EXPECT_EQ(window.cbLine_name->currentText(), kGround);
            EXPECT_EQ(rowTexts(window, 1), (QStringList{"-5.0", "98.0"}));
            EXPECT_EQ(window.txtCenStation->text(), "100");
        } else {
            EXPECT_EQ(messages.texts(), QStringList{kLineGoneText});
            EXPECT_EQ(window.cbStation_name->currentText(), name);
            EXPECT_EQ(window.cbLine_name->findText(kGround), -1);
            EXPECT_EQ(window.cbLine_name->currentText(), kDesign);
            EXPECT_EQ(rowTexts(window, 1), (QStringList{"0.0", "97.0"}));
            EXPECT_EQ(window.txtCenStation->text(), "97");
        }
        EXPECT_TRUE(stored(line).isEmpty());
    }
}

// Whoever refuses the write of a typed centre elevation, the database or another copy's change, the centre
// elevation box shows the one stored.
TEST_P(PointWindowTest, TheCentreElevationBoxShowsWhatIsStoredAfterARefusedWrite)
{
    frmPoint &window = open();
    ASSERT_TRUE(test::refuseWrites(db, "UPDATE", "DBHDM_POINT", "NEW.ELEVATION = 105"));
    typeIntoCell(window.DataGrid1, 2, "ELEVATION", "105");
    pressEnter();
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
    EXPECT_EQ(window.txtCenStation->text(), "100");
    ASSERT_TRUE(test::acceptWrites(db, "DBHDM_POINT"));

    messages.clear();
    ASSERT_TRUE(
        db.exec("UPDATE DBHDM_POINT SET ELEVATION = 100.25 WHERE DBHDM_POINT_ID = ?", {stored(firstGround)[2].id}));
    typeIntoCell(window.DataGrid1, 2, "ELEVATION", "105");
    pressEnter();
    EXPECT_EQ(messages.texts(), QStringList{staleRowText(StaleRow::Changed)});
    EXPECT_EQ(window.txtCenStation->text(), "100.25");
}

// A point command whose write and whose reading the points again both fail tells one box, not one a step.
TEST_P(PointWindowTest, APointCommandWhoseStepsAllFailIsToldOnce)
{
    frmPoint &window = open();
    const struct
    {
        const char *name;
        std::function<void()> take;
    } actions[] = {{"delete", [&] { window.cmdDelRecord->click(); }},
                   {"insert", [&] { window.Insert->trigger(); }},
                   {"move", [&] { altKey(window.DataGrid1, Qt::Key_Down); }}};
    for (const auto &action : actions) {
        SCOPED_TRACE(action.name);
        window.DataGrid1->goToRow(1);
        ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_POINT RENAME TO DBHDM_POINT_ELSEWHERE"));
        messages.clear();
        action.take();
        EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
        ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_POINT_ELSEWHERE RENAME TO DBHDM_POINT"));
        goToStation(window, 0);
        ASSERT_EQ(rows(window), 5);
    }
    EXPECT_EQ(orders(firstGround), (QList<int>{0, 1, 2, 3, 4}));
}

// Another copy renames the shown station: the next action says so and shows the station under its stored name,
// and the action after it goes through.
TEST_P(PointWindowTest, AStationAnotherCopyRenamedIsToldAtTheNextAction)
{
    frmPoint &window = open();
    ASSERT_EQ(window.cbStation_name->currentText(), "K0+000.00");
    ASSERT_TRUE(db.exec("UPDATE DBSTATION SET STATION_NAME = 'K0+000.50' WHERE STATION_ID = ?", {first}));
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"桩号已被其他用户改名为 K0+000.50，窗口显示数据库中的当前内容。"});
    EXPECT_EQ(window.cbStation_name->currentText(), "K0+000.50");
    EXPECT_EQ(window.cbLine_name->currentText(), kGround);
    EXPECT_EQ(rows(window), 5);
    EXPECT_EQ(stored(firstGround).size(), 5);

    messages.clear();
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(rows(window), 6);
}

INSTANTIATE_TEST_SUITE_P(Engines, PointWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
