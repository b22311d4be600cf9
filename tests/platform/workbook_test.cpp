/*
 * Fills sheets from the page models of a template, saves the workbook and compares it with what a
 * separate reader returns as JSON. Expected values are gathered while they are written: put writes
 * a cell and notes it, writeStandardTable does so page by page, expectCells compares the notes,
 * and expectPageModelOnEveryPage checks that the rest of each page still equals its model. Further
 * tests cover sheet plans, sheet names, kept parts, escaped texts, failed saves and the
 * application object that saves and opens workbooks. Recorded messages, desktop URLs and
 * terravolMain are shared by the process, so several tests clear or reset them first.
 */
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <optional>

#include "platform/workbook/SheetPlanWriter.h"
#include "platform/workbook/Workbook.h"
#include "support/DesktopUrls.h"
#include "support/FaultMakers.h"
#include "support/ScriptedMessages.h"
#include "support/WorkbookReadBack.h"
#include "ui/ExcelApplication.h"
#include "ui/TerravolMain.h"

namespace terravol {
namespace {

const QString kTemplate = QStringLiteral(TERRAVOL_PROGRAM_DIR "/hdmgcl.xltx");
// Rows of one page in both page models. Page p, counted from 0, takes rows 68p + 1 to 68p + 68, so
// the second page begins at row 69.
constexpr int kPageRows = 68;

QJsonObject readBack(const QString &path)
{
    return test::readWorkbookBack(path);
}

// Gives a reference such as D72. The column is a single letter, so this reaches from A to Z.
QString cell(QChar column, int row)
{
    return QStringLiteral("%1%2").arg(column).arg(row);
}

using Cells = std::map<QString, QVariant>;

// Writes a cell and notes it for expectCells, but only once the write has succeeded. A failed
// assertion leaves this function alone; the caller goes on with its next cell.
void put(Worksheet &sheet, Cells &expected, QChar column, int row, const QVariant &value)
{
    // Columns count from 1: A is 1 and K is 11.
    const int columnNumber = column.unicode() - 'A' + 1;
    // The type held in the variant decides how the cell is stored, not what it looks like: " 12"
    // goes in as a text and 12.0 as a number.
    if (value.typeId() == QMetaType::QString)
        ASSERT_TRUE(sheet.setText(row, columnNumber, value.toString()));
    else
        ASSERT_TRUE(sheet.setNumber(row, columnNumber, value.toDouble()));
    expected[cell(column, row)] = value;
}

// Fills pages as the standard table does: 30 stations a page, the last station of a page opening the next.
// The type name stands in the page model when its pages are copied.
Cells writeStandardTable(Worksheet &pageModel, Worksheet &sheet, const QString &type, int stations,
                         const QString &maker)
{
    Cells expected;
    const QString range = QStringLiteral("K0+000.00 ~ K%1+000.00").arg(stations);
    // Each page holds 30 stations but moves on by 29, as its first repeats the last one of the
    // page before. 70 stations start pages at 0, 29 and 58, and the third ends the loop because 58
    // + 30 >= 70.
    for (int page = 0, first = 0;; ++page, first += 29) {
        const int top = page * kPageRows;
        pageModel.copyRows(1, kPageRows, sheet, top + 1);
        // The type is noted without being written here: it arrives in D4 and E4 with the copied
        // rows, so the caller must have set it in the page model before.
        expected[cell('D', top + 4)] = expected[cell('E', top + 4)] = type;
        put(sheet, expected, 'B', top + 3, range);
        double total = 0;
        for (int i = 0; i < 30 && first + i < stations; ++i) {
            const int station = first + i;
            // Stations take every second row, from 6 for the first to 64 for the thirtieth. The
            // row between two stations, 7 to 63, holds the volume of the interval that joins them.
            const int row = top + 6 + 2 * i;
            put(sheet, expected, 'A', row, QStringLiteral("K%1+000.00").arg(station));
            put(sheet, expected, 'B', row, 100.25 + station);
            put(sheet, expected, 'C', row, 101.5 + station);
            put(sheet, expected, 'D', row, 0.5 * station);
            // A page's first station has no volume above it. The interval before a repeated
            // station was counted on the previous page, so skipping it here keeps it from entering
            // two page totals.
            if (i > 0) {
                put(sheet, expected, 'E', row - 1, 7.5 * station);
                total += 7.5 * station;
            }
        }
        put(sheet, expected, 'E', top + 66, total);
        put(sheet, expected, 'B', top + 68, maker);
        put(sheet, expected, 'D', top + 68, QStringLiteral("李工"));
        // Tested after the page is filled, so even a table without stations gets one page.
        if (first + 30 >= stations)
            return expected;
    }
}

void expectCells(const QJsonObject &sheet, const Cells &expected)
{
    const QJsonObject cells = sheet[QStringLiteral("cells")].toObject();
    // Only the noted cells are compared; others on the sheet pass unseen here. JSON values are not
    // converted, so a number stored as a text reads as 0 and fails against any other expected
    // number.
    for (const auto &[reference, value] : expected) {
        if (value.typeId() == QMetaType::QString)
            EXPECT_EQ(cells[reference].toString(), value.toString()) << reference.toStdString();
        else
            EXPECT_DOUBLE_EQ(cells[reference].toDouble(), value.toDouble()) << reference.toStdString();
    }
}

// Every page of `sheet` carries the page model of `model`: its fixed texts, formats, merges, heights and breaks.
void expectPageModelOnEveryPage(const QJsonObject &model, const QJsonObject &sheet, const Cells &written, int pages,
                                QChar lastColumn)
{
    // Moves a reference down by splitting it at its first digit: E66 moved by 68 rows becomes
    // E134.
    const auto shifted = [](const QString &reference, int rows) {
        const qsizetype digits = reference.indexOf(QRegularExpression(QStringLiteral("\\d")));
        return reference.left(digits) + QString::number(reference.mid(digits).toInt() + rows);
    };
    const QJsonObject modelCells = model[QStringLiteral("cells")].toObject();
    const QJsonObject modelStyles = model[QStringLiteral("styles")].toObject();
    const QJsonObject cells = sheet[QStringLiteral("cells")].toObject();
    const QJsonObject styles = sheet[QStringLiteral("styles")].toObject();
    const QJsonArray merges = sheet[QStringLiteral("merges")].toArray();
    const QJsonObject heights = sheet[QStringLiteral("heights")].toObject();
    for (int page = 0; page < pages; ++page) {
        const int rows = page * kPageRows;
        for (int row = 1; row <= kPageRows; ++row) {
            // A row without a height in the model must have none on the page either, since two
            // undefined values compare equal and an undefined one differs from a number.
            EXPECT_EQ(heights[QString::number(row + rows)], model[QStringLiteral("heights")][QString::number(row)])
                << "row " << row + rows;
            for (QChar column = 'A'; column <= lastColumn; column = QChar(column.unicode() + 1)) {
                const QString reference = cell(column, row);
                EXPECT_EQ(styles[shifted(reference, rows)], modelStyles[reference])
                    << shifted(reference, rows).toStdString();
                // A written cell is spared only the comparison of its content. Its style, checked
                // above, must still be the model's, so writing a value may not change the format.
                if (!written.contains(shifted(reference, rows))) {
                    EXPECT_EQ(cells[shifted(reference, rows)], modelCells[reference])
                        << shifted(reference, rows).toStdString();
                }
            }
        }
        for (const QJsonValue merge : model[QStringLiteral("merges")].toArray()) {
            // Both ends of a merge move by the same number of rows; B3:E3 would be sought as
            // B71:E71 on the second page.
            const QStringList ends = merge.toString().split(QLatin1Char(':'));
            const QString moved = shifted(ends[0], rows) + QLatin1Char(':') + shifted(ends[1], rows);
            EXPECT_TRUE(merges.contains(moved)) << moved.toStdString();
        }
        // The last page has its break too: three pages break after rows 68, 136 and 204.
        EXPECT_TRUE(sheet[QStringLiteral("breaks")].toArray().contains(rows + kPageRows)) << "page " << page;
    }
    // With each moved merge found above, the equal count shows that no further merges were added.
    EXPECT_EQ(merges.size(), model[QStringLiteral("merges")].toArray().size() * pages);
    EXPECT_EQ(sheet[QStringLiteral("print")], model[QStringLiteral("print")]);
}

TEST(Workbook, TablesBuiltFromTheTemplateReadBackPageByPage)
{
    QString error;
    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book) << error.toStdString();
    // Sheets are found whatever the case of the name asked for. Both pointers are used after
    // further sheets are inserted, so insertSheet must leave the existing Worksheet objects where
    // they are.
    Worksheet *standard = book->sheet(QStringLiteral("SHEET1"));
    Worksheet *regional = book->sheet(QStringLiteral("sheet3"));
    ASSERT_TRUE(standard && regional);

