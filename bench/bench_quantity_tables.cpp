// The standard and the Norvel table of a generated project (5,000 stations, 3 soil/rock classes, areas
// stored) written end to end from the database, as the table window's buttons write them: the end names
// placed, the range read, every station looked up, the pages planned and the workbook made from the template
// and saved. The yardstick in the same run: the bare queries that read the same rows, plus libxlsxwriter
// writing the same sheets (every cell, format, merge, row height, width and page break that a reader finds in
// ours). Both files are read back by openpyxl and compared cell by cell before anything is timed. The limit in
// the same run: the same reads through the engine's own client library, and our workbook's very parts
// deflated at the same level into a file (checked to hold the same parts).
// Each time is the fastest, median and slowest of five runs; the peak is the memory a run adds to what the
// process held before it.
//   build/bin/bench_quantity_tables [DIR]                            the desktop file (DIR keeps the workbooks)
//   scripts/with-test-server.sh build/bin/bench_quantity_tables      and the server on loopback
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "Harness.h"
#include "NativeLimits.h"
#include "ProjectGenerator.h"
#include "WorkbookCells.h"
#include "core/LineTypeNames.h"
#include "platform/messages/MessageService.h"
#include "platform/workbook/Workbook.h"
#include "quantities/QuantityTableRun.h"
#include "support/ScratchDatabase.h"

namespace {

using namespace terravol;
using bench::fail;

constexpr int kRuns = 5;
const QString kTemplate = QStringLiteral(TERRAVOL_TEMPLATE);

// One sheet as a reader finds it, for libxlsxwriter to write again.
struct Style
{
    // The reader reports top and bottom as border names; formatOf looks only at whether they are
    // empty. Every other field is carried over as read.
    QString numberFormat, font, top, bottom, horizontal;
    double size = 11;
    bool bold = false, wrap = false;
    // Makes Style a key of the map in replayOf. All eight fields take part: one left out would let
    // two styles that differ only in it share an index, and the second would be written with the
    // first one's look.
    bool operator<(const Style &o) const
    {
        return std::tie(numberFormat, font, top, bottom, horizontal, size, bold, wrap)
               < std::tie(o.numberFormat, o.font, o.top, o.bottom, o.horizontal, o.size, o.bold, o.wrap);
    }
};

struct ReplayCell
{
    int row, column; // from 0
    int style;       // -1: none
    // Without hasValue the cell is written as a blank that carries only its format. With it,
    // isText chooses between text and number, and the other of the two is left empty or zero.
    bool hasValue, isText;
    std::string text;
    double number;
};

struct ReplaySheet
{
    std::string name;
    std::vector<ReplayCell> cells;
    std::vector<std::array<int, 4>> merges; // first row, first column, last row, last column, from 0
    // Keyed by row and by column, both counted from 0, as libxlsxwriter takes them.
    std::vector<std::pair<int, double>> heights, widths;
    std::vector<lxw_row_t> breaks; // ending with 0
    int paper = 9;
    bool landscape = false;
    double margin = 0.7;
    std::string footer;
};

// Splits a reference such as AB12 into its row and column from 0. Letters count as digits from 1
// to 26: A gives 1, then B gives 1 * 26 + 2 = 28, so the column is 27 and the row 11. The letters
// must be capitals, and the row comes first in the answer.
std::pair<int, int> rowAndColumn(const QString &reference)
{
    int column = 0, i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].unicode() - 'A' + 1);
    return {reference.mid(i).toInt() - 1, column - 1};
}

