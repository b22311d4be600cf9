// The point window on a generated project (5,000 stations, five lines of 40 to 60 points each), on a desktop
// file and on the server, each beside its yardstick in the same run:
//   - 200 station choices spread over the project, each showing the station's ground line in the grid, against
//     the bare queries that fetch the same rows (the station, its line type names, its line and the line's
//     points) through plain prepared statements;
//   - edits of a line of 1,000 points: a height typed and Enter to the next point (the row is written), Enter on
//     the last point (a point appended), a point deleted in the middle (the rest renumbered), the grid left (the
//     heights derived over the whole line), against a bare UPDATE and re-read of one point.
// Every figure is the median of seven runs; both sides' rows are checked equal first. The settings go to a
// temporary folder.
//   build/bin/bench_point_window                               the desktop file
//   scripts/with-test-server.sh build/bin/bench_point_window   and the server on loopback
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "Harness.h"
#include "ProjectGenerator.h"
#include "core/LineTypeNames.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "platform/messages/MessageService.h"
#include "sections/frmPoint.h"
#include "support/GridTyping.h"
#include "support/ScratchDatabase.h"
#include "ui/DataGrid.h"
#include "ui/TerravolMain.h"

namespace {

using namespace terravol;
using bench::fail;

// The heading in main spells out "median of 7" and the row labels spell out 200 and 1,000, so a
// change to one of these constants needs the printed text changed too.
constexpr int kRuns = 7;
constexpr int kChoices = 200;
// The edits below address rows 300, 400, 401 and 500 of this line, so it must stay longer than
// that.
constexpr int kLongLine = 1000;

void report(const char *engine, const char *what, double ours, double yardstick)
{
    // The widths line up with the heading in main: nine characters and " ms" fill its 12, six and
    // the "x" its 7. A ratio above 1 means the window took longer than the bare queries.
    std::printf("%-8s %-52s %9.3f ms  %9.3f ms  %6.2fx\n", engine, what, ours, yardstick, ours / yardstick);
}

void reportAlone(const char *engine, const char *what, double ours)
{
    std::printf("%-8s %-52s %9.3f ms\n", engine, what, ours);
}

// The statement belongs to the connection of db and must not outlive it. Forward-only has to be
// set before the statement is prepared and run.
QSqlQuery prepared(Database &db, const char *sql)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (!q.prepare(QString::fromLatin1(sql)))
        fail(q.lastError().text());
    return q;
}

// Binds the values by position and copies the first `columns` fields of each row. An UPDATE is run
// with 0 columns: it has no rows to step through, so the list comes back empty.
QList<QVariantList> run(QSqlQuery &q, const QVariantList &values, int columns)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        fail(q.lastError().text());
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row.append(q.value(c));
        rows.append(row);
    }
    // Releases the result set but keeps the statement prepared, so the next call only binds and
    // executes.
    q.finish();
    return rows;
}

// The rows the window shows for a station, read by bare prepared statements on a connection of their own.
class BareQueries
{
public:
    // All four statements are prepared here, once, so a timed choice pays only for binding,
    // running and fetching. The type names are ordered by type id because they are compared with
    // the combo box entry by entry; the point id settles the order of points that share an
    // ORDER_ID.
    BareQueries(Database &db, qint64 projectId, qint64 groundType)
        : m_project(projectId), m_groundType(groundType),
          m_station(prepared(db, "SELECT STATION_ID FROM DBSTATION WHERE PROJECT_ID = ? AND STATION_NAME = ?")),
          m_types(prepared(db, "SELECT LINE_NAME FROM DBLINE_TYPE WHERE LINE_TYPE_ID IN "
                               "(SELECT LINE_TYPE_ID FROM DBHDM_LINE WHERE STATION_ID = ?) ORDER BY LINE_TYPE_ID")),
          m_line(prepared(db, "SELECT LINE_ID FROM DBHDM_LINE WHERE STATION_ID = ? AND LINE_TYPE_ID = ?")),
          m_points(prepared(db, "SELECT DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, DELTA "
                                "FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID, DBHDM_POINT_ID"))
    {}

    struct Shown
    {
        QStringList lineTypes;
        QList<QVariantList> points;
    };

