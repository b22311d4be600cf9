#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/HdmPoint.h"

namespace terravol {

// The trapezoid description of a station: six figures give its ground and design lines, and each period's
// fill elevation raises the previous line to a construction line whose edges lie on the design slopes.
// Generated points are numbered 1, 2, 3, ... from left to right and carry DELTA 0.

// The eight number boxes of the trapezoid-mode window, by their object names.
enum class TrapezoidBox { txtCenStation, SgxCen_Nv, LeftLjWide, RightLjWide, LeftHigh, RightHigh, SqTf_Gc, Bq_TfGc };

// The texts of the eight boxes as they stand; the window copies each box's text in.
struct TrapezoidBoxTexts {
    std::array<std::string, 8> texts;

    std::string &operator[](TrapezoidBox box) { return texts[static_cast<std::size_t>(box)]; }
    const std::string &operator[](TrapezoidBox box) const { return texts[static_cast<std::size_t>(box)]; }
    // The number the box's text begins with, 0 when none.
    double value(TrapezoidBox box) const;
    // A box holding nothing but blanks is empty.
    bool isEmpty(TrapezoidBox box) const;
};

// The six figures of the ground and design lines, read from their boxes.
struct TrapezoidFigures {
    double groundElevation = 0; // txtCenStation
    double designElevation = 0; // SgxCen_Nv
    double leftWidth = 0;       // LeftLjWide: roadbed half-width
    double rightWidth = 0;      // RightLjWide
    double leftSlope = 0;       // LeftHigh: m of a 1:m fill slope
    double rightSlope = 0;      // RightHigh
};

// The six figures as the generators read them from the boxes, each the number its text begins with.
TrapezoidFigures readTrapezoidFigures(const TrapezoidBoxTexts &boxes);

// What the window does after showing a refusal's message (exclamation icon, no title).
enum class RefusalFocus {
    None,        // nothing more
    Box,         // the focus goes to `box`
    BoxSelected, // the focus goes to `box`, its whole text selected
    FirstLine,   // the first entry of the line list is chosen, as a click on it would
};

// Why nothing was generated; the window shows it and stores nothing.
struct InputRefusal {
    std::string message;
    RefusalFocus focus = RefusalFocus::None;
    TrapezoidBox box = TrapezoidBox::txtCenStation; // for Box and BoxSelected
    bool operator==(const InputRefusal &) const = default;
};

// A generated point as the window stores it on its line: the given type, offset, elevation and ORDER_ID,
// DELTA 0.
HdmPointRow AddPoint(PointType Point_id, double Distance, double Elevation, int OrderId);

// The offset of the left toe of the fill: -(|WL| + (Hd - Hg) x |mL|).
double Left_DmxWide(const TrapezoidFigures &figures);

// The offset of the right toe of the fill: +(|WR| + (Hd - Hg) x |mR|).
double Right_DmxWide(const TrapezoidFigures &figures);

// The half-width left at elevation `h` when a 1:`n` slope rises from an edge point at offset `Dotx2` of a
// line centred at elevation `Doty1`: |Dotx2| - n x |h - Doty1|. A negative half-width adds the warning
// "请检查坡度或上期线的左右宽度" to `warnings` and gives 0.
double CacleX(double Dotx2, double n, double h, double Doty1, std::vector<std::string> &warnings);

// The checks of the ground and design save, in the order the user meets them. The window passes its boxes
// and gets the first failing check, or none.
std::optional<InputRefusal> checkDmxSjxBoxes(const TrapezoidBoxTexts &boxes);

struct GroundAndDesignLines {
    std::optional<InputRefusal> refusal; // set: nothing generated, both lines empty
    std::vector<std::string> warnings;   // shown in order (exclamation icon, no title); the lines still stand
    HdmPointRows ground; // five points: 2 m beyond the left toe, left toe, centre, right toe, 2 m beyond
    HdmPointRows design; // seven points over that ground: the fill top between the shoulders
};

// The station's ground and design lines from the six figures. The window passes its boxes and gets either a
// refusal or both lines, each to replace all points of its line. Throws GeometryError when a point would
// not be a finite number, which no figure of eight characters can cause.
GroundAndDesignLines Record_Dmx_Sjx(const TrapezoidBoxTexts &boxes);

// The box checks of the construction-line save, in the order the user meets them. The window runs them
// before it looks up the lines that Record_Sgx needs, so their messages come first.
std::optional<InputRefusal> checkSgxBoxes(const TrapezoidBoxTexts &boxes);

struct ConstructionLine {
    std::optional<InputRefusal> refusal; // set: nothing generated, the chosen line keeps its points
    HdmPointRows points;
};

// The chosen construction line: the previous line raised to this period's fill elevation (Bq_TfGc), the
// new top's edges on the design line's side slopes. The window passes its boxes and the points of the
// station's ground line, design line and previous line, each in ORDER_ID order (the previous line is
// walked by offset; of several points of one type the first counts), and gets either a refusal or the
// points that replace all points of the chosen line. The previous line must carry
// its two edges (types 2 and 3), the design line its centre, shoulders and toes (types 1 to 5), and the
// ground line its centre point. Throws GeometryError when a point would not be a finite number, which only
// absurd stored coordinates can cause.
ConstructionLine Record_Sgx(const TrapezoidBoxTexts &boxes, const HdmPointRows &groundLine,
                            const HdmPointRows &designLine, const HdmPointRows &previousLine);

// The elevation of a line's centre point (the first of type 1 at offset 0); none when it has none. The
// window shows the ground line's as its ground elevation.
std::optional<double> centrePointElevation(const HdmPointRows &line);

// The fill slope m of 1:m that the slope boxes show for a stored design line: from a design shoulder at
// `shoulderOffset` down to the reference line's edge point at `edgeOffset`,
// (|edgeOffset| - |shoulderOffset|) / (designElevation - referenceCentreElevation). None when the design
// elevation equals the reference centre elevation: the box keeps its text.
std::optional<double> fillSlope(double edgeOffset, double shoulderOffset, double designElevation,
                                double referenceCentreElevation);

} // namespace terravol
