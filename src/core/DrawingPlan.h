#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/PlaneGeometry.h"

namespace terravol {

// What a drawing routine puts into the drawing, as plain values: the sheet and section routines work out
// their entities here, where they are checked without a drawing, and the drawing layer adds them to a
// drawing in the order given.

// Colour index numbers as the CAD colour table has them.
inline constexpr int kColorRed = 1;
inline constexpr int kColorYellow = 2;
inline constexpr int kColorGreen = 3;
inline constexpr int kColorCyan = 4;
inline constexpr int kColorBlue = 5;
inline constexpr int kColorMagenta = 6;
inline constexpr int kColorWhite = 7;

// Text alignments: the insertion point is the left end of the base line, or the text is centred on its
// alignment point.
inline constexpr int kAlignmentLeft = 0;
inline constexpr int kAlignmentMiddleCenter = 10;

// The properties an entity is given after it is added; an unset one keeps the drawing's current setting.
struct PlanStyle {
    std::optional<int> color;
    // As the drawing routines spell it ("continuous", "HIDDEN", "CENTER"); empty when not set.
    std::string linetype;
    std::optional<double> linetypeScale;
    // Hundredths of a millimetre.
    std::optional<int> lineweight;
    bool operator==(const PlanStyle &) const = default;
};

struct PlanPolyline {
    std::vector<PlanePoint> vertices;
    PlanStyle style;
    bool operator==(const PlanPolyline &) const = default;
};

struct PlanLine {
    PlanePoint start;
    PlanePoint end;
    PlanStyle style;
    bool operator==(const PlanLine &) const = default;
};

// A text in the drawing's current text style. Texts are UTF-8.
struct PlanText {
    std::string text;
    PlanePoint insertion;
    double height = 0;
    int alignment = kAlignmentLeft;
    // Where a centred text is centred; not used by a left-aligned one.
    PlanePoint alignmentPoint;
    PlanStyle style;
    bool operator==(const PlanText &) const = default;
};

// A text aligned left on its base line, and a text centred on a point.
PlanText leftText(std::string text, PlanePoint insertion, double height);
PlanText centredText(std::string text, PlanePoint centre, double height);

using PlanEntity = std::variant<PlanPolyline, PlanLine, PlanText>;
using DrawingPlan = std::vector<PlanEntity>;

// A number as the sheets print areas, offsets and elevations: at least one integer digit, two decimals, no
// digit grouping ("-0.50", "1234.57").
std::string twoDecimals(double value);

} // namespace terravol
