#include "core/StationName.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/NumberText.h"

namespace terravol {

namespace {

void toUpper(std::string &text)
{
    // Byte-wise on ASCII letters only, so UTF-8 sequences pass through untouched.
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

// Full-width forms (U+FF01 to U+FF5E) and the ideographic space (U+3000), as a Chinese input method types
// them, are the ASCII characters they stand for: their compatibility forms.
void plainWidth(std::string &text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        if (i + 2 < text.size() && byte(i) == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) {
            plain.push_back(' ');
            i += 2;
            continue;
        }
        if (i + 2 < text.size() && byte(i) == 0xEF && (byte(i + 1) & 0xC0) == 0x80 && (byte(i + 2) & 0xC0) == 0x80) {
            const unsigned codePoint = 0xF000 | (byte(i + 1) & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
            if (codePoint >= 0xFF01 && codePoint <= 0xFF5E) {
                plain.push_back(static_cast<char>(codePoint - 0xFF00 + 0x20));
                i += 2;
                continue;
            }
        }
        plain.push_back(text[i]);
    }
    text = std::move(plain);
}

void normalise(std::string &name)
{
    plainWidth(name);
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        name.clear();
        return;
    }
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    toUpper(name);
}

std::string_view prefixOf(std::string_view name)
{
    const auto k = name.find('K');
    return k == std::string_view::npos ? std::string_view() : name.substr(0, k + 1);
}

// A part of a name as a number; more digits than a number holds are as far as a number reaches.
double namePart(std::string_view text)
{
    const LeadingNumberReading reading = readLeadingNumber(text);
    return reading.tooLarge ? HUGE_VAL : reading.value.value_or(0);
}

double nominalChainage(std::string_view name)
{
    const auto k = name.find('K');
    if (k == std::string_view::npos)
        return -1;
    const auto plus = name.find('+');
    if (plus == std::string_view::npos)
        return namePart(name.substr(k + 1)) * 1000;
    if (plus < k)
        return 0;
    return namePart(name.substr(k + 1, plus - k - 1)) * 1000 + namePart(name.substr(plus + 1));
}

void incrementDecimal(std::string &digits)
{
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return;
        }
        *digit = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The digits of `magnitude` counted in hundredths. Rounds the shortest decimal text that reads back as
// `magnitude`, so 1.005 typed by the user becomes 1.01 although the nearest double lies just below it.
std::string hundredthsOf(double magnitude)
{
    char buffer[512]; // the longest fixed-notation double has 327 characters
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed).ptr;
    const std::string_view text(buffer, end - buffer);
    const auto point = text.find('.');
    std::string digits(text.substr(0, point));
    std::string fraction(point == std::string_view::npos ? std::string_view() : text.substr(point + 1));
    fraction.resize(3, '0');
    digits += fraction.substr(0, 2);
    if (fraction[2] >= '5')
        incrementDecimal(digits);
    return digits;
}

bool isZero(std::string_view digits)
{
    return digits.find_first_not_of("0.") == std::string_view::npos;
}

std::string signedPadded(std::string_view digits, std::size_t width, bool negative)
{
    const auto first = digits.find_first_not_of('0');
    std::string text(first == std::string_view::npos ? std::string_view() : digits.substr(first));
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return negative ? "-" + text : text;
}

// A chainage too large to be a number places no station.
double placeable(double chainage)
{
    return std::isfinite(chainage) ? chainage : -1;
}

const BreakRow *measuringRow(const std::vector<BreakRow> &rows, std::string_view prefix)
{
    // Rows whose after-break name has no "K" open no numbering, so no name is measured from them.
    const BreakRow *last = nullptr;
    for (const BreakRow &row : rows) {
        std::string upper = row.stationName2;
        plainWidth(upper);
        toUpper(upper);
        const std::string_view rowPrefix = prefixOf(upper);
        if (rowPrefix.empty())
            continue;
        if (rowPrefix == prefix)
            return &row;
        last = &row;
    }
    return last;
}

} // namespace

double StaNameToMeter(std::string &name)
{
    normalise(name);
    return nominalChainage(name);
}

std::string MeterToStaName(const std::string &prefix, double metres)
{
    if (!std::isfinite(metres))
        throw std::invalid_argument("桩号里程不是有限数值");
    // Rounding before the split keeps 999.999 m from becoming kilometre 0 plus 1000.00 m.
    std::string hundredths = hundredthsOf(std::fabs(metres));
    constexpr std::size_t restDigits = 5; // three metre digits and two decimals
    if (hundredths.size() <= restDigits)
        hundredths.insert(0, restDigits + 1 - hundredths.size(), '0');
    const std::string_view all(hundredths);
    const std::string_view kilometres = all.substr(0, all.size() - restDigits);
    const std::string rest =
        std::string(all.substr(all.size() - restDigits, 3)) + "." + std::string(all.substr(all.size() - 2));
    const bool negative = metres < 0;
    return prefix + signedPadded(kilometres, 4, negative && !isZero(kilometres)) + "+"
           + (negative && !isZero(rest) ? "-" : "") + rest;
}

std::string StaNamePrefix(std::string &name)
{
    normalise(name);
    return std::string(prefixOf(name));
}

double StaNameToStation(std::string &name, BreakRowSource &breaks, const CriticalMessage &showCritical)
{
    normalise(name);
    if (name.starts_with('K'))
        return placeable(nominalChainage(name));
    if (prefixOf(name).empty())
        return -1;
    // Unreadable break rows leave the name without a row to measure from, as in a project without breaks.
    std::vector<BreakRow> rows;
    if (!breaks.readBreakRows(rows))
        return -1;
    const BreakRow *row = measuringRow(rows, prefixOf(name));
    if (!row)
        return -1;
    std::string rowName = row->stationName2;
    const double distance = nominalChainage(name) - StaNameToMeter(rowName);
    if (distance < 0) {
        showCritical(" 桩号:" + name + " 有误! 请与断链表核对检查");
        return -1;
    }
    return placeable(row->station + distance);
}

} // namespace terravol
