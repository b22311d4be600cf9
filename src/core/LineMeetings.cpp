#include "core/LineMeetings.h"

#include <algorithm>
#include <cmath>

#include "core/Orientation.h"

namespace terravol {

// Meetings are found exactly: two segments meet where they cross or touch, decided by orientations whose
// sign is always right. A meeting found from several segment pairs (at a shared point) has one place on
// each line, so it is counted once however close the next one lies.
//
// The tolerances below decide only where a line stops short of the other: a slope typed to the centimetre
// ends just above the ground, and its region is still closed where the end segment, carried on, meets the
// other line within BoxReach of the box common to both segments (not for segments parallel within
// ParallelSlopes). There an area includes the carried-on piece and so differs a little from an exact
// overlay of the lines as typed; everywhere else it is the exact overlay. An interior point reaches
// nothing: the line goes on from it, and wherever it goes on to meet the other line, that is found exactly.
namespace {

constexpr double VerticalSlope = 1000000;
constexpr double ParallelSlopes = 0.001;
constexpr double BoxReach = 0.02;
constexpr int FanOut = 4; // segments, and then boxes, per box of the hierarchy

bool onOppositeSidesOrOn(double first, double second)
{
    return !(first > 0 && second > 0) && !(first < 0 && second < 0);
}

double slopeOf(const PlanePoint &from, const PlanePoint &to)
{
    return to.x == from.x ? VerticalSlope : (to.y - from.y) / (to.x - from.x);
}

// A point known to lie on the line through from -> to, as a parameter along it.
double parameterOf(const PlanePoint &point, const PlanePoint &from, const PlanePoint &to)
{
    if (std::fabs(to.x - from.x) >= std::fabs(to.y - from.y))
        return (point.x - from.x) / (to.x - from.x);
    return (point.y - from.y) / (to.y - from.y);
}

bool liesWithin(const PlanePoint &point, const PlanePoint &from, const PlanePoint &to)
{
    if (from.x != to.x)
        return std::min(from.x, to.x) <= point.x && point.x <= std::max(from.x, to.x);
    return std::min(from.y, to.y) <= point.y && point.y <= std::max(from.y, to.y);
}

struct Sides {
    double a, b; // the points of segment ab about the line through segment cd
    double c, d; // the points of segment cd about the line through segment ab
};

Sides sidesOf(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c, const PlanePoint &d)
{
    return {orientation(c, d, a), orientation(c, d, b), orientation(a, b, c), orientation(a, b, d)};
}

bool segmentsTouch(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c, const PlanePoint &d)
{
    const Sides sides = sidesOf(a, b, c, d);
    if (!onOppositeSidesOrOn(sides.a, sides.b) || !onOppositeSidesOrOn(sides.c, sides.d))
        return false;
    if (sides.a != 0 || sides.b != 0)
        return true;
    return liesWithin(a, c, d) || liesWithin(b, c, d) || liesWithin(c, a, b) || liesWithin(d, a, b);
}

// Whether a meeting at `parameter` along the line through `segment` lies on the segment or on an end of
// the line carried on, given the orientations of the segment's two points about the other line.
bool reaches(const SearchLine &line, int segment, double parameter, double firstSide, double secondSide)
{
    if (onOppositeSidesOrOn(firstSide, secondSide))
        return true;
    return parameter > 0.5 ? segment == line.segmentCount() - 1 : segment == 0;
}

// Where segment s of the previous line and segment t of the current line meet, if they do.
void meetSegments(const SearchLine &previous, int s, const SearchLine &current, int t,
                  std::vector<LineMeeting> &meetings)
{
    const PlanePoint &a = previous.point(s), &b = previous.point(s + 1);
    const PlanePoint &c = current.point(t), &d = current.point(t + 1);
    const double sideA = orientation(c, d, a), sideB = orientation(c, d, b);
    const bool endSegment = previous.isEndSegment(s) || current.isEndSegment(t);
    if (!onOppositeSidesOrOn(sideA, sideB) && !endSegment)
        return;
    const Sides sides{sideA, sideB, orientation(a, b, c), orientation(a, b, d)};
    const bool meet = onOppositeSidesOrOn(sides.a, sides.b) && onOppositeSidesOrOn(sides.c, sides.d);
    // A point of one line on the other keeps the place it has there, whichever pair finds it.
    const auto atA = [&] { return LineMeeting{previous.vertexPlace(s), current.placeOf(a, t), a, true}; };
    const auto atB = [&] { return LineMeeting{previous.vertexPlace(s + 1), current.placeOf(b, t), b, true}; };
    const auto atC = [&] { return LineMeeting{previous.placeOf(c, s), current.vertexPlace(t), c, true}; };
    const auto atD = [&] { return LineMeeting{previous.placeOf(d, s), current.vertexPlace(t + 1), d, true}; };
    if (meet && sides.a != 0 && sides.b != 0 && sides.c != 0 && sides.d != 0) {
        const double u = sides.a / (sides.a - sides.b), v = sides.c / (sides.c - sides.d);
        meetings.push_back({{s, u}, {t, v}, {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}, false});
        return;
    }
    if (meet) {
        // They touch where a point of one lies on the other (at both ends where they run together).
        if (sides.a == 0 && liesWithin(a, c, d))
            meetings.push_back(atA());
        if (sides.b == 0 && liesWithin(b, c, d))
            meetings.push_back(atB());
        if (sides.c == 0 && liesWithin(c, a, b))
            meetings.push_back(atC());
        if (sides.d == 0 && liesWithin(d, a, b))
            meetings.push_back(atD());
        return;
    }
    if (!endSegment || std::fabs(slopeOf(a, b) - slopeOf(c, d)) < ParallelSlopes)
        return;
    const double u = sides.a / (sides.a - sides.b), v = sides.c / (sides.c - sides.d);
    if (!std::isfinite(u) || !std::isfinite(v) || !reaches(previous, s, u, sides.a, sides.b)
        || !reaches(current, t, v, sides.c, sides.d))
        return;
    const LineMeeting between{{s, u}, {t, v}, {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}, false};
    const LineMeeting meeting = sides.a == 0   ? atA()
                                : sides.b == 0 ? atB()
                                : sides.c == 0 ? atC()
                                : sides.d == 0 ? atD()
                                               : between;
    const PlanePoint &p = meeting.point;
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        throw GeometryError("求两线交点时数值溢出");
    const double left = std::max(std::min(a.x, b.x), std::min(c.x, d.x));
    const double right = std::min(std::max(a.x, b.x), std::max(c.x, d.x));
    const double bottom = std::max(std::min(a.y, b.y), std::min(c.y, d.y));
    const double top = std::min(std::max(a.y, b.y), std::max(c.y, d.y));
    if (p.x - left < -BoxReach || p.x - right > BoxReach || p.y - bottom < -BoxReach || p.y - top > BoxReach)
        return;
    meetings.push_back(meeting);
}

// Whether a meeting at `place` lies on segment `segment`.
bool liesOnSegment(const LinePlace &place, int segment)
{
    return place.segment == segment || (place.parameter == 0 && place.segment == segment + 1);
}

// A line end carried on to meet the other line may cross nothing on its way but the meetings taken there:
// not its own line, which would turn back within the reach, nor the other line where no meeting was taken
// (the reach passes over segments parallel within ParallelSlopes). Otherwise the pieces of the lines would
// cross where no meeting joins them, and the regions between them could not be told apart.
void requireClearEnds(const SearchLine &line, const SearchLine &other, const std::vector<LineMeeting> &meetings,
                      LinePlace LineMeeting::*onLine, LinePlace LineMeeting::*onOther)
{
    for (const bool atStart : {true, false}) {
        const int endPoint = atStart ? 0 : line.pointCount() - 1;
        const int endSegment = atStart ? 0 : line.segmentCount() - 1;
        const LinePlace endPlace = line.vertexPlace(endPoint);
        const auto beyondEnd = [&](const LinePlace &place) { return atStart ? place < endPlace : endPlace < place; };
        const LineMeeting *farthest = nullptr;
        for (const LineMeeting &m : meetings) {
            if (!beyondEnd(m.*onLine))
                continue;
            if (farthest == nullptr || (atStart ? m.*onLine < farthest->*onLine : farthest->*onLine < m.*onLine))
                farthest = &m;
        }
        if (farthest == nullptr)
            continue;
        const PlanePoint &end = line.point(endPoint), &reached = farthest->point;
        const auto taken = [&](int s) {
            return std::ranges::any_of(meetings, [&](const LineMeeting &m) {
                return (m.*onLine == endPlace || beyondEnd(m.*onLine)) && liesOnSegment(m.*onOther, s);
            });
        };
        line.forEachSegmentNear(end, reached, [&](int s) {
            if (s != endSegment && segmentsTouch(end, reached, line.point(s), line.point(s + 1)))
                throw GeometryError("断面线端点延伸到另一条线时穿过自身");
        });
        other.forEachSegmentNear(end, reached, [&](int s) {
            if (segmentsTouch(end, reached, other.point(s), other.point(s + 1)) && !taken(s))
                throw GeometryError("断面线端点延伸到另一条线时在未取交点处穿过该线");
        });
    }
}

} // namespace

SearchLine::SearchLine(const std::vector<PlanePoint> &line)
    : points_(line.data()), count_(static_cast<int>(line.size()))
{
    if (std::ranges::adjacent_find(line) != line.end()) {
        kept_.reserve(line.size());
        callerIndex_.reserve(line.size());
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (!kept_.empty() && line[i] == kept_.back()) {
                callerIndex_.back() = static_cast<int>(i);
                continue;
            }
            kept_.push_back(line[i]);
            callerIndex_.push_back(static_cast<int>(i));
        }
        points_ = kept_.data();
        count_ = static_cast<int>(kept_.size());
    }
    buildBoxes();
    findDirection();
}

