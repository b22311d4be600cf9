#include "core/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace terravol {

namespace {

double finite(double value)
{
    if (!std::isfinite(value))
        throw GeometryError("断面几何计算时数值溢出");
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

// Which case of Azimuth a direction falls in: the four half axes and the four quadrants.
int azimuthBranch(double dx, double dy)
{
    if (dy == 0)
        return dx < 0 ? 0 : 1;
    if (dx == 0)
        return dy > 0 ? 2 : 3;
    return 4 + (dy > 0 ? 0 : 2) + (dx > 0 ? 0 : 1);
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
    // A triangle fan from point 0. Where both rays of a triangle take the same branch of Azimuth, the
    // truncated turns cancel and the angle never folds, so the triangle is half the cross product of its
    // rays up to rounding; only triangles whose rays take different branches need the angles themselves.
    const PlanePoint &apex = points[0];
    double sum = 0;
    double fromX = points[1].x - apex.x, fromY = points[1].y - apex.y;
    int fromBranch = azimuthBranch(fromX, fromY);
    for (long long i = 2; i < used; ++i) {
        const PlanePoint &from = points[i - 1], &to = points[i];
        const double toX = to.x - apex.x, toY = to.y - apex.y;
        const int toBranch = azimuthBranch(toX, toY);
        if (fromBranch == toBranch)
            sum += 0.5 * (fromX * toY - toX * fromY);
        else
            sum +=
                TriangleArea(PointDistance(apex.x, apex.y, from.x, from.y), PointDistance(apex.x, apex.y, to.x, to.y),
                             IncludedAngle(apex.x, apex.y, from.x, from.y, to.x, to.y));
        fromX = toX;
        fromY = toY;
        fromBranch = toBranch;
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
