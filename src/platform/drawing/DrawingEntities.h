#pragma once

#include <QString>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DrawingPlan.h"

namespace terravol {

class DrawingDocument;

// A point handed to the drawing: x, y and z, of which only x and y place anything.
struct DrawingPoint
{
    double x = 0;
    double y = 0;
    double z = 0;

    bool operator==(const DrawingPoint &) const = default;
};

// The colour, line weight and line type an entity takes from its layer.
inline constexpr int kColorByLayer = 256;
inline constexpr int kLineweightByLayer = -1;
inline constexpr int kLinetypeByLayer = -1;

// A point must lie somewhere: the CAD application refuses infinite or undefined coordinates, and a drawing
// file could not carry them. Throws DrawingError.
void requireFinite(const DrawingPoint &point);
// A scale or a height the drawing can use: above 0 and finite.
inline bool isPositiveNumber(double value)
{
    return value > 0 && std::isfinite(value);
}

// Calls take(unit) for each UTF-16 code unit of a UTF-8 text, the units a QString of it holds, without making
// that string: a drawing measures millions of texts.
template<class Take> void forEachUtf16Unit(std::string_view utf8, Take &&take)
{
    const auto byte = [&](std::size_t at) { return char32_t(static_cast<unsigned char>(utf8[at])); };
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t lead = byte(at);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (at + length > utf8.size()) {
            take(char16_t(0xFFFD));
            return;
        }
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i)
            code = code << 6 | (byte(at + i) & 0x3F);
        at += length;
        if (code < 0x10000) {
            take(char16_t(code));
        } else {
            take(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            take(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
}

// What every entity of a drawing carries. Setters refuse values the drawing cannot show or save
// (an unknown colour, a line type that is not loaded), as the CAD application does, by throwing DrawingError.
class Entity
{
public:
    enum class Kind { LwPolyline, Line, Text };

    virtual ~Entity() = default;
    Entity(const Entity &) = delete;
    Entity &operator=(const Entity &) = delete;

    virtual Kind kind() const = 0;

    int color() const { return m_color; }
    void setColor(int index);
    // The name as the drawing's line type table spells it, or "ByLayer".
    const QString &linetype() const;
    void setLinetype(const QString &name);
    // The line type's place in the drawing's line type table, or kLinetypeByLayer.
    int linetypeEntry() const { return m_linetype; }
    double linetypeScale() const { return m_linetypeScale; }
    void setLinetypeScale(double scale);
    // Hundredths of a millimetre, or kLineweightByLayer.
    int lineweight() const { return m_lineweight; }
    void setLineweight(int hundredthsOfMillimetre);

    // Shows the entity's new properties in the drawing window.
    void Update();

protected:
    explicit Entity(DrawingDocument &document) : m_document(document) {}

    DrawingDocument &document() const { return m_document; }

private:
    // A drawing of thousands of sheets holds millions of entities: the properties are kept small, the line
    // type as its place in the drawing's table.
    DrawingDocument &m_document;
    double m_linetypeScale = 1.0;
    std::int16_t m_color = kColorByLayer;
    std::int16_t m_lineweight = kLineweightByLayer;
    std::int16_t m_linetype = kLinetypeByLayer;
};

class LwPolyline : public Entity
{
public:
    LwPolyline(DrawingDocument &document, std::vector<DrawingPoint> vertices)
        : Entity(document), m_vertices(std::move(vertices))
    {}
    Kind kind() const override { return Kind::LwPolyline; }

    const std::vector<DrawingPoint> &vertices() const { return m_vertices; }
    bool isClosed() const { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }

private:
    std::vector<DrawingPoint> m_vertices;
    bool m_closed = false;
};

class Line : public Entity
{
public:
    Line(DrawingDocument &document, DrawingPoint start, DrawingPoint end)
        : Entity(document), m_start(start), m_end(end)
    {}
    Kind kind() const override { return Kind::Line; }

    DrawingPoint startPoint() const { return m_start; }
    DrawingPoint endPoint() const { return m_end; }

private:
    DrawingPoint m_start;
    DrawingPoint m_end;
};

class Text : public Entity
{
public:
    // The text in UTF-8, and its style as a place in the drawing's text styles.
    Text(DrawingDocument &document, std::string utf8, DrawingPoint insertionPoint, double height, int styleEntry)
        : Entity(document), m_utf8(std::move(utf8)), m_insertionPoint(insertionPoint), m_height(height),
          m_style(std::int16_t(styleEntry))
    {}
    Kind kind() const override { return Kind::Text; }

    QString textString() const { return QString::fromStdString(m_utf8); }
    // As a drawing file carries it. Most texts of a drawing are short numbers, which UTF-8 keeps without an
    // allocation of their own.
    const std::string &utf8() const { return m_utf8; }
    DrawingPoint insertionPoint() const { return m_insertionPoint; }
    double height() const { return m_height; }
    const QString &styleName() const;
    // The style's place in the drawing's text styles.
    int styleEntry() const { return m_style; }

    // kAlignmentLeft (the insertion point is the left end of the base line) or kAlignmentMiddleCenter
    // (the text is centred on the alignment point).
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    DrawingPoint textAlignmentPoint() const { return m_alignmentPoint ? *m_alignmentPoint : DrawingPoint{}; }
    void setTextAlignmentPoint(DrawingPoint point);

private:
    std::string m_utf8;
    DrawingPoint m_insertionPoint;
    // Only the few centred texts of a drawing are given one: kept apart, it leaves each text a size class
    // smaller on the heap.
    std::unique_ptr<DrawingPoint> m_alignmentPoint;
    double m_height;
    std::int16_t m_style;
    std::uint8_t m_alignment = kAlignmentLeft;
};

} // namespace terravol
