#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "core/LineTypeNames.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "sections/frmPoint.h"
#include "shell/frmToolBars.h"
#include "support/GridTyping.h"
#include "support/ProgramWindows.h"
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
        ContractsAndProjects catalog(db);
        const qint64 contract = *catalog.addContract("一标");
        project = *catalog.addProject(contract, "主线");
        saveCurrentProjectSetting(project, contract);
        StationsAndBreaks stations(db);
        first = *stations.addStation(project, "K0+000.00", 0);
        second = *stations.addStation(project, "K0+020.00", 20);
        third = *stations.addStation(project, "K0+040.00", 40);
        groundType = **lines.lineTypeIdNamed(kGround);
        designType = **lines.lineTypeIdNamed(kDesign);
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
        const GridModel *model = window.DataGrid1->gridModel();
        for (int column = 0; column < model->columnCount(); ++column)
            if (!window.DataGrid1->isColumnHidden(column))
                shown << model->headerData(column, Qt::Horizontal).toString();
        return shown;
    }
    // The texts the grid shows in a row, its visible columns left to right.
    static QStringList rowTexts(frmPoint &window, int row)
    {
        QStringList texts;
        const GridModel *model = window.DataGrid1->gridModel();
        for (int column = 0; column < model->columnCount(); ++column)
            if (!window.DataGrid1->isColumnHidden(column))
                texts << model->index(row, column).data().toString();
        return texts;
    }
    static int rows(frmPoint &window) { return window.DataGrid1->model()->rowCount(); }
    static int currentRow(frmPoint &window) { return window.DataGrid1->currentIndex().row(); }

    // Types each character into whatever has the focus, as the keyboard does.
    static void typeKeys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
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
    qint64 project = 0, first = 0, second = 0, third = 0;
    qint64 groundType = 0, designType = 0;
    qint64 firstGround = 0, firstDesign = 0, thirdGround = 0;
};

using Heights = QList<std::optional<double>>;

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
    EXPECT_EQ(window.dtpLine->text(), "2024-03-09");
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

INSTANTIATE_TEST_SUITE_P(Engines, PointWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
