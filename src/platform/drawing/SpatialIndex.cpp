#include "platform/drawing/SpatialIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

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

// Gives the memory back: the index of a drawing of thousands of sheets is large.
void SpatialIndex::clear()
{
    *this = SpatialIndex();
}

// The power of two at or above the box's size, read off the bits of the size and of the powers of two: a
// logarithm or a library call per item would be a good part of indexing a large drawing.
int SpatialIndex::gridOf(const Box &box)
{
    const double size = std::max(box.maxX - box.minX, box.maxY - box.minY);
    if (!(size > cellSize(kFinestGrid)))
        return kFinestGrid;
    if (!std::isfinite(size))
        return kCoarsestGrid;
    constexpr int mantissaBits = 52;
    const auto bits = std::bit_cast<std::uint64_t>(size);
    const int exponent = int(bits >> mantissaBits) - 1023;
    const bool powerOfTwo = (bits & ((std::uint64_t(1) << mantissaBits) - 1)) == 0;
    return std::min(kCoarsestGrid, powerOfTwo ? exponent : exponent + 1);
}

// 2^exponent, for the exponents of the grids.
double SpatialIndex::powerOfTwo(int exponent)
{
    return std::bit_cast<double>(std::uint64_t(1023 + exponent) << 52);
}

double SpatialIndex::cellSize(int grid)
{
    return powerOfTwo(grid);
}

SpatialIndex::GridSpan SpatialIndex::spanOf(const Box &box, int grid)
{
    // Scaling by a power of two is exact.
    const double perCell = powerOfTwo(-grid);
    const auto cellCoordinate = [perCell](double value) {
        const double scaled = value * perCell;
        if (!(scaled >= double(-kCoordinateBias)))
            return -kCoordinateBias;
        if (scaled >= double(kCoordinateBias))
            return kCoordinateBias - 1;
        // The floor, without a library call.
        const auto truncated = static_cast<std::int64_t>(scaled);
        return double(truncated) > scaled ? truncated - 1 : truncated;
    };
    return {cellCoordinate(box.minX), cellCoordinate(box.maxX), cellCoordinate(box.minY), cellCoordinate(box.maxY)};
}

std::uint64_t SpatialIndex::keyOf(int grid, std::int64_t x, std::int64_t y)
{
    return std::uint64_t(grid - kFinestGrid) << (2 * kCoordinateBits)
           | std::uint64_t(y + kCoordinateBias) << kCoordinateBits | std::uint64_t(x + kCoordinateBias);
}

void SpatialIndex::reserve(std::size_t items)
{
    m_boxes.reserve(m_boxes.size() + items);
    m_tags.reserve(m_tags.size() + items);
}

void SpatialIndex::add(const Box &box, std::uint8_t tag)
{
    m_boxes.push_back({below(box.minX), below(box.minY), above(box.maxX), above(box.maxY)});
    m_tags.push_back(tag);
    if (m_bounds) {
        m_bounds = Box{std::min(m_bounds->minX, box.minX), std::min(m_bounds->minY, box.minY),
                       std::max(m_bounds->maxX, box.maxX), std::max(m_bounds->maxY, box.maxY)};
    } else {
        m_bounds = box;
    }
}

// Counted before they are made, so that they take no more memory than they need.
std::vector<SpatialIndex::Cell> SpatialIndex::newCells() const
{
    const auto eachCell = [this](auto &&take) {
        for (std::size_t item = m_settled; item < m_boxes.size(); ++item) {
            const Box box = boxOf(m_boxes[item]);
            const int grid = gridOf(box);
            const GridSpan span = spanOf(box, grid);
            for (std::int64_t y = span.firstY; y <= span.lastY; ++y) {
                for (std::int64_t x = span.firstX; x <= span.lastX; ++x)
                    take(keyOf(grid, x, y), static_cast<std::uint32_t>(item));
            }
        }
    };
    std::size_t count = 0;
    eachCell([&](std::uint64_t, std::uint32_t) { ++count; });
    std::vector<Cell> cells;
    cells.reserve(count);
    eachCell([&](std::uint64_t key, std::uint32_t item) { cells.push_back({key, item}); });
    sortCells(cells);
    return cells;
}

