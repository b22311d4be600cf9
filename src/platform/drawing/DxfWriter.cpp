/*
 * Writes a whole drawing as a text DXF file, in one forward pass and without holding it in memory.
 * saveDxf opens a temporary file beside the target, DxfBuilder turns the document into group code
 * and value lines, and DxfOutput buffers them and passes them to the file; the commit then
 * replaces the old file or throws DrawingError. Objects refer to each other by handle, so the
 * handles are shared out in the builder's constructor before the first line is written. The
 * document must not change until the build ends, since counts taken at the start are relied on
 * later.
 */
#include "platform/drawing/DxfWriter.h"

#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/FileFailure.h"
#include "platform/drawing/DrawingDocument.h"

namespace terravol {

namespace {

// Handles of the objects every file has; entities follow them.
enum FixedHandle : unsigned {
    // Starts at 1 because handle 0 is written where an object has no owner.
    kRootDictionary = 1,
    kGroupDictionary,
    kLayoutDictionary,
    kPlotStyleDictionary,
    kPlotStylePlaceholder,
    kVportTable,
    kLtypeTable,
    kLayerTable,
    kStyleTable,
    kViewTable,
    kUcsTable,
    kAppidTable,
    kDimstyleTable,
    kBlockRecordTable,
    kModelSpaceRecord,
    kPaperSpaceRecord,
    kModelLayout,
    kPaperLayout,
    kModelSpaceBlock,
    kModelSpaceBlockEnd,
    kPaperSpaceBlock,
    kPaperSpaceBlockEnd,
    kActiveVport,
    kByBlockLinetype,
    kByLayerLinetype,
    kLayerZero,
    kAcadAppid,
    kStandardDimstyle,
    // Evaluates to 29, written as 1D. It must stay last: the document's own line types, styles and
    // entities are numbered from here, and a name added below it would collide with them.
    kFirstFreeHandle
};

// A font file found on Linux desktops that draws Chinese and Latin alike.
constexpr const char *kFamilyFontFile = "NotoSansCJK-Regular.ttc";

// Shape fonts ("txt", "simplex") and font files are named as files; anything else, such as "宋体", names a
// font family.
bool namesAFontFile(const QString &font)
{
    // "simplex" and "simsun.ttf" count as files; "Noto Sans" has a space and no dot, so it is a
    // family. An empty name has no character that fails the test and counts as a file.
    return font.contains(QLatin1Char('.')) || std::all_of(font.begin(), font.end(), [](QChar c) {
               return c.isDigit() || (c.unicode() < 128 && c.isLetter()) || c == QLatin1Char('_')
                      || c == QLatin1Char('-');
           });
}

// The file's bytes as they are made, through a fixed buffer written out whenever it fills: a drawing of
// thousands of sheets is hundreds of megabytes, which are never held whole. The disk is set writing each
// stretch as it is made, so that the save's final sync, which makes the file safe before it takes the old
// one's place, waits only for the last stretch and not for all of them at once.
class DxfOutput
{
public:
    explicit DxfOutput(QFileDevice &file) : m_file(file) {}