    // Each query feeds the next: name to station id, then station and ground type to line id, then
    // line id to points. QList::value gives an invalid QVariant where there is no row; it is bound
    // as NULL, which equals nothing in SQL, so an unknown station or one without a ground line
    // ends in empty lists and not in an index out of range.
    Shown station(const QString &name)
    {
        const QVariant station = run(m_station, {m_project, name}, 1).value(0).value(0);
        Shown shown;
        for (const QVariantList &row : run(m_types, {station}, 1))
            shown.lineTypes.append(row[0].toString());
        const QVariant line = run(m_line, {station, m_groundType}, 1).value(0).value(0);
        shown.points = run(m_points, {line}, 7);
        return shown;
    }

private:
    qint64 m_project;
    qint64 m_groundType;
    QSqlQuery m_station, m_types, m_line, m_points;
};

// Brings the window's contents into the same form as BareQueries::station. The cells are compared
// by position, so the grid's columns must come in the order of the seven columns selected for
// m_points.
BareQueries::Shown shownBy(frmPoint &window)
{
    BareQueries::Shown shown;
    for (int i = 0; i < window.cbLine_name->count(); ++i)
        shown.lineTypes.append(window.cbLine_name->itemText(i));
    const GridModel *model = test::gridModelOf(window.DataGrid1);
    for (int row = 0; row < model->rowCount(); ++row) {
        QVariantList values;
        for (int column = 0; column < model->columnCount(); ++column)
            values.append(model->index(row, column).data(Qt::EditRole));
        shown.points.append(values);
    }
    return shown;
}

// Numbers compared as the grid offers them for editing.
QList<QVariantList> asEditTexts(const QList<QVariantList> &rows)
{
    QList<QVariantList> texts;
    for (const QVariantList &row : rows) {
        QVariantList values;
        // Fifteen significant digits hide the last-bit noise of doubles: 0.30000000000000004 and
        // 0.3 both become "0.3". NULL becomes an empty text, so it stays different from a stored
        // 0, which becomes "0".
        for (const QVariant &value : row)
            values.append(value.isNull() ? QString() : QString::number(value.toDouble(), 'g', 15));
        texts.append(values);
    }
    return texts;
}

// The index serves both as the row in the combo box and as the position in generated.stationNames,
// so the two must be in the same order; stationChoices compares the rows at each index it uses.
void choose(frmPoint &window, int index)
{
    window.cbStation_name->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so it
    // is emitted by hand. The pending events are then handled inside the measured time.
    emit window.cbStation_name->activated(index);
    QCoreApplication::processEvents();
}

// A first pass, not timed, compares both sides at every chosen station; only then are the same
// choices timed, without the cost of collecting and comparing the window's rows.
void stationChoices(const char *engine, frmPoint &window, Database &bareDb, const bench::GeneratedProject &generated)
{
    QList<int> choices;
    const int stations = int(generated.stationNames.size());
    // With 5,000 stations the indexes run 0, 2919, 838, 3757 and so on. 7919 shares no factor with
    // 5,000, so the 200 choices are all different.
    for (int i = 0; i < kChoices; ++i)
        choices.append((i * 7919) % stations); // spread over the project, not in order
    // The first generated line type has to be the ground line, since the window is required to
    // show GroundLineName after each choice.
    BareQueries bare(bareDb, generated.projectId, generated.lineTypeIds.first());
    for (const int index : choices) {
        choose(window, index);
        const BareQueries::Shown ours = shownBy(window);
        const BareQueries::Shown theirs = bare.station(generated.stationNames[index]);
        if (ours.lineTypes != theirs.lineTypes || asEditTexts(ours.points) != asEditTexts(theirs.points)
            || window.cbLine_name->currentText() != QString::fromUtf8(GroundLineName))
            fail(QStringLiteral("the window shows other rows than the bare queries at ")
                 + generated.stationNames[index]);
    }
    const double oursMs = bench::medianMs(kRuns, [&] {
        for (const int index : choices)
            choose(window, index);
    });
    const double bareMs = bench::medianMs(kRuns, [&] {
        for (const int index : choices)
            bare.station(generated.stationNames[index]);
    });
    report(engine, "200 station choices shown in the grid", oursMs, bareMs);
    reportAlone(engine, "  one choice, window", oursMs / kChoices);
}