// The sheets of the written workbook, as tests/platform/dump_workbook.py prints them.
std::vector<ReplaySheet> replayOf(const QString &path, const QStringList &names, std::vector<Style> &styles)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TERRAVOL_TEST_SOURCE_DIR "/platform/dump_workbook.py"), path});
    // Waits without a time limit, since a large workbook takes the script long to read; the whole
    // output is then parsed at once.
    python.waitForFinished(-1);
    const QJsonObject data = QJsonDocument::fromJson(python.readAllStandardOutput()).object()["data"].toObject();
    // The index in styles of each style met so far. It lives outside the sheet loop, so sheets
    // with the same style share one entry and one format.
    std::map<Style, int> known;
    std::vector<ReplaySheet> sheets;
    for (const QString &name : names) {
        const QJsonObject sheet = data[name].toObject();
        ReplaySheet replay;
        replay.name = name.toStdString();
        const QJsonObject cells = sheet["cells"].toObject(), formats = sheet["styles"].toObject();
        // A cell can have a value without a style, or a style without a value, so both key lists
        // are joined. A cell with both appears twice in the joined list and must be kept once, or
        // it would be written twice.
        QStringList references = cells.keys() + formats.keys();
        references.removeDuplicates();
        for (const QString &reference : references) {
            ReplayCell cell{};
            std::tie(cell.row, cell.column) = rowAndColumn(reference);
            cell.style = -1;
            if (formats.contains(reference)) {
                const QJsonArray f = formats[reference].toArray();
                // The script lists a style's parts in another order than Style declares them,
                // hence the jumping indices. A change to the fields' order or to the script's list
                // has to be followed here.
                const Style style{f[0].toString(), f[3].toString(), f[4].toString(), f[5].toString(),
                                  f[6].toString(), f[2].toDouble(), f[1].toBool(),   f[7].toBool()};
                // emplace leaves a known style alone and answers its entry either way, so the
                // index is the old one or the next free one. With two styles known, a third gets
                // index 2, because the size is taken before the insertion.
                cell.style = known.emplace(style, int(known.size())).first->second;
                // The index equals the size only when the style is new, and pushing it then keeps
                // styles[index] in step with the map. This relies on the caller handing in an
                // empty list.
                if (cell.style == int(styles.size()))
                    styles.push_back(style);
            }
            // A reference known only from its style gives an undefined value here, which counts as
            // no value just as a null does.
            const QJsonValue value = cells[reference];
            cell.hasValue = !value.isUndefined() && !value.isNull();
            cell.isText = value.isString();
            cell.text = value.toString().toStdString();
            cell.number = value.toDouble();
            replay.cells.push_back(cell);
        }
        // Each merge is a pair of corners: A1:C2 becomes first row 0, first column 0, last row 1,
        // last column 2.
        for (const QJsonValue merge : sheet["merges"].toArray()) {
            const QStringList ends = merge.toString().split(':');
            const auto [r1, c1] = rowAndColumn(ends[0]);
            const auto [r2, c2] = rowAndColumn(ends[1]);
            replay.merges.push_back({r1, c1, r2, c2});
        }
        const QJsonObject heights = sheet["heights"].toObject(), widths = sheet["widths"].toObject();
        // The keys are row numbers from 1 held as text, so "5" becomes row 4.
        for (auto it = heights.begin(); it != heights.end(); ++it)
            replay.heights.push_back({it.key().toInt() - 1, it.value().toDouble()});
        // The key is a bare column letter, so a row is added to make it a reference: C becomes C1,
        // column 2. The width in the file includes cell padding that libxlsxwriter adds by itself
        // to the width it is given, so it is taken off first: 10.7109375 becomes 10.
        for (auto it = widths.begin(); it != widths.end(); ++it)
            replay.widths.push_back({rowAndColumn(it.key() + "1").second, it.value().toDouble() - 0.7109375});
        for (const QJsonValue row : sheet["breaks"].toArray())
            replay.breaks.push_back(lxw_row_t(row.toInt()));
        // libxlsxwriter takes the breaks without a count and stops at the 0. A sheet without
        // breaks holds just this 0, so there is still something to point to.
        replay.breaks.push_back(0);
        const QJsonArray print = sheet["print"].toArray();
        replay.paper = print[0].toInt();
        replay.landscape = print[1].toString() == QLatin1String("landscape");
        replay.margin = print[2].toDouble();
        // The code &C puts the text that follows into the centre of the footer.
        replay.footer = "&C" + print[3].toString().toStdString();
        sheets.push_back(std::move(replay));
    }
    return sheets;
}

