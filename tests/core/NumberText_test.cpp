#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/NumberText.h"

namespace terravol {
namespace {

TEST(NumberText, ReadsTheNumberABoxBeginsWith)
{
    // A text that begins with no number reads 0, and is told apart from one that reads 0.
    const struct {
        const char *text;
        double value;
        bool isNumber;
    } cases[] = {
        {" 12.5", 12.5, true},    {"-3.5", -3.5, true}, {" .5", 0.5, true}, {"-.5", -0.5, true},
        {"101.5/2", 101.5, true}, {"1.2.3", 1.2, true}, {"0", 0, true},     {"-0.", 0, true},
        {"", 0, false},           {" ", 0, false},      {"/", 0, false},    {".", 0, false},
        {"-", 0, false},          {"abc", 0, false},    {"-.", 0, false},   {"/5", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingNumber(c.text), c.value);
        EXPECT_EQ(leadingNumberIfAny(c.text).has_value(), c.isNumber);
        EXPECT_EQ(leadingNumberIfAny(c.text).value_or(0), c.value);
    }
    EXPECT_TRUE(isBlankText(""));
    EXPECT_TRUE(isBlankText("   "));
    EXPECT_FALSE(isBlankText(" 0"));
}

// No text reads as an infinite or undefined number: more digits than a number holds are no number, an
// exponent is not part of the leading number, and "inf" or "nan" begin with no number.
TEST(NumberText, NoTextReadsAsAnInfiniteNumber)
{
    const std::string nines(400, '9');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const struct {
        std::string text;
        std::optional<double> value;
        bool tooLarge; // more digits than a number holds, which a station name reads as beyond any chainage
    } cases[] = {
        {nines, std::nullopt, true},
        {"-" + nines + ".5", std::nullopt, true},
        {" " + nines + "/2", std::nullopt, true},
        {"1" + std::string(308, '0'), 1e308, false},
        {"1" + std::string(309, '0'), std::nullopt, true},
        {tiny, 0.0, false},
        {"inf", std::nullopt, false},
        {"-inf", std::nullopt, false},
        {"infinity", std::nullopt, false},
        {"nan", std::nullopt, false},
        {"NaN", std::nullopt, false},
        {"1e400", 1.0, false},
        {"-2.5e-400", -2.5, false},
        {"1e5", 1.0, false},
        {"100.125", 100.125, false},
        {"-0.001", -0.001, false},
        {"999999999.999", 999999999.999, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(leadingNumberIfAny(c.text), c.value);
        EXPECT_EQ(leadingNumber(c.text), c.value.value_or(0));
        EXPECT_EQ(readLeadingNumber(c.text).tooLarge, c.tooLarge);
    }
}

TEST(NumberText, WritesSignedAndPlainForms)
{
    const struct {
        double value;
        const char *signedText;
        const char *plainText;
    } cases[] = {
        {12.5, " 12.5", "12.5"},
        {105, " 105", "105"},
        {-3.5, "-3.5", "-3.5"},
        {0.5, " .5", "0.5"},
        {-0.5, "-.5", "-0.5"},
        {0, " 0", "0"},
        {-0.0, " 0", "0"},
        {100.1, " 100.1", "100.1"},
        {1.0 / 3, " .333333333333333", "0.333333333333333"},
        {-2.0 / 3, "-.666666666666667", "-0.666666666666667"},
        {0.1 + 0.2, " .3", "0.3"},
        {1.5e-7, " .00000015", "0.00000015"},
        {1e20, " 100000000000000000000", "100000000000000000000"},
        {123456789012345678.0, " 123456789012346000", "123456789012346000"},
        {9.999999999999998, " 10", "10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plainText);
        EXPECT_EQ(signedText(c.value), c.signedText);
        EXPECT_EQ(plainText(c.value), c.plainText);
    }
    EXPECT_THROW(signedText(std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(plainText(std::nan("")), std::invalid_argument);
}

} // namespace
} // namespace terravol
