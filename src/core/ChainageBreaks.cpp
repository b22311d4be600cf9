/*
 * Adds up actual chainages row by row; the first faulty row ends the run and discards what was
 * gathered.
 */
#include "core/ChainageBreaks.h"

#include "core/StationName.h"

namespace terravol {

BreakChain breakChainages(const std::vector<BreakNames> &rows)
{
    BreakChain chain;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string name1 = rows[i].stationName1;
        if (i == 0) {
            chain.chainages.push_back(StaNameToMeter(name1));
            continue;
        }
        std::string previousName2 = rows[i - 1].stationName2;
        if (StaNamePrefix(name1) != StaNamePrefix(previousName2))
            return {{}, BreakChainFault{BreakChainFault::Kind::PrefixMismatch, i}};
        const double distance = StaNameToMeter(name1) - StaNameToMeter(previousName2);
        if (distance < 0)
            return {{}, BreakChainFault{BreakChainFault::Kind::NegativeSegment, i}};
        // With 1000 so far, a previous after-break name at 200 m and this name at 350 m give 1150;
        // a zero distance repeats the previous chainage.
        chain.chainages.push_back(chain.chainages.back() + distance);
    }
    return chain;
}

} // namespace terravol