// Builds one format from a style. The workbook owns it, so it must not be freed here nor used
// after the workbook is closed.
lxw_format *formatOf(lxw_workbook *book, const Style &style)
{
    lxw_format *f = workbook_add_format(book);
    format_set_font_name(f, style.font.toUtf8().constData());
    format_set_font_size(f, style.size);
    if (style.bold)
        format_set_bold(f);
    // General is what a new format already has, so only other number formats are set.
    if (style.numberFormat != QLatin1String("General"))
        format_set_num_format(f, style.numberFormat.toUtf8().constData());
    // Style holds no left or right border, so the sides follow the top one: a cell with a top
    // border gets three thin lines. The bottom is decided on its own below.
    if (!style.top.isEmpty()) {
        format_set_top(f, LXW_BORDER_THIN);
        format_set_left(f, LXW_BORDER_THIN);
        format_set_right(f, LXW_BORDER_THIN);
    }
    if (!style.bottom.isEmpty())
        format_set_bottom(f, LXW_BORDER_THIN);
    if (style.horizontal == QLatin1String("center"))
        format_set_align(f, LXW_ALIGN_CENTER);
    else if (style.horizontal == QLatin1String("right"))
        format_set_align(f, LXW_ALIGN_RIGHT);
    else if (style.horizontal == QLatin1String("left"))
        format_set_align(f, LXW_ALIGN_LEFT);
    // Vertical alignment is kept apart from horizontal in the format, so this second call does not
    // undo the one above. It applies to every style, since Style does not record it.
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (style.wrap)
        format_set_text_wrap(f);
    return f;
}

void libxlsxwriter(const std::string &out, const std::vector<ReplaySheet> &sheets, const std::vector<Style> &styles)
{
    lxw_workbook *book = workbook_new(out.c_str());
    std::vector<lxw_format *> formats;
    // One format for each style, in the same order, so that a cell's style index also finds its
    // format.
    for (const Style &style : styles)
        formats.push_back(formatOf(book, style));
    const auto format = [&formats](int style) { return style < 0 ? nullptr : formats[style]; };
    for (const ReplaySheet &sheet : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(book, sheet.name.c_str());
        for (const auto &[column, width] : sheet.widths)
            worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), width, nullptr);
        for (const auto &[row, height] : sheet.heights)
            worksheet_set_row(ws, lxw_row_t(row), height, nullptr);
        worksheet_set_paper(ws, uint8_t(sheet.paper));
        if (sheet.landscape)
            worksheet_set_landscape(ws);
        // The arguments are left, right, top and bottom, in inches. Only the side margin comes
        // from our file; the top and bottom are fixed here.
        worksheet_set_margins(ws, sheet.margin, sheet.margin, 0.55, 0.65);
        worksheet_center_horizontally(ws);
        // One page wide and, with 0, as many pages high as the rows need.
        worksheet_fit_to_pages(ws, 1, 0);
        worksheet_set_footer(ws, sheet.footer.c_str());
        // The C function takes a pointer that is not const but only reads the list, so the cast
        // changes nothing in the sheet.
        worksheet_set_h_pagebreaks(ws, const_cast<lxw_row_t *>(sheet.breaks.data()));
        // The merges are laid down empty and without a format before the cells, so that the values
        // and formats written afterwards are the ones that stand.
        for (const auto &[r1, c1, r2, c2] : sheet.merges)
            worksheet_merge_range(ws, lxw_row_t(r1), lxw_col_t(c1), lxw_row_t(r2), lxw_col_t(c2), "", nullptr);
        for (const ReplayCell &cell : sheet.cells) {
            const auto row = lxw_row_t(cell.row);
            const auto column = lxw_col_t(cell.column);
            // A blank keeps the format of an empty cell, such as its borders. libxlsxwriter
            // ignores a blank that has no format either.
            if (!cell.hasValue)
                worksheet_write_blank(ws, row, column, format(cell.style));
            else if (cell.isText)
                worksheet_write_string(ws, row, column, cell.text.c_str(), format(cell.style));
            else
                worksheet_write_number(ws, row, column, cell.number, format(cell.style));
        }
    }
    // Closing is what writes the file and frees the workbook with its formats, so failures to
    // write show up here and nothing of the book may be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR)
        fail(QStringLiteral("libxlsxwriter could not write ") + QString::fromStdString(out));
}

