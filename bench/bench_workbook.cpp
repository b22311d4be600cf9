// Writes the standard quantity table of 5,000 stations for 3 area types, page by page from the template,
// through the workbook layer, and the same cells, formats, merges and page set-up with libxlsxwriter.
// Before timing, both files are read back by openpyxl and every written cell compared with what was written.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QProcess>
#include <QString>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/workbook/Workbook.h"

namespace {

constexpr int kStations = 5000;
constexpr int kPageRows = 68;
constexpr int kPageStations = 30;
const char *const kTypes[] = {"土方", "石方", "淤泥"};

struct Station
{
    std::string name;
    double previous, current, area, volume; // volume: from the station before
};

const std::vector<Station> &stations()
{
    static const std::vector<Station> all = [] {
        std::vector<Station> list;
        for (int i = 0; i < kStations; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "K%d+%03d.00", i * 20 / 1000, i * 20 % 1000);
            const double area = 10.0 + (i % 37) * 0.731;
            const double before = list.empty() ? 0.0 : list.back().area;
            list.push_back({name, 100.0 + i * 0.013, 101.2 + i * 0.011, area, (area + before) / 2 * 20});
        }
        return list;
    }();
    return all;
}

// The page walk: 30 stations a page, each page opening with the last station of the page before.
template<typename Page, typename StationRow, typename Total>
void walkPages(Page page, StationRow station, Total total)
{
    const auto &list = stations();
    for (int p = 0, first = 0;; ++p, first += kPageStations - 1) {
        const int top = p * kPageRows;
        page(top);
        double sum = 0;
        for (int i = 0; i < kPageStations && first + i < kStations; ++i) {
            const bool segment = i > 0;
            station(top + 6 + 2 * i, list[first + i], segment);
            if (segment)
                sum += list[first + i].volume;
        }
        total(top, sum);
        if (first + kPageStations >= kStations)
            return;
    }
}

const QString kRange = QStringLiteral("K0+000.00 ~ K99+980.00");