    std::map<QString, Cells> expected;
    // The second table has no maker: its cell stays empty, as an empty text leaves it in a spreadsheet program.
    for (const auto &[type, stations, maker] : {std::tuple{QStringLiteral("土方"), 70, QStringLiteral("张工")},
                                                std::tuple{QStringLiteral("石方"), 5, QString()}}) {
        // Set in the page model before its rows are copied, so that each page brings the type
        // along. The model ends up with the second type, 石方; the pages of 土方 still pass because D4
        // and E4 are among their noted cells, whose content is not compared with the model.
        standard->setText(4, 4, type);
        standard->setText(4, 5, type);
        // The new sheet goes in front of the one given, which is why 土方 and 石方 both stand before
        // sheet1 in the list read back.
        Worksheet &sheet = book->insertSheet(type, *standard);
        for (const auto &[columns, width] : {std::pair{"A:A", 18.0}, {"B:C", 12.0}, {"D:E", 16.0}})
            ASSERT_TRUE(sheet.setColumnWidth(QString::fromLatin1(columns), width));
        expected[sheet.name()] = writeStandardTable(*standard, sheet, type, stations, maker);
    }
    // A type name already in use is given a free name in front of the regional page model.
    Worksheet &sheet = book->insertSheet(QStringLiteral("土方"), *regional);
    for (const auto &[columns, width] :
         {std::pair{"A:A", 13.0}, {"B:B", 7.5}, {"C:G", 6.0}, {"H:I", 11.0}, {"J:J", 5.0}, {"K:K", 11.0}})
        ASSERT_TRUE(sheet.setColumnWidth(QString::fromLatin1(columns), width));
    regional->copyRows(1, kPageRows, sheet, 1);
    Cells &regionalCells = expected[sheet.name()];
    put(sheet, regionalCells, 'K', 4, QStringLiteral("土方"));
    // The numbers with a leading space are texts and must come back with that space; the doubles
    // must come back as numbers. They fill A8 to H8 in this order.
    const QVariantList row = {QStringLiteral("K0+020.00"),
                              QStringLiteral(" 12"),
                              1.5,
                              101.5,
                              QStringLiteral(" 16.5"),
                              100.0,
                              QStringLiteral(" 21"),
                              14.0};
    for (int i = 0; i < row.size(); ++i)
        put(sheet, regionalCells, QChar('A' + i), 8, row[i]);
    // Row 7 lies between the station rows 6 and 8. K7 is the product of I7 and J7, 12 × 20 = 240,
    // and as the only such value it is also the total in K66.
    for (const auto &[column, value] : {std::pair{'I', 12.0}, {'J', 20.0}, {'K', 240.0}})
        put(sheet, regionalCells, column, 7, value);
    put(sheet, regionalCells, 'K', 66, 240.0);

