#include "core/FillCutArea.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ranges>

namespace terravol {

namespace {

constexpr double VerticalSlope = 1000000;
constexpr double ParallelSlopes = 0.001;  // slopes closer than this never cross
constexpr double BoxReach = 0.02;         // how far a crossing may lie outside both segments' box
constexpr double RepeatDistance = 0.02;   // a crossing this close to the last one is the same crossing
// Segments whose offset ranges lie further apart than twice BoxReach can never yield a crossing; the
// extra hundredth absorbs rounding, so pruning by this margin drops no crossing the full search keeps.
constexpr double PruneMargin = 2 * BoxReach + 0.01;

struct Segment {
    double slope;
    double intercept;
    double minX, maxX, minY, maxY;
};

double slopeOf(const PlanePoint &from, const PlanePoint &to)
{
    return to.x == from.x ? VerticalSlope : (to.y - from.y) / (to.x - from.x);
}

// The previous line's intercepts are taken at a segment's first point, the current line's at its second.
Segment segmentOf(const PlanePoint &from, const PlanePoint &to, const PlanePoint &interceptPoint)
{
    const double slope = slopeOf(from, to);
    return {slope, interceptPoint.y - slope * interceptPoint.x, MinValue(from.x, to.x), MaxValue(from.x, to.x),
            MinValue(from.y, to.y), MaxValue(from.y, to.y)};
}

std::vector<Segment> segmentsOf(const HdmxPoints &line, bool interceptAtFirst)
{
    std::vector<Segment> segments;
    for (std::size_t s = 0; s + 1 < line.size(); ++s)
        segments.push_back(segmentOf(line[s], line[s + 1], interceptAtFirst ? line[s] : line[s + 1]));
    return segments;
}

std::optional<PlanePoint> crossingOf(const Segment &previous, const Segment &current)
{
    if (std::fabs(previous.slope - current.slope) < ParallelSlopes)
        return std::nullopt;
    const double x = (current.intercept - previous.intercept) / (previous.slope - current.slope);
    const double y = current.slope * x + current.intercept;
    // Checked before the box test: an overflow must fail the computation, not drop the crossing unseen.
    if (!std::isfinite(x) || !std::isfinite(y))
        throw GeometryError("arithmetic fault in the crossing search");
    const double left = MaxValue(previous.minX, current.minX);
    const double right = MinValue(previous.maxX, current.maxX);
    const double bottom = MaxValue(previous.minY, current.minY);
    const double top = MinValue(previous.maxY, current.maxY);
    if (x - left < -BoxReach || x - right > BoxReach || y - bottom < -BoxReach || y - top > BoxReach)
        return std::nullopt;
    return PlanePoint{x, y};
}

// A stretch of consecutive current segments whose offsets never turn back: their offset ranges are
// sorted, so the ones overlapping a given range are consecutive and found by bisection.
struct MonotoneRun {
    int first;
    int end;
    bool increasing;
};

std::vector<MonotoneRun> monotoneRuns(const HdmxPoints &line)
{
    std::vector<MonotoneRun> runs;
    int direction = 0;
    for (int t = 0; t + 1 < static_cast<int>(line.size()); ++t) {
        const int step = (line[t + 1].x > line[t].x) - (line[t + 1].x < line[t].x);
        if (runs.empty() || (step != 0 && direction != 0 && step != direction)) {
            runs.push_back({t, t + 1, step >= 0});
            direction = step;
            continue;
        }
        runs.back().end = t + 1;
        if (direction == 0 && step != 0) {
            direction = step;
            runs.back().increasing = step > 0;
        }
    }
    return runs;
}

std::ranges::iota_view<int, int> overlapping(const MonotoneRun &run, const std::vector<Segment> &segments,
                                             double low, double high)
{
    const auto all = std::views::iota(run.first, run.end);
    const auto reachesLow = [&](int t) { return segments[t].maxX >= low; };
    const auto startsBelowHigh = [&](int t) { return segments[t].minX <= high; };
    const int first = run.increasing ? *std::ranges::partition_point(all, std::not_fn(reachesLow))
                                     : *std::ranges::partition_point(all, std::not_fn(startsBelowHigh));
    const int end = run.increasing ? *std::ranges::partition_point(all, startsBelowHigh)
                                   : *std::ranges::partition_point(all, reachesLow);
    return std::views::iota(first, std::max(first, end));
}

void requireUsable(const HdmxPoints &line)
{
    if (line.empty())
        throw GeometryError("a cross-section line without any point");
    for (const PlanePoint &point : line) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            throw GeometryError("a cross-section point is not a finite number");
    }
}

// The outline runs crossing k, along the previous line to crossing k + 1, and back along the current line.
void regionOutline(const HdmxPoints &previous, const HdmxPoints &current, const Crossing &from,
                   const Crossing &to, std::vector<PlanePoint> &outline)
{
    outline.clear();
    outline.push_back(from.point);
    for (int m = from.previousSegment + 1; m <= to.previousSegment; ++m)
        outline.push_back(previous[m]);
    outline.push_back(to.point);
    outline.push_back(to.point);
    for (int m = to.currentSegment; m > from.currentSegment; --m)
        outline.push_back(current[m]);
    outline.push_back(from.point);
}

enum class Side { None, Cut, Fill };

// Walked towards increasing offset, the outline runs clockwise (negative area) where the previous line lies
// above the current one. The outline as a whole decides: a single point just after the crossing may lie
// behind it (a crossing is accepted up to BoxReach past a segment's end) or beyond the next crossing.
Side sideOf(const Crossing &from, const Crossing &to, double outlineArea)
{
    const double turning = outlineArea * (to.point.x - from.point.x);
    if (turning == 0)
        return Side::None;
    return turning < 0 ? Side::Cut : Side::Fill;
}

} // namespace

