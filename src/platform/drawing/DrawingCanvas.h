#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/drawing/SpatialIndex.h"

namespace terravol {

class DrawingDocument;
class Entity;
class Text;

// Shows a drawing's model space on a dark ground, as a CAD program does: the wheel zooms about the mouse
// pointer, dragging with the left or middle button pans. A repaint draws only what the view meets, found
// through a spatial index, so a road of thousands of sheets pans as smoothly as one sheet; entities of a
// pixel or so are drawn as single dots and texts too small to read as boxes.
class DrawingCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit DrawingCanvas(DrawingDocument &document, QWidget *parent = nullptr);

    // Fits every entity into the view; done when the canvas is next painted, so it fits the size it has then.
    void zoomExtents();

    // The screen position of a drawing point in the current view.
    QPointF toScreen(double x, double y) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A text style's font laid out at one size, with the measures a text's place and box need.
    struct StyleFont
    {
        QFont font;
        double capHeight = 1;
        double ascent = 0;
        double descent = 0;
        QHash<char16_t, double> advances;
        // The advances of the characters a drawing's numbers are made of, looked up most; NaN until measured.
        std::array<double, 128> asciiAdvances;
    };

    void updateIndex();
    void forgetIndex();
    void fitExtents();
    Box visibleArea() const;
    Box boxOf(const Entity &entity);
    Box boxOf(const Text &text);
    StyleFont &styleFont(int styleEntry);
    double advanceOf(StyleFont &style, const Text &text);
    QPen penFor(const Entity &entity) const;
    void paintEntity(QPainter &painter, const Entity &entity);
    void paintText(QPainter &painter, const Text &text);

    DrawingDocument &m_document;
    double m_pixelsPerUnit = 10;
    QPointF m_centre;
    bool m_fitPending = true;
    QPoint m_dragStart;
    bool m_dragging = false;

    // The index holds the first m_indexed entities of model space as they were after erasure m_erasures.
    SpatialIndex m_index;
    std::size_t m_indexed = 0;
    std::uint64_t m_erasures = 0;
    bool m_documentChanged = true;
    // By the style's place in the drawing's text styles.
    std::vector<std::optional<StyleFont>> m_styleFonts;
    std::vector<std::uint32_t> m_visible;
    QImage m_dotLayer;
};

} // namespace terravol