// A line of 1,000 points of a line type of its own at one station, with its centre point.
QString addLongLine(Database &db, const bench::GeneratedProject &generated, int stationIndex)
{
    LinesAndPoints lines(db);
    const QString type = QStringLiteral("千点线");
    const qint64 typeId = lines.addLineType(type).valueOr(0);
    const QVariant station =
        db.query(QStringLiteral("SELECT STATION_ID FROM DBSTATION WHERE PROJECT_ID = ? AND STATION_NAME = ?"),
                 {generated.projectId, generated.stationNames[stationIndex]})
            .value_or(DbRows{QSqlRecord()})
            .first()
            .value(0);
    const qint64 line = lines.addLine(station.toLongLong(), typeId, type, QDateTime(QDate(2024, 5, 1), {})).valueOr(0);
    Transaction work(db);
    for (int i = 0; i < kLongLine; ++i) {
        // Distances run from -50.0 at i = 0 to 49.9 at i = 999. At i = 500 the product is exactly
        // 0, so the comparison with 0 is exact and that one point gets type 1.
        const double distance = (i - kLongLine / 2) * 0.1;
        // Heights repeat every 37 points between 100.000 and 100.036; the last value of each point
        // is its height above 100.
        const double elevation = 100 + 0.001 * (i % 37);
        if (!lines.addPoint({0, i, line, distance == 0 ? 1 : 0, distance, elevation, elevation - 100}))
            fail(db.lastError().text);
    }
    if (!work.commit())
        fail(db.lastError().text);
    return type;
}

