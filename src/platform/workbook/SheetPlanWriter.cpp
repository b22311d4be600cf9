/*
 * Turns a sheet plan into a worksheet placed before its page model. The model is filled first,
 * then the new sheet is made like it, takes its page rows, and receives the plan's own cells last.
 * Both refusals come before the first write, so a null result leaves the workbook as it was.
 */
#include "platform/workbook/SheetPlanWriter.h"

#include "platform/workbook/Workbook.h"

namespace terravol {

namespace {

void writeCells(Worksheet &sheet, const std::vector<CellWrite> &cells)
{
    for (const CellWrite &cell : cells) {
        if (const auto *text = std::get_if<std::string>(&cell.value))
            sheet.setText(cell.row, cell.column, QString::fromStdString(*text));
        else
            sheet.setNumber(cell.row, cell.column, std::get<double>(cell.value));
    }
}

} // namespace

bool hasPageModel(const Workbook &book, const std::string &modelSheet, QString &error)
{
    if (book.sheet(QString::fromStdString(modelSheet)))
        return true;
    error = QStringLiteral("模板文件 %1 中没有工作表 %2").arg(book.sourcePath(), QString::fromStdString(modelSheet));
    return false;
}

Worksheet *writeSheetPlan(Workbook &book, const SheetPlan &plan, QString &error)
{
    if (plan.status == SheetStatus::BeyondRowLimit) {
        error = QStringLiteral("%1 的数量表超出工作表的最大行数 %2")
                    .arg(QString::fromStdString(plan.name))
                    .arg(SheetRowLimit);
        return nullptr;
    }
    if (!hasPageModel(book, plan.modelSheet, error))
        return nullptr;
    Worksheet *model = book.sheet(QString::fromStdString(plan.modelSheet));
    // Done before the rows are copied, so that the copies start from a filled model. The model
    // sheet keeps these values too.
    writeCells(*model, plan.modelCells);
    Worksheet &sheet = book.insertSheet(QString::fromStdString(plan.name), *model);
    for (const ColumnWidth &width : plan.widths)
        sheet.setColumnWidth(QString::fromStdString(width.columns), width.width);
    for (int row : plan.pageRows)
        model->copyRows(1, TablePageRows, sheet, row);
    // Last, so that these values land on top of the copied pages.
    writeCells(sheet, plan.cells);
    return &sheet;
}

} // namespace terravol