    // Room for `size` bytes (at most the buffer's size) at the end of what is made; fill() says how much of it
    // was used.
    char *room(std::size_t size)
    {
        // The pointer returned is good only until the next call that may flush. A caller writes
        // from it and hands the end to fill() before anything else is appended.
        if (kSize - m_used < size)
            flush();
        return m_buffer + m_used;
    }
    void fill(const char *end) { m_used = std::size_t(end - m_buffer); }
    void append(std::string_view bytes)
    {
        if (bytes.size() > kSize - m_used) {
            // What is already buffered goes out first, to keep the order of the bytes. A piece
            // larger than the whole buffer is then written directly, and any other fits the
            // emptied buffer.
            flush();
            if (bytes.size() > kSize)
                return write(bytes.data(), bytes.size());
        }
        std::memcpy(m_buffer + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
    }
    void flush()
    {
        write(m_buffer, m_used);
        // Emptied even when the write failed: the bytes are not tried again, and the failure shows
        // at the commit.
        m_used = 0;
    }
    // The system's code of the first write that failed; 0 when none did.
    int systemCode() const { return m_systemCode; }

private:
    static constexpr std::size_t kSize = 64 * 1024;
    // Counted in bytes handed to the file, so writeback starts about once in 128 full buffers.
    static constexpr std::size_t kWritebackStretch = 8 * 1024 * 1024;

    // A failed write is seen by the file, whose commit then fails; the system's code says why.
    void write(const char *bytes, std::size_t size)
    {
        // Only the first failure's code is kept, since later writes may fail for reasons that
        // follow from it.
        if (m_file.write(bytes, qint64(size)) != qint64(size) && m_systemCode == 0)
            m_systemCode = errno;
        m_unsynced += size;
        if (m_unsynced >= kWritebackStretch)
            startWriteback();
    }
    // Only a hint to the system: a stretch it cannot write now is written by the final sync, which reports
    // any failure.
    void startWriteback()
    {
        // The file object has a buffer of its own, and the system can only start on bytes that
        // have left it. The call starts writing the range from m_synced on and does not wait for
        // it to reach the disk.
        if (m_file.flush())
            ::sync_file_range(m_file.handle(), off64_t(m_synced), off64_t(m_unsynced), SYNC_FILE_RANGE_WRITE);
        // The next stretch begins where this one ended, even if the hint was not given.
        m_synced += m_unsynced;
        m_unsynced = 0;
    }

    QFileDevice &m_file;
    int m_systemCode = 0;
    std::size_t m_used = 0;
    std::size_t m_synced = 0;
    std::size_t m_unsynced = 0;
    char m_buffer[kSize];
};

// The lines of the group codes below 1000, each right-aligned in three places and ended, made once.
constexpr std::size_t kCodeLineSize = 4;
// Code 7 becomes two spaces and "7", code 70 one space and "70", and code 370 fills all three
// places; the fourth byte is the line break.
constexpr auto kCodeLines = [] {
    std::array<std::array<char, kCodeLineSize>, 1000> lines{};
    for (std::size_t code = 0; code < lines.size(); ++code)
        lines[code] = {code < 100 ? ' ' : char('0' + code / 100), code < 10 ? ' ' : char('0' + code / 10 % 10),
                       char('0' + code % 10), '\n'};
    return lines;
}();

class DxfBuilder
{
public:
    DxfBuilder(const DrawingDocument &document, DxfOutput &out) : m_document(document), m_out(out)
    {
        // Handles run on without gaps. With two line types, one style and five entities, the line
        // types get 29 and 30, the style 31, the entities 32 to 36, and the seed is 37, written as
        // 25.
        m_linetypeHandles = kFirstFreeHandle;
        m_styleHandles = m_linetypeHandles + unsigned(document.Linetypes().entries().size());
        m_entityHandles = m_styleHandles + unsigned(document.textStyles().size());
        // Must be known before anything is written, because the header with the seed comes first.
        // Entities of both spaces count.
        m_handleSeed = m_entityHandles
                       + unsigned(document.ModelSpace().entities().size() + document.PaperSpace().entities().size());
        // Converted once here, so that writing an entity copies ready bytes instead of converting
        // its line type name each time.
        for (const Linetype &linetype : document.Linetypes().entries())
            m_linetypeNames.push_back(linetype.name.toStdString());
        for (const TextStyle &style : document.textStyles())
            m_styleNames.push_back(style.name.toStdString());
    }