    // An empty path means the save failed, and the recorded messages then say why. The file lies
    // in the system's temporary folder, which nothing here empties, so it is removed as soon as it
    // has been read.
    const ExcelApplication excel(QDir::tempPath());
    const QString path = excel.show(*book, QStringLiteral("数量表"));
    ASSERT_FALSE(path.isEmpty()) << test::ScriptedMessages::instance().texts().join('\n').toStdString();
    const QJsonObject read = readBack(path);
    QFile::remove(path);

    EXPECT_EQ(read[QStringLiteral("sheets")].toVariant().toStringList(),
              (QStringList{"土方", "石方", "sheet1", "土方 (2)", "sheet3"}));
    EXPECT_EQ(read[QStringLiteral("active")].toString(), QStringLiteral("土方 (2)"));
    EXPECT_TRUE(read[QStringLiteral("isWorkbook")].toBool());
    const QJsonObject data = read[QStringLiteral("data")].toObject();
    for (const auto &[name, cells] : expected)
        expectCells(data[name].toObject(), cells);
    // An absent cell and an empty text both read as an empty string, so expectCells cannot tell
    // them apart. This asks for the stricter result: an empty text leaves no content in B68 at
    // all.
    EXPECT_FALSE(data[QStringLiteral("石方")][QStringLiteral("cells")].toObject().contains(QStringLiteral("B68")));
    for (const auto &[model, name, pages, lastColumn] :
         {std::tuple{"sheet1", "土方", 3, 'E'}, {"sheet1", "石方", 1, 'E'}, {"sheet3", "土方 (2)", 1, 'K'}})
        expectPageModelOnEveryPage(data[QString::fromUtf8(model)].toObject(), data[QString::fromUtf8(name)].toObject(),
                                   expected[QString::fromUtf8(name)], pages, lastColumn);

