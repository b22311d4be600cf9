#pragma once

#include <QString>

#include "core/QuantityTable.h"

namespace terravol {

class Workbook;
class Worksheet;

// Whether the workbook holds the page model sheet `modelSheet`; the reason in `error` when not.
bool hasPageModel(const Workbook &book, const std::string &modelSheet, QString &error);

// Carries out a table sheet's plan in a workbook made from the template: the new sheet, or null with the
// reason in `error` when the template lacks the page model or the plan's table does not fit in a sheet.
Worksheet *writeSheetPlan(Workbook &book, const SheetPlan &plan, QString &error);

} // namespace terravol
