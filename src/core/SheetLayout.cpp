/*
 * Turns paper measures into a sheet in drawing units, refuses sheets that cannot hold their
 * content, and places sections on the others. sheetGeometry is the common base: refuseSheet calls
 * it after checking the boxes one by one, and the placing functions work on its result.
 * singleSectionCentre keeps rows free for header, table and footer, while stackSections fills
 * sheet after sheet through stackSheet. The room tests in refuseSheet mirror what these functions
 * need, so both sides must change together.
 */
#include "core/SheetLayout.h"

#include <cmath>
#include <stdexcept>

namespace terravol {

namespace {

// Paper measures of the sheet, in millimetres.
constexpr double kTextHeightOnPaper = 3;
constexpr double kRowHeightInTextHeights = 2.3;
constexpr double kCaptionWidthOnPaper = 20;
constexpr double kSmallestColumnInTextHeights = 4.6;
// Rows of the one-section sheet outside its section band: the table and footer below it, the header above.
constexpr double kRowsBelowSectionBand = 8;
constexpr double kRowsOutsideSectionBand = 10;
// No paper or plotter roll is longer; a larger number is a typing slip, and its table would need more
// columns than a run could draw.
constexpr double kLongestSheetMillimetres = 100000;

bool isPositive(double value)
{
    // NaN fails too, since any comparison with it is false.
    return value > 0 && std::isfinite(value);
}

// A frame may lie on the sheet's edge.
bool isMargin(double value)
{
    return value >= 0 && std::isfinite(value);
}

} // namespace

double paperToDrawingUnits(double millimetres, double scale)
{
    // At 1:250 a height of 210 mm gives 52.5 and becomes 52, and a margin of 10 mm gives 2.5 and
    // becomes 2.
    return std::nearbyint(millimetres * scale / 1000);
}

SheetGeometry sheetGeometry(const SheetInputs &inputs)
{
    const double scale = inputs.scale;
    SheetGeometry sheet;
    sheet.length = paperToDrawingUnits(inputs.length, scale);
    sheet.height = paperToDrawingUnits(inputs.height, scale);
    sheet.left = paperToDrawingUnits(inputs.left, scale);
    sheet.right = paperToDrawingUnits(inputs.right, scale);
    sheet.top = paperToDrawingUnits(inputs.top, scale);
    sheet.bottom = paperToDrawingUnits(inputs.bottom, scale);
    // Text, row and caption sizes stay unrounded: at 1:250 the text height is 0.75, which whole
    // units would turn into 1.
    sheet.textHeight = kTextHeightOnPaper * scale / 1000;
    sheet.rowHeight = kRowHeightInTextHeights * sheet.textHeight;
    sheet.captionWidth = kCaptionWidthOnPaper * scale / 1000;
    const double tableWidth = sheet.length - (sheet.left + sheet.captionWidth + sheet.right);
    // Keeps the division away from a zero text height and the count from going negative. If the
    // test fails, count and width stay 0.
    if (isPositive(sheet.textHeight) && tableWidth >= 0 && inputs.length <= kLongestSheetMillimetres) {
        // With the default boxes the table width is 74 - (5 + 5 + 5) = 59 and the smallest column
        // 3.45, so 17 columns fit and each widens to 59 / 17, about 3.47.
        sheet.columnCount =
            static_cast<std::int64_t>(std::floor(tableWidth / (kSmallestColumnInTextHeights * sheet.textHeight)));
        if (sheet.columnCount > 0)
            sheet.columnWidth = tableWidth / static_cast<double>(sheet.columnCount);
    }
    return sheet;
}

std::optional<LayoutRefusal> refuseSheet(const SheetInputs &inputs, SheetLayout layout)
{
    if (!isPositive(inputs.scale))
        return LayoutRefusal{SheetBox::Scale, "绘图比例不正确，请检查"};
    if (!isPositive(inputs.length) || inputs.length > kLongestSheetMillimetres)
        return LayoutRefusal{SheetBox::Length, "图框长度不正确，请检查"};
    if (!isPositive(inputs.height) || inputs.height > kLongestSheetMillimetres)
        return LayoutRefusal{SheetBox::Height, "图框宽度不正确，请检查"};
    const std::pair<double, SheetBox> margins[] = {{inputs.left, SheetBox::Left},
                                                   {inputs.right, SheetBox::Right},
                                                   {inputs.top, SheetBox::Top},
                                                   {inputs.bottom, SheetBox::Bottom}};
    // The order of the list decides which box is named when several margins are wrong.
    for (const auto &[margin, box] : margins) {
        if (!isMargin(margin))
            return LayoutRefusal{box, "图框边距不正确，请检查"};
    }

    const SheetGeometry sheet = sheetGeometry(inputs);
    const char *const noRoomForSections = "图框内放不下断面，请检查图框大小和边距";
    // Tested on the rounded units that the placing uses. The negated form also refuses NaN, which
    // an overflowing length minus an overflowing margin gives.
    if (!(sheet.length - (sheet.left + sheet.right) > 0))
        return LayoutRefusal{SheetBox::Left, noRoomForSections};
    const double columnHeight = sheet.height - sheet.top - sheet.bottom;
    if (layout == SheetLayout::SeveralPerSheet) {
        // The same condition lets stackSheet take the first section of a column, so an accepted
        // sheet takes at least one section.
        if (!(columnHeight > sheet.top))
            return LayoutRefusal{SheetBox::Top, noRoomForSections};
        return std::nullopt;
    }
    const char *const noRoomForTable = "图框内放不下断面表，请检查图框大小和边距";
    if (sheet.columnCount < 1)
        return LayoutRefusal{SheetBox::Length, noRoomForTable};
    // What remains is the band height that singleSectionCentre shares out. With the default boxes
    // it is 48 - 10 × 1.725 = 30.75.
    if (!(columnHeight - kRowsOutsideSectionBand * sheet.rowHeight > 0))
        return LayoutRefusal{SheetBox::Height, noRoomForTable};
    return std::nullopt;
}

PlanePoint sheetCorner(std::int64_t index, const SheetGeometry &sheet)
{
    return {static_cast<double>(index) * sheet.length, 0};
}

PlanePoint singleSectionCentre(const SheetGeometry &sheet, PlanePoint corner, const SectionExtents &extents)
{
    // The minimum of 1 also keeps left + right above 0 for the division below. With the default
    // boxes, xMin -10 and xMax 30 put the centre at 5 + 64 × 10 / 40 = 21 from the sheet's left
    // edge.
    const double left = std::abs(extents.xMin) < 1 ? 1 : std::abs(extents.xMin);
    const double right = std::abs(extents.xMax);
    const double down = std::abs(extents.yMin) < 1 ? 1 : std::abs(extents.yMin);
    const double up = std::abs(extents.yMax) < 2 ? 2 : std::abs(extents.yMax);
    const double bandWidth = sheet.length - (sheet.left + sheet.right);
    const double bandHeight = (sheet.height - sheet.top - sheet.bottom) - kRowsOutsideSectionBand * sheet.rowHeight;
    return {corner.x + sheet.left + bandWidth * left / (left + right),
            corner.y + sheet.bottom + kRowsBelowSectionBand * sheet.rowHeight + bandHeight * down / (down + up)};
}

namespace {

// Plans one sheet from section `next` on; returns the index after the last section taken.
std::size_t stackSheet(const SheetGeometry &sheet, const std::vector<SectionExtents> &extents, std::size_t next,
                       StackedSheet &planned)
{
    const PlanePoint corner = planned.corner;
    // The free width counts the sections' widths only, not the gaps between the columns.
    double freeWidth = sheet.length - (sheet.left + sheet.right);
    double columnX = corner.x + sheet.left + sheet.right;
    double previousRight = 0;
    // Width is charged only after a column is placed, so a column wider than the free width still
    // stays on the sheet.
    while (freeWidth >= 0) {
        double freeHeight = sheet.height - sheet.top - sheet.bottom;
        std::size_t count = 0;
        double right = 0;
        double left = 0;
        // Held back until the column is complete, because its x depends on the widest left reach
        // among its sections.
        std::vector<std::pair<std::size_t, double>> column;
        const SectionExtents *examined = nullptr;
        while (freeHeight > sheet.top && next < extents.size()) {
            examined = &extents[next];
            // Each section stands four bottom margins above the one below it.
            freeHeight -= (examined->yMax - examined->yMin) + 4 * sheet.bottom;
            // The section that does not fit has already lowered freeHeight, and the test for a
            // further column relies on that. It is not counted, so `next` still points at it.
            if (freeHeight < sheet.top && count > 0)
                break;
            left = std::min(left, examined->xMin);
            right = std::max(right, examined->xMax);
            // freeHeight already excludes this section, so its top lies at sheet height -
            // freeHeight. On a sheet 52 high with margins of 2, a section from -3 to 5 leaves 48 -
            // 16 = 32, and its centre is at 52 - 32 - 5 = 15.
            column.emplace_back(next, corner.y + sheet.height - freeHeight - examined->yMax);
            ++count;
            ++next;
        }
        // A column without room for a section would be followed by more of the same.
        if (count == 0)
            break;
        // One right margin separates the widest right reach of the last column from the widest
        // left reach of this one.
        columnX += previousRight + std::abs(left) + sheet.right;
        for (const auto &[section, y] : column)
            planned.sections.push_back({section, {columnX, y}});
        previousRight = right;
        freeWidth -= std::abs(right) + std::abs(left);
        const double examinedWidth = std::abs(examined->xMin) + std::abs(examined->xMax);
        // After a section was turned away for height, only the width can open another column. With
        // 64 free and a left margin of 5, a column 20 wide leaves 44; a next section 20 wide
        // leaves 24, at least 10, so the sheet goes on.
        if (!(freeHeight >= sheet.top || freeWidth - examinedWidth >= 2 * sheet.left) || next == extents.size())
            break;
    }
    return next;
}

} // namespace

std::vector<StackedSheet> stackSections(const SheetGeometry &sheet, const std::vector<SectionExtents> &extents)
{
    std::vector<StackedSheet> sheets;
    for (std::size_t next = 0; next < extents.size();) {
        // The reference holds only until the next emplace_back, which may move the sheets, so it
        // is used within this pass alone.
        StackedSheet &planned = sheets.emplace_back();
        planned.corner = sheetCorner(static_cast<std::int64_t>(sheets.size() - 1), sheet);
        const std::size_t after = stackSheet(sheet, extents, next, planned);
        // Without this check a sheet that takes nothing would be followed by empty sheets without
        // end.
        if (after == next)
            throw std::invalid_argument("图幅容纳不下断面");
        next = after;
    }
    return sheets;
}

} // namespace terravol
