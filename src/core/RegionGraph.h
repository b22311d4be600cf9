#pragma once

#include <array>
#include <vector>

#include "core/LineMeetings.h"

namespace terravol {

// The pieces of both lines between consecutive meetings form a plane graph whose nodes are the meetings; its
// bounded faces are the regions that the two lines enclose. Where the lines meet in the same order along
// both, each region lies between two consecutive meetings; where a line doubles back, a region may be
// bounded by several pieces of each line. Both lines must be simple between their outermost meetings.
class RegionGraph {
public:
    // `meetings` in order along the previous line, at least two.
    RegionGraph(const SearchLine &previous, const SearchLine &current, const std::vector<LineMeeting> &meetings);

    // Adds each region's area to `cut` where it lies on the ground side of the previous line only, to `fill`
    // where on the current line's only, each as total = |total| + |area|. A region on the ground side of
    // both or of neither changed nothing. Throws GeometryError where pieces of one line disagree on the
    // side a region lies on.
    void addAreas(double &cut, double &fill) const;

private:
    enum class Side { Cut, Fill, Unchanged, Undecided };
    struct Face {
        double area;         // of its outline walked forward along the previous line
        double enclosedArea; // the same with the sign of the walk: negative only for the face outside
        Side side;
    };
    // A piece leaving a node: half-edge 2e runs forward along edge e, 2e + 1 backward. Edges 0 .. count - 2
    // are the previous line's pieces, the rest the current line's in its own order.
    struct End {
        int half;
        bool onPrevious;
        bool forward;
        Heading heading;
    };
    struct Around {
        std::array<int, 4> halves{};
        int count = 0;
    };

    bool onPrevious(int half) const { return half / 2 < count_ - 1; }
    static bool backward(int half) { return half % 2 == 1; }
    int origin(int half) const;
    int destination(int half) const { return origin(half ^ 1); }
    int nextAround(int half) const;
    void orderAround(int node);
    static void sortAround(const PlanePoint &node, End *ends, int count);
    static bool comesBefore(const PlanePoint &node, const End &a, const End &b);
    void orderAcross(const LineMeeting &meeting, End *ends, int count) const;
    Face measure(const std::vector<int> &walk, std::vector<PlanePoint> &outline) const;
    void appendPiece(int half, std::vector<PlanePoint> &outline) const;

    const SearchLine &previous_;
    const SearchLine &current_;
    const std::vector<LineMeeting> &meetings_;
    int count_;
    std::vector<int> byCurrent_; // the meetings in order along the current line
    std::vector<int> rank_;      // each meeting's position in that order
    std::vector<Around> around_; // the half-edges leaving each meeting, counterclockwise
};

} // namespace terravol
