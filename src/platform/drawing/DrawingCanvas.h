#pragma once

#include <QPointF>
#include <QWidget>

namespace terravol {

class DrawingDocument;
class Entity;
class Text;

// Shows a drawing's model space on a dark ground, as a CAD program does: the wheel zooms about the mouse
// pointer, dragging with the left or middle button pans.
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
    void fitExtents();
    QPen penFor(const Entity &entity) const;
    void paintEntity(QPainter &painter, const Entity &entity) const;
    void paintText(QPainter &painter, const Text &text) const;

    DrawingDocument &m_document;
    double m_pixelsPerUnit = 10;
    QPointF m_centre;
    bool m_fitPending = true;
    QPoint m_dragStart;
    bool m_dragging = false;
};

} // namespace terravol
