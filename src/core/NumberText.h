#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace terravol {

// The number a text begins with: a sign, digits and at most one decimal point, blanks anywhere skipped;
// anything else ends the number (so "1e400" reads 1), and a text that does not start with a number reads as
// 0. This is how a typed box or a part of a station name is read.
double leadingNumber(std::string_view text);

// The same number, or none when the text does not begin with one (blank, or "-", "." or a letter first, as in
// "inf" and "nan"), or begins with more digits than a number holds: a text without a usable number is told
// apart from one that reads 0, and no text ever reads as an infinite number.
std::optional<double> leadingNumberIfAny(std::string_view text);

// The leading number as the two above read it, and whether the text began with more digits than a number
// holds: a station name that far along places no station, where a name without a number is at 0.
struct LeadingNumberReading {
    std::optional<double> value;
    bool tooLarge = false;
};
LeadingNumberReading readLeadingNumber(std::string_view text);

// What a box or a grid shows for a stored value that is no finite number (written by another program or an
// older build): plainly not a number, and typed over like any other.
inline constexpr const char *UnusableNumberText = "无效数值";

// Whether a text holds nothing but the blanks that leadingNumber skips: a box holding only blanks is empty.
bool isBlankText(std::string_view text);

// The decimal text of a number, at most 15 significant digits and never an exponent, with "-" in front of
// a negative number: 0.5 gives "0.5". Throws std::invalid_argument for an infinite or undefined number.
std::string plainText(double value);

// The form in which the trapezoid boxes show their figures: a blank in front of a number that is not
// negative, "-" in front of a negative one, and no 0 before the decimal point: 12.5 gives " 12.5", 0.5 gives
// " .5" and -0.5 gives "-.5". Throws std::invalid_argument for an infinite or undefined number.
std::string signedText(double value);

} // namespace terravol
