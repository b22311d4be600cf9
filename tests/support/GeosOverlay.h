#pragma once

// Fill and cut areas between two cross-section lines by exact polygon overlay (GEOS), as a yardstick that
// shares nothing with the area routine. The ground of each line is the polygon of the line closed down to
// a common base; cut is the previous ground less the current one, fill the other way round, each counting
// only the pieces that the two lines enclose by themselves: a piece that runs along a closing edge lies
// beyond the outermost crossings.

#include <geos_c.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/FillCutArea.h"

namespace terravol::yardstick {

struct OverlayAreas
{
    double cut = 0;
    double fill = 0;
};

class GeosOverlay
{
public:
    GeosOverlay() : context_(GEOS_init_r()) {}
    ~GeosOverlay() { GEOS_finish_r(context_); }
    GeosOverlay(const GeosOverlay &) = delete;
    GeosOverlay &operator=(const GeosOverlay &) = delete;

    // Nothing where a line closed down to the base is not a simple polygon: its ground is then undefined.
    std::optional<OverlayAreas> enclosedAreas(const HdmxPoints &previous, const HdmxPoints &current) const
    {
        const double base = lowestElevation(previous, current) - 1;
        const Geometry previousGround = ground(previous, base), currentGround = ground(current, base);
        if (GEOSisValid_r(context_, previousGround.get()) != 1 || GEOSisValid_r(context_, currentGround.get()) != 1)
            return std::nullopt;
        const Geometry closings = closingEdges({&previous, &current}, base);
        return OverlayAreas{enclosedPart(previousGround.get(), currentGround.get(), closings.get()),
                            enclosedPart(currentGround.get(), previousGround.get(), closings.get())};
    }

    // The same for lines whose offsets never turn back, by clipping both grounds to the stretch between
    // the outermost points where the lines meet: the quicker way when the lines allow it.
    OverlayAreas clippedAreas(const HdmxPoints &previous, const HdmxPoints &current) const
    {
        const Geometry previousLine = lineString(previous), currentLine = lineString(current);
        const Geometry meetings(GEOSIntersection_r(context_, previousLine.get(), currentLine.get()), {context_});
        double left = 0, right = 0;
        if (GEOSisEmpty_r(context_, meetings.get()) == 0) {
            GEOSGeom_getXMin_r(context_, meetings.get(), &left);
            GEOSGeom_getXMax_r(context_, meetings.get(), &right);
        }
        if (right <= left)
            return {};
        const double base = lowestElevation(previous, current) - 1;
        const double top = highestElevation(previous, current) + 1;
        const Geometry previousGround = ground(previous, base), currentGround = ground(current, base);
        const Geometry previousPart(GEOSClipByRect_r(context_, previousGround.get(), left, base, right, top),
                                    {context_});
        const Geometry currentPart(GEOSClipByRect_r(context_, currentGround.get(), left, base, right, top),
                                   {context_});
        return {differenceArea(previousPart.get(), currentPart.get()),
                differenceArea(currentPart.get(), previousPart.get())};
    }

    // The points where the two lines meet.
    std::vector<PlanePoint> meetingPoints(const HdmxPoints &previous, const HdmxPoints &current) const
    {
        const Geometry previousLine = lineString(previous), currentLine = lineString(current);
        const Geometry meetings(GEOSIntersection_r(context_, previousLine.get(), currentLine.get()), {context_});
        std::vector<PlanePoint> points;
        for (int i = 0; i < GEOSGetNumGeometries_r(context_, meetings.get()); ++i) {
            const GEOSGeometry *meeting = GEOSGetGeometryN_r(context_, meetings.get(), i);
            if (GEOSGeomTypeId_r(context_, meeting) != GEOS_POINT)
                continue;
            PlanePoint point;
            GEOSGeomGetX_r(context_, meeting, &point.x);
            GEOSGeomGetY_r(context_, meeting, &point.y);
            points.push_back(point);
        }
        return points;
    }

private:
    struct Destroy
    {
        GEOSContextHandle_t context;
        void operator()(GEOSGeometry *geometry) const { GEOSGeom_destroy_r(context, geometry); }
    };
    using Geometry = std::unique_ptr<GEOSGeometry, Destroy>;
    struct PreparedDestroy
    {
        GEOSContextHandle_t context;
        void operator()(const GEOSPreparedGeometry *geometry) const { GEOSPreparedGeom_destroy_r(context, geometry); }
    };