    // A stored width includes the padding of the cell and so exceeds the width that was set by
    // 0.7109375: 18 is stored as 18.7109375 and 7.5 as 8.2109375.
    const QJsonObject standardWidths{{"A", 18.7109375},
                                     {"B", 12.7109375},
                                     {"C", 12.7109375},
                                     {"D", 16.7109375},
                                     {"E", 16.7109375}};
    EXPECT_EQ(data[QStringLiteral("石方")][QStringLiteral("widths")].toObject(), standardWidths);
    const QJsonObject regionalWidths{{"A", 13.7109375}, {"B", 8.2109375}, {"C", 6.7109375}, {"D", 6.7109375},
                                     {"E", 6.7109375},  {"F", 6.7109375}, {"G", 6.7109375}, {"H", 11.7109375},
                                     {"I", 11.7109375}, {"J", 5.7109375}, {"K", 11.7109375}};
    EXPECT_EQ(data[QStringLiteral("土方 (2)")][QStringLiteral("widths")].toObject(), regionalWidths);
}

TEST(Workbook, SheetPlansAreWrittenAsPlanned)
{
    std::vector<StandardTableRow> standardRows;
    // 31 stations are one more than a page holds, so this plan takes two pages, as the breaks
    // after rows 68 and 136 confirm. The last is K0+700.00, since 100 + 20 × 30 = 700.
    for (int i = 0; i < 31; ++i)
        standardRows.push_back(
            {"K0+" + std::to_string(100 + 20 * i) + ".00", 20.0 * i, 1.5 + i, 100.25 + i, 101.5 + i});
    const TrapezoidPoints design{-6, 6, 0, 0, 0};
    const TrapezoidPoints stage{-8.25, 8.25, -10.5, 10.5, 101.5};
    const std::vector<NorvelTableRow> norvelRows{
        {"K0+000.00", 0, 10.0, 101.5, 100.0, stage, {}, design},
        {"K0+020.00", 20, 14.0, 101.5, 100.0, stage, {0, 0, 0, 0, 100}, design},
    };
    const auto goOn = [](const std::string &) { return false; };
    const SheetPlan plans[] = {
        planStandardSheet("土方", standardRows, {"K0+100.00", "K0+700.00", "张工", "李工"}, goOn),
        planNorvelSheet("石方", norvelRows, {"K0+000.00", "K0+020.00", "张工", "李工"}, goOn),
    };
    QString error;
    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book) << error.toStdString();
    for (const SheetPlan &plan : plans)
        ASSERT_TRUE(writeSheetPlan(*book, plan, error)) << error.toStdString();

    // Copies of a good plan, each spoilt in one field and each to be refused. The same book is
    // saved afterwards and its list of sheets must hold only the two good plans' sheets and the
    // models, so a refusal may leave no sheet behind.
    SheetPlan withoutModel = plans[0];
    withoutModel.modelSheet = "sheet9";
    EXPECT_FALSE(writeSheetPlan(*book, withoutModel, error));
    EXPECT_TRUE(error.contains(QStringLiteral("sheet9"))) << error.toStdString();
    SheetPlan tooLong = plans[0];
    // The status alone must stop the write, though the cells of this plan would fit. The message
    // has to name the limit, 1048576 rows.
    tooLong.status = SheetStatus::BeyondRowLimit;
    EXPECT_FALSE(writeSheetPlan(*book, tooLong, error));
    EXPECT_TRUE(error.contains(QStringLiteral("1048576"))) << error.toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plans.xlsx"));
    ASSERT_TRUE(book->save(path, error)) << error.toStdString();
    const QJsonObject read = readBack(path);
    EXPECT_EQ(read[QStringLiteral("sheets")].toVariant().toStringList(),
              (QStringList{"土方", "sheet1", "石方", "sheet3"}));
    const QJsonObject data = read[QStringLiteral("data")].toObject();
    // Turns the planned writes into expected cells, column 1 becoming A. If a plan names a cell
    // twice, the later value is the one expected.
    const auto expectWritten = [&](const QString &sheet, const std::vector<CellWrite> &writes) {
        Cells cells;
        for (const CellWrite &w : writes) {
            const auto *text = std::get_if<std::string>(&w.value);
            cells[cell(QChar('A' + w.column - 1), w.row)] =
                text ? QVariant(QString::fromStdString(*text)) : QVariant(std::get<double>(w.value));
        }
        expectCells(data[sheet].toObject(), cells);
    };
    // A plan may also write into the page model itself; those cells are looked for in sheet1,
    // apart from the ones on the new sheet.
    expectWritten(QStringLiteral("sheet1"), plans[0].modelCells);
    expectWritten(QStringLiteral("土方"), plans[0].cells);
    expectWritten(QStringLiteral("石方"), plans[1].cells);
    EXPECT_EQ(data[QStringLiteral("土方")][QStringLiteral("breaks")].toArray(), (QJsonArray{68, 136}));
    EXPECT_EQ(data[QStringLiteral("石方")][QStringLiteral("widths")][QStringLiteral("B")].toDouble(), 8.2109375);
}

// Each cell the two tables write, on one page of its page model: where it lies and the format its value needs
// (nullptr for a text, which any format shows as written).
struct WrittenCells
{
    QChar column;
    // Both rows are included. When they differ, only every second row is meant: 6 to 64 stands for
    // the 30 station rows and 7 to 63 for the 29 volume rows between them.
    int firstRow;
    int lastRow;
    const char *format;
};