    void build()
    {
        // The order of the sections is that of the format, and the end mark comes last. The final
        // flush hands over the rest of the buffer, without which the file would be cut short.
        writeHeader();
        section("CLASSES");
        endSection();
        writeTables();
        writeBlocks();
        writeEntities();
        writeObjects();
        tag(0, "EOF");
        m_out.flush();
    }

private:
    // A group code right-aligned in three places, its line ended.
    static char *codeInto(char *at, int groupCode)
    {
        // Codes must not be negative, as the table is indexed without a further check. Those of
        // 1000 and above, used for extended data, are formatted below and take five bytes with
        // their line break.
        if (groupCode < int(kCodeLines.size())) {
            std::memcpy(at, kCodeLines[std::size_t(groupCode)].data(), kCodeLineSize);
            return at + kCodeLineSize;
        }
        at = std::to_chars(at, at + 5, groupCode).ptr;
        *at++ = '\n';
        return at;
    }
    // Eight bytes are enough for the longest code used, four digits and a line break.
    void code(int groupCode) { m_out.fill(codeInto(m_out.room(8), groupCode)); }
    void tag(int groupCode, std::string_view value)
    {
        code(groupCode);
        m_out.append(value);
        m_out.append("\n");
    }
    // A number straight into the buffer after its code. Nought, the most frequent number of a drawing (every
    // elevation z), goes without the shortest-form search.
    template<typename Number> void numberTag(int groupCode, Number value)
    {
        // Room for the code line, up to 31 characters of number and the line break. The shortest
        // form that reads back as the same double has at most 24 characters, so the conversion
        // cannot run out of space.
        char *at = codeInto(m_out.room(48), groupCode);
        // Negative zero fails the sign test and takes the longer way, which writes it as "-0".
        if (value == 0 && !std::signbit(double(value)))
            *at++ = '0';
        else
            at = std::to_chars(at, at + 31, value).ptr;
        *at++ = '\n';
        m_out.fill(at);
    }
    // A DXF value is one line: a line break inside a text would end it early and break the file.
    void textTag(int groupCode, std::string_view utf8)
    {
        // The usual text has no line break and is passed on without a copy.
        if (utf8.find_first_of("\r\n") == std::string_view::npos)
            return tag(groupCode, utf8);
        std::string oneLine(utf8);
        // Every break character becomes one space, so a carriage return and line feed together
        // leave two and the length stays the same.
        std::replace_if(
            oneLine.begin(), oneLine.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        tag(groupCode, oneLine);
    }
    // Strings from the document come this way, so names of styles, line types and fonts have their
    // line breaks replaced too.
    void tag(int groupCode, const QString &value) { textTag(groupCode, value.toStdString()); }
    // An exact match for literals, which go out as they are without the line break search.
    void tag(int groupCode, const char *value) { tag(groupCode, std::string_view(value)); }
    void tag(int groupCode, int value) { numberTag(groupCode, value); }
    void tag(int groupCode, double value) { numberTag(groupCode, value); }
    void handleTag(int groupCode, unsigned handle)
    {
        // A 32-bit handle has at most eight hexadecimal digits. The conversion gives lower case,
        // which is raised: 29 becomes "1d" and then "1D".
        char buffer[16];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, handle, 16).ptr;
        for (char *c = buffer; c != end; ++c)
            *c = char(std::toupper(*c));
        tag(groupCode, std::string_view(buffer, end));
    }
    void point(int groupCode, double x, double y, double z = 0)
    {
        // The coordinates of one point lie ten codes apart: a point at 11 writes x as 11, y as 21
        // and z as 31.
        tag(groupCode, x);
        tag(groupCode + 10, y);
        tag(groupCode + 20, z);
    }
    void flatPoint(double x, double y)
    {
        tag(10, x);
        tag(20, y);
    }
    void section(const char *name)
    {
        tag(0, "SECTION");
        tag(2, name);
    }
    void endSection() { tag(0, "ENDSEC"); }
    // The start of every object: type, handle, owner.
    void object(const char *type, unsigned handle, unsigned owner, int handleCode = 5)
    {
        tag(0, type);
        handleTag(handleCode, handle);
        handleTag(330, owner);
    }

    // The type of the value picks the tag() overload, so one helper serves strings, whole numbers
    // and fractions.
    void headerVariable(const char *name, int groupCode, auto value)
    {
        tag(9, name);
        tag(groupCode, value);
    }
    void writeHeader()
    {
        section("HEADER");
        // Files of this version hold their text in UTF-8, which is how tag() and textTag() write
        // it, whatever the code page below says.
        headerVariable("$ACADVER", 1, "AC1021");
        headerVariable("$DWGCODEPAGE", 3, "ANSI_936");
        tag(9, "$HANDSEED");
        // Tells a reader the next handle it may give out, so it must lie above every handle in the
        // file.
        handleTag(5, m_handleSeed);
        headerVariable("$MEASUREMENT", 70, 1);
        headerVariable("$LTSCALE", 40, m_document.ltscale());
        headerVariable("$TEXTSTYLE", 7, m_document.currentTextStyle().name);
        headerVariable("$CLAYER", 8, "0");
        headerVariable("$CELTYPE", 6, "ByLayer");
        headerVariable("$CECOLOR", 62, kColorByLayer);
        headerVariable("$LWDISPLAY", 290, 1);
        if (const std::optional<DrawingPaper> &paper = m_document.paper()) {
            // The page a printing reader sets up: one sheet, with the drawing's origin at its lower-left
            // corner, at the sheet's scale.
            tag(9, "$PLIMMIN");
            flatPoint(0, 0);
            tag(9, "$PLIMMAX");
            flatPoint(paper->width, paper->height);
            tag(9, "$PINSBASE");
            point(10, 0, 0);
            // The sheet's scale is a divisor and must not be 0; a scale of 500 gives 2.
            headerVariable("$PSVPSCALE", 40, 1000 / paper->scale);
        }
        // A drawing without extents has no corners to state, so both variables are left out.
        if (m_extents) {
            tag(9, "$EXTMIN");
            point(10, m_extents->minX, m_extents->minY);
            tag(9, "$EXTMAX");
            point(10, m_extents->maxX, m_extents->maxY);
        }
        endSection();
    }

