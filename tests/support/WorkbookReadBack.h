#pragma once

#include <QJsonObject>
#include <QString>

namespace terravol::test {

// What a spreadsheet reader nobody here wrote (openpyxl) finds in a workbook file: sheets, cell values,
// formats, merged ranges, widths, heights, page breaks and print set-up, as platform/dump_workbook.py prints
// them.
QJsonObject readWorkbookBack(const QString &path);

} // namespace terravol::test
