#pragma once

#include <functional>
#include <string>
#include <vector>

namespace terravol {

// Names such as "K12+345.67": a prefix up to the first "K", kilometres, "+", metres. Texts are UTF-8. A name
// is read as it was typed: full-width characters and the ideographic space count as their plain forms, so
// "K１+０２０" is K1+020; normalising writes them so.

// Nominal chainage in metres (kilometres x 1000 + metres), -1 for a name without "K". Normalises `name`.
double StaNameToMeter(std::string &name);

// Canonical form: the prefix, kilometres as "0000", "+", metres as "000.00".
std::string MeterToStaName(const std::string &prefix, double metres);

// The normalised name up to and including its first "K"; empty without "K". Normalises `name`.
std::string StaNamePrefix(std::string &name);

// One row of the project's chainage break table, as far as placing a name needs it.
struct BreakRow {
    std::string stationName2; // the break point's name in the numbering the break opens, as stored
    double station = 0;       // the break point's actual chainage
};

// The break rows of the current project, implemented by the database layer.
class BreakRowSource {
public:
    virtual ~BreakRowSource() = default;
    // Fills `rows` ordered by STATION_NAME2 in the database's text order; false when they could not be read.
    virtual bool readBreakRows(std::vector<BreakRow> &rows) = 0;
};

// Shows a message with the critical icon and an OK button.
using CriticalMessage = std::function<void(const std::string &text)>;

// Actual chainage along the road, or -1 for a name that cannot be placed (also one whose chainage is too
// large to be a number). Normalises `name`. Reads the break rows only for a name that does not begin with
// "K"; a name lying before the break point that opens its numbering is reported through `showCritical`.
double StaNameToStation(std::string &name, BreakRowSource &breaks, const CriticalMessage &showCritical);

} // namespace terravol
