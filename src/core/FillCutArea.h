#pragma once

#include <vector>

#include "core/PlaneGeometry.h"

namespace terravol {

// The points of one cross-section line in order: x the offset, y the elevation.
using HdmxPoints = std::vector<PlanePoint>;

// Where the previous and the current line meet: on previous segment `previousSegment` at
// `previousParameter` (0 at the segment's first point, 1 at its second) and likewise on the current line
// (segment s joins points s and s + 1). A parameter outside [0, 1] lies on a line end carried on.
struct Crossing {
    PlanePoint point;
    int previousSegment = 0;
    double previousParameter = 0;
    int currentSegment = 0;
    double currentParameter = 0;
    bool operator==(const Crossing &) const = default;
};

// Every place where the lines cross or touch, once, in order along the previous line. Where the lines do
// not touch, a line end still meets the other line where its end segment, carried on, reaches it within
// 0.02 of the box common to both segments (the two not parallel within a slope of 0.001).
std::vector<Crossing> findCrossings(const HdmxPoints &previous, const HdmxPoints &current);

// Adds the cut and the fill area of the regions the two lines enclose between their outermost crossings to
// `cut` and `fill`, each as total = |total| + |region area|: cut where a region lies on the ground side of
// the previous line only (below it, for a line typed towards greater offsets), fill where on the current
// line's only. Where the lines meet in the same order along both, the regions lie between consecutive
// crossings; where a line doubles back, a region may be bounded by several pieces of each line. Throws
// GeometryError, leaving both totals untouched, when a line has no point, a coordinate or result is not a
// finite number, or a region cannot be measured soundly: a line crosses or touches itself between its
// outermost crossings, a line end carried on to the other line runs across a line on its way, or a region
// lies on both sides of one line (as where a line ends at the offset it starts at).
void CalcFillCutArea(const HdmxPoints &previous, const HdmxPoints &current, double &cut, double &fill);

} // namespace terravol
