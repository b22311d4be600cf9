/*
 * Builds text entities with an unset style and formats numbers for the sheets.
 */
#include "core/DrawingPlan.h"

#include <charconv>

namespace terravol {

PlanText leftText(std::string text, PlanePoint insertion, double height)
{
    return PlanText{std::move(text), insertion, height, kAlignmentLeft, {}, {}};
}

PlanText centredText(std::string text, PlanePoint centre, double height)
{
    return PlanText{std::move(text), centre, height, kAlignmentMiddleCenter, centre, {}};
}

std::string twoDecimals(double value)
{
    // Room for the widest finite double in fixed notation.
    char buffer[400];
    // to_chars ignores the C locale, so the decimal mark is a point; it writes no terminator,
    // hence the end at result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

} // namespace terravol
