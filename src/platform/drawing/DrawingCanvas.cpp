#include "platform/drawing/DrawingCanvas.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/drawing/DrawingDocument.h"

namespace terravol {

namespace {

const QColor kBackground(33, 40, 48);
// Text is laid out at this font size and scaled, so that it zooms smoothly.
constexpr int kLayoutPixelSize = 100;
// Dash patterns shorter than this on screen are drawn solid, as a CAD program does.
constexpr double kShortestPatternPixels = 3;
// Entities no larger than this are drawn as one dot.
constexpr double kDotPixels = 1.5;
// Texts whose capitals are lower than this cannot be read and are drawn as a box.
constexpr double kSmallestTextPixels = 4;
// How far a line's width and smoothing reach beyond the entity's own box.
constexpr double kStrokeMarginPixels = 4;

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

Box pointsBox(const DrawingPoint *first, const DrawingPoint *last)
{
    Box box{first->x, first->y, first->x, first->y};
    for (const DrawingPoint *point = first + 1; point != last; ++point) {
        box.minX = std::min(box.minX, point->x);
        box.minY = std::min(box.minY, point->y);
        box.maxX = std::max(box.maxX, point->x);
        box.maxY = std::max(box.maxY, point->y);
    }
    return box;
}

} // namespace

DrawingCanvas::DrawingCanvas(DrawingDocument &document, QWidget *parent) : QWidget(parent), m_document(document)
{
    setMinimumSize(200, 150);
    connect(&m_document, &DrawingDocument::changed, this, [this] {
        m_documentChanged = true;
        // The index of an erased drawing goes at once rather than at the next repaint, so that it never
        // shares the memory with the next drawing's entities.
        if (m_document.ModelSpace().erasures() != m_erasures)
            forgetIndex();
        update();
    });
}

void DrawingCanvas::zoomExtents()
{
    m_fitPending = true;
    update();
}

QPointF DrawingCanvas::toScreen(double x, double y) const
{
    return {width() / 2.0 + (x - m_centre.x()) * m_pixelsPerUnit,
            height() / 2.0 - (y - m_centre.y()) * m_pixelsPerUnit};
}

DrawingCanvas::StyleFont &DrawingCanvas::styleFont(int styleEntry)
{
    if (std::size_t(styleEntry) >= m_styleFonts.size())
        m_styleFonts.resize(std::size_t(styleEntry) + 1);
    std::optional<StyleFont> &style = m_styleFonts[std::size_t(styleEntry)];
    if (style)
        return *style;
    style.emplace();
    // The style's font first; the Noto CJK faces draw Chinese when that font is not on this machine.
    QStringList families{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    families.prepend(m_document.textStyles()[std::size_t(styleEntry)].font);
    style->font.setFamilies(families);
    style->font.setPixelSize(kLayoutPixelSize);
    const QFontMetricsF metrics(style->font);
    style->capHeight = metrics.capHeight();
    style->ascent = metrics.ascent();
    style->descent = metrics.descent();
    style->asciiAdvances.fill(std::numeric_limits<double>::quiet_NaN());
    return *style;
}

// The sum of the characters' advances: kerning aside, the width Qt lays the text out in.
double DrawingCanvas::advanceOf(StyleFont &style, const Text &text)
{
    double advance = 0;
    forEachUtf16Unit(text.utf8(), [&](char16_t unit) {
        double *ascii = unit < style.asciiAdvances.size() ? &style.asciiAdvances[unit] : nullptr;
        if (ascii && !std::isnan(*ascii)) {
            advance += *ascii;
            return;
        }
        auto found = style.advances.find(unit);
        if (found == style.advances.end())
            found = style.advances.insert(unit, QFontMetricsF(style.font).horizontalAdvance(QChar(unit)));
        if (ascii)
            *ascii = *found;
        advance += *found;
    });
    return advance;
}

// A text's height is the height of its capitals, as in a CAD program.
Box DrawingCanvas::boxOf(const Text &text)
{
    StyleFont &style = styleFont(text.styleEntry());
    const double unitsPerLayoutPixel = text.height() / style.capHeight;
    const double width = advanceOf(style, text) * unitsPerLayoutPixel;
    const bool centred = text.alignment() == kAlignmentMiddleCenter;
    const DrawingPoint anchor = centred ? text.textAlignmentPoint() : text.insertionPoint();
    const double left = centred ? anchor.x - width / 2 : anchor.x;
    const double baseline = centred ? anchor.y - text.height() / 2 : anchor.y;
    return {left, baseline - style.descent * unitsPerLayoutPixel, left + width,
            baseline + style.ascent * unitsPerLayoutPixel};
}

Box DrawingCanvas::boxOf(const Entity &entity)
{
    switch (entity.kind()) {
    case Entity::Kind::LwPolyline: {
        const auto &vertices = static_cast<const LwPolyline &>(entity).vertices();
        return pointsBox(vertices.data(), vertices.data() + vertices.size());
    }
    case Entity::Kind::Line: {
        const auto &line = static_cast<const Line &>(entity);
        const DrawingPoint ends[] = {line.startPoint(), line.endPoint()};
        return pointsBox(ends, ends + 2);
    }
    case Entity::Kind::Text: break;
    }
    return boxOf(static_cast<const Text &>(entity));
}

void DrawingCanvas::forgetIndex()
{
    m_index.clear();
    m_styleFonts.clear();
    m_indexed = 0;
    m_erasures = m_document.ModelSpace().erasures();
}

// Entities are only added between repaints, or all erased, in the drawing routines; anything else that
// changed the drawing (a text style, a text moved after it was shown) has the index built anew.
void DrawingCanvas::updateIndex()
{
    const DrawingSpace &modelSpace = m_document.ModelSpace();
    const auto &entities = modelSpace.entities();
    const bool onlyAdded = modelSpace.erasures() == m_erasures && entities.size() >= m_indexed
                           && (entities.size() > m_indexed || !m_documentChanged);
    if (!onlyAdded)
        forgetIndex();
    m_index.reserve(entities.size() - m_indexed);
    for (; m_indexed < entities.size(); ++m_indexed) {
        const Entity &entity = *entities[m_indexed];
        m_index.add(boxOf(entity), static_cast<std::uint8_t>(entity.color() == kColorByLayer ? 0 : entity.color()));
    }
    m_index.settle();
    m_documentChanged = false;
}

void DrawingCanvas::fitExtents()
{
    m_fitPending = false;
    const std::optional<Box> extents = m_index.bounds();
    if (!extents)
        return;
    m_centre = QPointF((extents->minX + extents->maxX) / 2, (extents->minY + extents->maxY) / 2);
    const double spanX = std::max(extents->maxX - extents->minX, 1e-6);
    const double spanY = std::max(extents->maxY - extents->minY, 1e-6);
    constexpr double margin = 0.95;
    m_pixelsPerUnit = margin * std::min(width() / spanX, height() / spanY);
}

Box DrawingCanvas::visibleArea() const
{
    const double halfWidth = (width() / 2.0 + kStrokeMarginPixels) / m_pixelsPerUnit;
    const double halfHeight = (height() / 2.0 + kStrokeMarginPixels) / m_pixelsPerUnit;
    return {m_centre.x() - halfWidth, m_centre.y() - halfHeight, m_centre.x() + halfWidth, m_centre.y() + halfHeight};
}

void DrawingCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // A half-built drawing is neither indexed nor shown: the batch signals a change when it closes, and the
    // repaint that follows takes the whole drawing in one go.
    if (m_document.batchOpen())
        return;
    updateIndex();
    if (m_fitPending)
        fitExtents();
    painter.setRenderHint(QPainter::Antialiasing);
    m_visible.clear();
    bool dotted = false;
    QPoint lastDot(-1, -1);
    m_index.query(
        visibleArea(), kDotPixels / m_pixelsPerUnit, [this](std::uint32_t item) { m_visible.push_back(item); },
        [&](double x, double y, std::uint8_t colour) {
            // Small entities become the pixel at their cell's centre, written straight into a layer that
            // is drawn once; neighbouring cells of a row often fall on the same pixel.
            const QPointF centre = toScreen(x, y);
            const QPoint pixel(int(std::floor(centre.x())), int(std::floor(centre.y())));
            if (pixel == lastDot || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= width() || pixel.y() >= height())
                return;
            if (!dotted) {
                if (m_dotLayer.size() != size())
                    m_dotLayer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
                m_dotLayer.fill(Qt::transparent);
                dotted = true;
            }
            lastDot = pixel;
            reinterpret_cast<QRgb *>(m_dotLayer.scanLine(pixel.y()))[pixel.x()] = colorFor(colour).rgba();
        });
    std::sort(m_visible.begin(), m_visible.end());
    const auto &entities = m_document.ModelSpace().entities();
    for (std::uint32_t item : m_visible)
        paintEntity(painter, *entities[item]);
    if (dotted)
        painter.drawImage(0, 0, m_dotLayer);
}

QPen DrawingCanvas::penFor(const Entity &entity) const
{
    QPen pen(colorFor(entity.color()), penWidthFor(entity.lineweight()));
    pen.setCapStyle(Qt::FlatCap);
    if (entity.linetypeEntry() == kLinetypeByLayer)
        return pen;
    const Linetype &linetype = m_document.Linetypes().entries()[std::size_t(entity.linetypeEntry())];
    if (linetype.pattern.empty())
        return pen;
    const double unitPixels = m_document.ltscale() * entity.linetypeScale() * m_pixelsPerUnit;
    QList<qreal> dashes;
    double patternPixels = 0;
    for (double element : linetype.pattern) {
        const double pixels = std::abs(element) * unitPixels;
        patternPixels += pixels;
        // Qt measures dashes in pen widths.
        dashes.append(std::max(pixels, 0.5) / pen.widthF());
    }
    if (patternPixels >= kShortestPatternPixels)
        pen.setDashPattern(dashes);
    return pen;
}

void DrawingCanvas::paintEntity(QPainter &painter, const Entity &entity)
{
    switch (entity.kind()) {
    case Entity::Kind::LwPolyline: {
        painter.setPen(penFor(entity));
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
        painter.setPen(penFor(entity));
        const auto &line = static_cast<const Line &>(entity);
        painter.drawLine(toScreen(line.startPoint().x, line.startPoint().y),
                         toScreen(line.endPoint().x, line.endPoint().y));
        break;
    }
    case Entity::Kind::Text: paintText(painter, static_cast<const Text &>(entity)); break;
    }
}

void DrawingCanvas::paintText(QPainter &painter, const Text &text)
{
    StyleFont &style = styleFont(text.styleEntry());
    const double scale = text.height() * m_pixelsPerUnit / style.capHeight;
    if (text.height() * m_pixelsPerUnit < kSmallestTextPixels) {
        const Box box = boxOf(text);
        QColor shade = colorFor(text.color());
        shade.setAlpha(110);
        painter.fillRect(QRectF(toScreen(box.minX, box.maxY), toScreen(box.maxX, box.minY)), shade);
        return;
    }
    const bool centred = text.alignment() == kAlignmentMiddleCenter;
    const DrawingPoint anchor = centred ? text.textAlignmentPoint() : text.insertionPoint();
    painter.save();
    painter.setPen(colorFor(text.color()));
    painter.translate(toScreen(anchor.x, anchor.y));
    painter.scale(scale, scale);
    painter.setFont(style.font);
    const QPointF baselineStart = centred ? QPointF(-advanceOf(style, text) / 2, style.capHeight / 2) : QPointF(0, 0);
    painter.drawText(baselineStart, text.textString());
    painter.restore();
}

void DrawingCanvas::wheelEvent(QWheelEvent *event)
{
    const QPointF mouse = event->position();
    const QPointF before((mouse.x() - width() / 2.0) / m_pixelsPerUnit,
                         (height() / 2.0 - mouse.y()) / m_pixelsPerUnit);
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
