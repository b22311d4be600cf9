/*
 * Writes DXF entities as pairs of lines, a group code and its value, through one buffer of its
 * own. modelSpace copies the linetype and style names once and then sends the entities through
 * entity, which puts out the common properties first and those of its kind after. Values end up in
 * tag or number, which ask room for space, write in place and then move m_used on. Every direct
 * write to the file flushes first, so the bytes keep their order, and the destructor writes what
 * is left.
 */
#include "PlainDxf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/drawing/DrawingDocument.h"

namespace terravol::bench {

PlainDxfWriter::PlainDxfWriter(const std::string &path) : m_file(std::fopen(path.c_str(), "wb"))
{
    if (!m_file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    // The class buffers by itself, so stdio's own buffer would only add a copy.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
}

PlainDxfWriter::~PlainDxfWriter()
{
    flush();
    std::fclose(m_file);
}

void PlainDxfWriter::flush()
{
    fwrite_unlocked(m_buffer, 1, m_used, m_file);
    m_used = 0;
}

// Does not move m_used: the caller writes at the pointer and sets it afterwards. The size asked
// must fit the empty buffer.
char *PlainDxfWriter::room(std::size_t size)
{
    if (sizeof m_buffer - m_used < size)
        flush();
    return m_buffer + m_used;
}

// 5 becomes two blanks and a 5, 62 one blank and 62, 330 stays as it is, and codes from 1000 take
// their full width. With its line end a code of up to five digits needs at most 6 bytes.
char *PlainDxfWriter::code(char *at, int code)
{
    if (code >= 1000)
        at = std::to_chars(at, at + 5, code).ptr;
    else {
        *at++ = code < 100 ? ' ' : char('0' + code / 100);
        *at++ = code < 10 ? ' ' : char('0' + code / 10 % 10);
        *at++ = char('0' + code % 10);
    }
    *at++ = '\n';
    return at;
}

void PlainDxfWriter::bytes(std::string_view bytes)
{
    flush();
    fwrite_unlocked(bytes.data(), 1, bytes.size(), m_file);
}

void PlainDxfWriter::tag(int code, std::string_view value)
{
    // A value beyond half the buffer skips it: its code line is flushed, the value goes straight
    // to the file, and its line end opens the buffer anew. Anything smaller fits the empty buffer
    // with its code line.
    if (value.size() > sizeof m_buffer / 2) {
        m_used = std::size_t(this->code(room(8), code) - m_buffer);
        bytes(value);
        *room(1) = '\n';
        ++m_used;
        return;
    }
    char *at = this->code(room(value.size() + 8), code);
    at = std::copy(value.begin(), value.end(), at);
    *at++ = '\n';
    m_used = std::size_t(at - m_buffer);
}

template<typename Number> void PlainDxfWriter::number(int code, Number value)
{
    // 48 bytes cover the code line, up to 32 for the value and the line end. Minus zero misses the
    // shortcut and keeps its sign.
    char *at = this->code(room(48), code);
    // Nought, the most frequent number of a drawing (every elevation z), needs no shortest-form search.
    if (value == 0 && !std::signbit(double(value)))
        *at++ = '0';
    else
        at = std::to_chars(at, at + 32, value).ptr;
    *at++ = '\n';
    m_used = std::size_t(at - m_buffer);
}

// Handles are upper-case hexadecimal, 255 being FF.
void PlainDxfWriter::handle(int code, unsigned value)
{
    char text[16];
    char *end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    std::transform(text, end, text, [](char c) { return char(std::toupper(c)); });
    tag(code, std::string_view(text, end));
}

void PlainDxfWriter::text(int code, std::string_view utf8)
{
    if (utf8.find_first_of("\r\n") == std::string_view::npos)
        return tag(code, utf8);
    std::string oneLine(utf8);
    std::replace_if(
        oneLine.begin(), oneLine.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    tag(code, oneLine);
}

void PlainDxfWriter::modelSpace(const DrawingDocument &document, unsigned firstHandle, unsigned owner)
{
    // Entities refer to linetypes and styles by position, so both lists keep the document's order
    // and are rebuilt on each call.
    m_linetypes.clear();
    for (const Linetype &linetype : document.Linetypes().entries())
        m_linetypes.push_back(linetype.name.toStdString());
    m_styles.clear();
    for (const TextStyle &style : document.textStyles())
        m_styles.push_back(style.name.toStdString());
    for (const auto &each : document.ModelSpace().entities())
        entity(*each, firstHandle++, owner);
}

void PlainDxfWriter::entity(const Entity &entity, unsigned handle, unsigned owner)
{
    // Indexed by the kind's value, so the order here must be that of Entity::Kind.
    static constexpr const char *kTypes[] = {"LWPOLYLINE", "LINE", "TEXT"};
    tag(0, kTypes[int(entity.kind())]);
    this->handle(5, handle);
    this->handle(330, owner);
    tag(100, "AcDbEntity");
    tag(8, "0");
    // Properties at their default are left out, as DXF reads a missing group as ByLayer, or as a
    // scale of 1.
    if (entity.linetypeEntry() != kLinetypeByLayer)
        text(6, m_linetypes[std::size_t(entity.linetypeEntry())]);
    if (entity.color() != kColorByLayer)
        number(62, entity.color());
    if (entity.lineweight() != kLineweightByLayer)
        number(370, entity.lineweight());
    if (entity.linetypeScale() != 1.0)
        number(48, entity.linetypeScale());
    // A point takes three codes ten apart: 10, 20, 30 for the first point and 11, 21, 31 for the
    // second.
    const auto point = [&](int code, const DrawingPoint &p) {
        number(code, p.x);
        number(code + 10, p.y);
        number(code + 20, p.z);
    };
    switch (entity.kind()) {
    case Entity::Kind::LwPolyline: {
        const auto &polyline = static_cast<const LwPolyline &>(entity);
        tag(100, "AcDbPolyline");
        number(90, int(polyline.vertices().size()));
        number(70, polyline.isClosed() ? 1 : 0);
        for (const DrawingPoint &vertex : polyline.vertices()) {
            number(10, vertex.x);
            number(20, vertex.y);
        }
        break;
    }
    case Entity::Kind::Line: {
        const auto &line = static_cast<const Line &>(entity);
        tag(100, "AcDbLine");
        point(10, line.startPoint());
        point(11, line.endPoint());
        break;
    }
    case Entity::Kind::Text: {
        const auto &text = static_cast<const Text &>(entity);
        tag(100, "AcDbText");
        point(10, text.insertionPoint());
        number(40, text.height());
        this->text(1, text.utf8());
        this->text(7, m_styles[std::size_t(text.styleEntry())]);
        // Centring needs 72 = 1, 73 = 2 and the alignment point together. DXF keeps 73 in a second
        // AcDbText section, hence the marker written twice.
        const bool centred = text.alignment() == kAlignmentMiddleCenter;
        if (centred) {
            number(72, 1);
            point(11, text.textAlignmentPoint());
        }
        tag(100, "AcDbText");
        if (centred)
            number(73, 2);
        break;
    }
    }
}

} // namespace terravol::bench
