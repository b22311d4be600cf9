/*
 * Splits the XML of one worksheet into rows, merged ranges, page breaks and column attributes held
 * as plain members, and keeps the rest as a pugixml tree. Edits by cell, column width or block of
 * rows change those members, while print set-up and tab selection are changed in the tree. Writing
 * goes the other way: a copy of the tree is printed with marks in place of the held parts, and
 * each mark is then replaced by text built from its member. Text cells hold only an index into a
 * string table that sheets share, so rows can move between such sheets without touching the
 * strings.
 */
#include "platform/workbook/Worksheet.h"

#include "platform/workbook/SharedStrings.h"
#include "platform/workbook/XmlWriting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace terravol {

namespace {

// Direct children of the sheet's root that copyPrintSetup replaces whole. The fit-to-page setting
// sits inside sheetPr, so it is handled apart.
constexpr const char *kPrintSetup[] = {"printOptions", "pageMargins", "pageSetup", "headerFooter"};
// Stand-ins for the bulky elements, which are written straight into the text of the part.
constexpr const char *kRowsMark = "@@terravol-rows@@";
constexpr const char *kMergesMark = "@@terravol-merges@@";
constexpr const char *kColumnsMark = "@@terravol-columns@@";
constexpr const char *kBreaksMark = "@@terravol-breaks@@";

// Gives the attributes as text ready to follow an element's name, each with a leading space. A row
// with r="5" spans="1:3" ht="20", skipping r and spans, gives ht="20" after one space. Values are
// escaped again because pugixml decoded them while parsing.
std::string attributesExcept(const pugi::xml_node &element, std::initializer_list<const char *> skipped)
{
    std::string out;
    for (pugi::xml_attribute attribute : element.attributes()) {
        if (std::any_of(skipped.begin(), skipped.end(),
                        [&](const char *name) { return std::strcmp(name, attribute.name()) == 0; }))
            continue;
        out += ' ';
        out += attribute.name();
        out += "=\"";
        xml::appendEscaped(out, attribute.value());
        out += '"';
    }
    return out;
}

// "C:G" gives 3 and 7; "J" has no colon, so both ends are 10. A reversed range such as "G:C" is
// refused.
bool parseRange(std::string_view text, int &first, int &last)
{
    const auto colon = text.find(':');
    first = xml::columnNumber(text.substr(0, colon));
    last = colon == std::string_view::npos ? first : xml::columnNumber(text.substr(colon + 1));
    return first > 0 && last >= first;
}

// A spreadsheet program stores a width as characters plus 5 pixels of cell padding, at 7 pixels a digit.
double storedWidth(double characters)
{
    // For 10 characters: (10 * 7 + 5) / 7 * 256 is 2742.86, cut to 2742, and divided by 256 gives
    // 10.7109375.
    constexpr double digit = 7.0;
    return std::trunc((characters * digit + 5.0) / digit * 256.0) / 256.0;
}

// Replaces the first occurrence only. A mark that was never set is simply not found, so callers
// need not check whether the part was empty.
void replaceMark(std::string &text, const char *mark, const std::string &content)
{
    const auto at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, std::strlen(mark), content);
}

} // namespace

// The string table is held by reference and must outlive the sheet. The layout document starts
// empty; parse() fills it.
Worksheet::Worksheet(QString name, std::string partName, SharedStrings &strings)
    : m_name(std::move(name)), m_partName(std::move(partName)), m_strings(strings),
      m_layout(std::make_unique<pugi::xml_document>())
{}

// Defined here because the header only declares pugi::xml_document, and destroying the unique_ptr
// needs the complete type.
Worksheet::~Worksheet() = default;

// Returns null with the part's name and the reason in `error` when the XML is malformed or has no
// sheetData.
std::unique_ptr<Worksheet> Worksheet::parse(QString name, std::string partName, SharedStrings &strings,
                                            const std::string &xml, std::string &error)
{
    std::unique_ptr<Worksheet> sheet(new Worksheet(std::move(name), std::move(partName), strings));
    // The whitespace option keeps text that consists only of spaces when it is an element's sole
    // content; by default pugixml would drop it and an inline string of one space would come back
    // empty.
    const auto parsed =
        sheet->m_layout->load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    // A failed parse may leave no root. pugixml then gives a null node, whose child() is null as
    // well, so the test below covers both cases.
    pugi::xml_node root = sheet->m_layout->document_element();
    if (!parsed || !root.child("sheetData")) {
        error = sheet->m_partName + ": " + (parsed ? "no sheetData" : parsed.description());
        return nullptr;
    }
    sheet->readRows(root.child("sheetData"));
    sheet->readLayout(root);
    return sheet;
}

