#include "core/StationBatch.h"

namespace terravol {

double NextBatchMetres(double value, double end, double step)
{
    const double next = value + step;
    return next > end && end + step > next ? end : next;
}

} // namespace terravol