    void table(const char *name, unsigned handle, int entryCount)
    {
        tag(0, "TABLE");
        tag(2, name);
        handleTag(5, handle);
        // Tables belong to no other object, hence owner 0; their records name the table as owner.
        handleTag(330, 0);
        tag(100, "AcDbSymbolTable");
        tag(70, entryCount);
    }
    void tableRecord(const char *type, unsigned handle, unsigned table, const char *subclass, int handleCode = 5)
    {
        object(type, handle, table, handleCode);
        tag(100, "AcDbSymbolTableRecord");
        tag(100, subclass);
    }
    void writeTables()
    {
        section("TABLES");
        writeVportTable();
        writeLtypeTable();
        writeLayerTable();
        writeStyleTable();
        // Both tables are empty but still written with their handles.
        for (auto [name, handle] : {std::pair{"VIEW", kViewTable}, std::pair{"UCS", kUcsTable}}) {
            table(name, handle, 0);
            tag(0, "ENDTAB");
        }
        writeAppidTable();
        writeDimstyleTable();
        writeBlockRecordTable();
        endSection();
    }
    // The view a reader opens with: the whole drawing.
    void writeVportTable()
    {
        table("VPORT", kVportTable, 1);
        tableRecord("VPORT", kActiveVport, kVportTable, "AcDbViewportTableRecord");
        tag(2, "*Active");
        tag(70, 0);
        point(10, 0, 0);
        point(11, 1, 1);
        // Without extents the view is a square of 10 by 10 about the origin, so its height is
        // never worked out from nothing.
        const DrawingExtents view = m_extents.value_or(DrawingExtents{-5, -5, 5, 5});
        tag(12, (view.minX + view.maxX) / 2);
        tag(22, (view.minY + view.maxY) / 2);
        // The height that holds the drawing in a view 1.5 times as wide as high, with a tenth
        // added. A drawing 300 wide and 100 high needs max(100, 200), so 220, which shows a width
        // of 330.
        tag(40, std::max(view.maxY - view.minY, (view.maxX - view.minX) / 1.5) * 1.1);
        tag(41, 1.5);
        tag(0, "ENDTAB");
    }
    void writeLtypeTable()
    {
        const auto &linetypes = m_document.Linetypes().entries();
        // The two extra entries are ByBlock and ByLayer, which are written first and are not in
        // the document's table.
        table("LTYPE", kLtypeTable, int(linetypes.size()) + 2);
        for (auto [name, handle] : {std::pair{"ByBlock", kByBlockLinetype}, std::pair{"ByLayer", kByLayerLinetype}})
            writeLinetype(handle, Linetype{QString::fromLatin1(name), QString(), {}});
        // Counts up in table order, matching the range the constructor set aside; the style table
        // does the same from m_styleHandles.
        unsigned handle = m_linetypeHandles;
        for (const Linetype &linetype : linetypes)
            writeLinetype(handle++, linetype);
        tag(0, "ENDTAB");
    }
    void writeLinetype(unsigned handle, const Linetype &linetype)
    {
        tableRecord("LTYPE", handle, kLtypeTable, "AcDbLinetypeTableRecord");
        tag(2, linetype.name);
        tag(70, 0);
        tag(3, linetype.description);
        tag(72, 65);
        tag(73, int(linetype.pattern.size()));
        // Gaps are negative in a pattern, so absolute values are summed: a dash of 5 and a gap of
        // -2 repeat every 7. An empty pattern gives length 0 and no elements, a continuous line.
        double length = 0;
        for (double element : linetype.pattern)
            length += std::abs(element);
        tag(40, length);
        for (double element : linetype.pattern) {
            tag(49, element);
            tag(74, 0);
        }
    }
    void writeLayerTable()
    {
        table("LAYER", kLayerTable, 1);
        // The only layer in the file; entityLayer() puts everything on it, so by-layer properties
        // come from this record.
        tableRecord("LAYER", kLayerZero, kLayerTable, "AcDbLayerTableRecord");
        tag(2, "0");
        tag(70, 0);
        tag(62, kColorWhite);
        tag(6, "Continuous");
        tag(370, -3);
        // Refers to the plot style placeholder that writeObjects() creates; the two must keep the
        // same handle.
        handleTag(390, kPlotStylePlaceholder);
        tag(0, "ENDTAB");
    }
    void writeStyleTable()
    {
        const auto &styles = m_document.textStyles();
        table("STYLE", kStyleTable, int(styles.size()));
        unsigned handle = m_styleHandles;
        for (const TextStyle &style : styles) {
            tableRecord("STYLE", handle++, kStyleTable, "AcDbTextStyleTableRecord");
            tag(2, style.name);
            tag(70, 0);
            // Height 0 means the style fixes none, so each text brings its own.
            tag(40, 0.0);
            tag(41, 1.0);
            tag(50, 0.0);
            tag(71, 0);
            tag(42, 2.5);
            if (namesAFontFile(style.font)) {
                tag(3, style.font);
                tag(4, "");
            } else {
                // A font given by its family name, as the text style command names the system's fonts: a
                // reader finds the file, and the family travels beside it for readers that look fonts up
                // by family.
                tag(3, kFamilyFontFile);
                tag(4, "");
                // Extended data must begin with the name of a registered application;
                // writeAppidTable() registers this one.
                tag(1001, "ACAD");
                tag(1000, style.font);
                tag(1071, 0);
            }
        }
        tag(0, "ENDTAB");
    }
    void writeAppidTable()
    {
        table("APPID", kAppidTable, 1);
        tableRecord("APPID", kAcadAppid, kAppidTable, "AcDbRegAppTableRecord");
        tag(2, "ACAD");
        tag(70, 0);
        tag(0, "ENDTAB");
    }
    void writeDimstyleTable()
    {
        table("DIMSTYLE", kDimstyleTable, 1);
        tag(100, "AcDbDimStyleTable");
        tag(71, 0);
        // Records of this table carry their handle under code 105 instead of the usual 5.
        tableRecord("DIMSTYLE", kStandardDimstyle, kDimstyleTable, "AcDbDimStyleTableRecord", 105);
        tag(2, "Standard");
        tag(70, 0);
        tag(0, "ENDTAB");
    }
    void writeBlockRecordTable()
    {
        table("BLOCK_RECORD", kBlockRecordTable, 2);
        // Each record points to its layout, and layout() points back to the record. Both
        // directions must pair the same handles, or model and paper space would be mixed up.
        for (auto [name, record, layout] : {std::tuple{"*Model_Space", kModelSpaceRecord, kModelLayout},
                                            std::tuple{"*Paper_Space", kPaperSpaceRecord, kPaperLayout}}) {
            tableRecord("BLOCK_RECORD", record, kBlockRecordTable, "AcDbBlockTableRecord");
            tag(2, name);
            handleTag(340, layout);
        }
        tag(0, "ENDTAB");
    }

