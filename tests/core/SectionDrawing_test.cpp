/*
 * Checks the drawing of a cross-section as a list of entities, and the extents of its lines.
 * planHdmDwg places the design centre on the given point and turns offsets and elevations into
 * drawing coordinates about it. Each drawn line is followed by its centre marker and elevation
 * label; the centre line, the station label and, if areas can be computed, the fill and cut label
 * close the list. Tests look entities up by place, so this order matters to them.
 */
#include <gtest/gtest.h>

#include "core/SectionDrawing.h"
#include "core/PlanExpectations.h"

namespace terravol {
namespace {

// The box of the previous line comes first, then that of the current line.
const LineBoxes kConstructionBoxes{"第一期", "第二期"};

// A station whose current line rises 2 m over its flat previous line between x = -8 and 8 (fill 24).
SectionLines station()
{
    // The current line's sides climb from 99 to 102 over 6 m and meet the previous line's 100 at x
    // = -8 and 8, so the fill is (16 + 8) / 2 * 2 = 24.
    return {
        {{-6, 100.5}, {0, 101}, {6, 100.5}},
        {{-10, 99}, {0, 100}, {10, 99}},
        {{-10, 99}, {-4, 102}, {4, 102}, {10, 99}},
        {{-10, 100}, {0, 100}, {10, 100}},
    };
}

// A triangle standing on its tip at the point, closed by repeating the first vertex. It carries no
// colour, which keeps it out of polylineColours.
PlanPolyline marker(double x, double y)
{
    return {{{x, y}, {x - 0.2, y + 0.2}, {x + 0.2, y + 0.2}, {x, y}}, {}};
}

TEST(SectionDrawing, DrawsTheFourLinesTheCentreLineAndTheLabels)
{
    // The current line has no point at offset 0: its marker and label stand at the design centre,
    // 101, while its top runs at 102, y = 21.
    const DrawingPlan plan = planHdmDwg({30, 20}, "K0+100.00", station(), kConstructionBoxes);

    // The design centre (101) lies at the centre point; the previous and ground lines' centres (100) 1 m lower.
    expectPlan(plan,
               {
                   PlanPolyline{{{24, 19.5}, {30, 20}, {36, 19.5}}, styleOf(kColorRed, "HIDDEN", 30)},
                   marker(30, 20),
                   leftText("101", {30.2, 20.2}, 0.5),
                   PlanPolyline{{{20, 18}, {26, 21}, {34, 21}, {40, 18}}, styleOf(kColorMagenta, "continuous", 30)},
                   marker(30, 20),
                   leftText("101", {30.2, 20.2}, 0.5),
                   PlanPolyline{{{20, 19}, {30, 19}, {40, 19}}, styleOf(kColorYellow, "continuous")},
                   marker(30, 19),
                   leftText("100", {30.2, 19.2}, 0.5),
                   PlanPolyline{{{20, 18}, {30, 19}, {40, 18}}, styleOf(kColorGreen, "HIDDEN")},
                   marker(30, 19),
                   leftText("100", {30.2, 19.2}, 0.5),
                   PlanLine{{30, 21}, {30, 18}, styleOf(kColorRed, "CENTER")},
                   leftText("桩号:K0+100.00", {28, 21}, 0.5),
                   leftText("填=24.00   挖=0.00", {28, 18}, 0.5),
               });
}

std::vector<int> polylineColours(const DrawingPlan &plan)
{
    std::vector<int> colours;
    for (const PlanEntity &entity : plan) {
        const auto *polyline = std::get_if<PlanPolyline>(&entity);
        if (polyline && polyline->style.color)
            colours.push_back(*polyline->style.color);
    }
    return colours;
}

TEST(SectionDrawing, TheLineBoxesAndPointCountsDecideWhichLinesAreDrawn)
{
    struct Case {
        const char *name;
        LineBoxes boxes;
        HdmxPoints current;
        std::vector<int> colours;
    };
    const HdmxPoints threePoints{{-10, 99}, {0, 102}, {10, 99}};
    const Case cases[] = {
        {"four construction lines", kConstructionBoxes, station().current, {1, 6, 2, 3}},
        {"the design line stands for the current line", {"第一期", "设计线"}, station().current, {1, 2, 3}},
        {"the ground line is drawn once, as the previous line", {"地面线", "第二期"}, station().current, {1, 6, 2}},
        {"a line of two points is not drawn", kConstructionBoxes, {{-10, 99}, {10, 99}}, {1, 2, 3}},
        {"a line of three points is", kConstructionBoxes, threePoints, {1, 6, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SectionLines lines = station();
        lines.current = c.current;
        EXPECT_EQ(polylineColours(planHdmDwg({0, 0}, "K0+100.00", lines, c.boxes)), c.colours);
    }
}

TEST(SectionDrawing, TheCentreLineJoinsTheDesignCentreAndTheLastDrawnCentre)
{
    struct Case {
        const char *name;
        HdmxPoints design;
        HdmxPoints ground;
        PlanePoint top;
        PlanePoint bottom;
    };
    // The centre line reaches 1 beyond the centres at both ends. A ground centre of 99.5 lies at
    // 99.5 - 101 = -1.5, so the bottom is -2.5; one of 103 lies at 2, so the top is 3.
    const Case cases[] = {
        {"ground below the design centre",
         {{-6, 100}, {0, 101}, {6, 100}},
         {{-9, 99}, {0, 99.5}, {9, 99}},
         {0, 1},
         {0, -2.5}},
        {"ground above the design centre",
         {{-6, 100}, {0, 101}, {6, 100}},
         {{-9, 102}, {0, 103}, {9, 102}},
         {0, 3},
         {0, -1}},
        {"no line has a centre point", {{-6, 100}, {1, 101}, {6, 100}}, {{-9, 99}, {1, 99}, {9, 99}}, {0, 1}, {0, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingPlan plan = planHdmDwg({0, 0}, "K1+000.00", {c.design, c.ground, {}, {}}, kConstructionBoxes);
        ASSERT_GE(plan.size(), 2u);
        // Without areas the plan ends with the centre line and the station label. The size check
        // above keeps the index from wrapping.
        const auto &centreLine = std::get<PlanLine>(plan[plan.size() - 2]);
        expectNear(centreLine.start, c.top);
        expectNear(centreLine.end, c.bottom);
        expectNear(std::get<PlanText>(plan.back()).insertion, {c.top.x - 2, c.top.y});
    }
}

// A design line typed from the left edge to the centre has its centre point last. Placing and drawing use
// one centre elevation, so the design centre still lands on the centre point and not 100 m above it.
TEST(SectionDrawing, ADesignLineEndingAtTheCentreIsDrawnAboutItsCentre)
{
    const HdmxPoints halfDesign{{-10, 100}, {-5, 100.5}, {0, 101}};
    const DrawingPlan plan = planHdmDwg({30, 20}, "K0+100.00", {halfDesign, {}, {}, {}}, kConstructionBoxes);
    expectNear(std::get<PlanPolyline>(plan.front()).vertices.back(), {30, 20});
    EXPECT_EQ(proxyMaxMin(halfDesign, {}), (SectionExtents{0, -10, 0, -1}));
}

TEST(SectionDrawing, TheFillCutLabelIsLeftOutWhenTheAreasCannotBeComputed)
{
    SectionLines lines = station();
    lines.previous.clear();
    const DrawingPlan plan = planHdmDwg({0, 0}, "K0+100.00", lines, kConstructionBoxes);
    EXPECT_EQ(std::get<PlanText>(plan.back()).text, "桩号:K0+100.00");
    EXPECT_FALSE(sectionAreas({}, lines.current));
}

TEST(SectionExtents, AreMeasuredFromTheFirstPointAboutTheDesignCentre)
{
    struct Case {
        const char *name;
        HdmxPoints design;
        HdmxPoints ground;
        SectionExtents extents;
    };
    // Extents are largest x, smallest x, largest y, smallest y. Heights count from the design
    // centre, 99 - 101 = -2; without a design point at offset 0 they stay plain elevations, as 12
    // and 10 do. Offset 0 is kept within, so points from 2 to 8 give 8 and 0.
    const Case cases[] = {
        {"a section", station().design, station().ground, {10, -10, 0, -2}},
        {"above 1000 m", {{-6, 1500.5}, {0, 1501}, {6, 1500.5}}, {{-10, 1499}, {10, 1499.5}}, {10, -10, 0, -2}},
        {"below -1000 m", {{-6, -1200.5}, {0, -1200}, {6, -1200.5}}, {{-10, -1202}, {10, -1201}}, {10, -10, 0, -2}},
        {"a line to one side keeps the centre within", {{2, 10}, {4, 11}}, {{3, 12}, {8, 11}}, {8, 0, 12, 10}},
        {"a centre point of elevation 0 counts", {{-2, 1}, {0, 0}, {2, 1}}, {}, {2, -2, 1, 0}},
        {"the ground line alone", {}, {{-4, 50}, {4, 52}}, {4, -4, 52, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proxyMaxMin(c.design, c.ground), c.extents);
    }
    EXPECT_FALSE(proxyMaxMin({}, {}));
}

} // namespace
} // namespace terravol