// Enters a height as a user would: the cell is made current, its editor opened, the text replaced
// and Enter pressed in the editor.
void typeHeight(frmPoint &window, int row, const QString &text)
{
    DataGrid *grid = window.DataGrid1;
    const QModelIndex cell = grid->model()->index(row, test::gridModelOf(grid)->columnOf(QStringLiteral("ELEVATION")));
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    // The open editor is found through the keyboard focus, which Qt reports only while a window of
    // the program is active; onEngine activates the window for this.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor)
        fail(QStringLiteral("no editor opened"));
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// The steps share one line and run in this order: heights are typed first, while row and ORDER_ID
// still agree, then points are appended, then deleted, and the numbering is checked last.
void longLineEdits(const char *engine, frmPoint &window, Database &bareDb, const bench::GeneratedProject &generated)
{
    const int stationIndex = 2500;
    // The line is stored before its station is chosen, so that the choice finds it among the
    // station's line types.
    const QString type = addLongLine(bareDb, generated, stationIndex);
    choose(window, stationIndex);
    const int typeIndex = window.cbLine_name->findText(type);
    window.cbLine_name->setCurrentIndex(typeIndex);
    emit window.cbLine_name->activated(typeIndex);
    const GridModel *model = test::gridModelOf(window.DataGrid1);
    // Generated lines have 40 to 60 points, so a count of 1,000 shows that the grid has switched
    // to the long line.
    if (model->rowCount() != kLongLine)
        fail(QStringLiteral("the long line shows %1 points").arg(model->rowCount()));
    const qint64 lineId = model->value(0, QStringLiteral("LINE_ID")).toLongLong();

    // Counts up through all the steps, so each height differs from the one before (90.01, 90.02
    // and so on) and every run has a real change to write.
    int typed = 0;
    const auto typedHeight = [&] {
        ++typed;
        return QString::number(90 + typed * 0.01, 'f', 2);
    };
    // Written when Enter moves on to the next point: the UPDATE and the re-read of that row.
    const double typingMs = bench::medianMs(kRuns, [&] { typeHeight(window, 400, typedHeight()); });
    const QVariant stored = bareDb
                                .query(QStringLiteral("SELECT ELEVATION FROM DBHDM_POINT WHERE LINE_ID = ? AND "
                                                      "ORDER_ID = 400"),
                                       {lineId})
                                ->first()
                                .value(0);
    // The check takes the last value of the counter, whatever the number of runs. Comparing at two
    // decimals keeps binary rounding out of it.
    if (QString::number(stored.toDouble(), 'f', 2) != QString::number(90 + typed * 0.01, 'f', 2))
        fail(QStringLiteral("the typed height was not stored"));

    QSqlQuery update = prepared(bareDb, "UPDATE DBHDM_POINT SET ELEVATION = ? WHERE DBHDM_POINT_ID = ?");
    QSqlQuery reread =
        prepared(bareDb, "SELECT DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, "
                         "DELTA FROM DBHDM_POINT WHERE DBHDM_POINT_ID = ?");
    // A different point from the one typed at row 400. The bare statements write it directly in
    // the database, past the grid.
    const qint64 key = model->key(401);
    const double bareMs = bench::medianMs(kRuns, [&] {
        run(update, {90 + (++typed) * 0.01, key}, 0);
        run(reread, {key}, 7);
    });
    report(engine, "1,000-point line: a height typed, Enter writes it", typingMs, bareMs);

    // The second function prepares a run by typing a height at row 300, which leaves the focus in
    // the grid; only the move of the focus to the station box is timed.
    const double leavingMs = bench::medianMs(
        kRuns, [&] { window.cbStation_name->setFocus(); }, [&] { typeHeight(window, 300, typedHeight()); });
    reportAlone(engine, "1,000-point line: grid left, heights derived", leavingMs);

    const double appendMs = bench::medianMs(
        kRuns, [&] { QTest::keyClick(window.DataGrid1, Qt::Key_Return); },
        [&] {
            // Read anew for each run, because each Enter adds a point: row 999 the first time,
            // 1000 the next.
            const int last = model->rowCount() - 1;
            window.DataGrid1->setFocus();
            window.DataGrid1->setCurrentIndex(window.DataGrid1->model()->index(last, model->columnOf("ELEVATION")));
        });
    reportAlone(engine, "1,000-point line: Enter on the last point appends", appendMs);

    // Row 500 is made current again before each click, so each run removes a point from the middle
    // and about half of the line has to be renumbered.
    const double deleteMs = bench::medianMs(
        kRuns, [&] { window.cmdDelRecord->click(); }, [&] { window.DataGrid1->goToRow(500); });
    reportAlone(engine, "1,000-point line: a point deleted, the rest renumbered", deleteMs);
    const QList<DbRows::value_type> numbers =
        bareDb.query(QStringLiteral("SELECT ORDER_ID FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID"), {lineId})
            .value_or(DbRows());
    // Sorted numbers must equal their positions, so both a gap and a duplicate are caught: 0, 1,
    // 1, 3 fails at position 2.
    for (int i = 0; i < numbers.size(); ++i)
        if (numbers[i].value(0).toInt() != i)
            fail(QStringLiteral("the line is not numbered 0 to n-1 after the deletes"));
}

void onEngine(test::Engine engine)
{
    const char *name = engine == test::Engine::Desktop ? "desktop" : "server";
    // Declared before db, so that db is destroyed first and no longer uses the scratch database
    // when that goes.
    test::ScratchProjectDatabase scratch(engine);
    Database db;
    const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(scratch, db);
    if (!generated)
        fail(generated.error().text);

    // The shared state starts afresh for each engine, and the connection and current project are
    // set before the window is created or shown.
    TerravolMain::reset();
    TerravolMain &m = terravolMain();
    m.ConnectString = scratch.connectString();
    m.CurLineTypeName = QString::fromUtf8(GroundLineName);
    if (const SettingsSaveError unsaved = saveCurrentProjectSetting(generated->projectId, generated->contractId); unsaved.isError())
        bench::fail(unsaved.text());
    {
        frmPoint &window = frmPoint::instance();
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        stationChoices(name, window, db, *generated);
        longLineEdits(name, window, db, *generated);
    }
    // The window is deleted while its database still exists, and the second engine does not meet
    // the window of the first. The block above ends the reference to it beforehand.
    delete &frmPoint::instance();
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which chooses its screen platform when it is constructed.
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    const bench::ScratchSettings settings;
    bench::SilentMessages quiet;
    MessageService::install(&quiet);

    std::printf("%-8s %-52s %12s  %12s  %7s\n", "engine", "what (median of 7)", "ours", "yardstick", "ratio");
    onEngine(test::Engine::Desktop);
    if (test::testServerConfigured())
        onEngine(test::Engine::Server);
    else
        std::printf("server   skipped: no test server (run through scripts/with-test-server.sh)\n");
    // The message service was given a pointer to a local object, so it is detached before that
    // object is destroyed at the end of main.
    MessageService::install(nullptr);
    return 0;
}