    void writeBlocks()
    {
        section("BLOCKS");
        writeBlock("*Model_Space", kModelSpaceRecord, kModelSpaceBlock, kModelSpaceBlockEnd, false);
        writeBlock("*Paper_Space", kPaperSpaceRecord, kPaperSpaceBlock, kPaperSpaceBlockEnd, true);
        endSection();
    }
    void writeBlock(const char *name, unsigned record, unsigned begin, unsigned end, bool inPaperSpace)
    {
        // The begin and end marks are owned by the block record. Nothing is written between them:
        // the contents of both spaces go to the ENTITIES section.
        object("BLOCK", begin, record);
        entityLayer(inPaperSpace);
        tag(100, "AcDbBlockBegin");
        tag(2, name);
        tag(70, 0);
        point(10, 0, 0);
        tag(3, name);
        tag(1, "");
        object("ENDBLK", end, record);
        entityLayer(inPaperSpace);
        tag(100, "AcDbBlockEnd");
    }
    void entityLayer(bool inPaperSpace)
    {
        tag(100, "AcDbEntity");
        // Marks what belongs to paper space; without the mark a reader takes it for model space.
        if (inPaperSpace)
            tag(67, 1);
        tag(8, "0");
    }

    void writeEntities()
    {
        section("ENTITIES");
        // Model space comes first and paper space runs on with the same counter, which ends
        // exactly at the header's seed.
        unsigned handle = m_entityHandles;
        for (const auto &entity : m_document.ModelSpace().entities())
            writeEntity(*entity, handle++, kModelSpaceRecord, false);
        for (const auto &entity : m_document.PaperSpace().entities())
            writeEntity(*entity, handle++, kPaperSpaceRecord, true);
        endSection();
    }
    void writeEntity(const Entity &entity, unsigned handle, unsigned owner, bool inPaperSpace)
    {
        // Indexed by Entity::Kind, so the names must stand in the order of that enumeration.
        static constexpr const char *kTypes[] = {"LWPOLYLINE", "LINE", "TEXT"};
        object(kTypes[int(entity.kind())], handle, owner);
        entityLayer(inPaperSpace);
        // This and the next three properties are written only when they differ from what a reader
        // assumes for a missing code, by layer or scale 1. With millions of entities that saves
        // much of the file.
        if (entity.linetypeEntry() != kLinetypeByLayer)
            textTag(6, m_linetypeNames[std::size_t(entity.linetypeEntry())]);
        if (entity.color() != kColorByLayer)
            tag(62, entity.color());
        if (entity.lineweight() != kLineweightByLayer)
            tag(370, entity.lineweight());
        if (entity.linetypeScale() != 1.0)
            tag(48, entity.linetypeScale());
        // The casts rest on kind() alone, so each class must return its own value. A new kind
        // needs a case here and a name in kTypes.
        switch (entity.kind()) {
        case Entity::Kind::LwPolyline: writePolyline(static_cast<const LwPolyline &>(entity)); break;
        case Entity::Kind::Line: writeLine(static_cast<const Line &>(entity)); break;
        case Entity::Kind::Text: writeText(static_cast<const Text &>(entity)); break;
        }
    }
    void writePolyline(const LwPolyline &polyline)
    {
        tag(100, "AcDbPolyline");
        // The count precedes the vertices and must match them. Only x and y follow, since this
        // polyline type stores no z for a vertex.
        tag(90, int(polyline.vertices().size()));
        tag(70, polyline.isClosed() ? 1 : 0);
        for (const DrawingPoint &vertex : polyline.vertices()) {
            tag(10, vertex.x);
            tag(20, vertex.y);
        }
    }
    void writeLine(const Line &line)
    {
        tag(100, "AcDbLine");
        point(10, line.startPoint().x, line.startPoint().y, line.startPoint().z);
        point(11, line.endPoint().x, line.endPoint().y, line.endPoint().z);
    }
    void writeText(const Text &text)
    {
        tag(100, "AcDbText");
        const DrawingPoint insertion = text.insertionPoint();
        point(10, insertion.x, insertion.y, insertion.z);
        tag(40, text.height());
        textTag(1, text.utf8());
        // The style is an index into the names converted in the constructor, which must be in
        // range.
        textTag(7, m_styleNames[std::size_t(text.styleEntry())]);
        const bool centred = text.alignment() == kAlignmentMiddleCenter;
        if (centred) {
            // Horizontal centring, which together with the vertical code further down places the
            // text by its second point instead of its insertion point.
            tag(72, 1);
            const DrawingPoint alignment = text.textAlignmentPoint();
            point(11, alignment.x, alignment.y, alignment.z);
        }
        // The marker appears twice in a text: the vertical alignment, code 73, belongs to the
        // second part and may not move up beside code 72. The marker is written for left-aligned
        // texts as well.
        tag(100, "AcDbText");
        if (centred)
            tag(73, 2);
    }

