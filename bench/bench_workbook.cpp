// Writes the standard quantity table of 5,000 stations for 3 area types, page by page from the template,
// through the workbook layer, and the same cells, formats, merges and page set-up with libxlsxwriter. Each
// side plans its pages inside its timing, and both deflate at zlib's normal level. Before timing, both files
// are read back by openpyxl and every written cell compared with the plan.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "Harness.h"
#include "core/QuantityTable.h"
#include "platform/workbook/SheetPlanWriter.h"
#include "platform/workbook/Workbook.h"
#include "WorkbookCells.h"

namespace {

constexpr int kStations = 5000;
// The row numbers up to 68 spelled out in writePageModel and formatOf are positions on a page of
// this many rows, so they have to change together with it.
constexpr int kPageRows = terravol::TablePageRows;
const char *const kTypes[] = {"土方", "石方", "淤泥"};

// Every 20 m, with the elevations of both lines and one area type's area.
const std::vector<terravol::StandardTableRow> &stations()
{
    // Built on the first call, which the check in main makes, so generating the stations stays out
    // of the timings.
    static const std::vector<terravol::StandardTableRow> all = [] {
        std::vector<terravol::StandardTableRow> list;
        for (int i = 0; i < kStations; ++i) {
            char name[32];
            // Kilometres come from the quotient and metres from the remainder: i = 51 lies at 1020
            // m and gives K1+020.00.
            std::snprintf(name, sizeof name, "K%d+%03d.00", i * 20 / 1000, i * 20 % 1000);
            list.push_back({name, i * 20.0, 10.0 + (i % 37) * 0.731, 100.0 + i * 0.013, 101.2 + i * 0.011});
        }
        return list;
    }();
    return all;
}

// The second text is the name of the last station, i = 4999 at 99,980 m, so it depends on
// kStations.
const terravol::TableTexts kTexts{"K0+000.00", "K99+980.00", "张工", "李工"};

terravol::SheetPlan plan(const char *type)
{
    return terravol::planStandardSheet(type, stations(), kTexts, [](const std::string &) { return false; });
}

// Loads the template anew on each call and plans each sheet here, so both costs count in the
// measured time.
void layer(const QString &templatePath, const QString &out)
{
    QString error;
    auto book = terravol::Workbook::load(templatePath, error);
    for (const char *type : kTypes)
        terravol::writeSheetPlan(*book, plan(type), error);
    if (!book->save(out, error))
        terravol::bench::fail(error);
}

// The page model of the template, written cell by cell.
struct Formats
{
    // The workbook owns these formats and frees them in workbook_close; the pointers are good only
    // until then.
    lxw_format *title, *label, *value, *heading, *station, *elevation, *quantity, *totalLabel, *total, *unit;
};

Formats makeFormats(lxw_workbook *book)
{
    // A null number format leaves the cell with the general one. The two align calls do not undo
    // each other, because the library keeps horizontal and vertical alignment apart.
    const auto make = [book](bool bordered, int align, const char *number, bool bold, double size) {
        lxw_format *f = workbook_add_format(book);
        format_set_font_name(f, "宋体");
        format_set_font_size(f, size);
        if (bold)
            format_set_bold(f);
        if (bordered)
            format_set_border(f, LXW_BORDER_THIN);
        format_set_align(f, uint8_t(align));
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (number)
            format_set_num_format(f, number);
        return f;
    };
    Formats f{};
    f.title = make(false, LXW_ALIGN_CENTER, nullptr, true, 16);
    f.label = make(false, LXW_ALIGN_RIGHT, nullptr, false, 10);
    f.value = make(false, LXW_ALIGN_LEFT, nullptr, false, 10);
    f.heading = make(true, LXW_ALIGN_CENTER, nullptr, true, 10);
    format_set_text_wrap(f.heading);
    f.station = make(true, LXW_ALIGN_CENTER, "@", false, 10);
    f.elevation = make(true, LXW_ALIGN_CENTER, "0.000", false, 10);
    f.quantity = make(true, LXW_ALIGN_RIGHT, "0.000", false, 10);
    format_set_indent(f.quantity, 1);
    f.totalLabel = make(true, LXW_ALIGN_CENTER, nullptr, true, 10);
    f.total = make(true, LXW_ALIGN_RIGHT, "0.000", true, 10);
    format_set_indent(f.total, 1);
    f.unit = make(false, LXW_ALIGN_RIGHT, nullptr, false, 10);
    return f;
}

// Lays out one page's heights, merges, labels and empty formatted cells; the planned values are
// written over them afterwards. top is the zero-based sheet row of the page's first row.
void writePageModel(lxw_worksheet *ws, const Formats &f, int top, const char *type)
{
    // Turns a page row counted from 1 into the library's zero-based sheet row: with top = 68, page
    // row 1 becomes 68, the 69th row of the sheet.
    const auto row = [top](int r) { return lxw_row_t(top + r - 1); };
    for (int r = 1; r <= kPageRows; ++r) {
        // The order of the tests matters: rows 1, 2 and 5 are taken first, so r <= 4 is left with
        // rows 3 and 4. The body rows 6 to 65 fall through to 9.75, and a merged pair of them is
        // 19.5 high.
        const double height = r == 1              ? 28
                              : r == 2 || r == 67 ? 6
                              : r == 5            ? 28
                              : r == 66           ? 20
                              : r <= 4 || r == 68 ? 18
                                                  : 9.75;
        worksheet_set_row(ws, row(r), height, nullptr);
    }
    worksheet_merge_range(ws, row(1), 0, row(1), 4, "路基土石方数量表", f.title);
    worksheet_write_string(ws, row(3), 0, "桩号范围：", f.label);
    // An empty text still gives the whole merged range its format. The value goes later into its
    // first cell, the way the library provides for filling a merged range.
    worksheet_merge_range(ws, row(3), 1, row(3), 3, "", f.value);
    worksheet_write_string(ws, row(3), 4, "单位：m、m²、m³", f.unit);
    worksheet_merge_range(ws, row(4), 0, row(5), 0, "桩  号", f.heading);
    worksheet_merge_range(ws, row(4), 1, row(4), 2, "中桩高程（m）", f.heading);
    const char *headings[] = {"上期", "本期", "面积（m²）", "数量（m³）"};
    for (int c = 1; c <= 4; ++c)
        worksheet_write_string(ws, row(5), lxw_col_t(c), headings[c - 1], f.heading);
    worksheet_write_string(ws, row(4), 3, type, f.heading);
    worksheet_write_string(ws, row(4), 4, type, f.heading);
    lxw_format *const columns[] = {f.station, f.elevation, f.elevation, f.quantity};
    // Rows 6 to 65 form 30 pairs, 6-7 up to 64-65, one pair for each station's name, elevations
    // and area.
    for (int r = 6; r <= 64; r += 2)
        for (int c = 0; c < 4; ++c)
            worksheet_merge_range(ws, row(r), lxw_col_t(c), row(r + 1), lxw_col_t(c), "", columns[c]);
    // The quantity column is shifted by one row, so that its 29 merged pairs, 7-8 up to 63-64,
    // each straddle two neighbouring stations. Rows 6 and 65 are left over as single cells.
    worksheet_write_blank(ws, row(6), 4, f.quantity);
    for (int r = 7; r <= 63; r += 2)
        worksheet_merge_range(ws, row(r), 4, row(r + 1), 4, "", f.quantity);
    worksheet_write_blank(ws, row(65), 4, f.quantity);
    worksheet_merge_range(ws, row(66), 0, row(66), 3, "本页合计", f.totalLabel);
    worksheet_write_blank(ws, row(66), 4, f.total);
    worksheet_write_string(ws, row(68), 0, "制表：", f.label);
    worksheet_write_blank(ws, row(68), 1, f.value);
    worksheet_write_string(ws, row(68), 2, "复核：", f.label);
    worksheet_write_blank(ws, row(68), 3, f.value);
}

// The plans, made once for the check of both files.
const std::vector<terravol::SheetPlan> &plans()
{
    // Serves the comparison only; the timed functions call plan themselves so that planning is
    // part of what they measure. The order is that of kTypes, which sameWrittenCells relies on
    // when it uses one index for both.
    static const std::vector<terravol::SheetPlan> all = [] {
        std::vector<terravol::SheetPlan> list;
        for (const char *type : kTypes)
            list.push_back(plan(type));
        return list;
    }();
    return all;
}

// Writing a cell replaces its format as well as its value, so the format the page model gave that
// place has to be passed again or the borders and number format would be lost.
lxw_format *formatOf(const Formats &f, const terravol::CellWrite &cell)
{
    // Reduces the sheet row to a page row from 1 to kPageRows: with 68 rows, sheet row 134 gives
    // 133 % 68 + 1 = 66, the total row, and row 136 gives 68 instead of 0.
    const int row = (cell.row - 1) % kPageRows + 1;
    if (row == 3 || row == 68)
        return f.value;
    if (row == 66)
        return f.total;
    return cell.column == 1 ? f.station : cell.column <= 3 ? f.elevation : f.quantity;
}

void libxlsxwriter(const std::string &out)
{
    lxw_workbook *book = workbook_new(out.c_str());
    const Formats f = makeFormats(book);
    for (std::size_t t = 0; t < std::size(kTypes); ++t) {
        const char *type = kTypes[t];
        const terravol::SheetPlan sheetPlan = plan(type);
        lxw_worksheet *ws = workbook_add_worksheet(book, type);
        worksheet_set_column(ws, 0, 0, 18, nullptr);
        worksheet_set_column(ws, 1, 2, 12, nullptr);
        worksheet_set_column(ws, 3, 4, 16, nullptr);
        worksheet_set_paper(ws, 9);
        worksheet_set_portrait(ws);
        // In inches, in the order left, right, top, bottom.
        worksheet_set_margins(ws, 0.7, 0.7, 0.55, 0.65);
        worksheet_center_horizontally(ws);
        worksheet_set_footer(ws, "&C第 &P 页  共 &N 页");
        std::vector<lxw_row_t> breaks;
        for (int first : sheetPlan.pageRows) {
            // The page model has to come before the cells: merging writes every cell of its range
            // and would blank values already there.
            writePageModel(ws, f, first - 1, type);
            // A break is given as the number of rows above it: the page starting at row 1 yields
            // 68, a break between rows 68 and 69.
            breaks.push_back(lxw_row_t(first - 1 + kPageRows));
        }
        for (const terravol::CellWrite &cell : sheetPlan.cells) {
            const auto row = lxw_row_t(cell.row - 1);
            const auto column = lxw_col_t(cell.column - 1);
            if (const auto *text = std::get_if<std::string>(&cell.value))
                worksheet_write_string(ws, row, column, text->c_str(), formatOf(f, cell));
            else
                worksheet_write_number(ws, row, column, std::get<double>(cell.value), formatOf(f, cell));
        }
        // The library reads the array up to a zero, so without this entry it would run past the
        // end. No real break can be zero, as the smallest is kPageRows.
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    // Closing assembles and compresses the file, so it belongs inside the timing. It also frees
    // the book with its sheets and formats, so nothing may use them after this.
    if (workbook_close(book) != LXW_NO_ERROR)
        terravol::bench::fail(QStringLiteral("libxlsxwriter failed"));
}

const QString kTemplate = QStringLiteral(TERRAVOL_TEMPLATE);

void BM_WorkbookLayer(benchmark::State &state)
{
    const QString out = QDir::temp().filePath(QStringLiteral("bench_workbook_layer.xlsx"));
    for (auto _ : state)
        layer(kTemplate, out);
}
// The five repetitions are what the median is taken from, and the last line printed by main names
// that number. Both benchmarks need the same time unit for their ratio to hold.
BENCHMARK(BM_WorkbookLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Libxlsxwriter(benchmark::State &state)
{
    const std::string out = QDir::temp().filePath(QStringLiteral("bench_workbook_libxlsxwriter.xlsx")).toStdString();
    for (auto _ : state)
        libxlsxwriter(out);
}
BENCHMARK(BM_Libxlsxwriter)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median time per run so that the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        // The base class still prints the usual table; without this call the results would not
        // appear.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

using terravol::bench::readCells;
using terravol::bench::sameValue;

std::map<terravol::bench::CellKey, terravol::CellValue> readBack(const std::string &path)
{
    return readCells(path, std::vector<std::string>(std::begin(kTypes), std::end(kTypes)));
}

// Both files hold every cell of the plans as planned.
bool sameWrittenCells(const std::string &layerPath, const std::string &yardstickPath)
{
    const auto layerCells = readBack(layerPath), yardstickCells = readBack(yardstickPath);
    std::size_t written = 0;
    int differing = 0;
    for (std::size_t t = 0; t < std::size(kTypes); ++t) {
        for (const terravol::CellWrite &cell : plans()[t].cells) {
            ++written;
            // Each file is counted by itself, so a cell that is wrong in both adds 2 to differing.
            // Only planned cells are looked up; headings and labels of the page model are not
            // compared.
            for (const auto *cells : {&layerCells, &yardstickCells}) {
                const auto found = cells->find({kTypes[t], cell.row, cell.column});
                // A missing cell counts as differing, and the short circuit keeps found from being
                // dereferenced when it is the end iterator.
                differing += found == cells->end() || !sameValue(found->second, cell.value);
            }
        }
    }
    std::printf("%zu written cells on %zu sheets, read back from both files: %d differ\n", written, std::size(kTypes),
                differing);
    return differing == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString layerFile = QDir::temp().filePath(QStringLiteral("bench_workbook_check_layer.xlsx"));
    const QString yardstickFile = QDir::temp().filePath(QStringLiteral("bench_workbook_check_libxlsxwriter.xlsx"));
    // The check writes to files of its own and runs before the benchmark options are read, so a
    // filter on the command line does not skip it. Any difference ends the program with 1 before
    // anything is timed.
    layer(kTemplate, layerFile);
    libxlsxwriter(yardstickFile.toStdString());
    if (!sameWrittenCells(layerFile.toStdString(), yardstickFile.toStdString()))
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times["BM_WorkbookLayer"];
    const double yardstick = reporter.times["BM_Libxlsxwriter"];
    // Indexing the map yields 0 for a benchmark that did not run, for instance one filtered out;
    // the ratio is then left out, which also avoids dividing by zero.
    if (ours > 0 && yardstick > 0)
        std::printf("medians of 5 runs: workbook layer %.0f ms, libxlsxwriter %.0f ms, ratio %.2f (aim: at most 3)\n",
                    ours, yardstick, ours / yardstick);
    return 0;
}
