#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace terravol {

// An axis-aligned box in drawing units.
struct Box
{
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    bool meets(const Box &other) const
    {
        return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
    }
};

// Finds the items whose boxes meet an area at a cost that follows what is found, not how many items there
// are, so that a view of one sheet of a road drawing costs the same with 50 sheets or 5,000. Each item
// lies in a grid whose cells are the power of two at or above its size, so it sits in at most four cells;
// the cells of all grids are kept in one sorted array, a grid row being one run of it.
class SpatialIndex
{
public:
    void clear();
    // Items are numbered from 0 in the order they are added; added items are found once settle() ran, which
    // places them in the grids. The tag is a small value that small items are reported with (the canvas
    // keeps a colour there).
    void add(const Box &box, std::uint8_t tag);
    // Room for as many more items.
    void reserve(std::size_t items);
    void settle();

    std::size_t size() const { return m_boxes.size(); }
    // The item's box, widened to the nearest single-precision values outside it.
    Box box(std::size_t item) const;
    // The box around every item; none when there is no item.
    std::optional<Box> bounds() const;

    // Reports what meets `area`: items larger than `smallSize` once each through large(item), and the
    // cells of the items no larger than that through dot(x, y, tag), x and y the cell's centre (an item may
    // come with up to four cells, and a cell may reach up to its own size beyond `area`).
    template<class Large, class Dot> void query(const Box &area, double smallSize, Large &&large, Dot &&dot) const;

private:
    // Grids from cells of 2^-16 to 2^47 units: six bits of a cell key. Cell coordinates take 29 bits each;
    // a coordinate beyond them is held at the edge, which only makes far-away items candidates more often.
    static constexpr int kFinestGrid = -16;
    static constexpr int kCoarsestGrid = 47;
    static constexpr int kCoordinateBits = 29;
    static constexpr std::int64_t kCoordinateBias = std::int64_t(1) << (kCoordinateBits - 1);
    static constexpr std::uint64_t kCoordinateMask = (std::uint64_t(1) << kCoordinateBits) - 1;

    // Twelve bytes, not sixteen: a large drawing has millions.
#pragma pack(push, 4)
    struct Cell
    {
        std::uint64_t key;
        std::uint32_t item;
        bool operator<(const Cell &other) const { return key < other.key; }
    };
#pragma pack(pop)
    struct FloatBox
    {
        float minX;
        float minY;
        float maxX;
        float maxY;
    };
    // The cells of a grid that a box meets.
    struct GridSpan
    {
        std::int64_t firstX;
        std::int64_t lastX;
        std::int64_t firstY;
        std::int64_t lastY;
    };

    static int gridOf(const Box &box);
    static double powerOfTwo(int exponent);
    static double cellSize(int grid);
    static GridSpan spanOf(const Box &box, int grid);
    static std::uint64_t keyOf(int grid, std::int64_t x, std::int64_t y);

    static Box boxOf(const FloatBox &box);
    // The cells of the items added since the last settle(), sorted.
    std::vector<Cell> newCells() const;
    static void sortCells(std::vector<Cell> &cells);
    static std::int64_t cellX(const Cell &cell);
    static std::int64_t cellY(const Cell &cell);

    // Calls take(cell) for the cells of `grid` within `span`: row by row when that finds them sooner than
    // reading all the grid's cells, which it does otherwise.
    template<class Take> void forEachCell(int grid, const GridSpan &span, Take &&take) const;
    bool hasCells(int grid) const;
    bool seenBefore(std::uint32_t item) const;

    std::vector<FloatBox> m_boxes;
    std::vector<std::uint8_t> m_tags;
    std::vector<Cell> m_cells;
    // The items before it have their cells.
    std::size_t m_settled = 0;
    // Where each grid's cells start in m_cells (one more entry than there are grids).
    std::vector<std::size_t> m_gridStarts;
    std::optional<Box> m_bounds;
    // Marks the items already visited by the query under way.
    mutable std::vector<std::uint32_t> m_seen;
    mutable std::uint32_t m_query = 0;
};

template<class Take> void SpatialIndex::forEachCell(int grid, const GridSpan &span, Take &&take) const
{
    const auto first = m_cells.begin() + static_cast<std::ptrdiff_t>(m_gridStarts[grid - kFinestGrid]);
    const auto last = m_cells.begin() + static_cast<std::ptrdiff_t>(m_gridStarts[grid - kFinestGrid + 1]);
    const auto entries = static_cast<std::uint64_t>(last - first);
    const auto rows = static_cast<std::uint64_t>(span.lastY - span.firstY + 1);
    const auto columns = static_cast<std::uint64_t>(span.lastX - span.firstX + 1);
    // A search per row costs about its logarithm; reading the whole grid once may be cheaper.
    if (rows * std::min<std::uint64_t>(columns, std::bit_width(entries) + 1) >= entries) {
        for (auto cell = first; cell != last; ++cell) {
            const std::int64_t x = cellX(*cell);
            const std::int64_t y = cellY(*cell);
            if (x >= span.firstX && x <= span.lastX && y >= span.firstY && y <= span.lastY)
                take(*cell);
        }
        return;
    }
    for (std::int64_t y = span.firstY; y <= span.lastY; ++y) {
        const std::uint64_t lastKey = keyOf(grid, span.lastX, y);
        for (auto cell = std::lower_bound(first, last, Cell{keyOf(grid, span.firstX, y), 0});
             cell != last && cell->key <= lastKey; ++cell)
            take(*cell);
    }
}

template<class Large, class Dot>
void SpatialIndex::query(const Box &area, double smallSize, Large &&large, Dot &&dot) const
{
    if (m_gridStarts.empty())
        return;
    if (++m_query == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_query = 1;
    }
    for (int grid = kFinestGrid; grid <= kCoarsestGrid; ++grid) {
        if (!hasCells(grid))
            continue;
        const GridSpan span = spanOf(area, grid);
        const double size = cellSize(grid);
        if (size <= smallSize) {
            forEachCell(grid, span, [&](const Cell &cell) {
                dot((double(cellX(cell)) + 0.5) * size, (double(cellY(cell)) + 0.5) * size, m_tags[cell.item]);
            });
        } else {
            forEachCell(grid, span, [&](const Cell &cell) {
                if (!seenBefore(cell.item) && box(cell.item).meets(area))
                    large(cell.item);
            });
        }
    }
}

} // namespace terravol
