/*
 * Checks how classes divide the fill and cut areas by percentage: shareOf gives one class its
 * ratio and its part of the area, and sumShares adds the percentages for fill and for cut
 * separately to tell whether both are complete.
 */
#include <gtest/gtest.h>

#include "core/SubAreaShares.h"

namespace terravol {
namespace {

TEST(SubAreaShares, EachClassTakesItsPercentageOfTheFillOrOfTheCut)
{
    // The flag picks the area, false for the fill of 24 and true for the cut of 10, so 60 percent
    // of the fill is 14.4.
    const struct {
        ClassShare share;
        SubAreaValue expected;
    } cases[] = {
        {{1, false, 60}, {0.6, 14.4}},
        {{2, false, 40}, {0.4, 9.6}},
        {{3, true, 100}, {1, 10}},
        {{4, true, 0}, {0, 0}},
    };
    for (const auto &c : cases) {
        const SubAreaValue value = shareOf(c.share, 24, 10);
        EXPECT_DOUBLE_EQ(value.ratio, c.expected.ratio) << c.share.areaTypeId;
        EXPECT_DOUBLE_EQ(value.subArea, c.expected.subArea) << c.share.areaTypeId;
    }
}

TEST(SubAreaShares, BothSumsMustBeExactlyAHundred)
{
    const struct {
        std::vector<ClassShare> shares;
        double fill, cut;
        bool complete;
    } cases[] = {
        {{{1, false, 60}, {2, false, 40}, {3, true, 100}}, 100, 100, true},
        {{{1, false, 100}, {3, true, 90}}, 100, 90, false},
        {{{1, false, 100}}, 100, 0, false}, // fill classes alone leave the cut sum at 0
        {{}, 0, 0, false},
    };
    for (const auto &c : cases) {
        const ShareSums sums = sumShares(c.shares);
        EXPECT_EQ(sums.fill, c.fill);
        EXPECT_EQ(sums.cut, c.cut);
        EXPECT_EQ(sums.complete(), c.complete);
    }
}

} // namespace
} // namespace terravol