// Takes the sibling's default row and column sizes and its string table, but none of its cells or
// print set-up. The text goes through parse() so that a new sheet meets the same conditions as a
// loaded one, including the empty sheetData that xml() fills.
std::unique_ptr<Worksheet> Worksheet::blankLike(const Worksheet &sibling, QString name, std::string partName)
{
    std::string xml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>";
    if (pugi::xml_node format = sibling.m_layout->document_element().child("sheetFormatPr"))
        xml += xml::toString(format);
    xml += "<sheetData/></worksheet>";
    std::string error;
    return parse(std::move(name), std::move(partName), sibling.m_strings, xml, error);
}

// Rows not mentioned in the file stay in the vector with `present` false, so that an index is
// still the row number minus 1; appendRows leaves them out.
void Worksheet::readRows(const pugi::xml_node &sheetData)
{
    int rowNumber = 0;
    for (pugi::xml_node element : sheetData.children("row")) {
        // The row number is optional in the format: a row without one follows the previous, so
        // after row 5 it counts as 6.
        rowNumber = element.attribute("r").as_int(rowNumber + 1);
        if (rowNumber < 1 || rowNumber > xml::kMaxRows)
            continue;
        if (int(m_rows.size()) < rowNumber)
            m_rows.resize(rowNumber);
        Row &row = m_rows[rowNumber - 1];
        row.present = true;
        // The number is written from the row's position, and "spans" would no longer be true once
        // cells are added.
        row.attributes = attributesExcept(element, {"r", "spans"});
        // The row's style counts for new cells only if customFormat is set; cellAt tests this
        // flag.
        row.styled = element.attribute("customFormat").as_bool();
        row.style = element.attribute("s").as_uint();
        int column = 0;
        for (pugi::xml_node cell : element.children("c"))
            readCell(cell, row, rowNumber, column);
    }
    // The emptied sheetData element must stay in the tree: it marks where xml() puts the rows.
    // Removing through a copy of the handle works because a pugixml node is only a pointer into
    // the document.
    pugi::xml_node(sheetData).remove_children();
}

// `column` carries the last column used from one cell to the next, since a cell without a
// reference stands right after its predecessor: after C5 it is column 4.
void Worksheet::readCell(const pugi::xml_node &element, Row &row, int rowNumber, int &column)
{
    int referencedRow = rowNumber;
    if (!xml::parseCellReference(element.attribute("r").value(), referencedRow, column))
        ++column;
    if (column > xml::kMaxColumns)
        return;
    Cell cell{std::uint32_t(column), element.attribute("s").as_uint(), CellKind::Blank, 0, 0.0};
    const std::string_view type = element.attribute("t").value();
    pugi::xml_node value = element.child("v");
    const bool onlyValue = value && !value.next_sibling() && !value.previous_sibling();
    // Any attribute besides these three would be lost in a Blank, Number or Text cell, so such a
    // cell is kept Raw.
    const bool plain = std::all_of(element.attributes_begin(), element.attributes_end(), [](const auto &a) {
        return std::strcmp(a.name(), "r") == 0 || std::strcmp(a.name(), "s") == 0 || std::strcmp(a.name(), "t") == 0;
    });
    if (plain && !element.first_child()) {
        cell.kind = CellKind::Blank;
    } else if (plain && onlyValue && (type.empty() || type == "n")) {
        cell.kind = CellKind::Number;
        cell.number = value.text().as_double();
    } else if (plain && onlyValue && type == "s") {
        cell.kind = CellKind::Text;
        cell.index = value.text().as_uint();
    } else {
        // Holds everything after the reference and style, from the remaining attributes to the
        // closing tag. Formulas, booleans, errors and inline strings come here. Position and style
        // stay in the Cell, so a raw cell can move to another row or be overwritten like the rest.
        std::string raw = attributesExcept(element, {"r", "s"}) + ">";
        for (pugi::xml_node part : element.children())
            raw += xml::toString(part);
        raw += "</c>";
        cell.kind = CellKind::Raw;
        cell.index = std::uint32_t(m_rawCells.size());
        m_rawCells.push_back(std::move(raw));
    }
    // Cells of a row are kept by column even where a file lists them otherwise.
    cellIn(row, cell) = cell;
}