// The cells a page model's merged ranges hide behind their first cell.
QSet<QString> hiddenByMerges(const QJsonArray &merges)
{
    // B3:D4 would hide five cells, C3, D3, B4, C4 and D4, while B3 stays visible. References are
    // split after one letter, so columns beyond Z are not handled.
    QSet<QString> hidden;
    for (const QJsonValue merge : merges) {
        const QStringList ends = merge.toString().split(QLatin1Char(':'));
        const auto [firstColumn, firstRow] = std::pair{ends[0].front(), ends[0].mid(1).toInt()};
        const auto [lastColumn, lastRow] = std::pair{ends[1].front(), ends[1].mid(1).toInt()};
        for (QChar column = firstColumn; column <= lastColumn; column = QChar(column.unicode() + 1))
            for (int row = firstRow; row <= lastRow; ++row)
                if (column != firstColumn || row != firstRow)
                    hidden.insert(cell(column, row));
    }
    return hidden;
}

TEST(Workbook, ThePageModelsShowEveryWrittenValueInFull)
{
    const QJsonObject data = readBack(kTemplate)[QStringLiteral("data")].toObject();
    // The format "@" marks a cell as text, while "0.000" shows three decimals, 101.5 appearing as
    // 101.500.
    const std::map<QString, std::vector<WrittenCells>> written{
        {QStringLiteral("sheet1"),
         {{'B', 3, 3, nullptr},
          {'D', 4, 4, nullptr},
          {'E', 4, 4, nullptr},
          {'A', 6, 64, "@"},
          {'B', 6, 64, "0.000"},
          {'C', 6, 64, "0.000"},
          {'D', 6, 64, "0.000"},
          {'E', 7, 63, "0.000"},
          {'E', 66, 66, "0.000"},
          {'B', 68, 68, nullptr},
          {'D', 68, 68, nullptr}}},
        // The roadbed, top and bottom widths are written as texts; the elevations shrink into their narrow
        // columns rather than lose their millimetres.
        {QStringLiteral("sheet3"),
         {{'B', 3, 3, nullptr},
          {'K', 4, 4, nullptr},
          {'A', 6, 64, "@"},
          {'B', 6, 64, "@"},
          {'C', 6, 64, "General"},
          {'D', 6, 64, "0.000"},
          {'E', 6, 64, "@"},
          {'F', 6, 64, "0.000"},
          {'G', 6, 64, "@"},
          {'H', 6, 64, "0.000"},
          {'I', 7, 63, "0.000"},
          {'J', 7, 63, "General"},
          {'K', 7, 63, "0.000"},
          {'K', 66, 66, "0.000"},
          {'B', 68, 68, nullptr},
          {'E', 68, 68, nullptr}}},
    };
    // The range text names two full stations, the prefixes that chainage breaks give them included.
    const QString range = QStringLiteral("AK0012+345.67 ~ BK0023+456.78");
    for (const auto &[name, cells] : written) {
        const QJsonObject model = data[name].toObject();
        // Stays 0 if no merge starts at B3, and the comparison with the range's length then fails.
        double rangeWidth = 0;
        for (const QJsonValue merge : model[QStringLiteral("merges")].toArray()) {
            const QString text = merge.toString();
            if (!text.startsWith(QStringLiteral("B3:")))
                continue;
            // In a reference such as B3:E3, character 3 is the letter of the last column, so the
            // widths from B to that column are added up.
            for (QChar column = 'B'; column <= text.at(3); column = QChar(column.unicode() + 1))
                rangeWidth += model[QStringLiteral("widths")][QString(column)].toDouble();
        }
        // Column widths are measured in characters, so the merged cells must be at least as wide
        // as the 29 characters of the range.
        EXPECT_GE(rangeWidth, range.size()) << name.toStdString();
        const QJsonObject styles = model[QStringLiteral("styles")].toObject();
        const QSet<QString> hidden = hiddenByMerges(model[QStringLiteral("merges")].toArray());
        for (const WrittenCells &written : cells) {
            // Station rows and the volume rows between them come every second row.
            const int step = written.lastRow > written.firstRow ? 2 : 1;
            for (int row = written.firstRow; row <= written.lastRow; row += step) {
                const QString reference = cell(written.column, row);
                // A value written into a hidden cell would be stored but not shown.
                EXPECT_FALSE(hidden.contains(reference)) << name.toStdString() << " " << reference.toStdString();
                if (written.format) {
                    EXPECT_EQ(styles[reference][0].toString(), QString::fromLatin1(written.format))
                        << name.toStdString() << " " << reference.toStdString();
                }
            }
        }
    }
}

