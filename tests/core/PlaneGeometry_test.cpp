/*
 * Pins the plane geometry functions to their numbers, including the small errors left by a half
 * turn taken as 3.1415926. Angles are compared exactly and areas mostly within a tolerance, so a
 * more precise pi would fail the angle cases. The last test requires a GeometryError where the
 * arithmetic overflows or meets NaN.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/PlaneGeometry.h"

namespace terravol {
namespace {

TEST(PlaneGeometry, AzimuthUsesTruncatedTurns)
{
    // Azimuths run from 0 down towards -6.2831852 as the direction turns anticlockwise: straight
    // up gives -1.5707963, straight down three times that. Coinciding points give 0.
    const double atn1 = std::atan(1.0);
    const struct {
        double x2, y2, azimuth;
    } cases[] = {
        {0, 0, 0},
        {1, 0, 0},
        {-1, 0, -3.1415926},
        {0, 1, -1.5707963},
        {0, -1, -4.7123889000000005},
        {1, 1, -atn1},
        {-1, 1, atn1 - 3.1415926},
        {-1, -1, -3.1415926 - atn1},
        {1, -1, atn1 - 6.2831852},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Azimuth(0, 0, c.x2, c.y2), c.azimuth) << c.x2 << ", " << c.y2;
}

TEST(PlaneGeometry, IncludedAngleFoldsOnlyBeyondTheHalfTurn)
{
    // The angle is the first azimuth minus the second. In the second case 0 + 4.7123889 exceeds
    // the half turn, so a full turn is taken off; exactly 3.1415926 stays, with either sign.
    const struct {
        double x1, y1, x2, y2, angle;
    } cases[] = {
        {1, 0, 0, 1, 1.5707963},
        {1, 0, 0, -1, 4.7123889000000005 - 6.2831852},
        {-1, 0, 1, 0, -3.1415926},
        {1, 0, -1, 0, 3.1415926},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IncludedAngle(0, 0, c.x1, c.y1, c.x2, c.y2), c.angle);
}

TEST(PlaneGeometry, PolygonAreaIsATriangleFanOverAllButTheHighestIndex)
{
    const std::vector<PlanePoint> anticlockwise{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const std::vector<PlanePoint> clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::vector<PlanePoint> open{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_NEAR(PolygonArea(anticlockwise, 4), 1, 1e-7);
    EXPECT_NE(PolygonArea(anticlockwise, 4), 1) << "the truncated turns leave their trace";
    EXPECT_NEAR(PolygonArea(clockwise, 4), -1, 1e-7);
    // Without the repeated first point the highest index, 3, is a real corner: only the triangle
    // of points 0 to 2 counts, giving 0.5.
    EXPECT_NEAR(PolygonArea(open, 4), 0.5, 1e-7);
    EXPECT_EQ(PolygonArea(anticlockwise, 2), 0);
    EXPECT_EQ(PolygonArea({{0, 0}, {1, 0}, {1, 1}}, 10), 0);
    EXPECT_EQ(PolygonArea({}, 3), 0);
}

TEST(PlaneGeometry, TriangleAreaAndComparisons)
{
    EXPECT_NEAR(TriangleArea(2, 3, 1.5707963), 3, 1e-12);
    EXPECT_EQ(MaxValue(1, 2), 2);
    EXPECT_EQ(MinValue(1, 2), 1);
    // Equal values give the first argument, down to the sign of zero.
    EXPECT_TRUE(std::signbit(MaxValue(-0.0, 0.0)));
    // The sign bit is tested because -0.0 == 0.0 would pass for either argument.
    EXPECT_TRUE(std::signbit(MinValue(-0.0, 0.0)));
}

TEST(PlaneGeometry, ArithmeticFaultsAreErrorsNotZeros)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Squaring 1e200 gives 1e400, beyond the range of a double.
    EXPECT_THROW(PointDistance(0, 0, 1e200, 1e200), GeometryError);
    EXPECT_THROW(Azimuth(0, 0, nan, 1), GeometryError);
    EXPECT_THROW(TriangleArea(1e200, 1e200, 1), GeometryError);
    EXPECT_THROW(PolygonArea({{0, 0}, {1e300, 0}, {1e300, 1e300}, {0, 1e300}, {0, 0}}, 4), GeometryError);
    EXPECT_THROW(PolygonArea({{0, 0}, {1, 0}, {nan, 1}, {0, 1}, {0, 0}}, 4), GeometryError);
}

} // namespace
} // namespace terravol
