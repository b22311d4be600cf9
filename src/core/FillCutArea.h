#pragma once

#include <vector>

#include "core/PlaneGeometry.h"

namespace terravol {

// The points of one cross-section line in order: x the offset, y the elevation.
using HdmxPoints = std::vector<PlanePoint>;

// Where the previous and the current line cross, found on previous segment `previousSegment` and current
// segment `currentSegment` (segment s joins points s and s + 1).
struct Crossing {
    PlanePoint point;
    int previousSegment = 0;
    int currentSegment = 0;
    bool operator==(const Crossing &) const = default;
};

// The crossings in the order of previous segments, then current segments; a crossing within 0.02 of the
// one accepted before it is the same crossing found again and is left out.
std::vector<Crossing> FindCrossings(const HdmxPoints &previous, const HdmxPoints &current);

// Adds the cut and the fill area of the regions between consecutive crossings to `cut` and `fill`, each as
// total = |total| + |region area|. Throws GeometryError, leaving both totals untouched, when a line has no
// point or a coordinate or result is not a finite number.
void CalcFillCutArea(const HdmxPoints &previous, const HdmxPoints &current, double &cut, double &fill);

} // namespace terravol
