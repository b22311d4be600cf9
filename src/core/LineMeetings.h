#pragma once

#include <vector>

#include "core/PlaneGeometry.h"

namespace terravol {

// A place along a line: a segment and a parameter along it (0 at the segment's first point, 1 at its second;
// outside [0, 1] on an end of the line carried on). Each point of the line has one place, the start of its
// segment (the last point the end of the last segment), so a meeting found from several segment pairs at a
// shared point compares equal, and places sort along the line.
struct LinePlace {
    int segment = 0;
    double parameter = 0;
    auto operator<=>(const LinePlace &) const = default;
};

// Where the previous and the current line meet: its place on each. At a point of either line as given
// (`atPoint`) the directions of the pieces leaving it are exact.
struct LineMeeting {
    LinePlace previous;
    LinePlace current;
    PlanePoint point;
    bool atPoint = false;
};

// A direction from a meeting: towards `target` (sign 1) or away from it (sign -1).
struct Heading {
    PlanePoint target;
    int sign;
};

// One line as the search works on it: repeated consecutive points dropped, and boxes over its segments in a
// hierarchy where each box holds a few boxes of the level below. Neighbouring segments of a line lie close
// together, so the boxes stay small and a search near another line's segments opens few of them, however
// the line folds. Keeps a reference to the caller's points.
class SearchLine {
public:
    explicit SearchLine(const std::vector<PlanePoint> &line);
    SearchLine(const SearchLine &) = delete;
    SearchLine &operator=(const SearchLine &) = delete;

    const PlanePoint &point(int index) const { return points_[index]; }
    int pointCount() const { return count_; }
    int segmentCount() const { return count_ > 1 ? count_ - 1 : 0; }
    bool isEndSegment(int segment) const { return segment == 0 || segment == segmentCount() - 1; }
    // +1 when the line ends at a greater offset than it starts, -1 when at a smaller one, 0 at the same: the
    // ground lies to the right of the line walked forward in the first case, to its left in the second.
    int direction() const { return direction_; }
    // The caller's segment index for a place.
    int callerSegment(const LinePlace &place) const;

    LinePlace vertexPlace(int vertex) const;
    // The place of a point that lies on segment `segment` or on the line through it.
    LinePlace placeOf(const PlanePoint &point, int segment) const;
    // The direction in which the line leaves a place forward, and backward; beyond its ends the line is
    // carried on straight.
    Heading forwardFrom(const LinePlace &place) const;
    Heading backwardFrom(const LinePlace &place) const;
    // Appends the points lying strictly between two places, walking from `from` towards `to`.
    void appendBetween(const LinePlace &from, const LinePlace &to, std::vector<PlanePoint> &outline) const;

    // Throws GeometryError when two segments of the line touch, other than neighbours at their shared point,
    // and either lies between segments `first` and `last`.
    void requireSimpleBetween(int first, int last) const;

    // Calls visit(s, t) for every segment s of this line and t of `other` whose boxes overlap; with `other`
    // this line, once for each pair s < t.
    template<class Visit>
    void forEachNearPair(const SearchLine &other, Visit &&visit) const;
    // Calls visit(s) for every segment s whose box reaches the box from `a` to `b`.
    template<class Visit>
    void forEachSegmentNear(const PlanePoint &a, const PlanePoint &b, Visit &&visit) const;

private:
    struct Box {
        double left, right, bottom, top;
        bool overlaps(const Box &other) const;
        Box united(const Box &other) const;
    };
    struct Node {
        int level;
        int index;
    };

    void buildBoxes();
    void findDirection();
    Node top() const;
    const Box &box(const Node &node) const;
    int childEnd(const Node &node) const;

    // The caller's points, or where the line repeats a point, the points kept with the caller's index of each
    // (the last of its repeats).
    std::vector<PlanePoint> kept_;
    std::vector<int> callerIndex_;
    const PlanePoint *points_;
    int count_;
    std::vector<Box> boxes_;      // the segments' boxes, then each level's
    std::vector<int> levelStart_; // where each level starts in boxes_, and where the last one ends
    int direction_ = 0;
    bool simpleByOffsets_ = true;
};

// Every place where the lines cross or touch, once, in order along the previous line. Where the lines do
// not touch, a line end still meets the other line where its end segment, carried on, reaches it within
// 0.02 of the box common to both segments (the two not parallel within a slope of 0.001).
std::vector<LineMeeting> findMeetings(const SearchLine &previous, const SearchLine &current);

// Throws GeometryError where a line end carried on to a meeting crosses a line on its way there other than
// at the meetings taken.
void requireClearCarriedEnds(const SearchLine &previous, const SearchLine &current,
                             const std::vector<LineMeeting> &meetings);

} // namespace terravol
