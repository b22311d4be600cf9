#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace terravol {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// The magnitude's text without sign, e.g. "0.5" or "120".
std::string magnitudeText(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("数值为无穷大或无定义，无法写出");
    if (value == 0)
        return "0";
    // Scientific form with 14 decimals rounds to 15 significant digits; the decimal point is then placed
    // from the exponent, so no value ever shows an exponent.
    char buffer[32];
    const char *end =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14).ptr;
    const std::string_view text(buffer, end - buffer);
    const auto e = text.find('e');
    std::string digits = std::string(text.substr(0, 1)) + std::string(text.substr(2, e - 2));
    digits.erase(digits.find_last_not_of('0') + 1);
    int exponent = 0;
    const auto exponentText = text.substr(e + 1);
    std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0), exponentText.data() + exponentText.size(),
                    exponent);
    if (exponent < 0)
        return "0." + std::string(-exponent - 1, '0') + digits;
    const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= wholeDigits)
        return digits + std::string(wholeDigits - digits.size(), '0');
    return digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits);
}

} // namespace

double leadingNumber(std::string_view text)
{
    return leadingNumberIfAny(text).value_or(0);
}

std::optional<double> leadingNumberIfAny(std::string_view text)
{
    return readLeadingNumber(text).value;
}

LeadingNumberReading readLeadingNumber(std::string_view text)
{
    std::string compact;
    for (char c : text) {
        if (!isBlank(c))
            compact += c;
    }
    std::size_t start = 0;
    if (!compact.empty() && compact[0] == '+')
        start = 1; // from_chars takes no plus sign
    std::size_t end = !compact.empty() && compact[0] == '-' ? 1 : start;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; end < compact.size(); ++end) {
        const char c = compact[end];
        if (c >= '0' && c <= '9')
            seenDigit = true;
        else if (c == '.' && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    if (!seenDigit)
        return {};
    double value = 0;
    const auto [stop, error] = std::from_chars(compact.data() + start, compact.data() + end, value);
    // More zeros after the point than a number holds read 0, which is as near as a number gets; more digits
    // before it are no number at all.
    if (error == std::errc::result_out_of_range) {
        const std::string_view whole(compact.data() + start, std::min(compact.find('.', start), end) - start);
        if (whole.find_first_not_of("-0") != std::string_view::npos)
            return {std::nullopt, true};
        value = 0.0;
    }
    return {value};
}

bool isBlankText(std::string_view text)
{
    for (char c : text) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

std::string plainText(double value)
{
    const std::string magnitude = magnitudeText(value);
    return value < 0 ? "-" + magnitude : magnitude;
}

std::string signedText(double value)
{
    std::string magnitude = magnitudeText(value);
    if (magnitude.starts_with("0."))
        magnitude.erase(0, 1);
    return (value < 0 ? "-" : " ") + magnitude;
}

} // namespace terravol
