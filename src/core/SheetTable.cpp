/*
 * Builds the frame and the point table of a sheet as a plan of lines, polylines and texts, without
 * drawing anything itself. planHdmTab works out the inner border and the table mode once and hands
 * them to the steps for header, footer, grid and points. Grid and points each compute their
 * heights in rows from the inner bottom border, so row count, captions and the order of line roles
 * must agree. The points are expected in the order orderedTablePoints gives, because a new column
 * opens whenever the offset differs from that of the point before.
 */
#include "core/SheetTable.h"

#include <algorithm>

namespace terravol {

namespace {

const PlanStyle kContinuous{{}, "Continuous", {}, {}};
const PlanStyle kGridLine{kColorRed, "Continuous", {}, {}};

// Band captions from the bottom band up.
const char *const kFourLineCaptions[] = {"前期标高", "本期标高", "地面标高", "设计标高", "中桩距离",
                                         "前期标高", "本期标高", "地面标高", "设计标高", "中桩距离"};
// Each group of three reads upwards as ground, design, offset, so the offset row is on top and the
// roles of tableLineIds follow downwards.
const char *const kGroundAgainstDesignCaptions[] = {"实测标高", "设计标高", "中桩距离",
                                                    "地面标高", "设计标高", "中桩距离"};

// Two groups, each with one offset row and one row per role: 2 × (1 + 2) = 6 or 2 × (1 + 4) = 10.
// addGrid indexes the caption arrays by this count, so it must equal their lengths.
int rowCount(TableMode mode)
{
    return mode == TableMode::GroundAgainstDesign ? 6 : 10;
}

// The edges inside the margins.
struct InnerBorder {
    double left;
    double right;
    double bottom;
    double top;
};

// The result is in drawing coordinates, not relative to the sheet. With the default boxes the
// second sheet starts at x = 74, and its inner border runs from 79 to 143.
InnerBorder innerBorder(const SheetGeometry &sheet, PlanePoint corner)
{
    return {corner.x + sheet.left, corner.x + sheet.length - sheet.right, corner.y + sheet.bottom,
            corner.y + sheet.height - sheet.top};
}

PlanText text(std::string content, PlanePoint at, const SheetGeometry &sheet)
{
    return leftText(std::move(content), at, sheet.textHeight);
}

void addHeader(DrawingPlan &plan, const SheetGeometry &sheet, PlanePoint corner, const InnerBorder &inner,
               const SheetTableContent &content)
{
    const double cc = sheet.captionWidth;
    const double rh = sheet.rowHeight;
    const double yt = inner.top;
    // The header takes two rows, the difference between the ten rows kept outside the section band
    // and the eight below it.
    plan.push_back(PlanLine{{inner.left, yt - 2 * rh}, {inner.right, yt - 2 * rh}, kContinuous});
    plan.push_back(PlanLine{{inner.left + 1.7 * cc, yt}, {inner.left + 1.7 * cc, yt - 2 * rh}, kContinuous});
    plan.push_back(PlanLine{{inner.right - 2.2 * cc, yt}, {inner.right - 2.2 * cc, yt - 2 * rh}, kContinuous});
    plan.push_back(text("面积:", {inner.left + 0.1 * cc, yt - 1.2 * rh}, sheet));
    // Without areas the label above still stands; only the two values are left out.
    if (content.areas) {
        plan.push_back(text(" T =" + twoDecimals(content.areas->fill), {inner.left + 0.6 * cc, yt - 0.8 * rh}, sheet));
        plan.push_back(text(" W =" + twoDecimals(content.areas->cut), {inner.left + 0.6 * cc, yt - 1.7 * rh}, sheet));
    }
    // Centred on the whole sheet, not on the inner border.
    const PlanePoint titleCentre{corner.x + 0.5 * sheet.length, yt - rh};
    plan.push_back(centredText(content.projectName + " " + content.station, titleCentre, 1.5 * sheet.textHeight));
    plan.push_back(text("图例:", {inner.right - 2.1 * cc, yt - 1.2 * rh}, sheet));
    plan.push_back(text(DesignLineName, {inner.right - 1.5 * cc, yt - 0.8 * rh}, sheet));
    plan.push_back(text("实测线", {inner.right - 1.5 * cc, yt - 1.7 * rh}, sheet));
    plan.push_back(PlanLine{{inner.right - 0.8 * cc, yt - 0.6 * rh},
                            {inner.right - 0.1 * cc, yt - 0.6 * rh},
                            {kColorRed, "HIDDEN", {}, 30}});
    plan.push_back(PlanLine{{inner.right - 0.8 * cc, yt - 1.3 * rh},
                            {inner.right - 0.1 * cc, yt - 1.3 * rh},
                            {kColorYellow, "continuous", {}, 30}});
}

void addFooter(DrawingPlan &plan, const SheetGeometry &sheet, const InnerBorder &inner,
               const SheetTableContent &content)
{
    // Half a row up puts the text inside the two rows that addGrid leaves free under the table.
    const double y = inner.bottom + 0.5 * sheet.rowHeight;
    plan.push_back(text("打印时间: " + content.printDate, {inner.left + 0.5 * sheet.rowHeight, y}, sheet));
    // Placed by column widths, so its start moves with the column count: 17 columns of 3.47 put it
    // about 20.8 units left of the inner right border.
    plan.push_back(text(content.maker, {inner.right - 6 * sheet.columnWidth, y}, sheet));
}

void addGrid(DrawingPlan &plan, const SheetGeometry &sheet, const InnerBorder &inner, const SheetTableContent &content,
             TableMode mode)
{
    const int rows = rowCount(mode);
    const double rh = sheet.rowHeight;
    // One line more than there are rows, as the last closes the table at the top. With 6 rows the
    // lines lie 2 to 8 rows above the inner border.
    for (int j = 1; j <= rows + 1; ++j) {
        const double y = inner.bottom + (j + 1) * rh;
        PlanStyle style = kGridLine;
        style.linetypeScale = 1;
        plan.push_back(PlanLine{{inner.left, y}, {inner.right, y}, style});
        // The test for j > rows must come first: on the closing line, j - 1 is already past the
        // end of the caption arrays.
        const std::string caption = j > rows                       ? "绘图比例: 1:" + content.scaleText
                                    : mode == TableMode::FourLines ? kFourLineCaptions[j - 1]
                                                                   : kGroundAgainstDesignCaptions[j - 1];
        plan.push_back(text(caption, {inner.left + 0.2 * rh, y + 0.2 * rh}, sheet));
    }
    // Starts at the right edge of the caption column. The last column needs no line of its own on
    // the right, because the columns end exactly at the inner border.
    for (std::int64_t m = 1; m <= sheet.columnCount; ++m) {
        const double x = inner.left + sheet.captionWidth + static_cast<double>(m - 1) * sheet.columnWidth;
        plan.push_back(PlanLine{{x, inner.bottom + 2 * rh}, {x, inner.bottom + (rows + 2) * rh}, kGridLine});
    }
}

void addPoints(DrawingPlan &plan, const SheetGeometry &sheet, const InnerBorder &inner,
               const SheetTableContent &content, TableMode mode)
{
    const int rows = rowCount(mode);
    const double rh = sheet.rowHeight;
    const double cw = sheet.columnWidth;
    const double upperGroupTop = inner.bottom + (rows + 2) * rh;
    // Half the rows belong to each group: with 6 rows the upper group's top is 8 rows above the
    // inner border and the lower one's is 5.
    const double lowerGroupTop = inner.bottom + (rows / 2 + 2) * rh;
    const std::vector<std::int64_t> roles = tableLineIds(content.lineIds, mode);

    double groupTop = upperGroupTop;
    // One column left of the first text position, so that the first point's step lands a tenth of
    // a column inside column one.
    double x = inner.left + sheet.captionWidth - 0.9 * cw;
    const TablePoint *before = nullptr;
    for (const TablePoint &point : content.points) {
        // Exact comparison is enough, since it only has to recognise the same stored offset.
        // Points of one offset must be neighbours, or the offset would get a second column.
        if (!before || point.offset != before->offset) {
            // True while another column fits. Text in the last column starts 0.9 cw before the
            // border and fails the test, text one column earlier starts 1.9 cw before it and
            // passes; the 0.1 cw of slack absorbs rounding errors.
            if (inner.right - cw > x) {
                x += cw;
            } else {
                groupTop = lowerGroupTop;
                x = inner.left + sheet.captionWidth + 0.1 * cw;
            }
            plan.push_back(text(twoDecimals(point.offset), {x, groupTop - 0.9 * rh}, sheet));
        }
        // A point whose line has no role here still has its offset printed, but no elevation.
        for (std::size_t role = 0; role < roles.size(); ++role) {
            if (point.lineId != roles[role])
                continue;
            // Role 0 sits in the row under the offsets, 0.1 row above its grid line. In the upper
            // group of 6 rows that is 8 - 1.9 = 6.1 rows up, beside the design caption.
            double y = groupTop - (1.9 + static_cast<double>(role)) * rh;
            // A vertical step in a line: the second elevation goes into the upper half of the same cell.
            if (before && point.offset == before->offset && point.lineId == before->lineId)
                y += 0.5 * rh;
            plan.push_back(text(twoDecimals(point.elevation), {x, y}, sheet));
            break;
        }
        before = &point;
    }
}

} // namespace

DrawingPlan planTkDwg(const SheetGeometry &sheet, PlanePoint corner)
{
    const InnerBorder inner = innerBorder(sheet, corner);
    const double x1 = corner.x + sheet.length;
    const double y1 = corner.y + sheet.height;
    // Both outlines repeat their first corner at the end, which closes them.
    return {
        PlanPolyline{{corner, {x1, corner.y}, {x1, y1}, {corner.x, y1}, corner}, {kColorWhite, {}, {}, {}}},
        PlanPolyline{{{inner.left, inner.bottom},
                      {inner.right, inner.bottom},
                      {inner.right, inner.top},
                      {inner.left, inner.top},
                      {inner.left, inner.bottom}},
                     {kColorWhite, {}, {}, 15}},
    };
}

TableMode tableMode(const LineBoxes &boxes)
{
    // Both names must match in these very boxes; the same two lines the other way round give
    // FourLines.
    return boxes.previous == GroundLineName && boxes.current == DesignLineName ? TableMode::GroundAgainstDesign
                                                                               : TableMode::FourLines;
}

// A role's position in the list is its row in the table, counted down from the offsets, so a new
// order also needs new captions.
std::vector<std::int64_t> tableLineIds(const TableLineIds &ids, TableMode mode)
{
    if (mode == TableMode::GroundAgainstDesign)
        return {ids.design, ids.ground};
    return {ids.design, ids.ground, ids.current, ids.previous};
}

std::vector<TablePoint> orderedTablePoints(std::vector<std::pair<std::int64_t, const HdmxPoints *>> lines)
{
    // Sorting by id brings repeated ids together, which std::unique needs, as it drops only
    // neighbours. The sort is not stable, so an id given twice should come with the same points
    // both times. The pointers are dereferenced below and must not be null.
    std::ranges::sort(lines, {}, &std::pair<std::int64_t, const HdmxPoints *>::first);
    const auto sameLine = [](const auto &a, const auto &b) { return a.first == b.first; };
    lines.erase(std::unique(lines.begin(), lines.end(), sameLine), lines.end());
    std::vector<TablePoint> points;
    for (const auto &[id, linePoints] : lines) {
        for (const PlanePoint &point : *linePoints)
            points.push_back({point.x, point.y, id});
    }
    std::ranges::stable_sort(points, {}, &TablePoint::offset);
    return points;
}

DrawingPlan planHdmTab(const SheetGeometry &sheet, PlanePoint corner, const SheetTableContent &content)
{
    const InnerBorder inner = innerBorder(sheet, corner);
    const TableMode mode = tableMode(content.boxes);
    DrawingPlan plan;
    // At most an offset and an elevation a point besides the bands, so that the plan is not moved as it grows.
    constexpr std::size_t kBandEntities = 16;
    // Header and footer add at most 14 entities, the grid two per horizontal line and one per
    // column. For 6 rows and 17 columns that reserves 16 + 12 + 2 + 17 = 47, plus two per point.
    plan.reserve(kBandEntities + 2 * std::size_t(rowCount(mode)) + 2 + std::size_t(sheet.columnCount)
                 + 2 * content.points.size());
    addHeader(plan, sheet, corner, inner, content);
    addFooter(plan, sheet, inner, content);
    addGrid(plan, sheet, inner, content, mode);
    addPoints(plan, sheet, inner, content, mode);
    return plan;
}

} // namespace terravol