void Worksheet::readLayout(const pugi::xml_node &root)
{
    for (pugi::xml_node merge : root.child("mergeCells").children("mergeCell")) {
        const std::string_view ref = merge.attribute("ref").value();
        const auto colon = ref.find(':');
        Range range{};
        // Both corners must parse; a reference without a colon is a single cell and merges
        // nothing.
        if (colon != std::string_view::npos
            && xml::parseCellReference(ref.substr(0, colon), range.firstRow, range.firstColumn)
            && xml::parseCellReference(ref.substr(colon + 1), range.lastRow, range.lastColumn))
            m_merges.push_back(range);
    }
    for (pugi::xml_node brk : root.child("rowBreaks").children("brk"))
        m_rowBreaks.push_back(brk.attribute("id").as_int());
    for (pugi::xml_node col : root.child("cols").children("col")) {
        std::map<std::string, std::string> attributes;
        for (pugi::xml_attribute attribute : col.attributes())
            attributes[attribute.name()] = attribute.value();
        // The map's key now tells the column, and appendColumns writes min and max anew.
        attributes.erase("min");
        attributes.erase("max");
        const int last = std::min(col.attribute("max").as_int(), xml::kMaxColumns);
        // One entry per column lets setColumnWidth change part of a range: min 3, max 5 becomes
        // entries 3, 4 and 5. A missing max reads as 0 and yields none.
        for (int column = std::max(col.attribute("min").as_int(), 1); column <= last; ++column)
            m_columns[column] = attributes;
    }
    // These parts are written from the members above; "dimension" is only a hint and would go stale.
    for (const char *held : {"mergeCells", "rowBreaks", "cols", "dimension"})
        pugi::xml_node(root).remove_child(held);
}

// Creates the row and the cell if needed, so call it only when a value will be stored. The pointer
// goes stale as soon as m_rows or that row's cells grow.
Worksheet::Cell *Worksheet::cellAt(int row, int column)
{
    if (row < 1 || row > xml::kMaxRows || column < 1 || column > xml::kMaxColumns)
        return nullptr;
    if (int(m_rows.size()) < row)
        m_rows.resize(row);
    Row &line = m_rows[row - 1];
    line.present = true;
    return &cellIn(line, {std::uint32_t(column), line.styled ? line.style : 0, CellKind::Blank, 0, 0.0});
}

// Binary search, which relies on the cells being sorted by column; inserting at the found place
// keeps them so.
Worksheet::Cell &Worksheet::cellIn(Row &row, const Cell &absent)
{
    auto at = std::lower_bound(row.cells.begin(), row.cells.end(), absent.column,
                               [](const Cell &c, std::uint32_t col) { return c.column < col; });
    if (at != row.cells.end() && at->column == absent.column)
        return *at;
    return *row.cells.insert(at, absent);
}

