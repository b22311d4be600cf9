#include "core/RegionGraph.h"

#include <algorithm>
#include <cmath>

#include "core/Orientation.h"

namespace terravol {

RegionGraph::RegionGraph(const SearchLine &previous, const SearchLine &current,
                         const std::vector<LineMeeting> &meetings)
    : previous_(previous), current_(current), meetings_(meetings), count_(static_cast<int>(meetings.size())),
      byCurrent_(meetings.size()), rank_(meetings.size()), around_(meetings.size())
{
    for (int m = 0; m < count_; ++m)
        byCurrent_[m] = m;
    std::ranges::sort(byCurrent_, {}, [&](int m) { return meetings_[m].current; });
    for (int r = 0; r < count_; ++r)
        rank_[byCurrent_[r]] = r;
    for (int m = 0; m < count_; ++m)
        orderAround(m);
}

void RegionGraph::addAreas(double &cut, double &fill) const
{
    const int halves = 4 * (count_ - 1);
    std::vector<char> walked(halves, 0);
    std::vector<int> walk;
    walk.reserve(halves);
    std::vector<PlanePoint> outline;
    outline.reserve(previous_.pointCount() + current_.pointCount() + 2 * count_ + 1);
    std::vector<Face> faces;
    faces.reserve(count_);
    for (int start = 0; start < halves; ++start) {
        if (walked[start])
            continue;
        walk.clear();
        for (int half = start; !walked[half]; half = nextAround(half)) {
            walked[half] = 1;
            walk.push_back(half);
        }
        if (nextAround(walk.back()) != start)
            throw GeometryError("两线之间的区域无法区分");
        faces.push_back(measure(walk, outline));
    }
    // The one face walked clockwise lies outside the lines.
    const auto outside = std::ranges::min_element(faces, {}, &Face::enclosedArea);
    for (auto face = faces.begin(); face != faces.end(); ++face) {
        if (face == outside || face->area == 0 || face->side == Side::Unchanged)
            continue;
        if (face->side == Side::Undecided)
            throw GeometryError("有区域同时位于一条线的两侧");
        double &total = face->side == Side::Cut ? cut : fill;
        total = std::fabs(total) + std::fabs(face->area);
    }
}

int RegionGraph::origin(int half) const
{
    const int edge = half / 2;
    const int piece = edge - (count_ - 1); // along the current line
    const int from = onPrevious(half) ? edge : byCurrent_[piece];
    const int to = onPrevious(half) ? edge + 1 : byCurrent_[piece + 1];
    return backward(half) ? to : from;
}

// The next half-edge round the face on the left of `half`: at its end, the piece next clockwise from
// the way back.
int RegionGraph::nextAround(int half) const
{
    const Around &ends = around_[destination(half)];
    const auto last = ends.halves.begin() + ends.count;
    const int back = static_cast<int>(std::ranges::find(ends.halves.begin(), last, half ^ 1) - ends.halves.begin());
    return ends.halves[(back + ends.count - 1) % ends.count];
}

// Orders the pieces leaving node m counterclockwise.
void RegionGraph::orderAround(int m)
{
    const LineMeeting &meeting = meetings_[m];
    End ends[4];
    int count = 0;
    const int r = rank_[m];
    if (m > 0)
        ends[count++] = {2 * (m - 1) + 1, true, false, previous_.backwardFrom(meeting.previous)};
    if (m < count_ - 1)
        ends[count++] = {2 * m, true, true, previous_.forwardFrom(meeting.previous)};
    if (r > 0)
        ends[count++] = {2 * (count_ - 1 + r - 1) + 1, false, false, current_.backwardFrom(meeting.current)};
    if (r < count_ - 1)
        ends[count++] = {2 * (count_ - 1 + r), false, true, current_.forwardFrom(meeting.current)};
    if (meeting.atPoint)
        sortAround(meeting.point, ends, count);
    else if (count > 2)
        orderAcross(meeting, ends, count);
    Around &around = around_[m];
    around.count = count;
    for (int i = 0; i < count; ++i)
        around.halves[i] = ends[i].half;
}

// Orders the ends counterclockwise round `node`. Four at most, so each is put in its place among those
// before it, ties kept in the order they came (std::sort's heap-sort branch, which four never reach, is
// what GCC 12 at -O3 took for an overrun).
void RegionGraph::sortAround(const PlanePoint &node, End *ends, int count)
{
    const auto before = [&](const End &a, const End &b) { return comesBefore(node, a, b); };
    for (End *end = ends + 1; end < ends + count; ++end)
        std::rotate(std::upper_bound(ends, end, *end, before), end, end + 1);
}

// Counterclockwise order of two headings from `node`, an input point: by half-plane, then by their turn.
// Where a previous and a current piece leave in one direction (the lines run together), the previous
// piece is taken to lie just left of its line's forward direction, the same at both ends of the overlap.
bool RegionGraph::comesBefore(const PlanePoint &node, const End &a, const End &b)
{
    const auto upperHalf = [&](const Heading &h) {
        const double dx = h.sign * (h.target.x - node.x), dy = h.sign * (h.target.y - node.y);
        return dy > 0 || (dy == 0 && dx > 0);
    };
    const bool aUpper = upperHalf(a.heading), bUpper = upperHalf(b.heading);
    if (aUpper != bUpper)
        return aUpper;
    const double turn = a.heading.sign * b.heading.sign * orientation(node, a.heading.target, b.heading.target);
    if (turn != 0)
        return turn > 0;
    if (a.onPrevious == b.onPrevious)
        return false;
    return a.onPrevious ? !a.forward : b.forward;
}

// At a node inside a segment of one line (a crossing, or a carried-on line end): that line runs straight
// through, and the other line's pieces lie to its left or its right.
void RegionGraph::orderAcross(const LineMeeting &meeting, End *ends, int count) const
{
    const bool throughPrevious = std::count_if(ends, ends + count, [](const End &e) { return e.onPrevious; }) == 2;
    const SearchLine &line = throughPrevious ? previous_ : current_;
    const LinePlace &place = throughPrevious ? meeting.previous : meeting.current;
    const PlanePoint &a = line.point(place.segment), &b = line.point(place.segment + 1);
    End ordered[4];
    int next = 0;
    const auto take = [&](auto &&wanted) {
        for (int i = 0; i < count; ++i) {
            if (wanted(ends[i]))
                ordered[next++] = ends[i];
        }
    };
    const auto leftOfThrough = [&](const End &e) { return e.heading.sign * orientation(a, b, e.heading.target) > 0; };
    take([&](const End &e) { return e.onPrevious == throughPrevious && e.forward; });
    take([&](const End &e) { return e.onPrevious != throughPrevious && leftOfThrough(e); });
    take([&](const End &e) { return e.onPrevious == throughPrevious && !e.forward; });
    take([&](const End &e) { return e.onPrevious != throughPrevious && !leftOfThrough(e); });
    std::copy(ordered, ordered + count, ends);
}

// The walk's outline starts where the face's first piece of the previous line starts, walked forward
// along that line; its side comes from the side of each piece the face lies on.
RegionGraph::Face RegionGraph::measure(const std::vector<int> &walk, std::vector<PlanePoint> &outline) const
{
    const int length = static_cast<int>(walk.size());
    int previousSide = 0, currentSide = 0;
    bool sided = true;
    for (int half : walk) {
        const SearchLine &line = onPrevious(half) ? previous_ : current_;
        // Walked with the face on its left: forward along the line, the face is on its ground side when
        // the ground lies to the left.
        const int side = line.direction() == 0 ? 0 : (backward(half) == (line.direction() > 0) ? 1 : -1);
        int &known = onPrevious(half) ? previousSide : currentSide;
        sided = sided && side != 0 && (known == 0 || known == side);
        known = side;
    }
    const auto firstOnPrevious = std::ranges::find_if(walk, [&](int h) { return onPrevious(h); });
    const int first = static_cast<int>(firstOnPrevious - walk.begin()) % length;
    const bool reversed = backward(walk[first]);
    outline.clear();
    for (int k = 0; k < length; ++k)
        appendPiece(reversed ? walk[(first - k + length) % length] ^ 1 : walk[(first + k) % length], outline);
    outline.push_back(outline.front());
    const double area = PolygonArea(outline, static_cast<int>(outline.size()) - 1);
    Side side = Side::Unchanged;
    if (!sided || previousSide == 0 || currentSide == 0)
        side = Side::Undecided;
    else if (previousSide != currentSide)
        side = previousSide > 0 ? Side::Cut : Side::Fill;
    return {area, reversed ? -area : area, side};
}

void RegionGraph::appendPiece(int half, std::vector<PlanePoint> &outline) const
{
    const LineMeeting &from = meetings_[origin(half)], &to = meetings_[destination(half)];
    outline.push_back(from.point);
    if (onPrevious(half))
        previous_.appendBetween(from.previous, to.previous, outline);
    else
        current_.appendBetween(from.current, to.current, outline);
}

} // namespace terravol
