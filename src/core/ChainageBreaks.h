#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace terravol {

// One chainage break as stored: the break point's name in the numbering before the break and its name in
// the numbering the break opens.
struct BreakNames {
    std::string stationName1;
    std::string stationName2;
};

// Where a chain of breaks cannot be computed: the row whose before-break name does not carry the prefix of
// the previous row's after-break name, or lies before that name.
struct BreakChainFault {
    enum class Kind { PrefixMismatch, NegativeSegment };
    Kind kind;
    std::size_t row;
};

// The actual chainage of every break point, or the first fault of the chain (and no chainage at all).
struct BreakChain {
    std::vector<double> chainages;
    std::optional<BreakChainFault> fault;
};

// Rows in STATION_NAME2 order. The first break point lies at the nominal chainage of its before-break name;
// each later one lies beyond the previous by the distance from the previous row's after-break name to its
// own before-break name, which must belong to the numbering that the previous row opened.
BreakChain breakChainages(const std::vector<BreakNames> &rows);

} // namespace terravol