int SearchLine::callerSegment(const LinePlace &place) const
{
    return callerIndex_.empty() ? place.segment : callerIndex_[place.segment];
}

LinePlace SearchLine::vertexPlace(int vertex) const
{
    return vertex < segmentCount() ? LinePlace{vertex, 0} : LinePlace{segmentCount() - 1, 1};
}

LinePlace SearchLine::placeOf(const PlanePoint &point, int segment) const
{
    if (point == points_[segment])
        return vertexPlace(segment);
    if (point == points_[segment + 1])
        return vertexPlace(segment + 1);
    return {segment, parameterOf(point, points_[segment], points_[segment + 1])};
}

Heading SearchLine::forwardFrom(const LinePlace &place) const
{
    if (place.parameter < 0)
        return {points_[place.segment], 1};
    if (place.parameter < 1)
        return {points_[place.segment + 1], 1};
    return {points_[place.segment], -1};
}

Heading SearchLine::backwardFrom(const LinePlace &place) const
{
    if (place.parameter > 1)
        return {points_[place.segment + 1], 1};
    if (place.parameter > 0)
        return {points_[place.segment], 1};
    if (place.segment > 0)
        return {points_[place.segment - 1], 1};
    return {points_[1], -1};
}

void SearchLine::appendBetween(const LinePlace &from, const LinePlace &to, std::vector<PlanePoint> &outline) const
{
    const auto firstAfter = [](const LinePlace &p) {
        return p.segment + (p.parameter < 0 ? 0 : p.parameter < 1 ? 1 : 2);
    };
    const auto lastBefore = [](const LinePlace &p) {
        return p.segment + (p.parameter > 1 ? 1 : p.parameter > 0 ? 0 : -1);
    };
    if (from < to) {
        for (int m = firstAfter(from); m <= lastBefore(to); ++m)
            outline.push_back(points_[m]);
    } else {
        for (int m = lastBefore(from); m >= firstAfter(to); --m)
            outline.push_back(points_[m]);
    }
}

