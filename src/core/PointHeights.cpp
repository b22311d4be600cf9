#include "core/PointHeights.h"

#include <cmath>

namespace terravol {

namespace {

// A stored measure that is no finite number (written by another program or an older build) is as good as
// none: nothing is derived from it, and the pass leaves its point for the user to mend.
bool usable(const std::optional<double> &measure)
{
    return measure && std::isfinite(*measure);
}

// Derives the measure the mode does not type from the one it does; answers the typed measure when that is
// empty, leaving the point as it was.
std::optional<PointMeasure> deriveOther(EnteredPoint &point, EntryMode typed, double centreElevation)
{
    const bool elevations = typed == EntryMode::Elevation;
    const std::optional<double> &from = elevations ? point.elevation : point.delta;
    const double derived = elevations ? from.value_or(0) - centreElevation : centreElevation + from.value_or(0);
    if (!usable(from) || !std::isfinite(derived))
        return elevations ? PointMeasure::Elevation : PointMeasure::HeightDifference;
    (elevations ? point.delta : point.elevation) = derived;
    return std::nullopt;
}

void note(HeightPass &pass, std::size_t point, PointMeasure missing)
{
    if (!pass.incomplete)
        pass.incomplete = IncompletePoint{point, missing};
}

EntryMode otherMode(EntryMode mode)
{
    return mode == EntryMode::Elevation ? EntryMode::HeightDifference : EntryMode::Elevation;
}

// The elevation of the line's first point at offset 0, or the one given when there is none: height
// differences are always taken against the line's own centre, so that a point before the centre point
// does not move when a later pass finds the centre.
double centreOf(const std::vector<EnteredPoint> &points, double given)
{
    for (const EnteredPoint &point : points)
        if (point.distance == 0.0)
            return usable(point.elevation) ? *point.elevation : given;
    return given;
}

} // namespace

HeightPass deriveHeights(std::vector<EnteredPoint> &points, EntryMode mode, double centreElevation)
{
    HeightPass pass;
    bool centreFound = false;
    centreElevation = centreOf(points, centreElevation);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EnteredPoint &point = points[i];
        if (!usable(point.distance)) {
            note(pass, i, PointMeasure::Distance);
        } else if (!centreFound && *point.distance == 0) {
            centreFound = true;
            point.pointType = PointType::Centre;
            if (!usable(point.elevation)) {
                note(pass, i, PointMeasure::Elevation);
                continue;
            }
            // Its own height difference is 0 by definition: deriving its elevation from a typed one would
            // raise the whole line by that much at every pass.
            pass.centreElevation = centreElevation;
            point.delta = 0;
        } else {
            // A centre point moved off the centre, or behind a point typed to the centre before it, is one
            // no more, so that the line keeps a single centre point for the readers that find it by its type
            // alone.
            if (point.pointType == PointType::Centre)
                point.pointType = PointType::Ordinary;
            if (const std::optional<PointMeasure> missing = deriveOther(point, mode, centreElevation))
                note(pass, i, *missing);
        }
    }
    return pass;
}

HeightPass deriveForMode(std::vector<EnteredPoint> &points, EntryMode newMode, double centreElevation)
{
    HeightPass pass;
    centreElevation = centreOf(points, centreElevation);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!usable(points[i].distance))
            note(pass, i, PointMeasure::Distance);
        else if (const std::optional<PointMeasure> missing =
                     deriveOther(points[i], otherMode(newMode), centreElevation))
            note(pass, i, *missing);
    }
    return pass;
}

HeightPass deriveFromCentre(std::vector<EnteredPoint> &points, EntryMode mode, double centreElevation)
{
    HeightPass pass;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EnteredPoint &point = points[i];
        if (!usable(point.distance)) {
            note(pass, i, PointMeasure::Distance);
        } else if (point.pointType == PointType::Centre && *point.distance == 0) {
            point.elevation = centreElevation;
            point.delta = 0;
        } else if (const std::optional<PointMeasure> missing = deriveOther(point, mode, centreElevation)) {
            note(pass, i, *missing);
        }
    }
    return pass;
}

} // namespace terravol