namespace {

// Sorts cells by key, then item, in place, from the key's byte at `shift` down: each byte spreads the cells
// over its 256 buckets by swaps, then each bucket is sorted on its own. Millions of cells sort in a few passes
// over memory, where a comparison sort takes a good part of a large drawing's first view, and a large
// drawing's cells are never held twice.
template<class Cell> void sortCellsFrom(Cell *first, Cell *last, int shift)
{
    constexpr std::ptrdiff_t kFewCells = 64;
    if (last - first <= kFewCells || shift < 0) {
        std::sort(first, last,
                  [](const Cell &a, const Cell &b) { return a.key != b.key ? a.key < b.key : a.item < b.item; });
        return;
    }
    const auto digitOf = [shift](const Cell &cell) { return std::size_t(cell.key >> shift & 0xFF); };
    std::array<std::size_t, 256> counts{};
    for (const Cell *cell = first; cell != last; ++cell)
        ++counts[digitOf(*cell)];
    std::array<Cell *, 256> next;
    std::array<Cell *, 256> ends;
    Cell *at = first;
    for (std::size_t digit = 0; digit < 256; ++digit) {
        next[digit] = at;
        at += counts[digit];
        ends[digit] = at;
    }
    for (std::size_t digit = 0; digit < 256; ++digit) {
        while (next[digit] != ends[digit]) {
            Cell cell = *next[digit];
            for (std::size_t its = digitOf(cell); its != digit; its = digitOf(cell))
                std::swap(cell, *next[its]++);
            *next[digit]++ = cell;
        }
    }
    Cell *bucket = first;
    for (std::size_t digit = 0; digit < 256; ++digit) {
        sortCellsFrom(bucket, bucket + counts[digit], shift - 8);
        bucket += counts[digit];
    }
}

} // namespace

void SpatialIndex::sortCells(std::vector<Cell> &cells)
{
    std::uint64_t anySet = 0;
    std::uint64_t allSet = ~std::uint64_t(0);
    for (const Cell &cell : cells) {
        anySet |= cell.key;
        allSet &= cell.key;
    }
    // From the byte of the highest bit that the keys do not all share.
    const int highestBit = std::bit_width(anySet ^ allSet) - 1;
    sortCellsFrom(cells.data(), cells.data() + cells.size(), std::max(highestBit, 0) / 8 * 8);
}

void SpatialIndex::settle()
{
    if (m_settled < m_boxes.size()) {
        std::vector<Cell> cells = newCells();
        if (m_cells.empty()) {
            m_cells.swap(cells);
        } else {
            const auto middle = static_cast<std::ptrdiff_t>(m_cells.size());
            m_cells.insert(m_cells.end(), cells.begin(), cells.end());
            std::inplace_merge(m_cells.begin(), m_cells.begin() + middle, m_cells.end());
        }
        m_settled = m_boxes.size();
    }
    constexpr int gridCount = kCoarsestGrid - kFinestGrid + 1;
    m_gridStarts.resize(gridCount + 1);
    for (int grid = 0; grid < gridCount; ++grid) {
        const Cell first{std::uint64_t(grid) << (2 * kCoordinateBits), 0};
        m_gridStarts[grid] = std::size_t(std::lower_bound(m_cells.begin(), m_cells.end(), first) - m_cells.begin());
    }
    m_gridStarts[gridCount] = m_cells.size();
    m_seen.resize(m_boxes.size());
}

Box SpatialIndex::boxOf(const FloatBox &box)
{
    return {box.minX, box.minY, box.maxX, box.maxY};
}

Box SpatialIndex::box(std::size_t item) const
{
    return boxOf(m_boxes[item]);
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
