/*
 * Turns the lines of one cross-section into a list of drawing entities, and also measures how far
 * a section reaches and how much it fills and cuts. Each line's points are shifted so that the
 * design line's centre elevation lands on the given sheet point, which keeps the lines at their
 * true heights relative to each other. The centre elevation found for one line is carried on to
 * the next, so the order in which the lines are drawn affects the result.
 */
#include "core/SectionDrawing.h"

#include <algorithm>

#include "core/NumberText.h"

namespace terravol {

namespace {

constexpr double kMarkerHalfWidth = 0.2;
constexpr double kMarkerHeight = 0.2;
// Section labels are sized in metres of the section, whatever the scale of the sheet.
constexpr double kSectionTextHeight = 0.5;
// The centre line reaches this far beyond the centre points it joins.
constexpr double kCentreLineOverrun = 1;
constexpr double kLabelOffset = 2;

void append(DrawingPlan &plan, DrawingPlan &&more)
{
    plan.insert(plan.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

// Searches from the back, so the last of several points at offset 0 wins. The comparison is exact:
// a point at 0.001 is no centre point.
double lastElevationAtOffsetZero(const HdmxPoints &line, double otherwise)
{
    const auto centre = std::find_if(line.rbegin(), line.rend(), [](const PlanePoint &point) { return point.x == 0; });
    return centre == line.rend() ? otherwise : centre->y;
}

DrawingPlan planHdmLine(PlanePoint origin, double datumElev, double &centreElev, const HdmxPoints &line)
{
    // The old value is its own fallback: a line without a point at offset 0 keeps the centre of
    // the line before it. This runs before the size check, so a line too short to draw still
    // updates the caller's value.
    centreElev = lastElevationAtOffsetZero(line, centreElev);
    if (line.size() < 2)
        return {};
    PlanPolyline polyline;
    polyline.vertices.reserve(line.size());
    for (const PlanePoint &point : line)
        polyline.vertices.push_back({origin.x + point.x, origin.y - datumElev + point.y});

    // With origin.y 100, datum 50 and centre 52, the tip lies at 102 and the marker's top at
    // 102.2.
    const PlanePoint tip{origin.x, origin.y - datumElev + centreElev};
    const double markerTop = tip.y + kMarkerHeight;
    PlanPolyline marker{{tip, {tip.x - kMarkerHalfWidth, markerTop}, {tip.x + kMarkerHalfWidth, markerTop}, tip}, {}};
    PlanText elevation = leftText(plainText(centreElev), {tip.x + kMarkerHalfWidth, markerTop}, kSectionTextHeight);
    return {std::move(polyline), std::move(marker), std::move(elevation)};
}

std::optional<SectionExtents> proxyMaxMin(const HdmxPoints &design, const HdmxPoints &ground)
{
    if (design.empty() && ground.empty())
        return std::nullopt;
    const double firstElevation = design.empty() ? ground.front().y : design.front().y;
    // The offsets start at 0, so the centre line always lies within the extents.
    SectionExtents extents{0, 0, firstElevation, firstElevation};
    for (const HdmxPoints *line : {&design, &ground}) {
        for (const PlanePoint &point : *line) {
            extents.xMax = std::max(extents.xMax, point.x);
            extents.xMin = std::min(extents.xMin, point.x);
            extents.yMax = std::max(extents.yMax, point.y);
            extents.yMin = std::min(extents.yMin, point.y);
        }
    }
    // Subtracted only after the loop, since the extremes are gathered as absolute elevations. With
    // a design centre of 50, elevations 48 to 53 become -2 to 3; without a design centre point
    // they stay absolute.
    const double centre = lastElevationAtOffsetZero(design, 0);
    extents.yMax -= centre;
    extents.yMin -= centre;
    return extents;
}

std::optional<FillCutAreas> sectionAreas(const HdmxPoints &previous, const HdmxPoints &current)
{
    FillCutAreas areas;
    try {
        CalcFillCutArea(previous, current, areas.cut, areas.fill);
    } catch (const GeometryError &) {
        return std::nullopt;
    }
    return areas;
}

DrawingPlan planHdmDwg(PlanePoint centre, const std::string &station, const SectionLines &lines,
                       const LineBoxes &boxes)
{
    return planHdmDwg(centre, station, lines, boxes, sectionAreas(lines.previous, lines.current));
}

DrawingPlan planHdmDwg(PlanePoint centre, const std::string &station, const SectionLines &lines,
                       const LineBoxes &boxes, const std::optional<FillCutAreas> &areas)
{
    const double designCentre = lastElevationAtOffsetZero(lines.design, 0);
    double lastCentre = 0;
    DrawingPlan plan;
    // A line of two points or fewer is not drawn.
    const auto drawLine = [&](const HdmxPoints &line, PlanStyle style) {
        if (line.size() <= 2)
            return;
        DrawingPlan entities = planHdmLine(centre, designCentre, lastCentre, line);
        // More than two points guarantee that planHdmLine returned entities with the polyline in
        // front. The style must be set before append moves them into the plan.
        std::get<PlanPolyline>(entities.front()).style = std::move(style);
        append(plan, std::move(entities));
    };
    drawLine(lines.design, {kColorRed, "HIDDEN", {}, 30});
    // When the current line is the design line, the design line stands for it; when the previous line is
    // the ground line, the ground line is drawn once, as the previous line.
    if (boxes.current != DesignLineName)
        drawLine(lines.current, {kColorMagenta, "continuous", {}, 30});
    drawLine(lines.previous, {kColorYellow, "continuous", {}, {}});
    if (boxes.previous != GroundLineName)
        drawLine(lines.ground, {kColorGreen, "HIDDEN", {}, {}});

    // Positive when the last drawn line lies below the design centre. For centres 50 and 47 the
    // line runs from centre.y + 1 to centre.y - 4; for 50 and 52, from centre.y + 3 to centre.y -
    // 1.
    const double drop = designCentre - lastCentre;
    const double top = centre.y + (designCentre > lastCentre ? 0 : -drop) + kCentreLineOverrun;
    const double bottom = centre.y - (designCentre > lastCentre ? drop : 0) - kCentreLineOverrun;
    plan.push_back(PlanLine{{centre.x, top}, {centre.x, bottom}, {kColorRed, "CENTER", {}, {}}});
    plan.push_back(leftText("桩号:" + station, {centre.x - kLabelOffset, top}, kSectionTextHeight));
    if (areas) {
        plan.push_back(leftText("填=" + twoDecimals(areas->fill) + "   挖=" + twoDecimals(areas->cut),
                                {centre.x - kLabelOffset, bottom}, kSectionTextHeight));
    }
    return plan;
}

} // namespace terravol
