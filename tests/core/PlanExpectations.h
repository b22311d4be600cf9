/*
 * Compares a drawing plan with an expected one, entity by entity, for tests. expectPlan checks the
 * count and passes each pair to expectEntity, which takes the kind from the expected entity and
 * sends its points to expectNear. The two printing functions make failure messages readable.
 */
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "core/DrawingPlan.h"

namespace terravol {

inline std::ostream &operator<<(std::ostream &out, const PlanePoint &point)
{
    return out << "(" << point.x << ", " << point.y << ")";
}

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of PlanStyle. An
// unset optional prints as -1.
inline void PrintTo(const PlanStyle &style, std::ostream *out)
{
    *out << "{colour " << style.color.value_or(-1) << ", \"" << style.linetype << "\", scale "
         << style.linetypeScale.value_or(-1) << ", weight " << style.lineweight.value_or(-1) << "}";
}

// Positions worked out through row heights and column widths carry rounding; everything else is exact.
inline void expectNear(const PlanePoint &actual, const PlanePoint &expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual << " expected " << expected;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual << " expected " << expected;
}

inline void expectEntity(const PlanEntity &actual, const PlanEntity &expected)
{
    // std::get below would throw on another kind. ASSERT leaves only this function, so expectPlan
    // still goes on to the next entity.
    ASSERT_EQ(actual.index(), expected.index()) << "entity kind";
    if (const auto *polyline = std::get_if<PlanPolyline>(&expected)) {
        const auto &drawn = std::get<PlanPolyline>(actual);
        EXPECT_EQ(drawn.style, polyline->style);
        // The loop indexes both vertex lists by the drawn count, so the counts must agree first.
        ASSERT_EQ(drawn.vertices.size(), polyline->vertices.size());
        for (std::size_t i = 0; i < drawn.vertices.size(); ++i)
            expectNear(drawn.vertices[i], polyline->vertices[i]);
    } else if (const auto *line = std::get_if<PlanLine>(&expected)) {
        const auto &drawn = std::get<PlanLine>(actual);
        EXPECT_EQ(drawn.style, line->style);
        expectNear(drawn.start, line->start);
        expectNear(drawn.end, line->end);
    } else {
        const auto &text = std::get<PlanText>(expected);
        const auto &drawn = std::get<PlanText>(actual);
        EXPECT_EQ(drawn.text, text.text);
        EXPECT_NEAR(drawn.height, text.height, 1e-12) << text.text;
        EXPECT_EQ(drawn.alignment, text.alignment) << text.text;
        EXPECT_EQ(drawn.style, text.style) << text.text;
        expectNear(drawn.insertion, text.insertion);
        // For left-aligned text the alignment point is not compared, so a difference there goes
        // unreported.
        if (text.alignment != kAlignmentLeft)
            expectNear(drawn.alignmentPoint, text.alignmentPoint);
    }
}

// `expected` against the entities of `actual` from `from` on, in order and with nothing after them.
inline void expectPlan(const DrawingPlan &actual, const DrawingPlan &expected, std::size_t from = 0)
{
    // With 10 entities and from = 7, expected must hold 3, and expected[0] is compared with
    // actual[7]. The subtraction is unsigned, so from must not exceed the size of actual.
    ASSERT_EQ(actual.size() - from, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(from + i));
        expectEntity(actual[from + i], expected[i]);
    }
}

inline PlanStyle styleOf(std::optional<int> color, std::string linetype = {}, std::optional<int> lineweight = {})
{
    return PlanStyle{color, std::move(linetype), {}, lineweight};
}

} // namespace terravol
