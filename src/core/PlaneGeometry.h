#pragma once

#include <stdexcept>
#include <vector>

namespace terravol {

// A point of the cross-section plane: x is the offset from the centre line, y the elevation (metres).
struct PlanePoint {
    double x = 0;
    double y = 0;
    bool operator==(const PlanePoint &) const = default;
};

// An arithmetic fault (overflow, invalid operation) in the plane geometry.
class GeometryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// These routines use their own truncated angle constants; stored areas depend on them.
inline constexpr double HalfTurn = 3.1415926;
inline constexpr double FullTurn = 6.2831852;
inline constexpr double QuarterTurn = 1.5707963;
inline constexpr double ThreeQuarterTurns = 3 * QuarterTurn;

double PointDistance(double x1, double y1, double x2, double y2);

// Minus the anticlockwise angle of the direction P1->P2 from the +x axis, in (-FullTurn, 0].
double Azimuth(double x1, double y1, double x2, double y2);

// Anticlockwise angle at P0 from the ray towards P1 to the ray towards P2, in [-HalfTurn, HalfTurn].
double IncludedAngle(double x0, double y0, double x1, double y1, double x2, double y2);

// Signed area of the triangle with sides a and b enclosing `angle`.
double TriangleArea(double a, double b, double angle);

// Signed area (positive anticlockwise) of the polygon of points 0 to m - 1, where m is the smaller of
// `count` and the highest index of `points`: a closed outline repeating its first point is passed with
// count = its highest index. Fewer than three points give 0; an arithmetic fault throws GeometryError.
double PolygonArea(const std::vector<PlanePoint> &points, int count);

double MaxValue(double a, double b);
double MinValue(double a, double b);

} // namespace terravol