void SearchLine::requireSimpleBetween(int first, int last) const
{
    if (simpleByOffsets_)
        return;
    forEachNearPair(*this, [&](int s, int t) {
        if (t < first || s > last)
            return;
        const PlanePoint &a = points_[s], &b = points_[s + 1], &c = points_[t], &d = points_[t + 1];
        // Neighbours share a point; they meet elsewhere only where the line turns straight back on itself.
        const bool touches =
            t == s + 1 ? orientation(a, b, d) == 0 && (b.x - a.x) * (d.x - b.x) + (b.y - a.y) * (d.y - b.y) < 0
                       : segmentsTouch(a, b, c, d);
        if (touches)
            throw GeometryError("断面线在两端交点之间自交或自触");
    });
}

// A pair of boxes is opened only where they overlap; the one of the higher level opens first, and each of
// its boxes goes on only where it overlaps the other.
template<class Visit>
void SearchLine::forEachNearPair(const SearchLine &other, Visit &&visit) const
{
    if (segmentCount() == 0 || other.segmentCount() == 0)
        return;
    const bool sameLine = &other == this;
    struct Pair {
        Node a, b;
    };
    std::vector<Pair> pending;
    pending.reserve(64);
    const auto consider = [&](const Node &x, const Node &y) {
        if (!box(x).overlaps(other.box(y)))
            return;
        if (x.level == 0 && y.level == 0)
            visit(x.index, y.index);
        else
            pending.push_back({x, y});
    };
    if (sameLine)
        pending.push_back({top(), top()});
    else
        consider(top(), other.top());
    while (!pending.empty()) {
        const Pair pair = pending.back();
        pending.pop_back();
        if (sameLine && pair.a.level == pair.b.level && pair.a.index == pair.b.index) {
            if (pair.a.level == 0)
                continue;
            // Pairs within one box: each of its boxes with itself and with those after it.
            const int level = pair.a.level - 1;
            for (int i = pair.a.index * FanOut; i < childEnd(pair.a); ++i) {
                if (level > 0)
                    pending.push_back({{level, i}, {level, i}});
                for (int j = i + 1; j < childEnd(pair.a); ++j)
                    consider({level, i}, {level, j});
            }
        } else if (pair.a.level >= pair.b.level) {
            for (int i = pair.a.index * FanOut; i < childEnd(pair.a); ++i)
                consider({pair.a.level - 1, i}, pair.b);
        } else {
            for (int j = pair.b.index * FanOut; j < other.childEnd(pair.b); ++j)
                consider(pair.a, {pair.b.level - 1, j});
        }
    }
}

