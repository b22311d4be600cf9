/*
 * Drives the window that writes earthwork quantity tables, and the run behind it, then checks the
 * workbooks and messages that come out. The fixture stores 31 stations whose areas follow simple
 * formulas, so the expected cells are computed from those formulas rather than copied from output.
 * A typical test makes choices in the window, queues answers for the messages it foresees, clicks
 * a table button, reads the written file back and compares its cells. Message answers, opened
 * desktop addresses and the main program object are shared state: answers must be queued before
 * the click, and the application object is set anew for each write. Tests of the fixture run once
 * per database engine; the last test needs no window and uses its own database.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QToolBar>
#include <map>
#include <limits>

#include "data/StationChainage.h"
#include "data/AreasAndClasses.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/db/BulkInsert.h"
#include "platform/settings/SettingsStore.h"
#include "platform/workbook/Workbook.h"
#include "quantities/QuantityTableRun.h"
#include "quantities/frmHdmExcel.h"
#include "shell/frmToolBars.h"
#include "support/DesktopUrls.h"
#include "support/ProgramWindows.h"
#include "support/WorkbookReadBack.h"
#include "ui/DatabaseFailure.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

constexpr int kStations = 31; // a full page and one station on the next
constexpr int kPageRows = 68;
const QString kGround = QStringLiteral("地面线");
const QString kDesign = QStringLiteral("设计线");
const QString kStage1 = QStringLiteral("一期");
const QString kStage2 = QStringLiteral("二期");
const QString kSoil = QStringLiteral("土方");
const QString kRock = QStringLiteral("石方");

// Pads the metres to three digits: station 0 is K0+000.00, station 5 is K0+100.00 and station 30
// is K0+600.00. The kilometre is fixed at 0, so the form holds only below index 50.
QString stationName(int i)
{
    return QStringLiteral("K0+%1.00").arg(20 * i, 3, 10, QLatin1Char('0'));
}

// The areas stored for station i: stage 1 over the ground line and stage 2 over stage 1, by class.
double stage1Area(const QString &type, int i)
{
    // The areas differ from station to station so that a value written on the wrong row shows up.
    // Station 7 has 17 of the first class and 2.75 of any other.
    return type == kSoil ? 10 + i : 1 + 0.25 * i;
}
// Station 7 has 7.5 of the first class. The other class is a constant 2, so its volumes between
// stations are all 40.
double stage2Area(const QString &type, int i)
{
    return type == kSoil ? 4 + 0.5 * i : 2;
}

// The volume between stations i - 1 and i, 20 m apart.
double volume(double before, double after)
{
    // The mean of both end areas times the distance. For the first class of stage 1 between
    // stations 0 and 1: (10 + 11) / 2 * 20 = 210.
    return (before + after) / 2 * 20;
}

using Cells = std::map<QString, QVariant>;

// Builds a reference such as B6 from 'B' and 6. The column is a single character, so columns
// beyond Z cannot be named.
QString at(char column, int row)
{
    return QStringLiteral("%1%2").arg(QLatin1Char(column)).arg(row);
}

// Every cell of a written sheet: the expected ones as expected, all others as its page model holds them on
// every page, and no expected cell missing.
void expectSheet(const QJsonObject &book, const QString &name, const QString &model, const Cells &expected)
{
    // A sheet missing from the workbook raises no error here: the lookups give an empty object,
    // the first loop has nothing to visit, and the last loop then reports each expected cell as
    // lacking.
    const QJsonObject data = book[QStringLiteral("data")].toObject();
    const QJsonObject cells = data[name][QStringLiteral("cells")].toObject();
    const QJsonObject modelCells = data[model][QStringLiteral("cells")].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const auto found = expected.find(it.key());
        if (found == expected.end()) {
            // The reference is split at its first digit into column and row, because only the row
            // has to be mapped back onto the model page.
            const qsizetype digits = it.key().indexOf(QRegularExpression(QStringLiteral("\\d")));
            const int row = it.key().mid(digits).toInt();
            // Subtracting 1 before the remainder and adding it afterwards keeps rows within 1 to
            // 68: row 74 maps to model row 6, and row 68 stays 68 instead of becoming 0. A cell
            // the model lacks gives an undefined value here, so a stray cell in the sheet fails
            // the comparison.
            const QString onModel = it.key().left(digits) + QString::number((row - 1) % kPageRows + 1);
            EXPECT_EQ(it.value(), modelCells[onModel]) << name.toStdString() << " " << it.key().toStdString();
        } else if (found->second.typeId() == QMetaType::QString) {
            EXPECT_EQ(it.value().toString(), found->second.toString()) << it.key().toStdString();
        } else {
            // Every expected value that is not text is compared as a double, so callers may pass
            // 100 or 100.0 alike. The tolerance absorbs rounding in the summed totals.
            EXPECT_NEAR(it.value().toDouble(), found->second.toDouble(), 1e-9) << it.key().toStdString();
        }
    }
    // The loop above only visits cells that were written, so an expected cell that is absent can
    // only be caught here.
    for (const auto &[reference, value] : expected)
        EXPECT_TRUE(cells.contains(reference)) << name.toStdString() << " lacks " << reference.toStdString();
}

// Rows after which the sheet breaks for printing. A missing sheet gives an empty array, which
// fails against any expected list of breaks.
QJsonArray breaksOf(const QJsonObject &book, const QString &name)
{
    return book[QStringLiteral("data")][name][QStringLiteral("breaks")].toArray();
}

// A project of 31 stations every 20 m, each with a design line, a ground line and two construction stages
// made in trapezoid mode, and the areas of both stages in two classes.
class QuantityTableWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        addCurrentProject();
        // The project is created first because addStation stores its stations under it. The ids of
        // the line types already in the database are collected by name; the two stages are not
        // among them and are added below.
        LinesAndPoints lines(db);
        for (const LineTypeRow &type : lines.lineTypes().valueOr({}))
            lineTypes[type.name] = type.id;
        lineTypes[kStage1] = *lines.addLineType(kStage1);
        lineTypes[kStage2] = *lines.addLineType(kStage2);
        AreasAndClasses areas(db);
        areaTypes[kSoil] = *areas.addAreaType(kSoil, FillOrCut::Fill);
        areaTypes[kRock] = *areas.addAreaType(kRock, FillOrCut::Cut);
        // One transaction spans the inserts of all 31 stations. The line and area types are stored
        // before it, since addStation looks their ids up in the maps filled above.
        Transaction work(db);
        for (int i = 0; i < kStations; ++i)
            addStation(stationName(i), 20.0 * i, {kDesign, kGround, kStage1, kStage2});
        ASSERT_TRUE(work.commit());
    }

    struct Point
    {
        // Type 1 sits at offset 0 in every shape below and carries the elevation the tables show.
        // Types 2 and 3 are the inner pair to its left and right, 4 and 5 the outer pair, and the
        // ground line's end points are 0.
        int type;
        double distance;
        double elevation;
    };

    // A station with the named lines, each with its typed points; the stages with their areas.
    void addStation(const QString &name, double chainage, const QStringList &lineNames)
    {
        const qint64 station = *StationsAndBreaks(db).addStation(project, name, chainage);
        const std::map<QString, std::pair<QDate, std::vector<Point>>> shapes{
            {kDesign, {QDate(2024, 1, 1), {{2, -6, 104}, {1, 0, 104}, {3, 6, 104}}}},
            {kGround, {QDate(2024, 1, 5), {{0, -20, 99}, {1, 0, 100}, {0, 20, 99}}}},
            {kStage1,
             {QDate(2024, 3, 10),
              {{4, -10.5, 100}, {2, -8.25, 101.5}, {1, 0, 101.5}, {3, 8.25, 101.5}, {5, 10.5, 100}}}},
            {kStage2,
             {QDate(2024, 4, 2), {{4, -8.25, 101.5}, {2, -6, 103}, {1, 0, 103}, {3, 6, 103}, {5, 8.25, 101.5}}}},
        };
        LinesAndPoints lines(db);
        for (const QString &lineName : lineNames) {
            const auto &[date, points] = shapes.at(lineName);
            const qint64 line = *lines.addLine(station, lineTypes[lineName], lineName, date.startOfDay());
            // The id is kept before the areas are added: addArea finds both of its lines through
            // this map, and several tests use it to change a single line in the database.
            lineIds[name][lineName] = line;
            int order = 1;
            for (const Point &p : points)
                ASSERT_TRUE(lines.addPoint({0, order++, line, p.type, p.distance, p.elevation, 0}));
        }
        // Recovers the station index for the area formulas, so chainage 140 gives 7. It matters
        // only for stations that have a stage, and those lie on multiples of 20.
        const int i = int(chainage / 20);
        if (lineNames.contains(kStage1))
            addArea(name, kStage1, kGround, stage1Area(kSoil, i), stage1Area(kRock, i));
        // Stage 2 is measured against stage 1, not the ground, so a caller that names stage 2 must
        // name stage 1 as well.
        if (lineNames.contains(kStage2))
            addArea(name, kStage2, kStage1, stage2Area(kSoil, i), stage2Area(kRock, i));
    }

    // Both lines must already be in lineIds, because indexing the map with an unknown name would
    // quietly give id 0. The new record's id goes into areaIds, where forgetArea looks for it.
    void addArea(const QString &station, const QString &current, const QString &previous, double soil, double rock)
    {
        AreasAndClasses areas(db);
        const qint64 area = *areas.addArea({0, lineIds[station][current], lineIds[station][previous], 0, 0});
        areaIds[station][current] = area;
        ASSERT_TRUE(areas.addSubArea({0, area, areaTypes[kSoil], 1, soil}));
        ASSERT_TRUE(areas.addSubArea({0, area, areaTypes[kRock], 1, rock}));
    }

    // The area record of a station's stage goes, as if it was never computed.
    void forgetArea(const QString &station, const QString &current)
    {
        // The class rows are deleted before the area record they refer to by id, so none is left
        // pointing at a record that is gone.
        const qint64 area = areaIds[station][current];
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM DBHDM_SUBAREA WHERE DBHDM_AREA_ID = ?"), {area}));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM DBHDM_AREA WHERE DBHDM_AREA_ID = ?"), {area}));
    }

    // Shows the single window instance. A test that closes the window calls this again and works
    // with the new reference, which is also how stations or classes added in the meantime get into
    // the lists.
    frmHdmExcel &open()
    {
        frmHdmExcel &window = frmHdmExcel::instance();
        window.show();
        return window;
    }

    static void choose(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        // The assertion leaves this helper before setCurrentIndex could be given -1, which would
        // clear the combo. It ends only the helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }

    // The range, the lines by name, the ticked classes and the footer names.
    void chooseByLineNames(frmHdmExcel &window, const QString &end, const QString &current, const QString &previous,
                           const QStringList &types)
    {
        // The start is always station 0. A test that wants another start has to choose it after
        // this call, or it is overwritten.
        choose(window.cbStaStart, stationName(0));
        choose(window.cbStaEnd, end);
        window.Option4->click();
        choose(window.cbSgxNew, current);
        choose(window.cbSgxOld, previous);
        // Every row is set, ticked or not, so ticks from an earlier call in the same window do not
        // carry over.
        for (int row = 0; row < window.ListAreaType->count(); ++row) {
            QListWidgetItem *item = window.ListAreaType->item(row);
            item->setCheckState(types.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        }
        window.txtTableMan->setText(QStringLiteral("张工"));
        window.txtCheckMan->setText(QStringLiteral("李工"));
    }

    void chooseByDates(frmHdmExcel &window, const QDate &start, const QDate &end, const QStringList &types)
    {
        // The line-name helper comes first because it clicks Option4, which would undo the switch
        // to dates. The stage names it picks only fill the combos; the dates set last decide what
        // the run reads.
        chooseByLineNames(window, stationName(kStations - 1), kStage2, kStage1, types);
        window.Option5->click();
        window.dtpOld->setDate(start);
        window.dtpNew->setDate(end);
    }

    // Clicks a table button and reads back the workbook it opened on the desktop; empty when none opened.
    QJsonObject write(QPushButton *button)
    {
        // Addresses left by an earlier write are dropped, so the count below concerns this click
        // alone.
        DesktopUrls::instance().urls.clear();
        // A run gives up ExcelApp when it is done, so each click needs a new one. Built on the
        // test's temporary directory, it also keeps the workbook out of the user's documents.
        terravolMain().ExcelApp = std::make_shared<ExcelApplication>(dir.path());
        button->click();
        // Exactly one opened address is accepted. None, as after a refused range, or several give
        // an empty object, which the tests check with isEmpty.
        if (DesktopUrls::instance().urls.size() != 1)
            return {};
        return readWorkbookBack(DesktopUrls::instance().urls.first().toLocalFile());
    }

    QStringList sheetsOf(const QJsonObject &book) { return book[QStringLiteral("sheets")].toVariant().toStringList(); }

    std::map<QString, qint64> lineTypes;
    std::map<QString, qint64> areaTypes;
    std::map<QString, std::map<QString, qint64>> lineIds; // station name -> line name -> LINE_ID
    std::map<QString, std::map<QString, qint64>> areaIds; // station name -> current line name -> area record
};

// The standard table's cells of station i on row `row`, with the volume from the station before on the row
// above when `before` is given.
void standardStation(Cells &cells, int row, int i, const QVariant &previous, const QVariant &current,
                     const std::optional<double> &area)
{
    // Name and both elevations are set even when the area is missing. Column D then stays out of
    // the map, so expectSheet requires that cell to be as on the page model. The volume row
    // belongs to standardCells.
    cells[at('A', row)] = stationName(i);
    cells[at('B', row)] = previous;
    cells[at('C', row)] = current;
    if (area)
        cells[at('D', row)] = *area;
}

void standardFrame(Cells &cells, int page, const QString &type, double total)
{
    // Pages count from 0, so page 1 has its range on row 71, its class on row 72, its total on row
    // 134 and its names on row 136. The range text is that of the whole table, not of the page,
    // and fits only a table over all 31 stations.
    const int top = page * kPageRows;
    cells[at('B', top + 3)] = QStringLiteral("K0+000.00 ~ K0+600.00");
    cells[at('D', top + 4)] = cells[at('E', top + 4)] = type;
    cells[at('E', top + 66)] = total;
    cells[at('B', top + 68)] = QStringLiteral("张工");
    cells[at('D', top + 68)] = QStringLiteral("李工");
}

// Areas by station; the pages of 31 stations: 0 to 29, then 29 again and 30.
Cells standardCells(const QString &type, const std::vector<std::optional<double>> &areas, const QVariant &previous,
                    const QVariant &current)
{
    Cells cells;
    // Volume between stations i - 1 and i. If either area is missing it sets no cell and adds 0,
    // so a gap at station 7 empties E19 and E21 and takes both volumes out of the page total.
    const auto segment = [&](int row, int i) {
        if (!areas[i - 1] || !areas[i])
            return 0.0;
        cells[at('E', row)] = volume(*areas[i - 1], *areas[i]);
        return volume(*areas[i - 1], *areas[i]);
    };
    double total = 0;
    // Stations take the even rows 6 to 64 and the volumes the odd rows between them: station 1 is
    // on row 8 and its volume from station 0 on row 7. Station 0 has no station before it, hence
    // the test on i.
    for (int i = 0; i < 30; ++i) {
        standardStation(cells, 6 + 2 * i, i, previous, current, areas[i]);
        if (i > 0)
            total += segment(5 + 2 * i, i);
    }
    standardFrame(cells, 0, type, total);
    // Station 29 is repeated at the top of the second page so that the volume to station 30 has
    // both its ends there. That page's total is this one volume, for the first class of stage 1
    // (39 + 40) / 2 * 20 = 790.
    standardStation(cells, kPageRows + 6, 29, previous, current, areas[29]);
    standardStation(cells, kPageRows + 8, 30, previous, current, areas[30]);
    standardFrame(cells, 1, type, segment(kPageRows + 7, 30));
    return cells;
}

std::vector<std::optional<double>> storedAreas(double (*area)(const QString &, int), const QString &type)
{
    // Wraps the formula's values in optionals so that a test can blank out single stations before
    // it builds the expected cells.
    std::vector<std::optional<double>> areas;
    for (int i = 0; i < kStations; ++i)
        areas.push_back(area(type, i));
    return areas;
}

// Follows one set of choices through three windows: the first with its starting state, the second
// with what was remembered, the third on a project with no stations.
TEST_P(QuantityTableWindowTest, LoadsTheProjectsChoicesAndRestoresTheRememberedOnes)
{
    // Stored before the window opens, since the window takes the first footer name from this
    // setting while loading.
    EXPECT_FALSE(saveSetting(QStringLiteral("ORGANIZATION"), QStringLiteral("ORGANIZATION_NAME"), QStringLiteral("第一工程处")).isError());
    frmHdmExcel *window = &open();
    EXPECT_EQ(window->windowTitle(), "土石方数量计算表绘制");
    EXPECT_EQ(window->cbStaStart->count(), kStations);
    EXPECT_EQ(window->cbStaStart->currentText(), stationName(0));
    EXPECT_EQ(window->cbStaEnd->currentText(), stationName(0));
    EXPECT_EQ(window->cbSgxNew->count(), 4);
    EXPECT_EQ(window->cbSgxOld->currentText(), window->cbSgxOld->itemText(0));
    ASSERT_EQ(window->ListAreaType->count(), 2);
    EXPECT_EQ(window->ListAreaType->item(0)->text(), kSoil);
    EXPECT_EQ(window->ListAreaType->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window->txtTableMan->text(), "第一工程处");
    EXPECT_EQ(window->txtCheckMan->text(), "工程师");
    EXPECT_TRUE(window->cmdHdmExcel->isEnabled());
    EXPECT_TRUE(window->Command1->isEnabled());
    EXPECT_TRUE(window->Option4->isChecked());
    EXPECT_EQ(window->Label6->text(), "前期施工线：");
    EXPECT_TRUE(window->cbSgxNew->isVisible());
    EXPECT_FALSE(window->dtpNew->isVisible());
    EXPECT_EQ(window->dtpOld->date(), QDate::currentDate());

    // Typing into a combo chooses nothing.
    for (QComboBox *combo : {window->cbStaEnd, window->cbSgxNew}) {
        // Station names all begin with K, so the key search of a combo box would move cbStaEnd to
        // its second entry if the key got through.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "K");
        QCoreApplication::sendEvent(combo, &typed);
        // Sent a second time to the focus proxy, where a combo has one, because typed keys reach
        // that widget rather than the combo itself.
        QCoreApplication::sendEvent(combo->focusProxy() ? combo->focusProxy() : combo, &typed);
    }
    EXPECT_EQ(window->cbStaEnd->currentText(), stationName(0));
    EXPECT_EQ(window->cbSgxNew->currentText(), window->cbSgxNew->itemText(0));

    // Last station, third line and date mode are picked to differ from the starting state, so
    // their return in the next window cannot be mistaken for defaults.
    window->cbStaEnd->setCurrentIndex(30);
    window->cbSgxNew->setCurrentIndex(2);
    window->Option5->click();
    EXPECT_EQ(window->Label6->text(), "起始时间：");
    EXPECT_EQ(window->Label3->text(), "终止时间：");
    EXPECT_FALSE(window->cbSgxNew->isVisible());
    EXPECT_TRUE(window->dtpNew->isVisible());
    window->dtpNew->setDate(QDate(2030, 1, 1));
    window->cmdFinish->click();
    EXPECT_FALSE(frmHdmExcel::isLoaded());

    // The choices come back in the next window, which starts from today's date.
    terravolMain().StaStartIndex = kStations; // beyond the list: the first station stays
    window = &open();
    EXPECT_EQ(window->cbStaStart->currentText(), stationName(0));
    EXPECT_EQ(window->cbStaEnd->currentText(), stationName(30));
    EXPECT_EQ(window->cbSgxNew->currentIndex(), 2);
    EXPECT_TRUE(window->Option5->isChecked());
    EXPECT_EQ(window->Label3->text(), "终止时间：");
    EXPECT_EQ(window->dtpNew->date(), QDate::currentDate());
    window->close();

    // A project without stations leaves nothing to write.
    EXPECT_FALSE(saveCurrentProjectSetting(*ContractsAndProjects(db).addProject(contract, "支线"), contract).isError());
    window = &open();
    EXPECT_EQ(window->cbStaStart->count(), 0);
    EXPECT_FALSE(window->cmdHdmExcel->isEnabled());
    EXPECT_FALSE(window->Command1->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// The two pickers search in opposite directions. The end date names the latest line dated on or
// before it, the start date the earliest line dated on or after it, and when there is no such line
// the name is left alone.
TEST_P(QuantityTableWindowTest, DatePickersNameTheLineDatedNearestAtTheirEndOfTheRange)
{
    // At station 5 the second stage came earlier than elsewhere.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DBHDM_LINE SET LINE_DATE = ? WHERE LINE_ID = ?"),
                        {QDate(2024, 3, 15).startOfDay(), lineIds[stationName(5)][kStage2]}));
    // Opened after the date change, in which station 5 gets its second stage on 15 March instead
    // of 2 April. The same kind of date then gives different names at station 5 and station 30.
    frmHdmExcel &window = open();
    window.Option5->click();
    choose(window.cbStaEnd, stationName(30));
    // Kept for the comparison further down: a name set by a picked date must not replace the
    // user's own remembered choice of line.
    const int remembered = terravolMain().CurLineIndex;

    // At station 30, 20 March lies between stage 1 of 10 March and stage 2 of 2 April, so stage 1
    // is named.
    window.dtpNew->setDate(QDate(2024, 3, 20));
    EXPECT_EQ(window.dtpNew->text(), QStringLiteral("2024/3/20")); // the program's one form of a date
    EXPECT_EQ(window.cbSgxNew->currentText(), kStage1);
    window.dtpNew->setDate(QDate(2023, 12, 1)); // before every line: the name stays
    EXPECT_EQ(window.cbSgxNew->currentText(), kStage1);
    choose(window.cbStaEnd, stationName(5));
    // The range now ends at station 5, where stage 2 is dated 15 March and is therefore the latest
    // line by 21 March.
    window.dtpNew->setDate(QDate(2024, 3, 21));
    EXPECT_EQ(window.cbSgxNew->currentText(), kStage2);
    EXPECT_EQ(terravolMain().CurLineIndex, remembered);

    // 5 January is the first line date from 2 January onwards, which makes it the ground line.
    window.dtpOld->setDate(QDate(2024, 1, 2));
    EXPECT_EQ(window.cbSgxOld->currentText(), kGround);
    window.dtpOld->setDate(QDate(2024, 3, 10)); // a line dated that very day
    EXPECT_EQ(window.cbSgxOld->currentText(), kStage1);
    window.dtpOld->setDate(QDate(2025, 1, 1)); // after every line: the name stays
    EXPECT_EQ(window.cbSgxOld->currentText(), kStage1);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A picked date whose station or lines cannot be read is told once, over the window, and the name stays.
TEST_P(QuantityTableWindowTest, APickedDateWhoseLinesCannotBeReadIsTold)
{
    // The name is first brought to stage 1 while both tables can be read, so there is a known
    // value that has to survive the failures below.
    frmHdmExcel &window = open();
    window.Option5->click();
    choose(window.cbStaEnd, stationName(30));
    window.dtpNew->setDate(QDate(2024, 3, 20));
    ASSERT_EQ(window.cbSgxNew->currentText(), kStage1);
    QDate picked(2024, 1, 2);
    for (const QString table : {"DBSTATION", "DBHDM_LINE"}) {
        SCOPED_TRACE(table.toStdString());
        messages.clear();
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(table)));
        // The day moves on before each use because a date edit signals only a change; setting the
        // same date twice would start no lookup and so give no message.
        window.dtpNew->setDate(picked = picked.addDays(1));
        EXPECT_EQ(messages.texts(), QStringList{kDatabaseErrorText});
        EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
        EXPECT_EQ(window.cbSgxNew->currentText(), kStage1);
        // The table gets its name back before the next turn, so each turn fails on one table only.
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1_ELSEWHERE RENAME TO %1").arg(table)));
    }
}

// Two classes over 31 stations exercise both the repetition of sheets by class and the repetition
// of a station at a page change.
TEST_P(QuantityTableWindowTest, WritesTheStandardTablePageByPageForEachTickedClass)
{
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(30), kStage1, kGround, {kSoil, kRock});
    const QJsonObject book = write(window.cmdHdmExcel);
    ASSERT_FALSE(book.isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    // Sheets of the classes stand directly before the model they repeat, here sheet1, in the order
    // of the list.
    EXPECT_EQ(sheetsOf(book), (QStringList{kSoil, kRock, "sheet1", "sheet3"}));
    for (const QString &type : {kSoil, kRock}) {
        SCOPED_TRACE(type.toStdString());
        expectSheet(book, type, QStringLiteral("sheet1"),
                    standardCells(type, storedAreas(stage1Area, type), 100, 101.5));
        // A break follows the last row of each page: 68 for the first and 2 * 68 = 136 for the
        // second.
        EXPECT_EQ(breaksOf(book, type), (QJsonArray{68, 136}));
    }
    // The class name is also found on the model sheet after the run, and it is that of the class
    // written last.
    EXPECT_EQ(book[QStringLiteral("data")][QStringLiteral("sheet1")][QStringLiteral("cells")][QStringLiteral("D4")],
              kRock);
    // The finished workbook stays with the program until the window is finished, while the
    // application object is already given up.
    EXPECT_TRUE(terravolMain().ExcelBook);
    EXPECT_FALSE(terravolMain().ExcelApp);
}

// Checks the wider table, which adds widths, layer thickness, mean area and distance, and takes
// sheet3 as its page model.
TEST_P(QuantityTableWindowTest, WritesTheNorvelTableWithTheLayerOfEachStation)
{
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(30), kStage1, kGround, {kSoil});
    const QJsonObject book = write(window.Command1);
    ASSERT_FALSE(book.isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(sheetsOf(book), (QStringList{"sheet1", kSoil, "sheet3"}));

    Cells expected;
    const auto station = [&](int row, int i) {
        // Columns A to H, traced for stage 1 over the ground: design width 6 + 6 = 12, thickness
        // 101.5 - 100 = 1.5, stage elevation 101.5, inner width 2 * 8.25 = 16.5, ground elevation
        // 100, outer width 2 * 10.5 = 21, then the area. Widths are text with a leading blank,
        // which is why expectSheet compares them as strings.
        const QVariant values[] = {stationName(i), " 12", 1.5, 101.5, " 16.5", 100.0, " 21", stage1Area(kSoil, i)};
        for (int c = 0; c < 8; ++c)
            expected[at(char('A' + c), row)] = values[c];
    };
    const auto segment = [&](int row, int i) {
        const double a = stage1Area(kSoil, i - 1), b = stage1Area(kSoil, i);
        // Between stations 0 and 1 the three cells are 10.5, 20 and 210: mean area, distance and
        // their product.
        expected[at('I', row)] = (a + b) / 2;
        expected[at('J', row)] = 20.0;
        expected[at('K', row)] = volume(a, b);
        return volume(a, b);
    };
    const auto frame = [&](int page, double total) {
        const int top = page * kPageRows;
        expected[at('B', top + 3)] = QStringLiteral("K0+000.00 ~ K0+600.00");
        expected[at('K', top + 66)] = total;
        expected[at('B', top + 68)] = QStringLiteral("张工");
        expected[at('E', top + 68)] = QStringLiteral("李工");
    };
    double total = 0;
    for (int i = 0; i < 30; ++i) {
        station(6 + 2 * i, i);
        if (i > 0)
            total += segment(5 + 2 * i, i);
    }
    frame(0, total);
    // Only the first page's class cell is listed. K72 on the second page is left to expectSheet,
    // which compares it with K4 of the model.
    expected[at('K', 4)] = kSoil;
    station(kPageRows + 6, 29);
    station(kPageRows + 8, 30);
    frame(1, segment(kPageRows + 7, 30));
    expectSheet(book, kSoil, QStringLiteral("sheet3"), expected);
    EXPECT_EQ(breaksOf(book, kSoil), (QJsonArray{68, 136}));

    // The second stage over the first.
    choose(window.cbSgxNew, kStage2);
    choose(window.cbSgxOld, kStage1);
    const QJsonObject later = write(window.Command1);
    const QJsonObject cells = later[QStringLiteral("data")][kSoil][QStringLiteral("cells")].toObject();
    // Columns B to H of station 0. The design width stays 12, the thickness is 103 - 101.5 = 1.5,
    // and the widths are now stage 2's own: 2 * 6 = 12 inside and 2 * 8.25 = 16.5 outside. The
    // area is 4.
    const QVariantList row{" 12", 1.5, 103.0, " 12", 101.5, " 16.5", stage2Area(kSoil, 0)};
    for (int c = 0; c < row.size(); ++c) {
        const QJsonValue written = cells[at(char('B' + c), 6)];
        if (row[c].typeId() == QMetaType::QString)
            EXPECT_EQ(written.toString(), row[c].toString()) << char('B' + c);
        else
            EXPECT_DOUBLE_EQ(written.toDouble(), row[c].toDouble()) << char('B' + c);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// In date mode a station's area is the sum over the stages dated within the period, and its
// elevations come from the lines that stand at either end of it. Four periods or states of the
// data are written from one window.
TEST_P(QuantityTableWindowTest, DateModeAddsTheStagesOfThePeriodAtEachStation)
{
    // At station 3 every line came after the period: nothing to add and no elevation found there.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DBHDM_LINE SET LINE_DATE = ? WHERE STATION_ID = "
                                       "(SELECT STATION_ID FROM DBHDM_LINE WHERE LINE_ID = ?)"),
                        {QDate(2025, 1, 1).startOfDay(), lineIds[stationName(3)][kGround]}));
    // At station 7 the second stage was never computed.
    forgetArea(stationName(7), kStage2);
    frmHdmExcel &window = open();
    chooseByDates(window, QDate(2024, 3, 1), QDate(2024, 5, 1), {kSoil});
    // Station 7 raises two messages, the missing area and then the question whether to stop. No
    // keeps the run going.
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::No);
    QJsonObject book = write(window.cmdHdmExcel);
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(messages.texts(),
              (QStringList{"桩号K0+140.00没有二期一期 的面积", "K0+140.00的当前面积没有计算，是否中断制表？"}));
    // Both stages fall in the period, so station 1 has 11 + 4.5 = 15.5.
    std::vector<std::optional<double>> areas;
    for (int i = 0; i < kStations; ++i)
        areas.push_back(stage1Area(kSoil, i) + stage2Area(kSoil, i));
    // Zero and missing are different cases. Station 3 has a real area of 0, so its volumes beside
    // it are still counted, with (17 + 0) / 2 * 20 = 170 from station 2. Station 7 has none,
    // although its stage 1 area is stored, and drops out of volumes and total.
    areas[3] = 0.0;
    areas[7] = std::nullopt;
    Cells expected = standardCells(kSoil, areas, 100.0, 103.0);
    // Row 12 is station 3 (6 + 2 * 3). With no line dated early enough, both of its elevation
    // cells must be as on the model.
    expected.erase(at('B', 12));
    expected.erase(at('C', 12));
    expectSheet(book, kSoil, QStringLiteral("sheet1"), expected);

    // A stage dated on the start date opens the period.
    messages.clear();
    window.dtpOld->setDate(QDate(2024, 3, 10));
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::No);
    book = write(window.cmdHdmExcel);
    const QJsonObject cells = book[QStringLiteral("data")][kSoil][QStringLiteral("cells")].toObject();
    // Row 8 is station 1. Stage 1, dated on the start date, is now the line the period starts
    // from, so its area is no longer added: 4.5 remains, and the volume to station 2 is (4.5 + 5)
    // / 2 * 20 = 95.
    EXPECT_EQ(cells[at('B', 8)].toDouble(), 101.5);
    EXPECT_EQ(cells[at('C', 8)].toDouble(), 103.0);
    EXPECT_EQ(cells[at('D', 8)].toDouble(), stage2Area(kSoil, 1));
    EXPECT_EQ(cells[at('E', 9)].toDouble(), volume(stage2Area(kSoil, 1), stage2Area(kSoil, 2)));

    // A period that ends before the first stage has only the ground line: nothing added, without a message.
    messages.clear();
    window.dtpOld->setDate(QDate(2024, 1, 1));
    window.dtpNew->setDate(QDate(2024, 1, 6));
    book = write(window.cmdHdmExcel);
    const QJsonObject groundOnly = book[QStringLiteral("data")][kSoil][QStringLiteral("cells")].toObject();
    // The ground line of 5 January is the only one that counts, as the line at the end of the
    // period, so the column for the earlier elevation stays empty.
    EXPECT_FALSE(groundOnly.contains(at('B', 6)));
    EXPECT_EQ(groundOnly[at('C', 6)].toDouble(), 100.0);
    EXPECT_EQ(groundOnly[at('D', 6)].toDouble(), 0.0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();

    // A centre point whose elevation was never stored leaves its cell empty rather than show 0.
    ASSERT_TRUE(
        db.exec(QStringLiteral("UPDATE DBHDM_POINT SET ELEVATION = NULL WHERE LINE_ID = ? AND POINT_TYPE_ID = 1"),
                {lineIds[stationName(2)][kStage2]}));
    // Back to the first period, in which stage 2 of station 2 supplies the later elevation.
    // Station 7 still lacks its area and needs its two answers again.
    window.dtpOld->setDate(QDate(2024, 3, 1));
    window.dtpNew->setDate(QDate(2024, 5, 1));
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::No);
    book = write(window.cmdHdmExcel);
    const QJsonObject unstored = book[QStringLiteral("data")][kSoil][QStringLiteral("cells")].toObject();
    // Row 10 is station 2. Only the missing elevation is left out; the ground elevation beside it
    // is still written.
    EXPECT_EQ(unstored[at('B', 10)].toDouble(), 100.0);
    EXPECT_FALSE(unstored.contains(at('C', 10)));
}

// The answer to the question decides only about the class being written. Each class meets the gap
// at station 7 anew and asks again.
TEST_P(QuantityTableWindowTest, AsksAboutAnUncomputedAreaAndLeavesItOutOrStopsThere)
{
    forgetArea(stationName(7), kStage1);
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(30), kStage1, kGround, {kSoil, kRock});
    const QString question = stationName(7) + "的当前面积没有计算，是否中断制表？";
    const QString noArea = "桩号" + stationName(7) + "没有一期地面线 的面积";

    // No: the station's area and the volumes beside it stay empty, and out of the page total.
    for (int type = 0; type < 2; ++type) {
        messages.answerNext(MsgAnswer::Ok);
        messages.answerNext(MsgAnswer::No);
    }
    QJsonObject book = write(window.cmdHdmExcel);
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(messages.texts(), (QStringList{noArea, question, noArea, question}));
    EXPECT_EQ(messages.messages()[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.messages()[1].buttons, MsgButtons::YesNo);
    // The same gap is put into the expected areas, so standardCells leaves D20, E19 and E21 unset
    // and lowers the total of the first page by 330 + 350.
    std::vector<std::optional<double>> areas = storedAreas(stage1Area, kSoil);
    areas[7] = std::nullopt;
    expectSheet(book, kSoil, QStringLiteral("sheet1"), standardCells(kSoil, areas, 100.0, 101.5));

    // Yes: the class's sheet ends before the station, without its page's total and names; the next class is
    // still written. The Norvel table asks without an icon.
    messages.clear();
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::Yes);
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::No);
    book = write(window.Command1);
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(messages.messages()[1].icon, MsgIcon::None);
    const QJsonObject stopped = book[QStringLiteral("data")][kSoil][QStringLiteral("cells")].toObject();
    // Row 18 is station 6, the last one before the gap; row 20 would be station 7. The total in
    // K66 and the names on row 68 are written only for a page that is completed.
    EXPECT_TRUE(stopped.contains(at('A', 18)));
    for (const QString &reference : {at('A', 20), at('H', 20), at('K', 66), at('B', 68), at('E', 68)})
        EXPECT_FALSE(stopped.contains(reference)) << reference.toStdString();
    const QJsonObject next = book[QStringLiteral("data")][kRock][QStringLiteral("cells")].toObject();
    // Row 76 is 68 + 8, the last station on the second page, so the second class went through to
    // the end after No.
    EXPECT_EQ(next[at('A', 76)].toString(), stationName(30));
    EXPECT_FALSE(next.contains(at('H', 20)));

    // A station without the current line: each lookup says what it misses before the question.
    messages.clear();
    addStation(QStringLiteral("K0+610.00"), 610, {kGround});
    // The window is closed and reopened because its station lists are filled on loading and do not
    // yet hold the new station.
    window.close();
    frmHdmExcel &reopened = open();
    chooseByLineNames(reopened, QStringLiteral("K0+610.00"), kStage1, kGround, {kSoil});
    for (const MsgAnswer answer :
         {MsgAnswer::Ok, MsgAnswer::No, MsgAnswer::Ok, MsgAnswer::Ok, MsgAnswer::Ok, MsgAnswer::No})
        messages.answerNext(answer);
    book = write(reopened.cmdHdmExcel);
    EXPECT_EQ(messages.texts(),
              (QStringList{noArea, question, "K0+610.00桩号中查无此线号 一期 ！", "桩号K0+610.00没有一期地面线 的面积",
                           "K0+610.00桩号中查无此线号 一期 ！", "K0+610.00的当前面积没有计算，是否中断制表？"}));
    const QJsonObject lacking = book[QStringLiteral("data")][kSoil][QStringLiteral("cells")].toObject();
    // The new station is the third on the second page, after stations 29 and 30 on rows 74 and 76,
    // hence row 68 + 10 = 78. Its ground elevation is still shown, but it has no area.
    EXPECT_EQ(lacking[at('B', kPageRows + 10)].toDouble(), 100.0);
    EXPECT_EQ(lacking[at('C', kPageRows + 10)].toDouble(), 0.0);
    EXPECT_FALSE(lacking.contains(at('D', kPageRows + 10)));
}

// The run's messages, and the workbook's after them, stand over the window, also once a box has closed and
// left no window active.
TEST_P(QuantityTableWindowTest, TheRunsMessagesAndTheWorkbooksStandOverTheWindow)
{
    forgetArea(stationName(7), kStage1);
    frmHdmExcel &window = open();
    // The window starts out active, and the watcher below takes that away after a message.
    // Messages that sought their owner in the active window would then lose it from the second one
    // on.
    QApplication::setActiveWindow(&window);
    chooseByLineNames(window, stationName(30), kStage1, kGround, {kSoil});
    // With no program to open the file, the workbook is written but not shown, and a third message
    // tells where it is.
    DesktopUrls::instance().programsForFiles = false;
    // The flag lives in an object shared by all tests, so the guard restores it even when an
    // assertion leaves the test early.
    const auto programsBack = qScopeGuard([] { DesktopUrls::instance().programsForFiles = true; });
    messages.watch([](const Message &) { QApplication::setActiveWindow(nullptr); });
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::No);
    write(window.cmdHdmExcel);
    const QStringList texts = messages.texts();
    // Two messages come from station 7 during the run and one from the workbook after it. The
    // count is checked first because the lines below index the list.
    ASSERT_EQ(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[0], "桩号" + stationName(7) + "没有一期地面线 的面积");
    EXPECT_EQ(texts[1], stationName(7) + "的当前面积没有计算，是否中断制表？");
    EXPECT_TRUE(texts[2].startsWith("工作簿已写入 ")) << texts[2].toStdString();
    EXPECT_EQ(messages.owners(), (QList<QWidget *>{&window, &window, &window}));
}

// Printing the workbook prints the tables only, and it opens on the first of them; the user finds the file among
// the program's documents under the table's and the project's names.
TEST_P(QuantityTableWindowTest, WorkbooksShowOnlyTheirTablesAndLandInTheProgramsDocuments)
{
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Terravol"));
    // This test clicks the buttons itself: the write helper would hand in an application on the
    // temporary directory, and the folder chosen by the program is what is checked here.
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(2), kStage1, kGround, {kSoil, kRock});
    const std::pair<QPushButton *, QString> tables[] = {{window.cmdHdmExcel, QStringLiteral("土石方数量计算表 主线 ")},
                                                        {window.Command1, QStringLiteral("Norvel表 主线 ")}};
    for (const auto &[button, title] : tables) {
        SCOPED_TRACE(title.toStdString());
        DesktopUrls::instance().urls.clear();
        button->click();
        ASSERT_EQ(DesktopUrls::instance().urls.size(), 1);
        const QFileInfo file(DesktopUrls::instance().urls.first().toLocalFile());
        EXPECT_EQ(file.absolutePath(), folder);
        EXPECT_TRUE(file.fileName().startsWith(title)) << file.fileName().toStdString();
        const QJsonObject book = readWorkbookBack(file.filePath());
        // Both model sheets stay in the file, as the tables are built on them, but hidden. The
        // active sheet is the first ticked class.
        EXPECT_EQ(book[QStringLiteral("hidden")].toVariant().toStringList(), (QStringList{"sheet1", "sheet3"}));
        EXPECT_EQ(book[QStringLiteral("active")].toString(), kSoil);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// A range end of a numbering that a break opens, while the break rows cannot be read, is told as a database
// failure, not as a name that cannot be placed, and nothing is written.
TEST_P(QuantityTableWindowTest, ARangeEndWhoseBreaksCannotBeReadIsToldAsADatabaseFailure)
{
    // Added before the window opens so that it appears in the range lists. Its prefix AK differs
    // from the K of the other stations, so placing it needs the break rows.
    ASSERT_TRUE(StationsAndBreaks(db).addStation(project, QStringLiteral("AK0+000"), -20));
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(30), kStage1, kGround, {kSoil});
    choose(window.cbStaStart, QStringLiteral("AK0+000"));
    // Renamed only after the choices are made, so the failure falls into the run and not into
    // loading the window.
    ASSERT_TRUE(db.exec("ALTER TABLE DBBREAKSTATION RENAME TO DBBREAKSTATION_ELSEWHERE"));
    EXPECT_TRUE(write(window.cmdHdmExcel).isEmpty());
    EXPECT_EQ(messages.texts(), QStringList{kDatabaseErrorText});
    EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
    // Neither a file nor a workbook object may remain, which shows that the range is placed before
    // a workbook is begun.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(terravolMain().ExcelBook);
}

// The station exists and can be chosen, but its name holds no chainage. The refusal names it and,
// unlike the database failure, points the user to the name and the break table.
TEST_P(QuantityTableWindowTest, RefusesARangeWhoseEndCannotBePlacedAndWritesNothing)
{
    ASSERT_TRUE(StationsAndBreaks(db).addStation(project, QStringLiteral("起点"), -20));
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(30), kStage1, kGround, {kSoil});
    choose(window.cbStaStart, QStringLiteral("起点"));
    EXPECT_TRUE(write(window.cmdHdmExcel).isEmpty());
    EXPECT_EQ(messages.texts(), QStringList{"桩号 起点 无法换算为里程，请检查桩号名称或断链表"});
    EXPECT_TRUE(DesktopUrls::instance().urls.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(terravolMain().ExcelBook);
}

// A range whose rows cannot be read is told as every run of the quantities tells it, and no sheet is written.
TEST_P(QuantityTableWindowTest, ARangeThatCannotBeReadIsToldAsEveryRunTellsIt)
{
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(2), kStage1, kGround, {kSoil});
    // The window has already loaded its lists; from here on, reading the points of the range is
    // what fails.
    ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_POINT RENAME TO DBHDM_POINT_ELSEWHERE"));
    EXPECT_TRUE(write(window.cmdHdmExcel).isEmpty());
    ASSERT_EQ(messages.texts(), QStringList{kDatabaseErrorText});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
}

TEST_P(QuantityTableWindowTest, ReportsATemplateItCannotOpenAndAClassThatCannotNameASheet)
{
    // An empty directory given as the second argument, the place where the template is looked for.
    // The path in the message must therefore lead there.
    const QTemporaryDir noTemplate;
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(2), kStage1, kGround, {kSoil});
    DesktopUrls::instance().urls.clear();
    // Set by hand and clicked directly, because the write helper would replace this application
    // with one that finds its template.
    terravolMain().ExcelApp = std::make_shared<ExcelApplication>(dir.path(), noTemplate.path());
    window.cmdHdmExcel->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QDir(noTemplate.path()).filePath("hdmgcl.xltx")))
        << messages.texts().first().toStdString();
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_TRUE(DesktopUrls::instance().urls.isEmpty());
    window.close();

    messages.clear();
    ASSERT_TRUE(AreasAndClasses(db).addAreaType(QStringLiteral("土/石"), FillOrCut::Cut));
    // Opened again after the new class was stored, so that the class is in the list and can be
    // ticked.
    frmHdmExcel &reopened = open();
    chooseByLineNames(reopened, stationName(2), kStage1, kGround, {QStringLiteral("土/石")});
    const QJsonObject book = write(reopened.cmdHdmExcel);
    // The slash is replaced by an underscore in the sheet's name, and the table is written all the
    // same; the last message reports the replacement.
    EXPECT_EQ(sheetsOf(book), (QStringList{"土_石", "sheet1", "sheet3"}));
    // The class was never computed: its lookups say so station by station before the sheet's name is reported.
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(messages.texts().last(),
              "土石分类 土/石 不能用作工作表名称（工作表名称不能含有字符 /），其数量表写在工作表 土_石 中");
}

// A sheet whose cells cannot be written is told by its class, and the run goes on with the next class: it
// never takes the program down. Both are told in one message, with a reason the user can read.
TEST_P(QuantityTableWindowTest, ASheetThatCannotBeWrittenIsToldAndTheRunGoesOn)
{
    if (GetParam() == Engine::Server)
        GTEST_SKIP() << "the server keeps offsets below a billion metres";
    // The design line's inner offsets of K0+000.00 are finite, their sum, the roadbed width, is not.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DBHDM_POINT SET DISTANCE = DISTANCE * 2.5e307 WHERE LINE_ID = ?"),
                        {lineIds[stationName(0)][kDesign]}));
    // Each inner offset is now 6 * 2.5e307 = 1.5e308, still below the double limit of about
    // 1.8e308, while their sum of 3e308 overflows to infinity.
    frmHdmExcel &window = open();
    chooseByLineNames(window, stationName(2), kStage1, kGround, {kSoil, kRock});
    // Both classes use station 0, so both sheets fail. With no table left there is no workbook to
    // open, and the result is empty.
    EXPECT_TRUE(write(window.Command1).isEmpty());
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join('\n').toStdString();
    const QString reason = QStringLiteral("桩号 K0+000.00 的断面数据含有无穷大或无定义的数值，无法写出");
    // The failures are gathered during the run and told together at its end, with the count first
    // and then one line per class.
    EXPECT_EQ(messages.texts()[0], "以下 2 项未能完成:\n" + kSoil + ": " + reason + "\n" + kRock + ": " + reason);
    EXPECT_TRUE(window.isVisible());

    // An elevation that is no number, as an older build could store it, is named by its station too.
    messages.clear();
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DBHDM_POINT SET ELEVATION = ? WHERE LINE_ID = ?"),
                        {std::numeric_limits<double>::infinity(), lineIds[stationName(1)][kGround]}));
    // The standard table has no width column, so the changed offsets of station 0 do not stop it;
    // the infinite ground elevation of station 1 does.
    EXPECT_TRUE(write(window.cmdHdmExcel).isEmpty());
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts()[0].contains("桩号 K0+020.00 的断面数据含有无穷大或无定义的数值，无法写出"))
        << messages.texts()[0].toStdString();
}

// The window and the toolbar hand control to each other: opening disables the toolbar, and
// finishing enables it again and releases what the program holds of the workbook.
TEST_P(QuantityTableWindowTest, OpensFromTheToolbarAndGivesItBackWhenFinished)
{
    TerravolMain &m = terravolMain();
    m.DBConnected = m.ProjectReady = true;
    frmToolBars &toolbar = frmToolBars::instance();
    toolbar.clickKey(QStringLiteral("HdmExcel"));
    ASSERT_TRUE(frmHdmExcel::isLoaded());
    EXPECT_TRUE(frmHdmExcel::instance().isVisible());
    EXPECT_FALSE(toolbar.Toolbar1->isEnabled());
    // An application and a workbook are put in place without a run, so that the finish button has
    // something to release.
    m.ExcelApp = std::make_shared<ExcelApplication>(dir.path());
    m.ExcelBook = m.ExcelApp->addWorkbook(QStringLiteral("hdmgcl.xltx"));
    frmHdmExcel::instance().cmdFinish->click();
    EXPECT_FALSE(frmHdmExcel::isLoaded());
    EXPECT_TRUE(toolbar.Toolbar1->isEnabled());
    EXPECT_FALSE(m.ExcelBook);
    EXPECT_FALSE(m.ExcelApp);
}

// Each TEST_P above runs once for every engine listed, with the engine's name as part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Engines, QuantityTableWindowTest, bothEngines(), engineName);

// A range of more stations than a sheet has rows for is refused whole, before any station is looked up.
TEST(QuantityTableRun, RefusesATableBeyondTheLastRowOfASheet)
{
    // This test stands outside the fixture, so it makes its own database and needs no window or
    // lines. The stations have names and chainages only.
    ScratchProjectDatabase scratch(Engine::Desktop);
    Database db;
    ASSERT_TRUE(db.open(scratch.connectString()));
    ContractsAndProjects catalog(db);
    const qint64 project = *catalog.addProject(*catalog.addContract("一标"), "长线");
    // The first page takes 30 stations and each later one 29 new ones, since it repeats the last
    // of the page before: 30 + 15,419 * 29 = 447,181. Those 15,420 pages fill 1,048,560 rows, and
    // the 16 left up to 1,048,576 cannot hold another page.
    constexpr int stations = 447182; // one more than 15,420 pages of 68 rows hold
    {
        Transaction work(db);
        BulkInsert rows(db, QStringLiteral("DBSTATION"),
                        {QStringLiteral("PROJECT_ID"), QStringLiteral("STATION_NAME"), QStringLiteral("STATION")});
        // Stations lie one metre apart, so the index serves as chainage too. Inserting this many
        // rows singly would be slow, hence the bulk insert in one transaction.
        for (int i = 0; i < stations; ++i)
            ASSERT_FALSE(rows.add({project, MeterToStaName(QStringLiteral("K"), i), double(i)}).isError());
        // Checked before the commit, so a failed insert ends the test instead of leaving a shorter
        // range that might fit on the sheet.
        ASSERT_FALSE(rows.finish().isError());
        ASSERT_TRUE(work.commit());
    }
    // The message recorder is shared with the other tests and is not reset by a fixture here, so
    // earlier messages are cleared by hand.
    ScriptedMessages &messages = ScriptedMessages::instance();
    messages.clear();
    QuantityTableRun run(db, project, TableKind::Standard,
                         {QStringLiteral("K0+000.00"),
                          MeterToStaName(QStringLiteral("K"), stations - 1),
                          true,
                          kStage1,
                          kGround,
                          {},
                          {},
                          {kSoil},
                          {},
                          {}},
                         WindowMessages(nullptr, messages));
    // The range must be placed before write, which works on the stations found for it. Placing
    // succeeds: it is the table's length that is refused, not the range ends.
    ASSERT_TRUE(run.placeRange());
    QString error;
    const std::unique_ptr<Workbook> book = Workbook::load(QStringLiteral(TERRAVOL_PROGRAM_DIR "/hdmgcl.xltx"), error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(run.write(*book), nullptr);
    // A single message also shows that no station was looked up: none of them has a line, and each
    // lookup would have reported that.
    EXPECT_EQ(messages.texts(), QStringList{"土方 的数量表超出工作表的最大行数 1048576"});
    // The class's sheet must not exist either, so the refusal comes before the model page is
    // copied.
    EXPECT_FALSE(book->sheet(kSoil));
}

} // namespace
} // namespace terravol::test
