/*
 * Runs a Python script to read a workbook back independently, turns its tab-separated output into
 * a map keyed by sheet, row and column, and compares such values with the written ones.
 */
#include "WorkbookCells.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace terravol::bench {

std::map<CellKey, CellValue> readCells(const std::string &path, const std::vector<std::string> &sheets)
{
    // One cell a line in five fields; repr gives the shortest decimal that reads back as the same
    // double, so printing loses no digits.
    const char *script = "import sys, openpyxl\n"
                         "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                         "for name in sys.argv[2:]:\n"
                         "    for row in book[name].iter_rows():\n"
                         "        for cell in row:\n"
                         "            if cell.value is None:\n"
                         "                continue\n"
                         "            number = isinstance(cell.value, (int, float))\n"
                         "            print(name, cell.row, cell.column, 'n' if number else 's',\n"
                         "                  repr(cell.value) if number else cell.value, sep='\\t')\n";
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(script), QString::fromStdString(path)};
    for (const std::string &sheet : sheets)
        arguments << QString::fromStdString(sheet);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    // -1 lifts QProcess's default 30-second limit; output is buffered meanwhile, so it can be read
    // whole afterwards.
    python.waitForFinished(-1);
    std::map<CellKey, CellValue> cells;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The piece after the last newline is empty and has one field, so it ends here.
        if (fields.size() != 5)
            continue;
        const CellKey key{fields[0].toStdString(), fields[1].toInt(), fields[2].toInt()};
        if (fields[3] == "n")
            cells[key] = fields[4].toDouble();
        else
            cells[key] = fields[4].toStdString();
    }
    if (cells.empty())
        std::fprintf(stderr, "openpyxl read nothing from %s: %s\n", path.c_str(),
                     python.readAllStandardError().constData());
    return cells;
}

bool sameValue(const CellValue &read, const CellValue &written)
{
    const double *number = std::get_if<double>(&read);
    // Text must match exactly, and a number never equals text.
    if (number == nullptr || !std::holds_alternative<double>(written))
        return read == written;
    // Relative above 1, absolute below: 2000000 may differ by 0.000002, 0.5 by 1e-12.
    return std::fabs(*number - std::get<double>(written)) <= 1e-12 * std::max(1.0, std::fabs(*number));
}

} // namespace terravol::bench