// The reads of a table: each statement with its values.
QList<std::pair<QString, QVariantList>> tableReads(qint64 project, double from, double to)
{
    // Both ends belong to the range. A statement using this must call DBSTATION s and bind
    // project, from and to in that order; the condition comes after any others, so these are its
    // only placeholders.
    const QString inRange = QStringLiteral(" s.PROJECT_ID = ? AND s.STATION >= ? AND s.STATION <= ?");
    // The break stations are read for the whole project and the two type lists without any
    // condition. The other statements reach their rows through joins up to the station, which
    // alone knows the project and the chainage.
    const QList<std::pair<QString, QVariantList>> reads = {
        {QStringLiteral("SELECT STATION_NAME2, STATION FROM DBBREAKSTATION WHERE PROJECT_ID = ? ORDER BY "
                        "STATION_NAME2"),
         {project}},
        {QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE"), {}},
        {QStringLiteral("SELECT AREA_TYPE_ID, AREA_TYPE_NAME, FILL_CUT_ID FROM DBAREA_TYPE ORDER BY FILL_CUT_ID"), {}},
        {QStringLiteral("SELECT s.STATION_ID, s.PROJECT_ID, s.STATION_NAME, s.STATION FROM DBSTATION s WHERE")
             + inRange + QStringLiteral(" ORDER BY s.STATION, s.STATION_ID"),
         {project, from, to}},
        {QStringLiteral("SELECT l.LINE_ID, l.STATION_ID, l.LINE_TYPE_ID, l.LINE_NAME, l.LINE_DATE FROM DBHDM_LINE l "
                        "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE")
             + inRange + QStringLiteral(" ORDER BY l.LINE_ID"),
         {project, from, to}},
        {QStringLiteral(
             "SELECT p.LINE_ID, p.POINT_TYPE_ID, p.DISTANCE, p.ELEVATION FROM DBHDM_POINT p JOIN DBHDM_LINE "
             "l ON l.LINE_ID = p.LINE_ID JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE "
             "p.POINT_TYPE_ID >= 1 AND p.POINT_TYPE_ID <= 5 AND")
             + inRange,
         {project, from, to}},
        {QStringLiteral("SELECT a.DBHDM_AREA_ID, a.LINE_ID, a.LINE_PRE_ID, a.CUT_AREA, a.FILL_AREA FROM DBHDM_AREA a "
                        "JOIN DBHDM_LINE l ON l.LINE_ID = a.LINE_ID JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID "
                        "WHERE")
             + inRange + QStringLiteral(" ORDER BY a.DBHDM_AREA_ID"),
         {project, from, to}},
        {QStringLiteral("SELECT sa.SUBAREA_ID, sa.DBHDM_AREA_ID, sa.AREA_TYPE_ID, sa.AREA_RATIO, sa.SUBAREA FROM "
                        "DBHDM_SUBAREA sa JOIN DBHDM_AREA a ON a.DBHDM_AREA_ID = sa.DBHDM_AREA_ID JOIN DBHDM_LINE l "
                        "ON l.LINE_ID = a.LINE_ID JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE")
             + inRange + QStringLiteral(" ORDER BY sa.SUBAREA_ID"),
         {project, from, to}},
    };
    return reads;
}

// The rows the table reads, by plain prepared statements on the same connection, every value touched.
double bareQueries(Database &db, qint64 project, double from, double to)
{
    // Counts the values that are not null; asking for each one makes the driver hand it over.
    double touched = 0;
    for (const auto &[sql, values] : tableReads(project, from, to)) {
        QSqlQuery q(db.connection());
        // Spares Qt from keeping rows already passed; it has to be set before the statement is
        // prepared.
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant &value : values)
            q.addBindValue(value);
        if (!q.exec())
            fail(sql);
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                touched += q.value(c).isNull() ? 0 : 1;
    }
    return touched;
}