std::vector<Crossing> FindCrossings(const HdmxPoints &previous, const HdmxPoints &current)
{
    const std::vector<Segment> previousSegments = segmentsOf(previous, true);
    const std::vector<Segment> currentSegments = segmentsOf(current, false);
    const std::vector<MonotoneRun> runs = monotoneRuns(current);
    std::vector<Crossing> crossings;
    for (int s = 0; s < static_cast<int>(previousSegments.size()); ++s) {
        const Segment &segment = previousSegments[s];
        for (const MonotoneRun &run : runs) {
            for (int t : overlapping(run, currentSegments, segment.minX - PruneMargin, segment.maxX + PruneMargin)) {
                const auto point = crossingOf(segment, currentSegments[t]);
                if (!point)
                    continue;
                if (!crossings.empty()) {
                    const PlanePoint &last = crossings.back().point;
                    if (PointDistance(point->x, point->y, last.x, last.y) <= RepeatDistance)
                        continue;
                }
                crossings.push_back({*point, s, t});
            }
        }
    }
    return crossings;
}

void CalcFillCutArea(const HdmxPoints &previous, const HdmxPoints &current, double &cut, double &fill)
{
    requireUsable(previous);
    requireUsable(current);
    const std::vector<Crossing> crossings = FindCrossings(previous, current);
    double newCut = cut;
    double newFill = fill;
    std::vector<PlanePoint> outline;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        regionOutline(previous, current, crossings[k], crossings[k + 1], outline);
        // The closing repeat of crossing k stays out of the fan.
        const double area = PolygonArea(outline, static_cast<int>(outline.size()) - 1);
        switch (sideOf(crossings[k], crossings[k + 1], area)) {
        case Side::Cut:
            newCut = std::fabs(newCut) + std::fabs(area);
            break;
        case Side::Fill:
            newFill = std::fabs(newFill) + std::fabs(area);
            break;
        case Side::None:
            break;
        }
    }
    cut = newCut;
    fill = newFill;
}

} // namespace terravol
