#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace terravol {

class SharedStrings;

// One sheet of a Workbook. Rows and columns count from 1, as in a spreadsheet program.
class Worksheet
{
public:
    ~Worksheet();
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    const QString &name() const { return m_name; }

    // A new value keeps the cell's format; a cell that had none takes its row's. False outside the sheet.
    // An empty text empties the cell, as it does when typed into a spreadsheet program.
    bool setText(int row, int column, const QString &text);
    bool setNumber(int row, int column, double value);

    // `columns` as letters, "C:G" or "J"; `characters` as a spreadsheet program's column width, in digits of
    // the default font. False when the letters name no columns.
    bool setColumnWidth(const QString &columns, double characters);

    // Pastes rows firstRow..lastRow of this sheet over the rows of `target` from targetRow on, as whole rows
    // are pasted: values, formats, heights, the merged ranges and page breaks inside the block; the sheet's
    // print set-up goes with them. `target` must belong to the same workbook.
    void copyRows(int firstRow, int lastRow, Worksheet &target, int targetRow) const;

private:
    friend class Workbook;

    enum class CellKind : std::uint8_t { Blank, Number, Text, Raw };
    struct Cell
    {
        std::uint32_t column;
        std::uint32_t style;
        CellKind kind;
        std::uint32_t index; // shared string or raw markup
        double number;
    };
    struct Row
    {
        std::vector<Cell> cells; // by column
        std::string attributes;  // the row element's own, as written: height, format, outline
        std::uint32_t style = 0;
        bool present = false;
        bool styled = false;
    };
    struct Range
    {
        int firstRow, firstColumn, lastRow, lastColumn;
    };

    Worksheet(QString name, std::string partName, SharedStrings &strings);
    static std::unique_ptr<Worksheet> parse(QString name, std::string partName, SharedStrings &strings,
                                            const std::string &xml, std::string &error);
    static std::unique_ptr<Worksheet> blankLike(const Worksheet &sibling, QString name, std::string partName);

    void readRows(const pugi::xml_node &sheetData);
    void readCell(const pugi::xml_node &element, Row &row, int rowNumber, int &column);
    void readLayout(const pugi::xml_node &root);
    Cell *cellAt(int row, int column);
    // The row's cell in the column of `absent`, or `absent` put in its place; a row's cells stay by column.
    static Cell &cellIn(Row &row, const Cell &absent);
    void copyPrintSetup(Worksheet &target) const;
    void setTabSelected(bool selected);
    std::string xml() const;
    void appendRows(std::string &out) const;
    void appendMerges(std::string &out) const;
    void appendColumns(std::string &out) const;
    void appendBreaks(std::string &out) const;

    QString m_name;
    std::string m_partName;
    SharedStrings &m_strings;
    std::unique_ptr<pugi::xml_document> m_layout; // everything but the parts held below
    std::vector<Row> m_rows;                      // index = row number - 1
    std::vector<std::string> m_rawCells;          // cells this layer does not interpret: attributes and content
    std::vector<Range> m_merges;
    std::vector<int> m_rowBreaks;
    std::map<int, std::map<std::string, std::string>> m_columns; // column -> attributes of its <col>
};

} // namespace terravol
