#include "core/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace terravol {

namespace {

double finite(double value)
{
    if (!std::isfinite(value))
        throw GeometryError("arithmetic fault in the cross-section geometry");
    return value;
}

double foldedAngle(double difference)
{
    if (-HalfTurn > difference)
        return difference + FullTurn;
    if (difference > HalfTurn)
        return difference - FullTurn;
    return difference;
}

} // namespace

double PointDistance(double x1, double y1, double x2, double y2)
{
    return finite(std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1)));
}

double Azimuth(double x1, double y1, double x2, double y2)
{
    const double dx = finite(x2 - x1);
    const double dy = finite(y2 - y1);
    if (dy == 0)
        return dx < 0 ? -HalfTurn : 0;
    if (dx == 0)
        return dy > 0 ? -QuarterTurn : -ThreeQuarterTurns;
    const double r = std::atan(std::fabs(dy / dx));
    if (dy > 0)
        return dx > 0 ? -r : r - HalfTurn;
    return dx > 0 ? r - FullTurn : -HalfTurn - r;
}

double IncludedAngle(double x0, double y0, double x1, double y1, double x2, double y2)
{
    return foldedAngle(Azimuth(x0, y0, x1, y1) - Azimuth(x0, y0, x2, y2));
}

double TriangleArea(double a, double b, double angle)
{
    return finite(a * 0.5 * b * std::sin(angle));
}

double PolygonArea(const std::vector<PlanePoint> &points, int count)
{
    const long long highestIndex = static_cast<long long>(points.size()) - 1;
    const long long used = std::min<long long>(highestIndex, count);
    if (used < 3)
        return 0;
    // A triangle fan from point 0; each ray's azimuth serves two neighbouring triangles.
    const PlanePoint &apex = points[0];
    double side = PointDistance(apex.x, apex.y, points[1].x, points[1].y);
    double azimuth = Azimuth(apex.x, apex.y, points[1].x, points[1].y);
    double sum = 0;
    for (long long i = 2; i < used; ++i) {
        const double nextSide = PointDistance(apex.x, apex.y, points[i].x, points[i].y);
        const double nextAzimuth = Azimuth(apex.x, apex.y, points[i].x, points[i].y);
        sum += TriangleArea(side, nextSide, foldedAngle(azimuth - nextAzimuth));
        side = nextSide;
        azimuth = nextAzimuth;
    }
    return finite(sum);
}

double MaxValue(double a, double b)
{
    return b > a ? b : a;
}

double MinValue(double a, double b)
{
    return b < a ? b : a;
}

} // namespace terravol