template<class Visit>
void SearchLine::forEachSegmentNear(const PlanePoint &a, const PlanePoint &b, Visit &&visit) const
{
    if (segmentCount() == 0)
        return;
    const Box near{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
    std::vector<Node> pending{top()};
    while (!pending.empty()) {
        const Node node = pending.back();
        pending.pop_back();
        if (!box(node).overlaps(near))
            continue;
        if (node.level == 0) {
            visit(node.index);
            continue;
        }
        for (int i = node.index * FanOut; i < childEnd(node); ++i)
            pending.push_back({node.level - 1, i});
    }
}

bool SearchLine::Box::overlaps(const Box &other) const
{
    return left <= other.right && other.left <= right && bottom <= other.top && other.bottom <= top;
}

SearchLine::Box SearchLine::Box::united(const Box &other) const
{
    return {std::min(left, other.left), std::max(right, other.right), std::min(bottom, other.bottom),
            std::max(top, other.top)};
}

void SearchLine::buildBoxes()
{
    const int segments = segmentCount();
    boxes_.reserve(segments + segments / (FanOut - 1) + 8);
    levelStart_.push_back(0);
    for (int s = 0; s < segments; ++s) {
        const PlanePoint &a = points_[s], &b = points_[s + 1];
        // An end segment's box reaches as far as a meeting of the line carried on may lie.
        const double reach = isEndSegment(s) ? BoxReach : 0;
        boxes_.push_back({std::min(a.x, b.x) - reach, std::max(a.x, b.x) + reach, std::min(a.y, b.y) - reach,
                          std::max(a.y, b.y) + reach});
    }
    levelStart_.push_back(segments);
    for (int count = segments; count > 1;) {
        const int below = levelStart_[levelStart_.size() - 2];
        for (int first = 0; first < count; first += FanOut) {
            Box box = boxes_[below + first];
            for (int i = first + 1; i < std::min(first + FanOut, count); ++i)
                box = box.united(boxes_[below + i]);
            boxes_.push_back(box);
        }
        count = (count + FanOut - 1) / FanOut;
        levelStart_.push_back(static_cast<int>(boxes_.size()));
    }
}

void SearchLine::findDirection()
{
    if (count_ == 0)
        return;
    const double span = points_[count_ - 1].x - points_[0].x;
    direction_ = (span > 0) - (span < 0);
    // A line whose offsets never turn back, and whose vertical runs never turn back either, is simple.
    int offsetStep = 0, verticalStep = 0;
    for (int s = 0; s < segmentCount() && simpleByOffsets_; ++s) {
        const double dx = points_[s + 1].x - points_[s].x, dy = points_[s + 1].y - points_[s].y;
        const int step = (dx > 0) - (dx < 0);
        if (step == 0) {
            const int rise = (dy > 0) - (dy < 0);
            simpleByOffsets_ = verticalStep == 0 || rise == verticalStep;
            verticalStep = rise;
            continue;
        }
        verticalStep = 0;
        simpleByOffsets_ = offsetStep == 0 || step == offsetStep;
        offsetStep = step;
    }
}

SearchLine::Node SearchLine::top() const
{
    return {static_cast<int>(levelStart_.size()) - 2, 0};
}

const SearchLine::Box &SearchLine::box(const Node &node) const
{
    return boxes_[levelStart_[node.level] + node.index];
}

int SearchLine::childEnd(const Node &node) const
{
    return std::min((node.index + 1) * FanOut, levelStart_[node.level] - levelStart_[node.level - 1]);
}

std::vector<LineMeeting> findMeetings(const SearchLine &previous, const SearchLine &current)
{
    std::vector<LineMeeting> meetings;
    meetings.reserve(previous.pointCount() + current.pointCount());
    previous.forEachNearPair(current, [&](int s, int t) { meetSegments(previous, s, current, t, meetings); });
    const auto places = [](const LineMeeting &m) { return std::pair(m.previous, m.current); };
    std::ranges::sort(meetings, {}, places);
    const auto repeats = std::ranges::unique(meetings, {}, places);
    meetings.erase(repeats.begin(), repeats.end());
    return meetings;
}

void requireClearCarriedEnds(const SearchLine &previous, const SearchLine &current,
                             const std::vector<LineMeeting> &meetings)
{
    requireClearEnds(previous, current, meetings, &LineMeeting::previous, &LineMeeting::current);
    requireClearEnds(current, previous, meetings, &LineMeeting::current, &LineMeeting::previous);
}

} // namespace terravol
