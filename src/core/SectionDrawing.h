#pragma once

#include <optional>
#include <string>

#include "core/DrawingPlan.h"
#include "core/FillCutArea.h"
#include "core/LineTypeNames.h"

namespace terravol {

// The elevation of the line's last point at offset exactly 0 (any elevation, the final point included), or
// `otherwise` when the line has no such point. One rule for every drawing routine, so that a section is
// placed and drawn about the same centre elevation.
double lastElevationAtOffsetZero(const HdmxPoints &line, double otherwise);

// The entities of one cross-section line: the line as a polyline with offset 0 at origin.x and `datumElev`
// at origin.y, the centre marker (a small triangle on its tip at the centre point) and the centre elevation
// as text of height 0.5 beside it. `centreElev` becomes the line's centre elevation (centreElevation) and
// places the marker. A line of fewer than two points gives no entity. The polyline comes first, so the
// caller can style it; the marker and the text keep the drawing's current settings.
DrawingPlan planHdmLine(PlanePoint origin, double datumElev, double &centreElev, const HdmxPoints &line);

// How far a section reaches about its design centre: offsets xMin (at most 0) to xMax (at least 0), and
// elevations yMin to yMax relative to the design line's centre elevation.
struct SectionExtents {
    double xMax = 0;
    double xMin = 0;
    double yMax = 0;
    double yMin = 0;
    bool operator==(const SectionExtents &) const = default;
};

// The extents of the design and ground lines, the only two lines that place a section; none when neither
// has a point. Elevations start from the first point, so a section at any height is measured alike.
std::optional<SectionExtents> proxyMaxMin(const HdmxPoints &design, const HdmxPoints &ground);

struct FillCutAreas {
    double fill = 0;
    double cut = 0;
};

// Fill and cut between the previous and the current line, as the sheets label them; none when the area
// routine refuses the lines (an empty line, a region it cannot decide).
std::optional<FillCutAreas> sectionAreas(const HdmxPoints &previous, const HdmxPoints &current);

// The four lines of one station.
struct SectionLines {
    HdmxPoints design;
    HdmxPoints ground;
    HdmxPoints current;
    HdmxPoints previous;
};

// The texts of the section-drawing window's previous and current line boxes. They decide whether the current line
// is drawn apart from the design line, the ground line apart from the previous line, and which table a
// one-section sheet gets, also when the lines themselves were chosen by dates.
struct LineBoxes {
    std::string previous;
    std::string current;
};

// One cross-section with its design centre at `centre`, drawn at full size (a unit is a metre): the design,
// current, previous and ground lines (each only with more than two points, each with its centre marker),
// the centre line from 1 m above the higher to 1 m below the lower of the design centre and the last drawn
// line's centre, "桩号:" and the station name at its upper end, and "填=… 挖=…" at its lower end (left out
// when sectionAreas gives none).
DrawingPlan planHdmDwg(PlanePoint centre, const std::string &station, const SectionLines &lines,
                       const LineBoxes &boxes);
// The same with the areas given, for a caller that has them already: sectionAreas is the costly part.
DrawingPlan planHdmDwg(PlanePoint centre, const std::string &station, const SectionLines &lines,
                       const LineBoxes &boxes, const std::optional<FillCutAreas> &areas);

} // namespace terravol
