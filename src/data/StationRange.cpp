#include "data/StationRange.h"

namespace terravol {

QVariantList stationsInRangeValues(const StationRange &range)
{
    // A chainage placed from a name may differ in its last bits from the stored one, which the server keeps
    // to the millimetre: the ends reach half a millimetre further.
    constexpr double slack = 0.0005;
    return {range.projectId, range.from - slack, range.to + slack};
}

} // namespace terravol