bool Worksheet::setText(int row, int column, const QString &text)
{
    Cell *cell = cellAt(row, column);
    if (!cell)
        return false;
    // The cell stays, as Blank, so its style is still written.
    if (text.isEmpty()) {
        cell->kind = CellKind::Blank;
        return true;
    }
    const QByteArray utf8 = text.toUtf8();
    cell->kind = CellKind::Text;
    cell->index = m_strings.add(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    return true;
}

bool Worksheet::setNumber(int row, int column, double value)
{
    // Infinity and NaN have no form in the file. They are tested before cellAt so that a refused
    // value leaves no empty cell behind.
    Cell *cell = std::isfinite(value) ? cellAt(row, column) : nullptr;
    if (!cell)
        return false;
    cell->kind = CellKind::Number;
    cell->number = value;
    return true;
}

// Only the width attributes change; others the column has, such as its style, stay. Everything is
// checked before the first column is touched.
bool Worksheet::setColumnWidth(const QString &columns, double characters)
{
    int first = 0;
    int last = 0;
    if (!parseRange(columns.toStdString(), first, last) || characters < 0 || characters > 255)
        return false;
    std::string width;
    xml::appendNumber(width, storedWidth(characters));
    for (int column = first; column <= last; ++column) {
        auto &attributes = m_columns[column];
        attributes["width"] = width;
        // A string, not a literal: GCC 12 at -O3 takes a literal assigned here for overlapping copies.
        attributes["customWidth"] = std::string("1");
    }
    return true;
}

// Everything taken from this sheet is gathered before `target` is changed, because the two may be
// the same sheet. Rows 5 to 7 pasted at 20 give a count of 3, a shift of 15 and a last target row
// of 22.
void Worksheet::copyRows(int firstRow, int lastRow, Worksheet &target, int targetRow) const
{
    firstRow = std::max(firstRow, 1);
    const int count = lastRow - firstRow + 1;
    if (count <= 0 || targetRow < 1 || targetRow + count - 1 > xml::kMaxRows)
        return;
    const int shift = targetRow - firstRow;
    const int targetLast = targetRow + count - 1;

    // Copied first, so that a block pasted onto its own sheet reads the rows as they were.
    std::vector<Row> block(count);
    // Source rows past the end of m_rows stay as default rows, not present, so pasting them clears
    // the target's rows.
    for (int i = 0; i < count && firstRow - 1 + i < int(m_rows.size()); ++i)
        block[i] = m_rows[firstRow - 1 + i];
    if (&target != this) {
        for (Row &row : block)
            for (Cell &cell : row.cells)
                if (cell.kind == CellKind::Raw) {
                    // A raw index is valid only in its own sheet's m_rawCells, so the markup is
                    // copied over and the index renumbered. Text and style indexes belong to the
                    // workbook and carry over unchanged.
                    target.m_rawCells.push_back(m_rawCells[cell.index]);
                    cell.index = std::uint32_t(target.m_rawCells.size() - 1);
                }
    }
    std::vector<Range> merges;
    // Only ranges wholly inside the block move: with a shift of 15, A5:C6 becomes A20:C21, while
    // one reaching outside the block is left behind.
    for (const Range &merge : m_merges)
        if (merge.firstRow >= firstRow && merge.lastRow <= lastRow)
            merges.push_back({merge.firstRow + shift, merge.firstColumn, merge.lastRow + shift, merge.lastColumn});
    std::vector<int> breaks;
    for (int brk : m_rowBreaks)
        if (brk >= firstRow && brk <= lastRow)
            breaks.push_back(brk + shift);

    if (int(target.m_rows.size()) < targetLast)
        target.m_rows.resize(targetLast);
    std::move(block.begin(), block.end(), target.m_rows.begin() + (targetRow - 1));
    // A range that merely touches the pasted rows goes too, since merged ranges must not overlap
    // in the file.
    std::erase_if(target.m_merges, [&](const Range &m) { return m.lastRow >= targetRow && m.firstRow <= targetLast; });
    target.m_merges.insert(target.m_merges.end(), merges.begin(), merges.end());
    std::erase_if(target.m_rowBreaks, [&](int brk) { return brk >= targetRow && brk <= targetLast; });
    target.m_rowBreaks.insert(target.m_rowBreaks.end(), breaks.begin(), breaks.end());
    if (&target != this)
        copyPrintSetup(target);
}

// A part this sheet lacks leaves the target's own in place.
void Worksheet::copyPrintSetup(Worksheet &target) const
{
    pugi::xml_node from = m_layout->document_element();
    pugi::xml_node to = target.m_layout->document_element();
    for (const char *name : kPrintSetup) {
        pugi::xml_node source = from.child(name);
        if (!source)
            continue;
        // `place` fixes the position among the root's children; the copy goes in right after it,
        // then `place` is removed.
        pugi::xml_node place = xml::orderedChild(to, name);
        pugi::xml_node copy = to.insert_copy_after(source, place);
        to.remove_child(place);
        // A printer-settings part belongs to the sheet it came from.
        copy.remove_attribute("r:id");
    }
    // Only this child is replaced, so other properties of the target, such as its tab colour,
    // remain.
    if (pugi::xml_node fit = from.child("sheetPr").child("pageSetUpPr")) {
        pugi::xml_node properties = xml::orderedChild(to, "sheetPr");
        properties.remove_child("pageSetUpPr");
        properties.append_copy(fit);
    }
}

void Worksheet::setTabSelected(bool selected)
{
    pugi::xml_node root = m_layout->document_element();
    pugi::xml_node view = xml::orderedChild(root, "sheetViews").child("sheetView");
    if (!view) {
        view = root.child("sheetViews").append_child("sheetView");
        view.append_attribute("workbookViewId") = 0;
    }
    // Removed first so that selecting twice does not give the attribute twice; a view without it
    // is not selected.
    view.remove_attribute("tabSelected");
    if (selected)
        view.prepend_attribute("tabSelected") = 1;
}

// Works on a deep copy, so the marks never enter m_layout and the sheet can be edited and written
// again.
std::string Worksheet::xml() const
{
    pugi::xml_document layout;
    layout.reset(*m_layout);
    pugi::xml_node root = layout.document_element();
    root.child("sheetData").text().set(kRowsMark);
    if (!m_columns.empty())
        xml::orderedChild(root, "cols").text().set(kColumnsMark);
    if (!m_merges.empty()) {
        pugi::xml_node merges = xml::orderedChild(root, "mergeCells");
        // Appending cannot double the attribute, because readLayout removed the loaded element.
        merges.append_attribute("count") = m_merges.size();
        merges.text().set(kMergesMark);
    }
    if (!m_rowBreaks.empty()) {
        pugi::xml_node breaks = xml::orderedChild(root, "rowBreaks");
        breaks.append_attribute("count") = m_rowBreaks.size();
        breaks.append_attribute("manualBreakCount") = m_rowBreaks.size();
        breaks.text().set(kBreaksMark);
    }

    std::string text = xml::kDeclaration;
    text += xml::toString(root);
    std::string part;
    // The rows go in last, so the searches for the other marks do not run through all the cell
    // text or match anything in it.
    appendColumns(part);
    replaceMark(text, kColumnsMark, part);
    part.clear();
    appendBreaks(part);
    replaceMark(text, kBreaksMark, part);
    part.clear();
    appendMerges(part);
    replaceMark(text, kMergesMark, part);
    part.clear();
    appendRows(part);
    replaceMark(text, kRowsMark, part);
    return text;
}

// Numbers come from the position in m_rows, which is why pasted rows need no renumbering: index 19
// is written as row 20.
void Worksheet::appendRows(std::string &out) const
{
    out.reserve(out.size() + m_rows.size() * 200);
    std::string reference;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (!row.present)
            continue;
        const auto rowNumber = (long long)i + 1;
        out += "<row r=\"";
        xml::appendNumber(out, rowNumber);
        out += '"';
        out += row.attributes;
        if (row.cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const Cell &cell : row.cells) {
            out += "<c r=\"";
            xml::appendColumnLetters(out, int(cell.column));
            xml::appendNumber(out, rowNumber);
            out += '"';
            // Style 0 is the format's default and is left out.
            if (cell.style) {
                out += " s=\"";
                xml::appendNumber(out, (long long)cell.style);
                out += '"';
            }
            switch (cell.kind) {
            case CellKind::Blank: out += "/>"; break;
            case CellKind::Number:
                out += "><v>";
                xml::appendNumber(out, cell.number);
                out += "</v></c>";
                break;
            case CellKind::Text:
                out += " t=\"s\"><v>";
                xml::appendNumber(out, (long long)cell.index);
                out += "</v></c>";
                break;
            // The stored markup closes the start tag itself, so nothing is added before or after
            // it.
            case CellKind::Raw: out += m_rawCells[cell.index]; break;
            }
        }
        out += "</row>";
    }
}