    static double lowestElevation(const HdmxPoints &a, const HdmxPoints &b)
    {
        const auto lowest = [](const HdmxPoints &line) { return std::ranges::min(line, {}, &PlanePoint::y).y; };
        return std::min(lowest(a), lowest(b));
    }
    static double highestElevation(const HdmxPoints &a, const HdmxPoints &b)
    {
        const auto highest = [](const HdmxPoints &line) { return std::ranges::max(line, {}, &PlanePoint::y).y; };
        return std::max(highest(a), highest(b));
    }

    GEOSCoordSequence *sequence(const HdmxPoints &points) const
    {
        GEOSCoordSequence *coordinates = GEOSCoordSeq_create_r(context_, static_cast<unsigned>(points.size()), 2);
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(context_, coordinates, static_cast<unsigned>(i), points[i].x, points[i].y);
        return coordinates;
    }

    Geometry lineString(const HdmxPoints &points) const
    {
        return Geometry(GEOSGeom_createLineString_r(context_, sequence(points)), {context_});
    }

    static HdmxPoints closing(const HdmxPoints &line, double base)
    {
        return {line.back(), {line.back().x, base}, {line.front().x, base}, line.front()};
    }

    Geometry ground(const HdmxPoints &line, double base) const
    {
        HdmxPoints ring = line;
        const HdmxPoints down = closing(line, base);
        ring.insert(ring.end(), down.begin() + 1, down.end());
        return Geometry(
            GEOSGeom_createPolygon_r(context_, GEOSGeom_createLinearRing_r(context_, sequence(ring)), nullptr, 0),
            {context_});
    }

    Geometry closingEdges(std::initializer_list<const HdmxPoints *> lines, double base) const
    {
        std::vector<GEOSGeometry *> edges;
        for (const HdmxPoints *line : lines)
            edges.push_back(lineString(closing(*line, base)).release());
        return Geometry(GEOSGeom_createCollection_r(context_, GEOS_MULTILINESTRING, edges.data(),
                                                    static_cast<unsigned>(edges.size())),
                        {context_});
    }

    double differenceArea(const GEOSGeometry *a, const GEOSGeometry *b) const
    {
        const Geometry difference(GEOSDifference_r(context_, a, b), {context_});
        double area = 0;
        GEOSArea_r(context_, difference.get(), &area);
        return area;
    }

    double enclosedPart(const GEOSGeometry *ground, const GEOSGeometry *less, const GEOSGeometry *closings) const
    {
        const Geometry difference(GEOSDifference_r(context_, ground, less), {context_});
        const std::unique_ptr<const GEOSPreparedGeometry, PreparedDestroy> preparedClosings(
            GEOSPrepare_r(context_, closings), {context_});
        double total = 0;
        for (int i = 0; i < GEOSGetNumGeometries_r(context_, difference.get()); ++i) {
            const GEOSGeometry *piece = GEOSGetGeometryN_r(context_, difference.get(), i);
            if (GEOSPreparedIntersects_r(context_, preparedClosings.get(), piece) == 1) {
                const Geometry boundary(GEOSBoundary_r(context_, piece), {context_});
                const Geometry shared(GEOSIntersection_r(context_, boundary.get(), closings), {context_});
                double sharedLength = 0;
                GEOSLength_r(context_, shared.get(), &sharedLength);
                // Shorter than this, a shared piece is the rounding of a computed point on a line.
                if (sharedLength > 1e-9)
                    continue;
            }
            double area = 0;
            GEOSArea_r(context_, piece, &area);
            total += area;
        }
        return total;
    }

    GEOSContextHandle_t context_;
};

} // namespace terravol::yardstick
