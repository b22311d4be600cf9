#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

// Small helpers shared by the workbook parts; not part of the layer's interface.
namespace terravol::xml {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// The first line of every part this layer writes.
inline constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// "A" -> 1, "XFD" -> 16384; 0 for anything that is not a column.
int columnNumber(std::string_view letters);
void appendColumnLetters(std::string &out, int column);
// "B12" -> row 12, column 2.
bool parseCellReference(std::string_view reference, int &row, int &column);

void appendNumber(std::string &out, long long value);
void appendNumber(std::string &out, double value);
// Text content and attribute values: markup characters, and the characters XML cannot carry (or a reader
// would change) as _xHHHH_.
void appendEscaped(std::string &out, std::string_view text);
// A cell's text, in which a reader takes _xHHHH_ for the character it names: the text's own "_xHHHH_" is
// written with its underscore escaped (_x005F_), so that it reads back as typed. So is one with fewer digits
// ("_x3_"), which some spreadsheet programs read as a character too.
void appendCellText(std::string &out, std::string_view text);

// The child `name` of `parent`, made where the schema's element order puts it when it is missing.
pugi::xml_node orderedChild(pugi::xml_node parent, const char *name);

std::string toString(const pugi::xml_node &node);

} // namespace terravol::xml