// The limit of a table: the same reads through the engine's own client library, every value touched, and our
// workbook's very bytes deflated at the same level into a file.
void limit(Database &db, qint64 project, double from, double to, const bench::ZipParts &parts, const QString &out)
{
    // The same list of statements as bareQueries, so that the two differ only in the way to the
    // database.
    for (const auto &[sql, values] : tableReads(project, from, to))
        bench::touchRows(db, sql, values);
    // The parts were unpacked beforehand, so no cell is turned into markup here: only compressing
    // and writing count.
    bench::writeZip(out, parts, 6);
}

struct Measured
{
    bench::Spread ms;
    double peakMb = 0;
};

// The peak is taken after the timed runs, by calling the work again, so measuring memory does not
// disturb the times. The work must therefore be repeatable and overwrite its own output.
Measured measured(const std::function<void()> &work)
{
    return {bench::spreadMs(kRuns, work), bench::peakMb(work)};
}

// Both ratios divide our median by the other's: 300 ms against 200 ms prints 1.50x, so more than 1
// means we are slower.
void report(const char *engine, const char *table, const Measured &ours, const Measured &yardstick, double queries,
            const Measured &limit)
{
    std::printf("%-8s %-9s %5.0f/%5.0f/%5.0f ms %5.1f MB   %5.0f ms %5.1f MB (queries %4.0f ms) %5.2fx   "
                "%5.0f/%5.0f/%5.0f ms %5.1f MB %5.2fx\n",
                engine, table, ours.ms.min, ours.ms.median, ours.ms.max, ours.peakMb, yardstick.ms.median,
                yardstick.peakMb, queries, ours.ms.median / yardstick.ms.median, limit.ms.min, limit.ms.median,
                limit.ms.max, limit.peakMb, ours.ms.median / limit.ms.median);
    // Shows the line at once even when the output goes to a file or a pipe, as the next table can
    // take long.
    std::fflush(stdout);
}

