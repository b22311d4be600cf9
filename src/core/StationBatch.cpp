#include "core/StationBatch.h"

#include <algorithm>
#include <cmath>

namespace terravol {

double nextBatchMetres(double value, double end, double step)
{
    const double next = value + step;
    return next > end && end + step > next ? end : next;
}

std::optional<double> batchStationCount(double start, double end, double step)
{
    const double largest = std::max(std::fabs(start), std::fabs(end));
    if (largest + step - largest != step)
        return std::nullopt;
    if (start > end)
        return 0.0;
    const double steps = std::floor((end - start) / step);
    // The last step is shortened to reach the end when the steps do not land on it.
    return steps + 1 + (start + steps * step < end ? 1 : 0);
}

} // namespace terravol