TEST(Workbook, SheetNamesAreMadeValid)
{
    QString error;
    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book) << error.toStdString();
    const Worksheet &before = *book->sheet(QStringLiteral("sheet1"));
    const QString longName = QStringLiteral("路基土石方数量表的一个很长很长的面积类型名称超过三十一个字符了吧");
    // The cases build on each other, since all names go into one book. Forbidden characters become
    // underscores, apostrophes at the ends are dropped, an empty name becomes Sheet, and a name in
    // use gets a number, with case ignored, so SHEET1 collides with sheet1. A name has at most 31
    // characters, the number included: the long one has 32 and loses its last, and its second use
    // keeps 27 to make room for the four of " (2)".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("土方"), QStringLiteral("土方")},
        {QStringLiteral("a/b\\c:d*e?f[g]"), QStringLiteral("a_b_c_d_e_f_g_")},
        {QStringLiteral("'石方'"), QStringLiteral("石方")},
        {QString(), QStringLiteral("Sheet")},
        {QStringLiteral("SHEET1"), QStringLiteral("SHEET1 (2)")},
        {QStringLiteral("土方"), QStringLiteral("土方 (2)")},
        {longName, longName.left(31)},
        {longName, longName.left(27) + QStringLiteral(" (2)")},
    };
    for (const auto &[wanted, given] : cases)
        EXPECT_EQ(book->insertSheet(wanted, before).name(), given) << wanted.toStdString();
}

// A workbook with a part and a formula that this layer knows nothing of.
QString workbookWithForeignParts(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("foreign.xltx"));
    // Copies the template entry by entry, gives E66 a formula and adds one more part. The cell is
    // replaced as exact bytes: if the template spells it otherwise, nothing is replaced and the
    // formula checks of the test fail.
    const char *script = R"(
import sys, zipfile
source, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == 'xl/worksheets/sheet1.xml':
            data = data.replace(b'<c r="E66" s="9"/>', b'<c r="E66" s="9"><f>SUM(E7:E64)</f></c>')
        zout.writestr(item, data)
    zout.writestr('customXml/item1.xml', '<note>保留</note>')
)";
    // With -c, Python puts the arguments after the script into sys.argv from index 1, so the
    // template is the source and path the target.
    const int exit = QProcess::execute(QStringLiteral(TERRAVOL_PYTHON),
                                       {QStringLiteral("-c"), QString::fromUtf8(script), kTemplate, path});
    EXPECT_EQ(exit, 0);
    return path;
}

TEST(Workbook, PartsAndCellsItDoesNotKnowAreKept)
{
    QTemporaryDir dir;
    QString error;
    auto book = Workbook::load(workbookWithForeignParts(dir), error);
    ASSERT_TRUE(book) << error.toStdString();
    Worksheet &model = *book->sheet(QStringLiteral("sheet1"));
    Worksheet &sheet = book->insertSheet(QStringLiteral("土方"), model);
    model.copyRows(1, kPageRows, sheet, 1);
    model.copyRows(1, kPageRows, sheet, kPageRows + 1);
    sheet.setText(6, 1, QStringLiteral("K0+000.00"));
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(book->save(path, error)) << error.toStdString();

    const QJsonObject read = readBack(path);
    EXPECT_EQ(read[QStringLiteral("extraParts")][QStringLiteral("customXml/item1.xml")].toString(),
              QStringLiteral("<note>保留</note>"));
    const QJsonObject cells = read[QStringLiteral("data")][QStringLiteral("土方")][QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("E66")].toString(), QStringLiteral("=SUM(E7:E64)"));
    // The same cell on the second page, 66 + 68 = 134. The formula is copied as it stands: its
    // references still name rows 7 to 64.
    EXPECT_EQ(cells[QStringLiteral("E134")].toString(), QStringLiteral("=SUM(E7:E64)"));
    EXPECT_EQ(cells[QStringLiteral("A6")].toString(), QStringLiteral("K0+000.00"));
}

