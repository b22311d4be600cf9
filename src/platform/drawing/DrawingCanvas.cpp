#include "platform/drawing/DrawingCanvas.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <cmath>

#include "platform/drawing/DrawingDocument.h"

namespace terravol {

namespace {

const QColor kBackground(33, 40, 48);
// Text is laid out at this font size and scaled, so that it zooms smoothly.
constexpr int kLayoutPixelSize = 100;
// Dash patterns shorter than this on screen are drawn solid, as a CAD program does.
constexpr double kShortestPatternPixels = 3;

QColor colorFor(int index)
{
    switch (index) {
    case kColorRed: return QColor(255, 0, 0);
    case kColorYellow: return QColor(255, 255, 0);
    case kColorGreen: return QColor(0, 255, 0);
    case kColorCyan: return QColor(0, 255, 255);
    case kColorBlue: return QColor(0, 0, 255);
    case kColorMagenta: return QColor(255, 0, 255);
    default: return QColor(255, 255, 255); // white, also the colour of layer "0" that by-layer entities take
    }
}

// Line weights are shown at twice their width on paper, so that 0.15 and 0.30 mm stand apart on a screen.
double penWidthFor(int lineweight)
{
    constexpr double pixelsPerHundredthMillimetre = 96.0 / 2540.0 * 2;
    return lineweight == kLineweightByLayer ? 1.0 : std::max(1.0, lineweight * pixelsPerHundredthMillimetre);
}

QFont fontFor(const TextStyle *style)
{
    QFont font;
    // The style's font first; the Noto CJK faces draw Chinese when that font is not on this machine.
    QStringList families{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    if (style)
        families.prepend(style->font);
    font.setFamilies(families);
    font.setPixelSize(kLayoutPixelSize);
    return font;
}

} // namespace

DrawingCanvas::DrawingCanvas(DrawingDocument &document, QWidget *parent) : QWidget(parent), m_document(document)
{
    setMinimumSize(200, 150);
    connect(&m_document, &DrawingDocument::changed, this, qOverload<>(&QWidget::update));
}

void DrawingCanvas::zoomExtents()
{
    m_fitPending = true;
    update();
}

QPointF DrawingCanvas::toScreen(double x, double y) const
{
    return {width() / 2.0 + (x - m_centre.x()) * m_pixelsPerUnit, height() / 2.0 - (y - m_centre.y()) * m_pixelsPerUnit};
}

void DrawingCanvas::fitExtents()
{
    m_fitPending = false;
    const std::optional<DrawingExtents> extents = m_document.extents();
    if (!extents)
        return;
    m_centre = QPointF((extents->minX + extents->maxX) / 2, (extents->minY + extents->maxY) / 2);
    const double spanX = std::max(extents->maxX - extents->minX, 1e-6);
    const double spanY = std::max(extents->maxY - extents->minY, 1e-6);
    constexpr double margin = 0.95;
    m_pixelsPerUnit = margin * std::min(width() / spanX, height() / spanY);
}

void DrawingCanvas::paintEvent(QPaintEvent *)
{
    if (m_fitPending)
        fitExtents();
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &entity : m_document.ModelSpace().entities())
        paintEntity(painter, *entity);
}

QPen DrawingCanvas::penFor(const Entity &entity) const
{
    QPen pen(colorFor(entity.color()), penWidthFor(entity.lineweight()));
    pen.setCapStyle(Qt::FlatCap);
    const Linetype *linetype = m_document.Linetypes().find(entity.linetype());
    if (!linetype || linetype->pattern.empty())
        return pen;
    const double unitPixels = m_document.ltscale() * entity.linetypeScale() * m_pixelsPerUnit;
    QList<qreal> dashes;
    double patternPixels = 0;
    for (double element : linetype->pattern) {
        const double pixels = std::abs(element) * unitPixels;
        patternPixels += pixels;
        // Qt measures dashes in pen widths.
        dashes.append(std::max(pixels, 0.5) / pen.widthF());
    }
    if (patternPixels >= kShortestPatternPixels)
        pen.setDashPattern(dashes);
    return pen;
}

void DrawingCanvas::paintEntity(QPainter &painter, const Entity &entity) const
{
    painter.setPen(penFor(entity));
    switch (entity.kind()) {
    case Entity::Kind::LwPolyline: {
        const auto &polyline = static_cast<const LwPolyline &>(entity);
        QPolygonF points;
        points.reserve(qsizetype(polyline.vertices().size()) + 1);
        for (const DrawingPoint &vertex : polyline.vertices())
            points.append(toScreen(vertex.x, vertex.y));
        if (polyline.isClosed())
            points.append(points.front());
        painter.drawPolyline(points);
        break;
    }
    case Entity::Kind::Line: {
        const auto &line = static_cast<const Line &>(entity);
        painter.drawLine(toScreen(line.startPoint().x, line.startPoint().y),
                         toScreen(line.endPoint().x, line.endPoint().y));
        break;
    }
    case Entity::Kind::Text:
        paintText(painter, static_cast<const Text &>(entity));
        break;
    }
}

// A text's height is the height of its capitals, as in a CAD program.
void DrawingCanvas::paintText(QPainter &painter, const Text &text) const
{
    const QFont font = fontFor(m_document.findTextStyle(text.styleName()));
    const QFontMetricsF metrics(font);
    const double scale = text.height() * m_pixelsPerUnit / metrics.capHeight();
    if (scale * kLayoutPixelSize < 1)
        return;
    const bool centred = text.alignment() == kAlignmentMiddleCenter;
    const DrawingPoint anchor = centred ? text.textAlignmentPoint() : text.insertionPoint();
    painter.save();
    painter.translate(toScreen(anchor.x, anchor.y));
    painter.scale(scale, scale);
    painter.setFont(font);
    const QPointF baselineStart = centred
        ? QPointF(-metrics.horizontalAdvance(text.textString()) / 2, metrics.capHeight() / 2)
        : QPointF(0, 0);
    painter.drawText(baselineStart, text.textString());
    painter.restore();
}

void DrawingCanvas::wheelEvent(QWheelEvent *event)
{
    const QPointF mouse = event->position();
    const QPointF before((mouse.x() - width() / 2.0) / m_pixelsPerUnit, (height() / 2.0 - mouse.y()) / m_pixelsPerUnit);
    m_pixelsPerUnit *= std::pow(1.2, event->angleDelta().y() / 120.0);
    const QPointF after((mouse.x() - width() / 2.0) / m_pixelsPerUnit, (height() / 2.0 - mouse.y()) / m_pixelsPerUnit);
    // The drawing point under the pointer stays under it.
    m_centre += before - after;
    update();
}

void DrawingCanvas::mousePressEvent(QMouseEvent *event)
{
    m_dragging = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    m_dragStart = event->position().toPoint();
    if (m_dragging)
        setCursor(Qt::ClosedHandCursor);
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint moved = event->position().toPoint() - m_dragStart;
    m_dragStart = event->position().toPoint();
    m_centre -= QPointF(moved.x() / m_pixelsPerUnit, -moved.y() / m_pixelsPerUnit);
    update();
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    unsetCursor();
}

} // namespace terravol
