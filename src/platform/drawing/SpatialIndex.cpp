#include "platform/drawing/SpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace terravol {

namespace {

float below(double value)
{
    const float rounded = static_cast<float>(value);
    return static_cast<double>(rounded) > value ? std::nextafter(rounded, -std::numeric_limits<float>::infinity())
                                                : rounded;
}

float above(double value)
{
    const float rounded = static_cast<float>(value);
    return static_cast<double>(rounded) < value ? std::nextafter(rounded, std::numeric_limits<float>::infinity())
                                                : rounded;
}

} // namespace

void SpatialIndex::clear()
{
    m_boxes.clear();
    m_cells.clear();
    m_unsettled.clear();
    m_gridStarts.clear();
    m_bounds.reset();
    m_seen.clear();
}

int SpatialIndex::gridOf(const Box &box)
{
    const double size = std::max(box.maxX - box.minX, box.maxY - box.minY);
    if (!(size > cellSize(kFinestGrid)))
        return kFinestGrid;
    return std::min(kCoarsestGrid, static_cast<int>(std::ceil(std::log2(size))));
}

double SpatialIndex::cellSize(int grid)
{
    return std::ldexp(1.0, grid);
}

SpatialIndex::GridSpan SpatialIndex::spanOf(const Box &box, int grid)
{
    const double size = cellSize(grid);
    const auto cellCoordinate = [](double value, double size) {
        const double cell = std::floor(value / size);
        if (!(cell >= double(-kCoordinateBias)))
            return -kCoordinateBias;
        if (cell > double(kCoordinateBias - 1))
            return kCoordinateBias - 1;
        return static_cast<std::int64_t>(cell);
    };
    return {cellCoordinate(box.minX, size), cellCoordinate(box.maxX, size), cellCoordinate(box.minY, size),
            cellCoordinate(box.maxY, size)};
}

std::uint64_t SpatialIndex::keyOf(int grid, std::int64_t x, std::int64_t y)
{
    return std::uint64_t(grid - kFinestGrid) << (2 * kCoordinateBits)
           | std::uint64_t(y + kCoordinateBias) << kCoordinateBits | std::uint64_t(x + kCoordinateBias);
}

void SpatialIndex::add(const Box &box, std::uint8_t tag)
{
    const auto item = static_cast<std::uint32_t>(m_boxes.size());
    m_boxes.push_back({below(box.minX), below(box.minY), above(box.maxX), above(box.maxY)});
    if (m_bounds) {
        m_bounds = Box{std::min(m_bounds->minX, box.minX), std::min(m_bounds->minY, box.minY),
                       std::max(m_bounds->maxX, box.maxX), std::max(m_bounds->maxY, box.maxY)};
    } else {
        m_bounds = box;
    }
    const int grid = gridOf(box);
    const GridSpan span = spanOf(box, grid);
    for (std::int64_t y = span.firstY; y <= span.lastY; ++y) {
        for (std::int64_t x = span.firstX; x <= span.lastX; ++x)
            m_unsettled.push_back({keyOf(grid, x, y), item, tag});
    }
}

void SpatialIndex::settle()
{
    if (!m_unsettled.empty()) {
        std::sort(m_unsettled.begin(), m_unsettled.end());
        const auto middle = static_cast<std::ptrdiff_t>(m_cells.size());
        m_cells.insert(m_cells.end(), m_unsettled.begin(), m_unsettled.end());
        std::inplace_merge(m_cells.begin(), m_cells.begin() + middle, m_cells.end());
        m_unsettled.clear();
    }
    constexpr int gridCount = kCoarsestGrid - kFinestGrid + 1;
    m_gridStarts.resize(gridCount + 1);
    for (int grid = 0; grid < gridCount; ++grid) {
        const Cell first{std::uint64_t(grid) << (2 * kCoordinateBits), 0, 0};
        m_gridStarts[grid] = std::size_t(std::lower_bound(m_cells.begin(), m_cells.end(), first) - m_cells.begin());
    }
    m_gridStarts[gridCount] = m_cells.size();
    m_seen.resize(m_boxes.size());
}

Box SpatialIndex::box(std::size_t item) const
{
    const FloatBox &stored = m_boxes[item];
    return {stored.minX, stored.minY, stored.maxX, stored.maxY};
}

std::optional<Box> SpatialIndex::bounds() const
{
    return m_bounds;
}

std::int64_t SpatialIndex::cellX(const Cell &cell)
{
    return static_cast<std::int64_t>(cell.key & kCoordinateMask) - kCoordinateBias;
}

std::int64_t SpatialIndex::cellY(const Cell &cell)
{
    return static_cast<std::int64_t>((cell.key >> kCoordinateBits) & kCoordinateMask) - kCoordinateBias;
}

bool SpatialIndex::hasCells(int grid) const
{
    return m_gridStarts[grid - kFinestGrid] != m_gridStarts[grid - kFinestGrid + 1];
}

bool SpatialIndex::seenBefore(std::uint32_t item) const
{
    if (m_seen[item] == m_query)
        return true;
    m_seen[item] = m_query;
    return false;
}

} // namespace terravol
