#pragma once

#include <QString>

#include <cmath>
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

// The colour and line weight an entity takes from its layer.
inline constexpr int kColorByLayer = 256;
inline constexpr int kLineweightByLayer = -1;

// A point must lie somewhere: the CAD application refuses infinite or undefined coordinates, and a drawing
// file could not carry them. Throws DrawingError.
void requireFinite(const DrawingPoint &point);
// A scale or a height the drawing can use: above 0 and finite.
inline bool isPositiveNumber(double value)
{
    return value > 0 && std::isfinite(value);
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
    const QString &linetype() const { return m_linetype; }
    void setLinetype(const QString &name);
    double linetypeScale() const { return m_linetypeScale; }
    void setLinetypeScale(double scale);
    // Hundredths of a millimetre, or kLineweightByLayer.
    int lineweight() const { return m_lineweight; }
    void setLineweight(int hundredthsOfMillimetre);

    // Shows the entity's new properties in the drawing window.
    void Update();

protected:
    explicit Entity(DrawingDocument &document) : m_document(document) {}

private:
    DrawingDocument &m_document;
    int m_color = kColorByLayer;
    QString m_linetype = QStringLiteral("ByLayer");
    double m_linetypeScale = 1.0;
    int m_lineweight = kLineweightByLayer;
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
    Text(DrawingDocument &document, QString textString, DrawingPoint insertionPoint, double height, QString styleName)
        : Entity(document), m_textString(std::move(textString)), m_insertionPoint(insertionPoint), m_height(height),
          m_styleName(std::move(styleName))
    {}
    Kind kind() const override { return Kind::Text; }

    const QString &textString() const { return m_textString; }
    DrawingPoint insertionPoint() const { return m_insertionPoint; }
    double height() const { return m_height; }
    const QString &styleName() const { return m_styleName; }

    // kAlignmentLeft (the insertion point is the left end of the base line) or kAlignmentMiddleCenter
    // (the text is centred on the alignment point).
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    DrawingPoint textAlignmentPoint() const { return m_alignmentPoint; }
    void setTextAlignmentPoint(DrawingPoint point);

private:
    QString m_textString;
    DrawingPoint m_insertionPoint;
    double m_height;
    QString m_styleName;
    int m_alignment = kAlignmentLeft;
    DrawingPoint m_alignmentPoint;
};

} // namespace terravol