    void writeObjects()
    {
        section("OBJECTS");
        // The root of the named objects, owned by nothing. Its entries lead to the dictionaries
        // below, each of which names the root as its owner in return.
        dictionary(kRootDictionary, 0,
                   {{"ACAD_GROUP", kGroupDictionary},
                    {"ACAD_LAYOUT", kLayoutDictionary},
                    {"ACAD_PLOTSTYLENAME", kPlotStyleDictionary}});
        dictionary(kGroupDictionary, kRootDictionary, {});
        dictionary(kLayoutDictionary, kRootDictionary, {{"Model", kModelLayout}, {"Layout1", kPaperLayout}});
        object("ACDBDICTIONARYWDFLT", kPlotStyleDictionary, kRootDictionary);
        tag(100, "AcDbDictionary");
        tag(281, 1);
        tag(3, "Normal");
        handleTag(350, kPlotStylePlaceholder);
        tag(100, "AcDbDictionaryWithDefault");
        // The default that names not in the dictionary fall back on, here the same placeholder as
        // "Normal".
        handleTag(340, kPlotStylePlaceholder);
        object("ACDBPLACEHOLDER", kPlotStylePlaceholder, kPlotStyleDictionary);
        layout(kModelLayout, "Model", 0, kModelSpaceRecord);
        layout(kPaperLayout, "Layout1", 1, kPaperSpaceRecord);
        endSection();
    }
    void dictionary(unsigned handle, unsigned owner, std::initializer_list<std::pair<const char *, unsigned>> entries)
    {
        object("DICTIONARY", handle, owner);
        tag(100, "AcDbDictionary");
        tag(281, 1);
        // Each entry is a name followed by the handle of its object; an empty list leaves a valid
        // dictionary without entries.
        for (auto [name, entry] : entries) {
            tag(3, name);
            handleTag(350, entry);
        }
    }
    void layout(unsigned handle, const char *name, int tabOrder, unsigned blockRecord)
    {
        object("LAYOUT", handle, kLayoutDictionary);
        tag(100, "AcDbPlotSettings");
        tag(1, "");
        tag(2, "none_device");
        tag(4, "");
        tag(6, "");
        tag(40, 0.0);
        tag(41, 0.0);
        tag(42, 0.0);
        tag(43, 0.0);
        tag(44, 0.0);
        tag(45, 0.0);
        // Only the model tab, order 0, carries this flag, which tells its plot settings from those
        // of a paper layout.
        tag(70, tabOrder == 0 ? 1024 : 0);
        tag(72, 1);
        tag(73, 0);
        tag(74, 5);
        tag(7, "");
        tag(75, 16);
        tag(147, 1.0);
        tag(100, "AcDbLayout");
        tag(1, name);
        tag(70, 1);
        tag(71, tabOrder);
        point(10, 0, 0);
        point(11, 420, 297);
        point(12, 0, 0);
        point(14, 0, 0);
        point(15, 0, 0);
        tag(146, 0.0);
        point(13, 0, 0);
        point(16, 1, 0);
        point(17, 0, 1);
        tag(76, 1);
        // A second 330 in the same object: the first, from object(), names the owner, while this
        // one after the layout marker names the block record whose contents the layout shows.
        handleTag(330, blockRecord);
    }

