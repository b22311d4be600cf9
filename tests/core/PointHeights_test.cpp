#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

#include "core/PointHeights.h"

namespace terravol {
void PrintTo(const EnteredPoint &point, std::ostream *out)
{
    const auto measure = [](std::optional<double> value) { return value ? std::to_string(*value) : "none"; };
    *out << "{type " << int(point.pointType) << ", " << measure(point.distance) << ", " << measure(point.elevation)
         << ", " << measure(point.delta) << "}";
}

namespace {

constexpr PointType O = PointType::Ordinary;
constexpr PointType C = PointType::Centre;
constexpr std::nullopt_t none = std::nullopt;
constexpr double inf = std::numeric_limits<double>::infinity();

using Points = std::vector<EnteredPoint>;

TEST(PointHeights, LeavingTheGridMarksTheCentreAndDerivesTheOtherMeasure)
{
    // Elevations typed: the point at offset 0 becomes the centre point and gives the centre elevation, also
    // to the points before it, whatever the box showed.
    Points typed{{O, -5, 98, none}, {O, 0, 100, 7}, {O, 5, 101, none}};
    HeightPass pass = deriveHeights(typed, EntryMode::Elevation, -1);
    EXPECT_EQ(typed, (Points{{O, -5, 98, -2}, {C, 0, 100, 0}, {O, 5, 101, 1}}));
    EXPECT_EQ(pass.centreElevation, 100);
    EXPECT_FALSE(pass.incomplete);

    // Only the first point at offset 0 becomes the centre point; the others keep their type.
    Points twoAtTheCentre{{O, 0, 100, 0}, {PointType::LeftInner, 0, 99, 0}};
    deriveHeights(twoAtTheCentre, EntryMode::Elevation, 90);
    EXPECT_EQ(twoAtTheCentre, (Points{{C, 0, 100, 0}, {PointType::LeftInner, 0, 99, -1}}));

    // Height differences taken against a placeholder are taken again against the line's centre, so that
    // height-difference mode then keeps every elevation where it is.
    Points placeholder{{O, -5, 98, none}, {O, 0, 100, none}, {O, 5, 101, none}};
    deriveForMode(placeholder, EntryMode::HeightDifference, -1);
    deriveHeights(placeholder, EntryMode::HeightDifference, -1);
    EXPECT_EQ(placeholder, (Points{{O, -5, 98, -2}, {C, 0, 100, 0}, {O, 5, 101, 1}}));

    // Height differences typed: the centre keeps its elevation and its height difference is 0, so a
    // difference typed against it does not raise the line again at every pass.
    Points differences{{O, -5, 0, -1}, {C, 0, 50, 0.5}, {O, 5, 0, 2}};
    for (int pass = 0; pass < 2; ++pass)
        deriveHeights(differences, EntryMode::HeightDifference, 50);
    EXPECT_EQ(differences, (Points{{O, -5, 49, -1}, {C, 0, 50, 0}, {O, 5, 52, 2}}));

    // No point at offset 0: everything is derived from the centre elevation given, which stays.
    Points noCentre{{O, -5, 98, none}, {O, 5, 101, none}};
    pass = deriveHeights(noCentre, EntryMode::Elevation, -1);
    EXPECT_EQ(noCentre, (Points{{O, -5, 98, 99}, {O, 5, 101, 102}}));
    EXPECT_FALSE(pass.centreElevation);
}

// The line keeps one centre point: a centre point typed away from offset 0, or one behind a point typed to
// offset 0 before it, becomes an ordinary one, in both modes, and the first point at offset 0 takes its place.
// Only the centre type is given up.
TEST(PointHeights, ACentrePointMovedOffTheCentreBecomesOrdinary)
{
    constexpr PointType L = PointType::LeftInner;
    const struct {
        const char *name;
        EntryMode mode;
        Points points;
        Points derived;
    } cases[] = {
        {"moved off, no point at the centre",
         EntryMode::Elevation,
         {{O, -5, 98, -2}, {C, -10, 100, 0}, {O, 5, 101, 1}},
         {{O, -5, 98, -2}, {O, -10, 100, 0}, {O, 5, 101, 1}}},
        {"moved off, another point typed to the centre",
         EntryMode::Elevation,
         {{C, -10, 100, 0}, {O, 0, 99, none}},
         {{O, -10, 100, 1}, {C, 0, 99, 0}}},
        {"moved off in height-difference mode",
         EntryMode::HeightDifference,
         {{O, 0, 100, 0}, {C, 3, 100, 0.5}},
         {{C, 0, 100, 0}, {O, 3, 100.5, 0.5}}},
        {"other types keep theirs",
         EntryMode::Elevation,
         {{L, -6, 99, 0}, {C, 0, 100, 0}},
         {{L, -6, 99, -1}, {C, 0, 100, 0}}},
        {"a point typed to the centre before the centre point",
         EntryMode::Elevation,
         {{O, -5, 98, -2}, {O, 0, 99, none}, {C, 0, 100, 0}},
         {{O, -5, 98, -1}, {C, 0, 99, 0}, {O, 0, 100, 1}}},
        {"the same in height-difference mode",
         EntryMode::HeightDifference,
         {{O, 0, 99, none}, {C, 0, 100, 0}, {O, 5, 100, 2}},
         {{C, 0, 99, 0}, {O, 0, 99, 0}, {O, 5, 101, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Points points = c.points;
        const HeightPass pass = deriveHeights(points, c.mode, 100);
        EXPECT_EQ(points, c.derived);
        EXPECT_FALSE(pass.incomplete);
    }
}

TEST(PointHeights, AModeChangeKeepsTheTypedMeasureAndANewCentreElevationReachesEveryPoint)
{
    Points points{{O, -5, 98, -1}, {C, 0, 100, 0}, {O, 5, 101, 3}};
    Points toDifferences = points;
    deriveForMode(toDifferences, EntryMode::HeightDifference, 100);
    EXPECT_EQ(toDifferences, (Points{{O, -5, 98, -2}, {C, 0, 100, 0}, {O, 5, 101, 1}}));
    Points toElevations = points;
    deriveForMode(toElevations, EntryMode::Elevation, 100);
    EXPECT_EQ(toElevations, (Points{{O, -5, 99, -1}, {C, 0, 100, 0}, {O, 5, 103, 3}}));

    // The centre point takes the box's elevation; the others follow the mode's measure.
    Points differences{{O, -5, 0, -1}, {C, 0, 1, 0}, {O, 5, 0, 2}};
    deriveFromCentre(differences, EntryMode::HeightDifference, 50);
    EXPECT_EQ(differences, (Points{{O, -5, 49, -1}, {C, 0, 50, 0}, {O, 5, 52, 2}}));
    Points elevations{{O, -5, 98, 0}, {C, 0, 1, 0}, {O, 5, 101, 0}};
    deriveFromCentre(elevations, EntryMode::Elevation, 100);
    EXPECT_EQ(elevations, (Points{{O, -5, 98, -2}, {C, 0, 100, 0}, {O, 5, 101, 1}}));
}

// Nothing is derived from an empty measure, and an empty offset is not offset 0: such a point keeps what it
// holds, and the first one is named.
TEST(PointHeights, APointWithAnEmptyMeasureKeepsItsValues)
{
    const struct {
        const char *name;
        HeightPass (*pass)(Points &, EntryMode, double);
        EntryMode mode;
        Points points;
        Points derived;
        IncompletePoint first;
    } cases[] = {
        {"no elevation",
         deriveHeights,
         EntryMode::Elevation,
         {{O, -5, 98, 0}, {O, 0, 100, 0}, {O, 5, none, 4}, {O, 6, none, 5}},
         {{O, -5, 98, -2}, {C, 0, 100, 0}, {O, 5, none, 4}, {O, 6, none, 5}},
         {2, PointMeasure::Elevation}},
        {"no offset",
         deriveHeights,
         EntryMode::Elevation,
         {{O, none, 100, 0}, {O, 5, 101, 0}},
         {{O, none, 100, 0}, {O, 5, 101, 91}},
         {0, PointMeasure::Distance}},
        {"centre without elevation",
         deriveHeights,
         EntryMode::HeightDifference,
         {{O, 0, none, 0}, {O, 5, 0, 2}},
         {{C, 0, none, 0}, {O, 5, 12, 2}},
         {0, PointMeasure::Elevation}},
        {"no height difference",
         deriveForMode,
         EntryMode::Elevation,
         {{O, -5, 0, none}, {C, 0, 100, 0}},
         {{O, -5, 0, none}, {C, 0, 100, 0}},
         {0, PointMeasure::HeightDifference}},
        {"no height difference under a new centre",
         deriveFromCentre,
         EntryMode::HeightDifference,
         {{O, -5, 3, none}, {C, 0, 1, 0}},
         {{O, -5, 3, none}, {C, 0, 10, 0}},
         {0, PointMeasure::HeightDifference}},
        // A stored measure that is no finite number counts as empty, and so does a result beyond any number.
        {"infinite elevation",
         deriveHeights,
         EntryMode::Elevation,
         {{O, -5, inf, 0}, {O, 0, 100, 0}, {O, 5, 101, 0}},
         {{O, -5, inf, 0}, {C, 0, 100, 0}, {O, 5, 101, 1}},
         {0, PointMeasure::Elevation}},
        {"infinite centre elevation",
         deriveHeights,
         EntryMode::Elevation,
         {{O, -5, 98, 0}, {O, 0, -inf, 0}},
         {{O, -5, 98, 88}, {C, 0, -inf, 0}},
         {1, PointMeasure::Elevation}},
        {"infinite offset",
         deriveForMode,
         EntryMode::HeightDifference,
         {{O, inf, 98, 0}, {C, 0, 100, 0}},
         {{O, inf, 98, 0}, {C, 0, 100, 0}},
         {0, PointMeasure::Distance}},
        {"infinite result",
         deriveHeights,
         EntryMode::Elevation,
         {{O, -5, -1.7e308, 0}, {O, 0, 1.7e308, 0}},
         {{O, -5, -1.7e308, 0}, {C, 0, 1.7e308, 0}},
         {0, PointMeasure::Elevation}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Points points = c.points;
        const HeightPass pass = c.pass(points, c.mode, 10);
        EXPECT_EQ(points, c.derived);
        ASSERT_TRUE(pass.incomplete);
        EXPECT_EQ(pass.incomplete->point, c.first.point);
        EXPECT_EQ(pass.incomplete->missing, c.first.missing);
    }
}

} // namespace
} // namespace terravol
