#include "core/PointHeights.h"

namespace terravol {

namespace {

// Derives the measure the mode does not type from the one it does; answers the typed measure when that is
// empty, leaving the point as it was.
std::optional<PointMeasure> deriveOther(EnteredPoint &point, EntryMode typed, double centreElevation)
{
    if (typed == EntryMode::Elevation) {
        if (!point.elevation)
            return PointMeasure::Elevation;
        point.delta = *point.elevation - centreElevation;
    } else {
        if (!point.delta)
            return PointMeasure::HeightDifference;
        point.elevation = centreElevation + *point.delta;
    }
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
            return point.elevation.value_or(given);
    return given;
}

} // namespace

HeightPass DeriveHeights(std::vector<EnteredPoint> &points, EntryMode mode, double centreElevation)
{
    HeightPass pass;
    bool centreFound = false;
    centreElevation = centreOf(points, centreElevation);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EnteredPoint &point = points[i];
        if (!point.distance) {
            note(pass, i, PointMeasure::Distance);
        } else if (!centreFound && *point.distance == 0) {
            centreFound = true;
            point.pointType = PointType::Centre;
            if (!point.elevation) {
                note(pass, i, PointMeasure::Elevation);
                continue;
            }
            // Its own height difference is 0 by definition: deriving its elevation from a typed one would
            // raise the whole line by that much at every pass.
            pass.centreElevation = centreElevation;
            point.delta = 0;
        } else if (const std::optional<PointMeasure> missing = deriveOther(point, mode, centreElevation)) {
            note(pass, i, *missing);
        }
    }
    return pass;
}

HeightPass DeriveForMode(std::vector<EnteredPoint> &points, EntryMode newMode, double centreElevation)
{
    HeightPass pass;
    centreElevation = centreOf(points, centreElevation);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!points[i].distance)
            note(pass, i, PointMeasure::Distance);
        else if (const std::optional<PointMeasure> missing =
                     deriveOther(points[i], otherMode(newMode), centreElevation))
            note(pass, i, *missing);
    }
    return pass;
}

HeightPass DeriveFromCentre(std::vector<EnteredPoint> &points, EntryMode mode, double centreElevation)
{
    HeightPass pass;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EnteredPoint &point = points[i];
        if (!point.distance) {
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