    const DrawingDocument &m_document;
    // Initialised from m_document, which must therefore stay declared before it. Worked out once,
    // so that the header and the opening view agree.
    const std::optional<DrawingExtents> m_extents = m_document.extents();
    unsigned m_linetypeHandles;
    unsigned m_styleHandles;
    unsigned m_entityHandles;
    unsigned m_handleSeed;
    // The names as the entities refer to them, in UTF-8 once.
    std::vector<std::string> m_linetypeNames;
    std::vector<std::string> m_styleNames;
    DxfOutput &m_out;
};

} // namespace

namespace {

// What happened first, in the user's words, then the system's own words for it (the file's, when the system
// gave no code).
DrawingError refusal(const QString &path, int systemCode, const QFileDevice &file)
{
    const QString written =
        QStringLiteral("无法写入 %1: %2")
            .arg(path, systemCode != 0 ? QString::fromLocal8Bit(std::strerror(systemCode)) : file.errorString());
    // An empty phrase means there are no plainer words for this code, and the system's message
    // stands alone.
    const std::string_view phrase = fileFailurePhrase(systemCode);
    return DrawingError(phrase.empty() ? written : QString::fromUtf8(phrase) + QStringLiteral("，") + written);
}

} // namespace

void saveDxf(const DrawingDocument &document, const QString &path)
{
    // Until commit() succeeds the old file stays untouched; leaving early by an exception discards
    // the temporary file.
    QSaveFile file(path);
    // Cleared first, so a code left by some earlier call is not reported as the reason here.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw refusal(path, errno, file);
    // On the heap because the object contains its 64 KiB buffer, which is a lot for a thread's
    // stack.
    const auto out = std::make_unique<DxfOutput>(file);
    DxfBuilder(document, *out).build();
    errno = 0;
    if (!file.commit())
        throw refusal(path, out->systemCode() != 0 ? out->systemCode() : errno, file);
}

} // namespace terravol