// A text reads back as it was written, whatever it holds: its own "_xHHHH_" sequences, which spreadsheet
// programs read as escapes, and characters XML cannot carry. A workbook read and written again keeps them.
TEST(Workbook, TextsReadBackAsWritten)
{
    // In the file _xHHHH_ with four hex digits stands for one character, so a text that holds such
    // a sequence needs its first underscore escaped: 土_x0032_方 is stored as 土_x005F_x0032_方, and
    // would otherwise read back as 土2方. The fifth and sixth texts hold near misses, such as three
    // or five digits, a capital X or the letter G, which must come back unchanged as well. "2"
    // must stay a text; as a number it would read back empty here.
    const QString texts[] = {
        QStringLiteral("土_x0032_方"),
        QStringLiteral("_x005F_"),
        QStringLiteral("_x0032_x0033_"),
        QStringLiteral("_x00e9__x00E9_"),
        QStringLiteral("_x003_ _X0032_ _x00G2_ x0032_ _x0032 _x00033_"),
        QStringLiteral("_x3_x03_"),
        QStringLiteral("行1\r\n行2\t末"),
        QStringLiteral("\x01"
                       "a\x1f"
                       "_x0001_"),
        QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("b"),
        QStringLiteral("2"),
        QStringLiteral("<&\">"),
    };
    QTemporaryDir dir;
    QString error;
    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book) << error.toStdString();
    Worksheet &sheet = book->insertSheet(QStringLiteral("土方"), *book->sheet(QStringLiteral("sheet1")));
    for (int row = 0; row < int(std::size(texts)); ++row)
        ASSERT_TRUE(sheet.setText(row + 1, 1, texts[row]));
    const QString first = dir.filePath(QStringLiteral("first.xlsx"));
    ASSERT_TRUE(book->save(first, error)) << error.toStdString();

    // Read again, the same texts are added beside the stored ones.
    auto again = Workbook::load(first, error);
    ASSERT_TRUE(again) << error.toStdString();
    Worksheet &stored = *again->sheet(QStringLiteral("土方"));
    for (int row = 0; row < int(std::size(texts)); ++row)
        ASSERT_TRUE(stored.setText(row + 1, 2, texts[row]));
    // This text is spelt just like the stored form of the first one. The two must stay different
    // after a save, so the one in C1 needs an escape of its own.
    ASSERT_TRUE(stored.setText(1, 3, QStringLiteral("土_x005F_x0032_方")));
    const QString second = dir.filePath(QStringLiteral("second.xlsx"));
    ASSERT_TRUE(again->save(second, error)) << error.toStdString();

    const QJsonObject cells =
        readBack(second)[QStringLiteral("data")][QStringLiteral("土方")][QStringLiteral("cells")].toObject();
    for (int row = 0; row < int(std::size(texts)); ++row) {
        // Column A has gone through two saves with a load between them, column B through the
        // second save only; both must give the same texts.
        for (const QChar column : {QChar('A'), QChar('B')})
            EXPECT_EQ(cells[cell(column, row + 1)].toString(), texts[row]) << cell(column, row + 1).toStdString();
    }
    EXPECT_EQ(cells[QStringLiteral("C1")].toString(), QStringLiteral("土_x005F_x0032_方"));
}

// A template that cannot be read, and a workbook that cannot be written, are told by what happened in the
// user's words first, then the file and the library's words; the program shows a failed save as a failure.
TEST(Workbook, FailuresBeginWithWhatHappenedAndNameTheFile)
{
    QTemporaryDir dir;
    QFile notZip(dir.filePath(QStringLiteral("plain.xltx")));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("not a workbook");
    notZip.close();
    QString error;
    // A file that does not exist, one that is not a zip archive, and a folder. The error is
    // cleared each time so that an earlier message cannot satisfy the checks.
    for (const QString &path : {dir.filePath(QStringLiteral("missing.xltx")), notZip.fileName(), dir.path()}) {
        error.clear();
        EXPECT_FALSE(Workbook::load(path, error)) << path.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("模板文件缺失或已损坏，"))) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }

    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book);
    const test::UnwritableFolders folders(dir.path());
    for (const auto &c : folders.places()) {
        SCOPED_TRACE(c.phrase.toStdString());
        const auto denied = folders.deny(c);
        test::ScriptedMessages::instance().clear();
        const ExcelApplication excel(c.folder);
        EXPECT_TRUE(excel.show(*book, QStringLiteral("数量表")).isEmpty());
        // The recorder is cleared in each pass, so the count covers this save alone. An assertion,
        // because first() needs a list that is not empty.
        ASSERT_EQ(test::ScriptedMessages::instance().messages().size(), 1);
        const Message &told = test::ScriptedMessages::instance().messages().first();
        // Compared up to the folder only, since the file's name contains the time of the save.
        EXPECT_TRUE(told.text.startsWith(c.phrase + QStringLiteral("，无法写入工作簿文件 ") + c.folder))
            << told.text.toStdString();
        EXPECT_EQ(told.icon, MsgIcon::Critical);
    }
}

// A run killed while a workbook is written leaves what was being written: that lies hidden beside the
// workbooks, never among them. Every name a save makes in the folder but the workbook's own is hidden, none is
// left once the workbook is whole, and a workbook saved again is replaced whole.
TEST(Workbook, IsWrittenUnderAHiddenNameUntilItIsWhole)
{
    QTemporaryDir dir;
    QString error;
    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book);
    // Non-blocking, so that read returns -1 once the waiting events are used up and ends the loop
    // below instead of waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Watches both ways a name can appear in the folder, by creation and by renaming into it. The
    // watch must stand before the first save, as earlier events are not reported.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    const QString name = QStringLiteral("土方数量表.xlsx");
    const QString path = dir.filePath(name);
    for (int save = 0; save < 2; ++save)
        ASSERT_TRUE(book->save(path, error)) << error.toStdString();
    QStringList made;
    // Aligned for inotify_event, because the bytes are viewed as such records below.
    alignas(inotify_event) char events[16384];
    for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;) {
        for (const char *at = events; at < events + length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            made << QFile::decodeName(event->name);
            // Each record is followed by its name in a field of len bytes, so records differ in
            // length and the next one starts after both.
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_TRUE(made.contains(name));
    for (const QString &entry : made)
        EXPECT_TRUE(entry == name || entry.startsWith(QLatin1Char('.'))) << entry.toStdString();
    // Hidden entries are listed too, so a leftover temporary file would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    EXPECT_FALSE(readBack(path).isEmpty());
}

// Each workbook gets a file of its own, named after its title and the time, so none overwrites another.
TEST(Workbook, ShowSavesEachWorkbookUnderItsTitleAndHandsItToTheDesktop)
{
    QTemporaryDir dir;
    QString error;
    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book);
    test::DesktopUrls::instance().urls.clear();
    const ExcelApplication excel(dir.path());
    const QString title = QStringLiteral("土石方数量计算表 一/二标");
    // The two saves run in the order of the braced list and may fall within the same second; the
    // second name then needs the " (2)" that the pattern allows. The slash in the title must
    // become an underscore, or it would separate folders.
    const QStringList files = {excel.show(*book, title), excel.show(*book, title)};
    const QRegularExpression name(
        QStringLiteral(R"(^土石方数量计算表 一_二标 \d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(2\))?\.xlsx$)"));
    for (const QString &file : files) {
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(name.match(QFileInfo(file).fileName()).hasMatch()) << file.toStdString();
        EXPECT_FALSE(readBack(file).isEmpty());
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_EQ(test::DesktopUrls::instance().urls,
              (QList<QUrl>{QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])}));
    EXPECT_TRUE(test::ScriptedMessages::instance().messages().isEmpty());
}

