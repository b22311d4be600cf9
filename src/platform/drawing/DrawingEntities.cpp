/*
 * Guards the properties of drawing entities and turns stored table places back into names. A
 * setter checks its value and throws DrawingError before it assigns, so a refused value leaves the
 * entity unchanged. Line types and text styles are kept as indexes into tables of the document, so
 * those tables must keep their order while entities refer to them. Setting a property notifies
 * nobody; the caller follows it with Update(), which tells the document.
 */
#include "platform/drawing/DrawingEntities.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/drawing/DrawingDocument.h"

namespace terravol {

namespace {
// The widths a drawing file can carry, in hundredths of a millimetre.
constexpr std::array kLineweights{0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                  53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
} // namespace

void requireFinite(const DrawingPoint &point)
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        throw DrawingError(
            QStringLiteral("点 (%1, %2, %3) 不是图形中的有效点").arg(point.x).arg(point.y).arg(point.z));
}

void Entity::setColor(int index)
{
    // Tested as an int before it is narrowed: 65537 cast to 16 bits would otherwise pass as colour
    // 1.
    if ((index < kColorRed || index > kColorWhite) && index != kColorByLayer)
        throw DrawingError(QStringLiteral("颜色号 %1 不是图形可显示的颜色").arg(index));
    m_color = std::int16_t(index);
}

const QString &Entity::linetype() const
{
    // Static, because a reference is returned and kLinetypeByLayer, being -1, has no table entry
    // to refer to.
    static const QString byLayer = QStringLiteral("ByLayer");
    return m_linetype == kLinetypeByLayer ? byLayer : m_document.Linetypes().entries()[m_linetype].name;
}

void Entity::setLinetype(const QString &name)
{
    if (name.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0) {
        m_linetype = kLinetypeByLayer;
        return;
    }
    const Linetype *linetype = m_document.Linetypes().find(name);
    if (!linetype)
        throw DrawingError(QStringLiteral("线型“%1”未加载").arg(name));
    // Relies on find() returning a pointer into entries(): the difference is then the index, 2 for
    // the third entry.
    m_linetype = std::int16_t(linetype - m_document.Linetypes().entries().data());
}

void Entity::setLinetypeScale(double scale)
{
    if (!isPositiveNumber(scale))
        throw DrawingError(QStringLiteral("线型比例 %1 不是正数").arg(scale));
    m_linetypeScale = scale;
}

void Entity::setLineweight(int hundredthsOfMillimetre)
{
    if (hundredthsOfMillimetre != kLineweightByLayer
        && std::find(kLineweights.begin(), kLineweights.end(), hundredthsOfMillimetre) == kLineweights.end())
        throw DrawingError(QStringLiteral("线宽 %1 不是标准线宽").arg(hundredthsOfMillimetre));
    m_lineweight = std::int16_t(hundredthsOfMillimetre);
}

void Entity::Update()
{
    m_document.notifyChanged();
}

const QString &Text::styleName() const
{
    return document().textStyles()[m_style].name;
}

void Text::setAlignment(int alignment)
{
    if (alignment != kAlignmentLeft && alignment != kAlignmentMiddleCenter)
        throw DrawingError(QStringLiteral("不支持文字对齐方式 %1").arg(alignment));
    m_alignment = std::uint8_t(alignment);
}

void Text::setTextAlignmentPoint(DrawingPoint point)
{
    requireFinite(point);
    if (m_alignmentPoint)
        *m_alignmentPoint = point;
    else
        m_alignmentPoint = std::make_unique<DrawingPoint>(point);
}

} // namespace terravol
