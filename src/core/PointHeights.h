#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/HdmPoint.h"

namespace terravol {

// How the heights of a line are typed: elevations, the height differences from the centre elevation being
// derived from them; or height differences, the elevations being derived.
enum class EntryMode { Elevation, HeightDifference };

// A point as it is typed and stored: any of its three measures may be empty.
struct EnteredPoint {
    PointType pointType = PointType::Ordinary;
    std::optional<double> distance;
    std::optional<double> elevation;
    std::optional<double> delta;
    bool operator==(const EnteredPoint &) const = default;
};

enum class PointMeasure { Distance, Elevation, HeightDifference };

// A point that a pass left as it was because a measure it needs is empty, or no finite number, or would be
// derived as none: nothing is derived from an empty measure, and an empty offset is not offset 0.
struct IncompletePoint {
    std::size_t point = 0; // its position in the line, from 0
    PointMeasure missing = PointMeasure::Distance;
};

struct HeightPass {
    // The elevation of the centre point the pass found, when it found one that has an elevation.
    std::optional<double> centreElevation;
    // The first point left as it was.
    std::optional<IncompletePoint> incomplete;
};

// Height differences are taken against the line's centre elevation: the elevation of its first point at
// offset 0, or, on a line without one, the centre elevation given.

// After points were edited: the first point at offset 0 becomes the centre point with height difference 0, every
// other centre point (away from offset 0, or at offset 0 after the first) becomes an ordinary one, so that a
// line holds one centre point at most (other points keep their type, and a point without an offset keeps
// what it holds), and every other point gets the measure the mode does not type derived from the one it does.
HeightPass deriveHeights(std::vector<EnteredPoint> &points, EntryMode mode, double centreElevation);

// A change of entry mode: every point keeps the measure typed in the mode being left and gets the new mode's
// measure derived from it.
HeightPass deriveForMode(std::vector<EnteredPoint> &points, EntryMode newMode, double centreElevation);

// A new centre elevation: the centre point (a Centre point at offset 0) takes it with height difference 0,
// and every other point gets the measure the mode does not type derived again.
HeightPass deriveFromCentre(std::vector<EnteredPoint> &points, EntryMode mode, double centreElevation);

} // namespace terravol