// A desktop without a spreadsheet program: the workbook is there all the same, and the user is told where.
TEST(Workbook, ShowNamesTheFileWhenNoProgramTakesIt)
{
    QTemporaryDir dir;
    QString error;
    auto book = Workbook::load(kTemplate, error);
    ASSERT_TRUE(book);
    test::DesktopUrls &desktop = test::DesktopUrls::instance();
    desktop.urls.clear();
    desktop.programsForFiles = false;
    const QString file = ExcelApplication(dir.path()).show(*book, QStringLiteral("Norvel表"));
    // Restored right after the call and before the assertions: the object is shared, and a failed
    // assertion would leave the test with programs still switched off for the tests that follow.
    desktop.programsForFiles = true;
    ASSERT_TRUE(QFileInfo::exists(file));
    const QList<Message> &said = test::ScriptedMessages::instance().messages();
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(
        said.first().text,
        QStringLiteral("工作簿已写入 %1，但桌面上没有可以打开它的电子表格程序").arg(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST(Workbook, InitExcelKeepsTheAttachedApplication)
{
    TerravolMain::reset();
    InitExcel();
    ASSERT_TRUE(terravolMain().ExcelApp);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(terravolMain().ExcelApp->folder(), QDir(documents).filePath(QStringLiteral("Terravol")));
    EXPECT_TRUE(QDir(terravolMain().ExcelApp->folder()).exists());
    // Copied before the second InitExcel, so that the comparison shows whether the same object is
    // still attached and not merely an equal one.
    const auto attached = terravolMain().ExcelApp;
    InitExcel();
    EXPECT_EQ(terravolMain().ExcelApp, attached);
    EXPECT_TRUE(test::ScriptedMessages::instance().messages().isEmpty());
    TerravolMain::reset();
}

// A file where the documents folder, or the documents above it, should be: the user is told which, with the
// warning icon, and no spreadsheet is attached.
TEST(Workbook, InitExcelTellsWhyTheDocumentsFolderCannotBeMade)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QDir(documents).filePath(QStringLiteral("Terravol"));
    // Each case names the path that a plain file will block and the reason expected after the
    // colon. When the blocked path is the documents folder itself, the reason names it, because
    // the message otherwise gives only the Terravol folder below it.
    const struct
    {
        QString file, reason;
    } cases[] = {
        {folder, QStringLiteral("已有同名文件")},
        {documents, QStringLiteral("已有同名文件 ") + documents},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TerravolMain::reset();
        test::ScriptedMessages::instance().clear();
        // Deletes all that the reported documents location holds, so these tests need a location
        // of their own. It has to go in both cases: a folder left there would keep the file from
        // being created at the same path.
        ASSERT_TRUE(QDir(documents).removeRecursively());
        // Makes only the folder above the blocking file: the documents folder in the first case,
        // its parent in the second.
        QDir().mkpath(QFileInfo(c.file).absolutePath());
        QFile file(c.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        InitExcel();
        EXPECT_FALSE(terravolMain().ExcelApp);
        const QList<Message> &said = test::ScriptedMessages::instance().messages();
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(said.first().text.toStdString(),
                  QStringLiteral("无法建立工作簿文件夹 %1：%2").arg(folder, c.reason).toStdString());
        EXPECT_EQ(said.first().icon, MsgIcon::Exclamation);
        // Removed so that the next pass, or a later test, can make a folder at this path again.
        QFile::remove(c.file);
    }
    TerravolMain::reset();
}

} // namespace
} // namespace terravol
