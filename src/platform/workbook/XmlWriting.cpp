/*
 * Builds spreadsheet XML as text and places elements in pugixml trees. The append functions add to
 * the end of the caller's string without clearing it, so a part can be put together piece by
 * piece. A cell's text passes through appendCellText, which guards sequences that look like
 * escapes and leaves the rest to appendEscaped. Cell references are read by way of columnNumber,
 * whose 0 marks a bad column, and orderedChild takes the place of a new element from one order
 * table.
 */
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

// An unknown name ranks with the last entry, "extLst": orderedChild then puts a known element
// before an unknown sibling, and a new unknown element at the end.
std::ptrdiff_t rankOf(const char *name)
{
    auto it = std::find_if(kElementOrder.begin(), kElementOrder.end(),
                           [name](const char *known) { return std::strcmp(known, name) == 0; });
    return it == kElementOrder.end() ? std::ssize(kElementOrder) - 1 : std::distance(kElementOrder.begin(), it);
}

} // namespace

int columnNumber(std::string_view letters)
{
    // Three letters are the most a column needs, and the limit keeps the sum small: "ZZZ" gives
    // 18278, which the last line turns into 0.
    if (letters.empty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return 0;
        // Base 26 with digits 1 to 26 and no zero: "XFD" is (24 * 26 + 6) * 26 + 4 = 16384.
        column = column * 26 + (c - 'A' + 1);
    }
    return column <= kMaxColumns ? column : 0;
}

void appendColumnLetters(std::string &out, int column)
{
    // Three letters reach column 18278, so the number has to stay within kMaxColumns; zero or less
    // appends nothing.
    char letters[3];
    int count = 0;
    while (column > 0) {
        // One is taken off because there is no zero digit: 28 gives 'B' and leaves 1, which gives
        // 'A'. The letters come out last first, so the second loop writes them backwards as "AB".
        const int digit = (column - 1) % 26;
        letters[count++] = char('A' + digit);
        column = (column - 1) / 26;
    }
    while (count > 0)
        out.push_back(letters[--count]);
}

// The outputs are written while parsing and may have changed even when the result is false; use
// them only after true.
bool parseCellReference(std::string_view reference, int &row, int &column)
{
    const auto firstDigit = reference.find_first_of("0123456789");
    if (firstDigit == std::string_view::npos)
        return false;
    column = columnNumber(reference.substr(0, firstDigit));
    const auto digits = reference.substr(firstDigit);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
    // The number must reach the end of the text, so "B12C" is refused, as are "B0" and "12", which
    // has no letters.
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
    // std::to_chars gives the shortest text that reads back as the same double, whatever the
    // locale, and 32 characters hold the longest. It writes no terminator, hence the append by
    // range.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void appendEscaped(std::string &out, std::string_view text)
{
    // The spreadsheet convention for characters XML 1.0 cannot hold: control characters, and U+FFFE and
    // U+FFFF; a carriage return too, which a reader would turn into a line feed.
    const auto appendCode = [&out](unsigned code) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "_x%04X_", code);
        out += escaped;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // The cast matters where char is signed: without it the bytes of UTF-8 text would be
            // negative and pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                appendCode(static_cast<unsigned char>(c));
            } else if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF") {
                appendCode(text[i + 2] == '\xBE' ? 0xFFFE : 0xFFFF);
                // The loop's own step takes the third byte of the sequence.
                i += 2;
            } else {
                out.push_back(c);
            }
        }
    }
}

void appendCellText(std::string &out, std::string_view text)
{
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    // "_x", one to four hex digits, "_".
    const auto escapeAt = [&](std::size_t at) {
        if (at + 1 >= text.size() || text[at + 1] != 'x')
            return false;
        std::size_t digits = 0;
        while (digits < 4 && at + 2 + digits < text.size() && isHex(text[at + 2 + digits]))
            ++digits;
        return digits > 0 && at + 2 + digits < text.size() && text[at + 2 + digits] == '_';
    };
    std::size_t from = 0;
    // The search resumes at the next character, since an underscore that closes one escape may
    // open another: in "_x0041_x0042_" both the first and the second are escaped.
    for (std::size_t at = text.find('_'); at != std::string_view::npos; at = text.find('_', at + 1)) {
        if (!escapeAt(at))
            continue;
        appendEscaped(out, text.substr(from, at - from));
        // Stands for the opening underscore, which `from` then skips: "_x0041_" becomes
        // "_x005F_x0041_".
        out += "_x005F_";
        from = at + 1;
    }
    appendEscaped(out, text.substr(from));
}

pugi::xml_node orderedChild(pugi::xml_node parent, const char *name)
{
    if (pugi::xml_node existing = parent.child(name))
        return existing;
    const auto rank = rankOf(name);
    for (pugi::xml_node sibling = parent.first_child(); sibling; sibling = sibling.next_sibling()) {
        // Comments and text have no rank and are passed over. A new "cols" goes before
        // "sheetData", or at the end when no later element is there.
        if (sibling.type() == pugi::node_element && rankOf(sibling.name()) > rank)
            return parent.insert_child_before(name, sibling);
    }
    return parent.append_child(name);
}

std::string toString(const pugi::xml_node &node)
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, which could otherwise end up as part of the
    // content.
    node.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace terravol::xml
