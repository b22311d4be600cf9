#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/SectionDrawing.h"

namespace terravol {

// Sheets of cross-sections in the drawing: one drawing unit is one metre of the section, and a paper
// measure of p millimetres on a 1:N drawing is p × N / 1000 units. Sheets lie side by side along +X, the
// first with its lower-left corner at the origin.

// The drawing window's sheet boxes: the scale denominator N and paper millimetres.
struct SheetInputs {
    double scale = 250;
    double length = 297;
    double height = 210;
    double left = 20;
    double right = 20;
    double top = 10;
    double bottom = 10;
};

enum class SheetLayout { OnePerSheet, SeveralPerSheet };

// The box a refusal points at.
enum class SheetBox { Scale, Length, Height, Left, Right, Top, Bottom };

struct LayoutRefusal {
    SheetBox box;
    std::string message;
    bool operator==(const LayoutRefusal &) const = default;
};

// Why the boxes cannot make sheets of this layout, or none when they can: a scale or sheet size that is not
// above 0, a margin below 0, margins that leave no room for a section, or (one section per sheet) a sheet
// too small for the table at the scale's text height. Every layout run asks first, so it always ends.
std::optional<LayoutRefusal> refuseSheet(const SheetInputs &inputs, SheetLayout layout);

// A paper measure in whole drawing units, a half going to the even neighbour.
double paperToDrawingUnits(double millimetres, double scale);

// The sheet in drawing units.
struct SheetGeometry {
    // Whole units: sheet length L and height H, margins mL, mR, mU, mD.
    double length = 0;
    double height = 0;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    // Text height TH (3 mm on paper), row height RH (2.3 TH) and the table's caption column CC (20 mm).
    double textHeight = 0;
    double rowHeight = 0;
    double captionWidth = 0;
    // The table's point columns: as many as fit at 4.6 TH each (NC), sharing the width after the caption
    // column (CW); 0 and 0 when none fits.
    std::int64_t columnCount = 0;
    double columnWidth = 0;
};

SheetGeometry sheetGeometry(const SheetInputs &inputs);

// The lower-left corner of sheet `index` (from 0) of a run.
PlanePoint sheetCorner(std::int64_t index, const SheetGeometry &sheet);

// One section per sheet: its design centre. The free width and height of the section band (from 8 rows
// above the inner bottom border to 2 rows below the inner top) are shared in proportion to the section's
// reach on either side, which counts as at least 1 m to the left, 1 m down and 2 m up.
PlanePoint singleSectionCentre(const SheetGeometry &sheet, PlanePoint corner, const SectionExtents &extents);

// Several sections per sheet.
struct StackedSection {
    // The index of the section in the list given to stackSections.
    std::size_t section = 0;
    PlanePoint centre;
    bool operator==(const StackedSection &) const = default;
};

struct StackedSheet {
    PlanePoint corner;
    // In drawing order: column by column, bottom to top.
    std::vector<StackedSection> sections;
};

// Places the sections, in order, in columns stacked from the bottom of each sheet: a section joins the
// column while its top stays within the top margin (the first of a column always does), and a further
// column opens while the last section examined still fits in height or leaves twice the left margin of
// free width beside the columns; otherwise the section that did not fit opens the next sheet. Takes a
// sheet that refuseSheet accepted for SeveralPerSheet; throws std::invalid_argument for a sheet that
// cannot take a single section.
std::vector<StackedSheet> stackSections(const SheetGeometry &sheet, const std::vector<SectionExtents> &extents);

} // namespace terravol