void benchEngine(test::Engine engine, const QDir &dir)
{
    const char *engineName = engine == test::Engine::Desktop ? "desktop" : "server";
    // Declared before the connection, so it is destroyed after it.
    test::ScratchProjectDatabase scratch(engine);
    Database db;
    const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(scratch, db);
    if (!generated)
        fail(generated.error().text);
    // These names serve twice: as the classes chosen for the table and as the names of the sheets
    // read back from both files.
    const QStringList types{QStringLiteral("填方"), QStringLiteral("土方"), QStringLiteral("石方")};
    // The first and last stations span the whole project, the same range the yardstick and the
    // limit get as chainages.
    const TableChoices choices{generated->stationNames.first(),
                               generated->stationNames.last(),
                               true,
                               QStringLiteral("施工线1"),
                               QString::fromUtf8(GroundLineName),
                               {},
                               {},
                               types,
                               QStringLiteral("张工"),
                               QStringLiteral("李工")};
    for (const TableKind kind : {TableKind::Standard, TableKind::Norvel}) {
        const char *table = kind == TableKind::Standard ? "standard" : "Norvel";
        const QString oursFile = dir.filePath(QStringLiteral("%1-%2-ours.xlsx").arg(engineName, table));
        const QString yardstickFile = dir.filePath(QStringLiteral("%1-%2-libxlsxwriter.xlsx").arg(engineName, table));
        // Loads the template and places the range anew each time, so no run profits from what an
        // earlier one prepared.
        const auto ours = [&] {
            QuantityTableRun run(db, generated->projectId, kind, choices, WindowMessages(nullptr));
            if (!run.placeRange())
                fail(QStringLiteral("the range cannot be placed"));
            QString error;
            const std::unique_ptr<Workbook> book = Workbook::load(kTemplate, error);
            if (!book || !run.write(*book) || !book->save(oursFile, error))
                fail(error);
        };
        // Run once before any timing, because the replay and the comparison need the finished
        // file.
        ours();
        std::vector<Style> styles;
        // Done outside the yardstick, which thus gets its cells ready in memory and pays neither
        // for reading them back nor for working them out.
        const std::vector<ReplaySheet> sheets = replayOf(oursFile, types, styles);
        // The rows queried are thrown away and the sheets come from the replay: the sum stands for
        // reading the data plus writing the file.
        const auto yardstick = [&] {
            bareQueries(db, generated->projectId, generated->chainages.first(), generated->chainages.last());
            libxlsxwriter(yardstickFile.toStdString(), sheets, styles);
        };
        yardstick();

        std::vector<std::string> names;
        for (const QString &type : types)
            names.push_back(type.toStdString());
        const auto oursCells = bench::readCells(oursFile.toStdString(), names);
        const auto yardstickCells = bench::readCells(yardstickFile.toStdString(), names);
        // The loop below walks only our cells, so a cell found only in the other file would go
        // unseen. Starting at 1 when the counts differ catches it: with 100 cells against 101, all
        // of ours may match and the result is still 1.
        int differing = oursCells.size() == yardstickCells.size() ? 0 : 1;
        for (const auto &[key, value] : oursCells) {
            const auto found = yardstickCells.find(key);
            // The test for a missing cell comes first, so the value is compared only when there is
            // one. Either case adds 1.
            differing += found == yardstickCells.end() || !bench::sameValue(found->second, value);
        }
        std::printf("%s %s table: %zu cells on %lld sheets in each file, read back: %d differ\n", engineName, table,
                    oursCells.size(), qsizetype(types.size()), differing);
        if (differing)
            fail(QStringLiteral("the two files differ"));
        const Measured oursMeasured = measured(ours);
        // Taken from the file our last run left, so the limit compresses what was just measured.
        const bench::ZipParts parts = bench::zipParts(oursFile);
        const QString limitFile = dir.filePath(QStringLiteral("%1-%2-limit.xlsx").arg(engineName, table));
        const auto atTheLimit = [&] {
            limit(db, generated->projectId, generated->chainages.first(), generated->chainages.last(), parts,
                  limitFile);
        };
        atTheLimit();
        // Compares the unpacked parts rather than the files' bytes, before the limit is timed.
        if (bench::zipParts(limitFile) != parts)
            fail(QStringLiteral("the limit wrote other parts"));
        const Measured yardstickMeasured = measured(yardstick);
        // The yardstick's queries once more on their own, to show how much of its time they take.
        const double queries = bench::medianMs(kRuns, [&] {
            bareQueries(db, generated->projectId, generated->chainages.first(), generated->chainages.last());
        });
        report(engineName, table, oursMeasured, yardstickMeasured, queries, measured(atTheLimit));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Installed by address, so it has to outlive all the work below; here it lasts until main
    // returns.
    bench::SilentMessages noMessages;
    MessageService::install(&noMessages);
    // A folder given on the command line keeps the workbooks, to compare them with another build's.
    QTemporaryDir scratch;
    // Without an argument the workbooks go to the temporary folder, which is removed with its
    // contents when main ends.
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path());
    std::printf("engine   table     ours (min/median/max, peak)   yardstick (median, peak, of which the queries) "
                "ratio   limit (min/median/max, peak) ours/limit\n");
    benchEngine(test::Engine::Desktop, dir);
    // The server is measured only when one has been set up for the run; otherwise a line says that
    // it was skipped.
    if (test::testServerConfigured())
        benchEngine(test::Engine::Server, dir);
    else
        std::printf("server: skipped (run under scripts/with-test-server.sh)\n");
    return 0;
}
