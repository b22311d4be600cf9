/*
 * Checks the generation of section lines from the texts of input boxes. Record_Dmx_Sjx makes the
 * ground and the design line from six figures; Record_Sgx builds one period's construction line
 * from those two lines and the previous period's line. Each result is checked to hold either
 * points or a refusal, which carries the message and where to put the focus. CacleX and fillSlope
 * convert between slopes and half-widths, and centrePointElevation reads a line's centre height.
 * Points are written as type, distance, elevation, with distances to the left negative.
 */
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/PlaneGeometry.h"
#include "core/TrapezoidLines.h"
#include "support/TrapezoidExamples.h"

namespace terravol {

// GoogleTest finds PrintTo through the namespace of the argument's type, so these two overloads
// have to stay in terravol; argument-dependent lookup would not see them inside the unnamed
// namespace.
void PrintTo(const HdmPointRow &point, std::ostream *out)
{
    *out << "(#" << point.orderId << " type " << static_cast<int>(point.pointType) << ", " << point.distance << ", "
         << point.elevation << ", delta " << point.delta << ")";
}

void PrintTo(const InputRefusal &refusal, std::ostream *out)
{
    *out << refusal.message << " focus " << static_cast<int>(refusal.focus) << " box "
         << static_cast<int>(refusal.box);
}

namespace {

using enum TrapezoidBox;
using test::kEmbankmentDesign;
using test::kEmbankmentGround;
using test::kFirstPeriod;
using test::kSecondPeriod;
using test::line;

const char *const BasicDataDamaged = "地面线、设计线基本数据不存在或被破坏，请重新录入！";
const char *const SlopeWarning = "请检查坡度或上期线的左右宽度";

TrapezoidBoxTexts boxes(const char *ground, const char *design, const char *leftWidth, const char *rightWidth,
                        const char *leftSlope, const char *rightSlope, const char *previousFill = "",
                        const char *fill = "")
{
    TrapezoidBoxTexts texts;
    // The order of this list assigns each text to its box. The box names do not tell the content:
    // txtCenStation holds the ground elevation, SgxCen_Nv the design elevation, LeftHigh and
    // RightHigh the slopes, SqTf_Gc the previous fill elevation and Bq_TfGc this period's.
    texts.texts = {ground, design, leftWidth, rightWidth, leftSlope, rightSlope, previousFill, fill};
    return texts;
}

// Ground 100, design 103, half-widths 6, slopes 1:1.5, as the window shows them for a construction line.
TrapezoidBoxTexts constructionBoxes(const char *previousFill, const char *fill)
{
    return boxes(" 100", " 103", " 6", " 6", "1.5", "1.5", previousFill, fill);
}

InputRefusal refused(const char *message, RefusalFocus focus = RefusalFocus::None, TrapezoidBox box = txtCenStation)
{
    return {message, focus, box};
}

TEST(TrapezoidLines, GeneratesGroundAndDesignLinesFromTheSixFigures)
{
    const struct {
        const char *name;
        TrapezoidBoxTexts boxes;
        HdmPointRows ground;
        HdmPointRows design;
        int warnings;
    } cases[] = {
        {"embankment", boxes(" 100", " 103", " 6", " 6", "1.5", "1.5"), kEmbankmentGround, kEmbankmentDesign, 0},
        {"flat: the shoulders coincide with the toes", boxes("100", "100", "6", "6", "1.5", "1.5"),
         line({{4, -8, 100}, {2, -6, 100}, {1, 0, 100}, {3, 6, 100}, {5, 8, 100}}),
         line({{0, -8, 100}, {4, -6, 100}, {2, -6, 100}, {1, 0, 100}, {3, 6, 100}, {5, 6, 100}, {0, 8, 100}}), 0},
        {"each side its own width and slope", boxes("50", "52", "4", "7.5", "1", "2"),
         line({{4, -8, 50}, {2, -6, 50}, {1, 0, 50}, {3, 11.5, 50}, {5, 13.5, 50}}),
         line({{0, -8, 50}, {4, -6, 50}, {2, -4, 52}, {1, 0, 52}, {3, 7.5, 52}, {5, 11.5, 50}, {0, 13.5, 50}}), 0},
        {"a slope of 1:0 is a vertical side", boxes("10", "12", "5", "5", "0", "0"),
         line({{4, -7, 10}, {2, -5, 10}, {1, 0, 10}, {3, 5, 10}, {5, 7, 10}}),
         line({{0, -7, 10}, {4, -5, 10}, {2, -5, 12}, {1, 0, 12}, {3, 5, 12}, {5, 5, 10}, {0, 7, 10}}), 0},
        {"elevations below zero keep their signs", boxes("-5", "-2", "6", "6", "1.5", "1.5"),
         line({{4, -12.5, -5}, {2, -10.5, -5}, {1, 0, -5}, {3, 10.5, -5}, {5, 12.5, -5}}),
         line({{0, -12.5, -5}, {4, -10.5, -5}, {2, -6, -2}, {1, 0, -2}, {3, 6, -2}, {5, 10.5, -5}, {0, 12.5, -5}}), 0},
        {"a fill from below zero to above it", boxes("-1", "2", "6", "6", "1.5", "1.5"),
         line({{4, -12.5, -1}, {2, -10.5, -1}, {1, 0, -1}, {3, 10.5, -1}, {5, 12.5, -1}}),
         line({{0, -12.5, -1}, {4, -10.5, -1}, {2, -6, 2}, {1, 0, 2}, {3, 6, 2}, {5, 10.5, -1}, {0, 12.5, -1}}), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const GroundAndDesignLines lines = Record_Dmx_Sjx(c.boxes);
        EXPECT_EQ(lines.refusal, std::nullopt);
        EXPECT_EQ(lines.ground, c.ground);
        EXPECT_EQ(lines.design, c.design);
        EXPECT_EQ(lines.warnings, std::vector<std::string>(c.warnings, SlopeWarning));
    }
}

TEST(TrapezoidLines, RaisesThePreviousLineToThisPeriodsFill)
{
    // The new edges lie where the design side reaches the fill elevation: 101.5 is half-way from
    // 100 to 103, so a side from 10.5 to 6 is met at 8.25. The design points decide, not the width
    // and slope boxes: in the last case the right side runs from 13.5 to 7.5 and gives 10.5,
    // although the boxes say 6 and 1.5.
    const struct {
        const char *name;
        TrapezoidBoxTexts boxes;
        HdmPointRows design;
        HdmPointRows previous;
        HdmPointRows expected;
        HdmPointRows ground = kEmbankmentGround;
    } cases[] = {
        {"first period over the ground line", constructionBoxes(" 100", "101.5"), kEmbankmentDesign, kEmbankmentGround,
         kFirstPeriod},
        {"second period up to the design elevation", constructionBoxes(" 101.5", "103"), kEmbankmentDesign,
         kFirstPeriod, kSecondPeriod},
        {"a period that adds no height", constructionBoxes(" 100", "100"), kEmbankmentDesign, kEmbankmentGround,
         line({{0, -12.5, 100},
               {4, -10.5, 100},
               {2, -10.5, 100},
               {1, 0, 100},
               {3, 10.5, 100},
               {5, 10.5, 100},
               {0, 12.5, 100}})},
        {"a fill from below zero to above it", boxes("-1", " 2", " 6", " 6", "1.5", "1.5", "-1", ".5"),
         line({{0, -12.5, -1}, {4, -10.5, -1}, {2, -6, 2}, {1, 0, 2}, {3, 6, 2}, {5, 10.5, -1}, {0, 12.5, -1}}),
         line({{4, -12.5, -1}, {2, -10.5, -1}, {1, 0, -1}, {3, 10.5, -1}, {5, 12.5, -1}}),
         line({{0, -12.5, -1},
               {4, -10.5, -1},
               {2, -8.25, 0.5},
               {1, 0, 0.5},
               {3, 8.25, 0.5},
               {5, 10.5, -1},
               {0, 12.5, -1}}),
         line({{4, -12.5, -1}, {2, -10.5, -1}, {1, 0, -1}, {3, 10.5, -1}, {5, 12.5, -1}})},
        {"sloped ground, listed out of offset order, under an uneven design", constructionBoxes(" 100", "101.5"),
         line({{0, -12.5, 100},
               {4, -10.5, 100},
               {2, -6, 103},
               {1, 0, 103},
               {3, 7.5, 103},
               {5, 13.5, 100},
               {0, 15.5, 100}}),
         line({{4, -12.5, 99}, {2, -10.5, 99.5}, {1, 0, 100}, {3, 13.5, 101}, {5, 15.5, 101.5}, {0, -20, 98}}),
         line({{0, -20, 98},
               {0, -12.5, 99},
               {4, -10.5, 99.5},
               {2, -8.25, 101.5},
               {1, 0, 101.5},
               {3, 10.5, 101.5},
               {5, 13.5, 101},
               {0, 15.5, 101.5}})},
    };
    // The last case shows how the previous line is taken over. Its edges, types 2 and 3, become
    // the toes 4 and 5 and keep their elevations 99.5 and 101; its ends become type 0; and the
    // points come out in offset order although -20 was listed last.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ConstructionLine generated = Record_Sgx(c.boxes, c.ground, c.design, c.previous);
        EXPECT_EQ(generated.refusal, std::nullopt);
        EXPECT_EQ(generated.points, c.expected);
    }
}

// Texts typed in one step stay for the steps after it, so each step lists just what changes and
// expects the next refusal in the order.
struct CheckStep {
    std::vector<std::pair<TrapezoidBox, const char *>> typed;
    std::optional<InputRefusal> refusal;
};

TEST(TrapezoidLines, GroundAndDesignChecksComeInTheirOrder)
{
    // Missing texts are reported before wrong values: the design elevation 99.5 lies below the
    // ground at 100 as soon as it is typed, but is refused after both slopes are filled in. Box
    // goes with a missing text, BoxSelected with one that has to be corrected.
    const CheckStep steps[] = {
        {{}, refused("请输入地面高程", RefusalFocus::Box, txtCenStation)},
        {{{txtCenStation, " "}}, refused("请输入地面高程", RefusalFocus::Box, txtCenStation)},
        {{{txtCenStation, "100"}}, refused("请输入左侧路基宽度", RefusalFocus::Box, LeftLjWide)},
        {{{LeftLjWide, "6"}}, refused("请输入右侧路基宽度", RefusalFocus::Box, RightLjWide)},
        {{{RightLjWide, "6"}}, refused("请输入设计高程", RefusalFocus::Box, SgxCen_Nv)},
        {{{SgxCen_Nv, "99.5"}}, refused("请输入左脚坡度", RefusalFocus::Box, LeftHigh)},
        {{{LeftHigh, "1.5"}}, refused("请输入右脚坡度", RefusalFocus::Box, RightHigh)},
        {{{RightHigh, "1.5"}}, refused("设计高程不正确，请检查", RefusalFocus::BoxSelected, SgxCen_Nv)},
        {{{SgxCen_Nv, "103"}}, std::nullopt},
    };
    TrapezoidBoxTexts typed;
    for (const CheckStep &step : steps) {
        for (const auto &[box, text] : step.typed)
            typed[box] = text;
        SCOPED_TRACE(step.refusal ? step.refusal->message : "passes");
        const GroundAndDesignLines lines = Record_Dmx_Sjx(typed);
        EXPECT_EQ(lines.refusal, step.refusal);
        EXPECT_EQ(lines.ground.empty(), step.refusal.has_value());
        EXPECT_EQ(lines.design.empty(), step.refusal.has_value());
    }
}

TEST(TrapezoidLines, ConstructionChecksComeInTheirOrder)
{
    // Missing ground and design figures are reported here as damaged basic data instead of being
    // asked for one by one. This period's fill has to lie between the previous fill of 101.5 and
    // the design elevation of 103, and may equal the design elevation.
    const CheckStep steps[] = {
        {{}, refused(BasicDataDamaged, RefusalFocus::FirstLine)},
        {{{txtCenStation, " 100"},
          {SgxCen_Nv, " 99"},
          {LeftLjWide, " 6"},
          {RightLjWide, " 6"},
          {LeftHigh, "1.5"},
          {RightHigh, "1.5"}},
         refused("设计高程不正确，请检查", RefusalFocus::BoxSelected, SgxCen_Nv)},
        {{{SgxCen_Nv, " 103"}}, refused("请输入本期施工高程", RefusalFocus::Box, Bq_TfGc)},
        {{{SqTf_Gc, " 101.5"}, {Bq_TfGc, "101"}},
         refused("输入施工高程小于上期施工高程，请检查", RefusalFocus::BoxSelected, Bq_TfGc)},
        {{{Bq_TfGc, "103.5"}}, refused("输入施工高程大于设计高程，请检查", RefusalFocus::BoxSelected, Bq_TfGc)},
        {{{Bq_TfGc, "103"}}, std::nullopt},
    };
    TrapezoidBoxTexts typed;
    for (const CheckStep &step : steps) {
        for (const auto &[box, text] : step.typed)
            typed[box] = text;
        SCOPED_TRACE(step.refusal ? step.refusal->message : "passes");
        EXPECT_EQ(checkSgxBoxes(typed), step.refusal);
        const ConstructionLine generated = Record_Sgx(typed, kEmbankmentGround, kEmbankmentDesign, kFirstPeriod);
        EXPECT_EQ(generated.refusal, step.refusal);
        EXPECT_EQ(generated.points.empty(), step.refusal.has_value());
    }
}

TEST(TrapezoidLines, ABoxOfBlanksIsEmpty)
{
    TrapezoidBoxTexts ground = boxes("   ", "103", "6", "6", "1.5", "1.5");
    EXPECT_EQ(Record_Dmx_Sjx(ground).refusal, refused("请输入地面高程", RefusalFocus::Box, txtCenStation));

    // The ground box holds a blank when the ground line has no centre point.
    TrapezoidBoxTexts construction = constructionBoxes(" 100", "101.5");
    construction[txtCenStation] = " ";
    const ConstructionLine generated =
        Record_Sgx(construction, kEmbankmentGround, kEmbankmentDesign, kEmbankmentGround);
    EXPECT_EQ(generated.refusal, refused(BasicDataDamaged, RefusalFocus::FirstLine));
    EXPECT_TRUE(generated.points.empty());
}

TEST(TrapezoidLines, RefusesNegativeWidthsAndSlopes)
{
    // A number without a zero before its point has to be readable. The left slope text is -6 /
    // 103, the value fillSlope gives when toe distance and reference elevation both count as 0.
    const struct {
        TrapezoidBox box;
        const char *text;
        const char *message;
    } cases[] = {
        {LeftLjWide, "-6", "左侧路基宽度不正确，请检查"},
        {RightLjWide, "-6", "右侧路基宽度不正确，请检查"},
        // A slope box shows a negative slope when the design line was stored without a ground line under it.
        {LeftHigh, "-.0582524271844660", "左侧填方坡度不正确，请检查"},
        {RightHigh, "-1.5", "右侧填方坡度不正确，请检查"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TrapezoidBoxTexts typed = boxes("100", "103", "6", "6", "1.5", "1.5");
        typed[c.box] = c.text;
        const GroundAndDesignLines lines = Record_Dmx_Sjx(typed);
        EXPECT_EQ(lines.refusal, refused(c.message, RefusalFocus::BoxSelected, c.box));
        EXPECT_TRUE(lines.ground.empty() && lines.design.empty());
    }
    // Minus zero compares equal to zero, so it passes a check for values below zero.
    EXPECT_EQ(Record_Dmx_Sjx(boxes("100", "103", "-0", "0", "-0", "0")).refusal, std::nullopt) << "zero is no width";
}

TEST(TrapezoidLines, RefusesLinesItCannotRaise)
{
    // The toes still lie at -10.5 and 10.5 but have type 0. They are looked for by type and not by
    // position, so this line is refused.
    const HdmPointRows designWithoutToes = line(
        {{0, -12.5, 100}, {0, -10.5, 100}, {2, -6, 103}, {1, 0, 103}, {3, 6, 103}, {0, 10.5, 100}, {0, 12.5, 100}});
    const HdmPointRows groundWithoutCentre = line({{4, -12.5, 100}, {2, -10.5, 100}, {3, 10.5, 100}, {5, 12.5, 100}});
    const struct {
        const char *name;
        HdmPointRows ground;
        HdmPointRows design;
        HdmPointRows previous;
        InputRefusal refusal;
    } cases[] = {
        {"previous line without points",
         kEmbankmentGround,
         kEmbankmentDesign,
         {},
         refused("上期施工线无数据，请先录入上期施工线数据")},
        {"previous line typed by hand", kEmbankmentGround, kEmbankmentDesign,
         line({{0, -12.5, 100}, {1, 0, 100}, {0, 12.5, 100}}), refused("上期施工线缺少左右边缘点，请检查")},
        {"previous line without its right edge", kEmbankmentGround, kEmbankmentDesign,
         line({{4, -12.5, 100}, {2, -10.5, 100}, {1, 0, 100}, {0, 10.5, 100}}),
         refused("上期施工线缺少左右边缘点，请检查")},
        {"design line without its toes", kEmbankmentGround, designWithoutToes, kEmbankmentGround,
         refused(BasicDataDamaged, RefusalFocus::FirstLine)},
        {"ground line without a centre point", groundWithoutCentre, kEmbankmentDesign, kEmbankmentGround,
         refused(BasicDataDamaged, RefusalFocus::FirstLine)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ConstructionLine generated =
            Record_Sgx(constructionBoxes(" 100", "101.5"), c.ground, c.design, c.previous);
        EXPECT_EQ(generated.refusal, c.refusal);
        EXPECT_TRUE(generated.points.empty());
    }
}

TEST(TrapezoidLines, DesignSlopesWithoutHeightNeverDivideByZero)
{
    // Design centre at ground level: a fill at that level lies on the shoulders.
    const HdmPointRows flatGround = line({{4, -8, 100}, {2, -6, 100}, {1, 0, 100}, {3, 6, 100}, {5, 8, 100}});
    const HdmPointRows flatDesign =
        line({{0, -8, 100}, {4, -6, 100}, {2, -6, 100}, {1, 0, 100}, {3, 6, 100}, {5, 6, 100}, {0, 8, 100}});
    // Shoulders and toes share distance 6 and elevation 100, so finding an edge by proportion
    // would divide by a height of 0. A fill at exactly 100 takes the shoulders instead.
    const ConstructionLine level =
        Record_Sgx(boxes(" 100", " 100", " 6", " 6", "0", "0", " 100", "100"), flatGround, flatDesign, flatGround);
    EXPECT_EQ(level.refusal, std::nullopt);
    EXPECT_EQ(level.points, flatDesign);

    // A fill below that level has no edges on those slopes.
    const ConstructionLine below =
        Record_Sgx(boxes(" 100", " 100", " 6", " 6", "0", "0", " 99", "99.5"), flatGround, flatDesign, flatGround);
    // 99.5 lies above the previous 99 and below the design elevation of 100, so the limits on the
    // fill do not catch it; the refusal comes from the flat design sides.
    EXPECT_EQ(below.refusal, refused("设计线边坡无高差，请检查", RefusalFocus::BoxSelected, Bq_TfGc));
    EXPECT_TRUE(below.points.empty());
}

TEST(TrapezoidLines, NeverReturnsAnInfinitePoint)
{
    // The largest double is about 1.8e308, so multiplying a toe distance of 1.7e308 even by 1.5
    // overflows. This is expected to end in an exception and not in a refusal.
    const HdmPointRows farDesign =
        line({{4, -1.7e308, 100}, {2, -6, 103}, {1, 0, 103}, {3, 6, 103}, {5, 1.7e308, 100}});
    EXPECT_THROW(Record_Sgx(constructionBoxes(" 100", "101.5"), kEmbankmentGround, farDesign, kEmbankmentGround),
                 GeometryError);
}

TEST(TrapezoidLines, CacleXWarnsOnlyOfANegativeHalfWidth)
{
    // The half-width is the edge's distance less slope times height difference, whichever
    // elevation is higher: 10.5 - 1.5 × 3 = 6. In the third case 4.5 - 4.5 is exactly 0 and brings
    // no warning; in the last 1.5 - 4.5 = -3 is returned as 0 with the warning.
    const struct {
        double edge, slope, elevation, centre;
        double halfWidth;
        bool warned;
    } cases[] = {
        {-10.5, 1.5, 103, 100, 6, false},
        {10.5, 1.5, 97, 100, 6, false},
        {-4.5, 1.5, 103, 100, 0, false},
        {-1.5, 1.5, -2, -5, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        std::vector<std::string> warnings;
        EXPECT_EQ(CacleX(c.edge, c.slope, c.elevation, c.centre, warnings), c.halfWidth);
        EXPECT_EQ(warnings, std::vector<std::string>(c.warned ? 1 : 0, SlopeWarning));
    }
}

TEST(TrapezoidLines, SlopeBoxesGiveBackTheFillSlope)
{
    // The slope is (|toe| - |shoulder|) / (design - reference), so both sides give the same sign:
    // (10.5 - 6) / 3 and (12 - 6) / 4 are both 1.5. Without a height difference there is no value.
    EXPECT_EQ(fillSlope(-10.5, -6, 103, 100), 1.5);
    EXPECT_EQ(fillSlope(10.5, 6, 103, 100), 1.5);
    EXPECT_EQ(fillSlope(-12, -6, 103, 99), 1.5);
    EXPECT_EQ(fillSlope(-10.5, -6, 100, 100), std::nullopt) << "design at the reference elevation";
    EXPECT_EQ(fillSlope(-6, -6, 100, 100), std::nullopt);
    // Without a reference line the reference values count as 0.
    EXPECT_DOUBLE_EQ(fillSlope(0, -6, 103, 0).value(), -6.0 / 103);
}

TEST(TrapezoidLines, CentreElevationIsTheFirstCentrePointOnTheCentreLine)
{
    // A centre point needs type 1 and distance 0. The first point has the type but lies at 0.5,
    // the second lies at 0 but has type 0; of the two that match, the earlier one with elevation
    // 100 is taken.
    EXPECT_EQ(centrePointElevation(line({{1, 0.5, 99}, {0, 0, 98}, {1, 0, 100}, {1, 0, 101}})), 100);
    EXPECT_EQ(centrePointElevation(line({{0, 0, 98}, {1, 0.5, 99}})), std::nullopt);
}

} // namespace
} // namespace terravol