void Worksheet::appendMerges(std::string &out) const
{
    for (const Range &merge : m_merges) {
        out += "<mergeCell ref=\"";
        xml::appendColumnLetters(out, merge.firstColumn);
        xml::appendNumber(out, (long long)merge.firstRow);
        out += ':';
        xml::appendColumnLetters(out, merge.lastColumn);
        xml::appendNumber(out, (long long)merge.lastRow);
        out += "\"/>";
    }
}

void Worksheet::appendColumns(std::string &out) const
{
    // Neighbouring columns alike share one <col> element.
    for (auto it = m_columns.begin(); it != m_columns.end();) {
        auto end = std::next(it);
        // Joins columns only when their numbers are consecutive and all attributes equal: alike
        // columns 3, 4, 5 and 7 give one element for 3 to 5 and another for 7.
        while (end != m_columns.end() && end->first == std::prev(end)->first + 1 && end->second == it->second)
            ++end;
        out += "<col min=\"";
        xml::appendNumber(out, (long long)it->first);
        out += "\" max=\"";
        xml::appendNumber(out, (long long)std::prev(end)->first);
        out += '"';
        for (const auto &[name, value] : it->second) {
            out += ' ' + name + "=\"";
            xml::appendEscaped(out, value);
            out += '"';
        }
        out += "/>";
        it = end;
    }
}

void Worksheet::appendBreaks(std::string &out) const
{
    // Sorted in a copy, as copyRows appends pasted breaks at the end whatever their row.
    std::vector<int> breaks = m_rowBreaks;
    std::sort(breaks.begin(), breaks.end());
    for (int brk : breaks) {
        out += "<brk id=\"";
        xml::appendNumber(out, (long long)brk);
        out += "\" max=\"16383\" man=\"1\"/>";
    }
}

} // namespace terravol
