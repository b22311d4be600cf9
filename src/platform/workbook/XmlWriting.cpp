#include "platform/workbook/XmlWriting.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

namespace terravol::xml {

namespace {

// Element order of a worksheet and of a workbook; a reader may refuse a part whose children are out of it.
constexpr std::array kElementOrder = {"sheetPr",
                                      "dimension",
                                      "sheetViews",
                                      "sheetFormatPr",
                                      "cols",
                                      "sheetData",
                                      "sheetCalcPr",
                                      "sheetProtection",
                                      "protectedRanges",
                                      "scenarios",
                                      "autoFilter",
                                      "sortState",
                                      "dataConsolidate",
                                      "customSheetViews",
                                      "mergeCells",
                                      "phoneticPr",
                                      "conditionalFormatting",
                                      "dataValidations",
                                      "hyperlinks",
                                      "printOptions",
                                      "pageMargins",
                                      "pageSetup",
                                      "headerFooter",
                                      "rowBreaks",
                                      "colBreaks",
                                      "customProperties",
                                      "cellWatches",
                                      "ignoredErrors",
                                      "smartTags",
                                      "drawing",
                                      "legacyDrawing",
                                      "legacyDrawingHF",
                                      "drawingHF",
                                      "picture",
                                      "oleObjects",
                                      "controls",
                                      "webPublishItems",
                                      "tableParts",
                                      "extLst"};

std::ptrdiff_t rankOf(const char *name)
{
    auto it = std::find_if(kElementOrder.begin(), kElementOrder.end(),
                           [name](const char *known) { return std::strcmp(known, name) == 0; });
    return it == kElementOrder.end() ? std::ssize(kElementOrder) - 1 : std::distance(kElementOrder.begin(), it);
}

} // namespace

int columnNumber(std::string_view letters)
{
    if (letters.empty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return 0;
        column = column * 26 + (c - 'A' + 1);
    }
    return column <= kMaxColumns ? column : 0;
}

void appendColumnLetters(std::string &out, int column)
{
    char letters[3];
    int count = 0;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters[count++] = char('A' + digit);
        column = (column - 1) / 26;
    }
    while (count > 0)
        out.push_back(letters[--count]);
}

bool parseCellReference(std::string_view reference, int &row, int &column)
{
    const auto firstDigit = reference.find_first_of("0123456789");
    if (firstDigit == std::string_view::npos)
        return false;
    column = columnNumber(reference.substr(0, firstDigit));
    const auto digits = reference.substr(firstDigit);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
    return column > 0 && ec == std::errc() && end == digits.data() + digits.size() && row >= 1 && row <= kMaxRows;
}

void appendNumber(std::string &out, long long value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void appendNumber(std::string &out, double value)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void appendEscaped(std::string &out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                // The spreadsheet convention for characters XML 1.0 cannot hold.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "_x%04X_", unsigned(c));
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
}

pugi::xml_node orderedChild(pugi::xml_node parent, const char *name)
{
    if (pugi::xml_node existing = parent.child(name))
        return existing;
    const auto rank = rankOf(name);
    for (pugi::xml_node sibling = parent.first_child(); sibling; sibling = sibling.next_sibling()) {
        if (sibling.type() == pugi::node_element && rankOf(sibling.name()) > rank)
            return parent.insert_child_before(name, sibling);
    }
    return parent.append_child(name);
}

std::string toString(const pugi::xml_node &node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace terravol::xml
