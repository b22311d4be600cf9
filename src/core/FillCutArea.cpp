/*
 * Finds where two section lines meet and measures the cut and fill between them. Both public
 * functions search through SearchLine and findMeetings; the area calculation checks its input
 * first and leaves the regions to RegionGraph.
 */
#include "core/FillCutArea.h"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "core/LineMeetings.h"
#include "core/RegionGraph.h"

namespace terravol {

namespace {

void requireUsable(const HdmxPoints &line)
{
    if (line.empty())
        throw GeometryError("断面线没有点");
    for (const PlanePoint &point : line) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            throw GeometryError("断面点的距离或高程不是有限数值");
    }
}

} // namespace

std::vector<Crossing> findCrossings(const HdmxPoints &previous, const HdmxPoints &current)
{
    const SearchLine previousLine(previous), currentLine(current);
    std::vector<Crossing> crossings;
    // SearchLine drops repeated neighbouring points, so its segment numbers can lag the caller's:
    // for points A, A, B its segment 0 is the caller's 1.
    for (const LineMeeting &m : findMeetings(previousLine, currentLine))
        crossings.push_back({m.point, previousLine.callerSegment(m.previous), m.previous.parameter,
                             currentLine.callerSegment(m.current), m.current.parameter});
    return crossings;
}

void CalcFillCutArea(const HdmxPoints &previous, const HdmxPoints &current, double &cut, double &fill)
{
    requireUsable(previous);
    requireUsable(current);
    const SearchLine previousLine(previous), currentLine(current);
    const std::vector<LineMeeting> meetings = findMeetings(previousLine, currentLine);
    if (meetings.size() < 2)
        return;
    // The regions are bounded by each line between its first and its last meeting; there neither may run
    // through itself.
    previousLine.requireSimpleBetween(meetings.front().previous.segment, meetings.back().previous.segment);
    // Meetings are sorted along the previous line, so front and back bound it; along the current
    // line their order may differ, so the extremes are searched for.
    const auto onCurrent = meetings | std::views::transform([](const LineMeeting &m) { return m.current.segment; });
    const auto [first, last] = std::ranges::minmax(onCurrent);
    currentLine.requireSimpleBetween(first, last);
    requireClearCarriedEnds(previousLine, currentLine, meetings);
    // The sums go into copies, so a throw from addAreas leaves the caller's totals untouched.
    double newCut = cut;
    double newFill = fill;
    RegionGraph(previousLine, currentLine, meetings).addAreas(newCut, newFill);
    cut = newCut;
    fill = newFill;
}

} // namespace terravol
