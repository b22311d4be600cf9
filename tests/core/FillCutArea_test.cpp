#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/FillCutArea.h"
#include "support/GeosOverlay.h"
#include "support/SectionCorpus.h"

namespace terravol {
namespace {

struct AreaCase {
    const char *name;
    HdmxPoints previous;
    HdmxPoints current;
    double cut;
    double fill;
    double tolerance = 1e-6;
};

void expectAreas(const std::vector<AreaCase> &cases)
{
    for (const AreaCase &c : cases) {
        SCOPED_TRACE(c.name);
        double cut = 0;
        double fill = 0;
        CalcFillCutArea(c.previous, c.current, cut, fill);
        EXPECT_NEAR(cut, c.cut, c.tolerance);
        EXPECT_NEAR(fill, c.fill, c.tolerance);
    }
}

const HdmxPoints flat{{-10, 0}, {10, 0}};
const HdmxPoints embankment{{-10, -1}, {-4, 2}, {4, 2}, {10, -1}};

TEST(FillCutArea, MeasuresRegionsBetweenConsecutiveCrossings)
{
    expectAreas({
        {"ends beyond the outer crossings are not counted", flat, embankment, 0, 24},
        {"roles exchanged", embankment, flat, 24, 0},
        {"embankment ending on the ground", {{-8, 100}, {8, 100}}, {{-8, 100}, {-4, 102}, {4, 102}, {8, 100}}, 0, 24},
        {"trench", {{-6, 10}, {6, 10}}, {{-6, 10}, {-2, 8}, {2, 8}, {6, 10}}, 16, 0},
        {"four crossings", flat, {{-10, 1}, {-6, -1}, {-2, 1}, {2, 1}, {6, -1}, {10, 1}}, 4, 6},
        {"vertical faces", {{-5, 0}, {5, 0}}, {{-4, 0}, {-4, 2}, {4, 2}, {4, 0}}, 0, 16, 1e-5},
        {"previous vertex inside the region",
         {{-10, 0}, {-8, 0}, {10, 0}},
         {{-10, -1}, {-6, 3}, {6, 3}, {10, -1}},
         0,
         45},
        {"current line typed right to left", flat, {{10, -1}, {4, 2}, {-4, 2}, {-10, -1}}, 0, 24},
    });
}

TEST(FillCutArea, AddsNothingWithoutTwoCrossings)
{
    const HdmxPoints ridge{{-10, 1}, {0, 2}, {10, 1}};
    expectAreas({
        {"identical lines meet once at the shared vertex", ridge, ridge, 0, 0},
        {"parallel lines", flat, {{-10, 1}, {10, 1}}, 0, 0},
        {"extensions meet outside both segments", flat, {{-10, 1}, {10, 2}}, 0, 0},
        {"a single crossing", flat, {{-10, -1}, {10, 1}}, 0, 0},
        {"a line of one point", flat, {{0, 0}}, 0, 0},
    });
}

TEST(FillCutArea, AccumulatesMagnitudesIntoTheStartingTotals)
{
    double cut = 5;
    double fill = -3;
    CalcFillCutArea(flat, embankment, cut, fill);
    EXPECT_EQ(cut, 5) << "a total without regions keeps its value";
    EXPECT_NEAR(fill, 27, 1e-6);

    cut = -2;
    fill = -3;
    CalcFillCutArea(embankment, flat, cut, fill);
    EXPECT_NEAR(cut, 26, 1e-6);
    EXPECT_EQ(fill, -3) << "sign included";
}

TEST(FillCutArea, PointsAtTheOriginBelongToTheOutline)
{
    expectAreas({
        {"previous vertex at (0, 0)", {{-4, 2}, {0, 0}, {4, 2}}, {{-4, 2}, {4, 2}}, 0, 8},
        {"crossing at (0, 0)", flat, {{-10, 1}, {-6, -1}, {6, 1}, {10, -1}}, 4, 4},
    });
}

// A zigzag about the flat line crossing it count times, and a trapezoid whose top has many points.
HdmxPoints zigzag(int count)
{
    HdmxPoints line;
    for (int i = 0; i <= count; ++i)
        line.push_back({double(i), i % 2 == 0 ? 1.0 : -1.0});
    return line;
}

HdmxPoints denseEmbankment(int topPoints)
{
    HdmxPoints line{{-10, -1}};
    for (int i = 0; i < topPoints; ++i)
        line.push_back({-4 + 8.0 * i / (topPoints - 1), 2});
    line.push_back({10, -1});
    return line;
}

TEST(FillCutArea, DenseLinesHaveNoFixedLimit)
{
    // Regions around x = 1 .. 99, each a triangle of 0.5: odd apexes lie below (cut), even ones above.
    expectAreas({
        {"a hundred crossings", {{0, 0}, {100, 0}}, zigzag(100), 25, 24.5},
        {"an outline of three hundred points", flat, denseEmbankment(300), 0, 24},
    });
}

TEST(FillCutArea, SideFollowsTheRegionsOutline)
{
    const HdmxPoints folded{{12, 1}, {8, -1}, {-6, -1}, {-8, 1}};
    expectAreas({
        // The previous line ends at the first crossing: no point of it follows the crossing.
        {"previous line ends at the crossing", flat, folded, 15.5, 0},
        {"same region, previous line going on", {{-10, 0}, {12, 0}}, folded, 15.5, 0},
        // The first segment, carried on, would meet the flat line 0.019 past its end (-5, -0.019); the line
        // goes on from there and crosses 0.00475 further on, and that crossing bounds the region.
        {"vertex just short of the crossing",
         flat,
         {{-6, -1.019}, {-5, -0.019}, {0, 3.981}, {5, -0.019}, {6, -1.019}},
         0,
         0.5 * 9.9525 * 3.981},
        // The previous line's first point after the crossing (0, 0) is within 0.02 of it; its next point
        // lies beyond the second crossing, below the current line.
        {"point after the crossing lies beyond the region",
         {{-1, -1}, {0.01, 0.01}, {5, -0.01}, {10, -0.5}},
         flat,
         0.012525,
         0,
         1e-8},
        // The lines leave the crossing at (0, 0) less than 0.001 apart in angle, yet enclose a region.
        {"crossing at a grazing angle",
         {{-10, 0}, {20, 0}},
         {{-10, -0.010000001}, {10, 0.010000001}, {12, -1}},
         0,
         0.050099014920694,
         1e-9},
    });
}

// Random sections typed left to right, with strictly increasing offsets on both lines.
HdmxPoints randomLine(std::mt19937 &random)
{
    std::uniform_real_distribution<double> step(0.05, 4), rise(-1.5, 1.5);
    HdmxPoints line{{-20 + step(random), rise(random)}};
    while (line.back().x < 20)
        line.push_back({line.back().x + step(random), line.back().y + rise(random)});
    return line;
}

double elevationAt(const HdmxPoints &line, double x)
{
    const auto after =
        std::clamp(std::ranges::upper_bound(line, x, {}, &PlanePoint::x), line.begin() + 1, line.end() - 1);
    const PlanePoint &a = after[-1], &b = *after;
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

// The side the previous line takes over the open stretch between two crossings: +1 above (cut), -1 below
// (fill), 0 when the lines meet or cross again inside it, so that the stretch holds no single region.
int sideBetween(const HdmxPoints &previous, const HdmxPoints &current, double from, double to)
{
    std::set<int> sides;
    for (const HdmxPoints *line : {&previous, &current}) {
        for (const PlanePoint &p : *line) {
            if (p.x <= from + 1e-6 || p.x >= to - 1e-6)
                continue;
            const double above = elevationAt(previous, p.x) - elevationAt(current, p.x);
            sides.insert(std::fabs(above) < 1e-9 ? 0 : above > 0 ? 1 : -1);
        }
    }
    return sides.size() == 1 ? *sides.begin() : 0;
}

// The side by the angle at crossing k from the current line's next point to the previous line's next point,
// or 0 where that angle cannot tell: a next point within 0.02 of the crossing (the one after it would
// stand in), a next point behind the crossing or beyond the region, or an angle below 0.001.
int angleSide(const HdmxPoints &previous, const HdmxPoints &current, const Crossing &from, const Crossing &to)
{
    const PlanePoint c = from.point, p = previous[from.previousSegment + 1], q = current[from.currentSegment + 1];
    const auto ahead = [&](PlanePoint next, int segment, int nextSegment, int lastIndex) {
        return PointDistance(c.x, c.y, next.x, next.y) >= 0.02 && next.x > c.x
               && (segment + 1 <= nextSegment || (segment == nextSegment && segment + 1 <= lastIndex));
    };
    if (!ahead(p, from.previousSegment, to.previousSegment, int(previous.size()) - 1)
        || !ahead(q, from.currentSegment, to.currentSegment, int(current.size()) - 1))
        return 0;
    const double angle = IncludedAngle(c.x, c.y, q.x, q.y, p.x, p.y);
    return std::fabs(angle) < 0.001 ? 0 : angle > 0 ? 1 : -1;
}

TEST(FillCutArea, OutlineGivesTheAngleTestsSideWhereverThatTestHolds)
{
    // Where the angle test decides every region of a section, it decides as the lines lie, and the outline
    // rule gives the same totals.
    std::mt19937 random(4102);
    int sectionsCompared = 0;
    for (int round = 0; round < 4000; ++round) {
        const HdmxPoints previous = randomLine(random), current = randomLine(random);
        const std::vector<Crossing> crossings = findCrossings(previous, current);
        double cut = 0, fill = 0;
        bool angleHolds = crossings.size() >= 2;
        for (std::size_t k = 0; angleHolds && k + 1 < crossings.size(); ++k) {
            const Crossing &from = crossings[k], &to = crossings[k + 1];
            const int side = angleSide(previous, current, from, to);
            const int truth = sideBetween(previous, current, from.point.x, to.point.x);
            angleHolds = side != 0 && truth != 0;
            if (angleHolds) {
                ASSERT_EQ(side, truth) << "round " << round << ", region " << k;
            }
            std::vector<PlanePoint> outline{from.point};
            for (int m = from.previousSegment + 1; m <= to.previousSegment; ++m)
                outline.push_back(previous[m]);
            outline.insert(outline.end(), {to.point, to.point});
            for (int m = to.currentSegment; m > from.currentSegment; --m)
                outline.push_back(current[m]);
            outline.push_back(from.point);
            const double area = std::fabs(PolygonArea(outline, int(outline.size()) - 1));
            (side > 0 ? cut : fill) += area;
        }
        if (!angleHolds)
            continue;
        ++sectionsCompared;
        double outlineCut = 0, outlineFill = 0;
        CalcFillCutArea(previous, current, outlineCut, outlineFill);
        ASSERT_NEAR(outlineCut, cut, 1e-9) << "round " << round;
        ASSERT_NEAR(outlineFill, fill, 1e-9) << "round " << round;
    }
    EXPECT_GT(sectionsCompared, 1000);
}

TEST(FillCutArea, FailureIsAnErrorAndLeavesTheTotals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<HdmxPoints, HdmxPoints> cases[] = {
        {{}, flat},
        {flat, {}},
        {flat, {{-10, -1}, {0, nan}, {10, -1}}},
        {{{-10, 0}, {inf, 0}}, embankment},
        {flat, {{-10, -1}, {-4, 1e308}, {4, 1e308}, {10, -1}}},                   // the region's area overflows
        {{{-1e200, -1e200}, {1e200, 1e200}}, {{-1e200, 1e200}, {1e200, -1e200}}}, // the crossing search overflows
        // Regions that cannot be measured soundly. The current line crosses itself between the crossings:
        {flat, {{-10, -1}, {1, 2}, {1, 1}, {-1, 1.5}, {10, -1}}},
        // ... its end, carried on 0.0075 to the flat line, runs across its own line 1 mm above it:
        {flat, {{-10, -1}, {-2, 2}, {5.996, 0.001}, {6.01, 0.035}, {6, 0.015}}},
        // ... its end, carried on 0.015 to (0, 0), runs across a previous segment too nearly parallel to it
        // for a crossing to be taken there:
        {{{-1, 0}, {0.5, 0}, {0.005, 0.0049975}, {0.015, 0.0150025}, {1, 1.5}},
         {{0.3, -0.5}, {0.1, 0.1}, {0.015, 0.015}}},
        // ... the previous line ends where it began, so that no side of it is ground:
        {{{-10, 0}, {10, 0}, {10, 1}, {-10, 1}}, {{0, -5}, {0, 5}}},
    };
    for (const auto &[previous, current] : cases) {
        double cut = 5;
        double fill = -3;
        EXPECT_THROW(CalcFillCutArea(previous, current, cut, fill), GeometryError);
        EXPECT_EQ(cut, 5);
        EXPECT_EQ(fill, -3);
    }
}

// A sawtooth from `from` to `to` whose points lie alternately `height` above and below y = `level`.
HdmxPoints sawtooth(int points, double from, double to, double height, double level = 0)
{
    HdmxPoints line;
    for (int i = 0; i < points; ++i)
        line.push_back({from + (to - from) * i / (points - 1), level + (i % 2 == 0 ? height : -height)});
    return line;
}

HdmxPoints straight(int points, double from, double to)
{
    return sawtooth(points, from, to, 0);
}

struct OverlayCase {
    std::string name;
    HdmxPoints previous;
    HdmxPoints current;
    // Where the current line's end reaches the previous line, the overlay measures it carried on to there.
    HdmxPoints carriedCurrent = {};
};

TEST(FillCutArea, AgreesWithExactOverlay)
{
    std::vector<OverlayCase> cases{
        // Dense lines: every crossing counted once however close the next one lies.
        {"sawtooth 2.1 cm apart, straight line of 3,000 points", straight(3000, -32, 32),
         sawtooth(3000, -32, 32, 0.3)},
        {"sawtooth 6.4 mm apart", straight(2, -32, 32), sawtooth(10000, -32, 32, 0.3)},
        {"sawtooth 1 mm apart", straight(641, -5, 5), sawtooth(10001, -5, 5, 0.05)},
        {"two sawtooths out of step", sawtooth(1001, -5, 5, 0.2), sawtooth(1301, -5, 5, 0.15, 0.01)},
        {"sawtooth touching the line with every other point", straight(2, -5, 5), sawtooth(2001, -5, 5, 0.05, 0.05)},
        {"zigzag crossing at the straight line's points",
         straight(11, 0, 10),
         {{0, 1}, {1, 0}, {2, -1}, {3, 0}, {4, 1}, {5, 0}, {6, -1}, {7, 0}, {8, 1}}},
        // Touching lines.
        {"touching at a point between two crossings", flat, {{-10, -1}, {-2, 1}, {0, 0}, {2, 1}, {10, -1}}},
        {"running together along a stretch", flat, {{-10, -1}, {-5, 0}, {0, 0}, {2, 1}, {4, 0}, {5, 0}, {10, -1}}},
        {"crossing at a grazing angle", {{-10, 0}, {20, 0}}, {{-10, -0.0005}, {10, 0.0005}, {12, -1}}},
        // The design's end stops 1 cm above the ground; carried on, it meets it at (6, 0).
        {"line end reaching the other line",
         flat,
         {{-10, -1}, {-2, 2}, {4, 2}, {5.99, 0.01}},
         {{-10, -1}, {-2, 2}, {4, 2}, {5.99, 0.01}, {6, 0}}},
        // Lines that double back.
        {"wall leaning back 1 cm",
         {{-10, 0}, {0, 0}, {-0.01, 3}, {10, 3}},
         {{-10, 1}, {2, 1}, {2, 2}, {-5, 2}, {-5, 5}, {10, 5}}},
        {"design slope through an overhang", {{-10, 0}, {2, 0}, {-2, 2}, {10, 2}}, {{-3, 3}, {3, -1}}},
        {"design typed right to left through an overhang", {{-10, 0}, {2, 0}, {-2, 2}, {10, 2}}, {{3, -1}, {-3, 3}}},
        {"flat design under an overhang", {{-10, 0}, {2, 0}, {-2, 2}, {10, 2}}, {{-10, 1}, {10, 1}}},
    };
    const auto addSections = [&](const char *kind, const std::vector<corpus::Section> &sections) {
        for (std::size_t i = 0; i < sections.size(); ++i)
            cases.push_back({kind + std::to_string(i), sections[i].ground, sections[i].design});
    };
    addSections("road section ", corpus::roadSections(60, 12, 200));
    addSections("road section with overhangs ", corpus::roadSections(60, 12, 200, 3));
    addSections("long road section with overhangs ", corpus::roadSections(1000, 1000, 10, 2));
    const yardstick::GeosOverlay geos;
    for (const OverlayCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = geos.enclosedAreas(c.previous, c.carriedCurrent.empty() ? c.current : c.carriedCurrent);
        ASSERT_TRUE(expected) << "the overlay needs simple grounds";
        double cut = 0, fill = 0;
        CalcFillCutArea(c.previous, c.current, cut, fill);
        const double scale = std::max(expected->cut + expected->fill, 1e-3);
        EXPECT_NEAR(cut, expected->cut, 1e-6 * scale);
        EXPECT_NEAR(fill, expected->fill, 1e-6 * scale);
    }
}

TEST(FillCutArea, FindsEveryCrossingOnce)
{
    // Lines that fold back and forth and cross each other densely, against the points where GEOS finds them
    // meeting; meetings of a line end carried on are not crossings of the lines as given.
    std::mt19937 random(6);
    std::uniform_real_distribution<double> step(-1, 1.5), height(-1, 1);
    std::vector<std::pair<HdmxPoints, HdmxPoints>> pairs{
        {straight(3000, -32, 32), sawtooth(3000, -32, 32, 0.3)},
        {sawtooth(1001, -5, 5, 0.2), sawtooth(1301, -5, 5, 0.15, 0.01)}};
    for (int round = 0; round < 200; ++round) {
        HdmxPoints previous{{0, 0}}, current{{0, 0.5}};
        for (int i = 0; i < 60; ++i) {
            previous.push_back({previous.back().x + step(random), height(random)});
            current.push_back({current.back().x + step(random), height(random)});
        }
        pairs.emplace_back(previous, current);
    }
    const yardstick::GeosOverlay geos;
    const auto byPosition = [](const PlanePoint &a, const PlanePoint &b) {
        return std::pair(a.x, a.y) < std::pair(b.x, b.y);
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto &[previous, current] = pairs[i];
        std::vector<PlanePoint> ours;
        for (const Crossing &crossing : findCrossings(previous, current)) {
            const auto onLine = [](double parameter) { return parameter >= 0 && parameter <= 1; };
            if (onLine(crossing.previousParameter) && onLine(crossing.currentParameter))
                ours.push_back(crossing.point);
        }
        std::vector<PlanePoint> theirs = geos.meetingPoints(previous, current);
        std::ranges::sort(ours, byPosition);
        std::ranges::sort(theirs, byPosition);
        ASSERT_EQ(ours.size(), theirs.size()) << "pair " << i;
        for (std::size_t k = 0; k < ours.size(); ++k)
            ASSERT_LT(PointDistance(ours[k].x, ours[k].y, theirs[k].x, theirs[k].y), 1e-9)
                << "pair " << i << ", crossing " << k;
    }
}

} // namespace
} // namespace terravol
