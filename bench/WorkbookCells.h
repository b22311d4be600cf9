#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/QuantityTable.h"

namespace terravol::bench {

using CellKey = std::tuple<std::string, int, int>; // sheet, row, column (from 1)

// The non-empty cells of the named sheets of a workbook file, as a reader nobody here wrote (openpyxl)
// finds them.
std::map<CellKey, CellValue> readCells(const std::string &path, const std::vector<std::string> &sheets);

// Equal values; numbers to the last bits a round trip through the file's decimal text may cost.
bool sameValue(const CellValue &read, const CellValue &written);

} // namespace terravol::bench