void layer(const QString &templatePath, const QString &out)
{
    QString error;
    auto book = terravol::Workbook::load(templatePath, error);
    terravol::Worksheet *model = book->sheet(QStringLiteral("sheet1"));
    for (const char *type : kTypes) {
        const QString name = QString::fromUtf8(type);
        model->setText(4, 4, name);
        model->setText(4, 5, name);
        terravol::Worksheet &sheet = book->insertSheet(name, *model);
        sheet.setColumnWidth(QStringLiteral("A:A"), 18);
        sheet.setColumnWidth(QStringLiteral("B:C"), 12);
        sheet.setColumnWidth(QStringLiteral("D:E"), 16);
        walkPages([&](int top) {
            model->copyRows(1, kPageRows, sheet, top + 1);
            sheet.setText(top + 3, 2, kRange);
        },
                  [&](int row, const Station &s, bool segment) {
                      sheet.setText(row, 1, QString::fromStdString(s.name));
                      sheet.setNumber(row, 2, s.previous);
                      sheet.setNumber(row, 3, s.current);
                      sheet.setNumber(row, 4, s.area);
                      if (segment)
                          sheet.setNumber(row - 1, 5, s.volume);
                  },
                  [&](int top, double sum) {
                      sheet.setNumber(top + 66, 5, sum);
                      sheet.setText(top + 68, 2, QStringLiteral("张工"));
                      sheet.setText(top + 68, 4, QStringLiteral("李工"));
                  });
    }
    if (!book->save(out, error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
}

// The page model of the template, written cell by cell.
struct Formats
{
    lxw_format *title, *label, *value, *heading, *station, *elevation, *quantity, *totalLabel, *total, *unit;
};

Formats makeFormats(lxw_workbook *book)
{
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

void writePageModel(lxw_worksheet *ws, const Formats &f, int top, const char *type)
{
    const auto row = [top](int r) { return lxw_row_t(top + r - 1); };
    for (int r = 1; r <= kPageRows; ++r) {
        const double height = r == 1 ? 28 : r == 2 || r == 67 ? 6 : r == 5 ? 28 : r == 66 ? 20 : r <= 4 || r == 68 ? 18 : 9.75;
        worksheet_set_row(ws, row(r), height, nullptr);
    }
    worksheet_merge_range(ws, row(1), 0, row(1), 4, "路基土石方数量表", f.title);
    worksheet_write_string(ws, row(3), 0, "桩号范围：", f.label);
    worksheet_merge_range(ws, row(3), 1, row(3), 2, "", f.value);
    worksheet_merge_range(ws, row(3), 3, row(3), 4, "单位：m、m²、m³", f.unit);
    worksheet_merge_range(ws, row(4), 0, row(5), 0, "桩  号", f.heading);
    worksheet_merge_range(ws, row(4), 1, row(4), 2, "中桩高程（m）", f.heading);
    const char *headings[] = {"上期", "本期", "面积（m²）", "数量（m³）"};
    for (int c = 1; c <= 4; ++c)
        worksheet_write_string(ws, row(5), lxw_col_t(c), headings[c - 1], f.heading);
    worksheet_write_string(ws, row(4), 3, type, f.heading);
    worksheet_write_string(ws, row(4), 4, type, f.heading);
    lxw_format *const columns[] = {f.station, f.elevation, f.elevation, f.quantity};
    for (int r = 6; r <= 64; r += 2)
        for (int c = 0; c < 4; ++c)
            worksheet_merge_range(ws, row(r), lxw_col_t(c), row(r + 1), lxw_col_t(c), "", columns[c]);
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

void libxlsxwriter(const std::string &out)
{
    lxw_workbook *book = workbook_new(out.c_str());
    const Formats f = makeFormats(book);
    const std::string range = kRange.toStdString();
    for (const char *type : kTypes) {
        lxw_worksheet *ws = workbook_add_worksheet(book, type);
        worksheet_set_column(ws, 0, 0, 18, nullptr);
        worksheet_set_column(ws, 1, 2, 12, nullptr);
        worksheet_set_column(ws, 3, 4, 16, nullptr);
        worksheet_set_paper(ws, 9);
        worksheet_set_portrait(ws);
        worksheet_set_margins(ws, 0.7, 0.7, 0.55, 0.65);
        worksheet_center_horizontally(ws);
        worksheet_set_footer(ws, "&C第 &P 页  共 &N 页");
        std::vector<lxw_row_t> breaks;
        walkPages([&](int top) {
            writePageModel(ws, f, top, type);
            worksheet_write_string(ws, lxw_row_t(top + 2), 1, range.c_str(), f.value);
            breaks.push_back(lxw_row_t(top + kPageRows));
        },
                  [&](int row, const Station &s, bool segment) {
                      worksheet_write_string(ws, lxw_row_t(row - 1), 0, s.name.c_str(), f.station);
                      worksheet_write_number(ws, lxw_row_t(row - 1), 1, s.previous, f.elevation);
                      worksheet_write_number(ws, lxw_row_t(row - 1), 2, s.current, f.elevation);
                      worksheet_write_number(ws, lxw_row_t(row - 1), 3, s.area, f.quantity);
                      if (segment)
                          worksheet_write_number(ws, lxw_row_t(row - 2), 4, s.volume, f.quantity);
                  },
                  [&](int top, double sum) {
                      worksheet_write_number(ws, lxw_row_t(top + 65), 4, sum, f.total);
                      worksheet_write_string(ws, lxw_row_t(top + 67), 1, "张工", f.value);
                      worksheet_write_string(ws, lxw_row_t(top + 67), 3, "李工", f.value);
                  });
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        std::fprintf(stderr, "libxlsxwriter failed\n");
}

const QString kTemplate = QStringLiteral(TERRAVOL_TEMPLATE);

void BM_WorkbookLayer(benchmark::State &state)
{
    const QString out = QDir::temp().filePath(QStringLiteral("bench_workbook_layer.xlsx"));
    for (auto _ : state)
        layer(kTemplate, out);
}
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
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

// Every cell the page walk writes on one type's sheet: the range, the type names, the stations, the
// volumes, the page totals and the signatures.
using CellKey = std::tuple<std::string, int, int>; // sheet, row, column (1-based)
using CellValue = std::variant<std::string, double>;

std::map<CellKey, CellValue> writtenCells()
{
    std::map<CellKey, CellValue> cells;
    const std::string range = kRange.toStdString();
    for (const char *type : kTypes) {
        const auto set = [&](int row, int column, CellValue value) { cells[{type, row, column}] = std::move(value); };
        walkPages([&](int top) {
            set(top + 3, 2, range);
            set(top + 4, 4, std::string(type));
            set(top + 4, 5, std::string(type));
        },
                  [&](int row, const Station &s, bool segment) {
                      set(row, 1, s.name);
                      set(row, 2, s.previous);
                      set(row, 3, s.current);
                      set(row, 4, s.area);
                      if (segment)
                          set(row - 1, 5, s.volume);
                  },
                  [&](int top, double sum) {
                      set(top + 66, 5, sum);
                      set(top + 68, 2, std::string("张工"));
                      set(top + 68, 4, std::string("李工"));
                  });
    }
    return cells;
}

// The cells of the type sheets of a workbook as openpyxl reads them.
std::map<CellKey, CellValue> readBack(const std::string &path)
{
    const char *script = "import sys, openpyxl\n"
                         "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                         "for name in sys.argv[2:]:\n"
                         "    for row in book[name].iter_rows():\n"
                         "        for cell in row:\n"
                         "            if cell.value is None: continue\n"
                         "            kind = 'n' if isinstance(cell.value, (int, float)) else 's'\n"
                         "            print(name, cell.row, cell.column, kind, repr(cell.value) if kind == 'n' else cell.value, sep='\\t')\n";
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(script), QString::fromStdString(path)};
    for (const char *type : kTypes)
        arguments << QString::fromUtf8(type);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    python.waitForFinished(-1);
    std::map<CellKey, CellValue> cells;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 5)
            continue;
        const CellKey key{fields[0].toStdString(), fields[1].toInt(), fields[2].toInt()};
        if (fields[3] == "n")
            cells[key] = fields[4].toDouble();
        else
            cells[key] = fields[4].toStdString();
    }
    if (cells.empty())
        std::fprintf(stderr, "openpyxl read nothing from %s: %s\n", path.c_str(), python.readAllStandardError().constData());
    return cells;
}

bool sameValue(const CellValue &a, const CellValue &b)
{
    if (a.index() != b.index())
        return false;
    if (const double *number = std::get_if<double>(&a))
        return std::fabs(*number - std::get<double>(b)) <= 1e-12 * std::max(1.0, std::fabs(*number));
    return a == b;
}

// Both files hold every written cell as written.
bool sameWrittenCells(const std::string &layerPath, const std::string &yardstickPath)
{
    const auto expected = writtenCells();
    const auto layerCells = readBack(layerPath), yardstickCells = readBack(yardstickPath);
    int wrong = 0;
    for (const auto &[key, value] : expected) {
        for (const auto *cells : {&layerCells, &yardstickCells}) {
            const auto found = cells->find(key);
            if (found == cells->end() || !sameValue(found->second, value))
                ++wrong;
        }
    }
    std::printf("%zu written cells on %zu type sheets, read back from both files: %d differ\n", expected.size(),
                std::size(kTypes), wrong);
    return wrong == 0;
}

int main(int argc, char **argv)
{
    const std::string layerFile = QDir::temp().filePath(QStringLiteral("bench_workbook_check_layer.xlsx")).toStdString();
    const std::string yardstickFile = QDir::temp().filePath(QStringLiteral("bench_workbook_check_libxlsxwriter.xlsx")).toStdString();
    layer(kTemplate, QString::fromStdString(layerFile));
    libxlsxwriter(yardstickFile);
    if (!sameWrittenCells(layerFile, yardstickFile))
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times["BM_WorkbookLayer"];
    const double yardstick = reporter.times["BM_Libxlsxwriter"];
    if (ours > 0 && yardstick > 0)
        std::printf("medians of 5 runs: workbook layer %.0f ms, libxlsxwriter %.0f ms, ratio %.2f (aim: at most 3)\n", ours,
                    yardstick, ours / yardstick);
    return 0;
}
