#include "core/SubAreaShares.h"

namespace terravol {

ShareSums sumShares(const std::vector<ClassShare> &shares)
{
    ShareSums sums;
    for (const ClassShare &share : shares)
        (share.cut ? sums.cut : sums.fill) += share.percentage;
    return sums;
}

// Stored sub-areas were always computed in this order of factors, so the same figures come out again.
SubAreaValue shareOf(const ClassShare &share, double fill, double cut)
{
    return {share.percentage * 0.01, share.percentage * (share.cut ? cut : fill) * 0.01};
}

} // namespace terravol
