#include <gtest/gtest.h>

#include "core/StationBatch.h"

namespace terravol {
namespace {

// A batch always reaches its end station, and one whose chainages are too large for its step to be added
// exactly has no count: stepping it would never end.
TEST(StationBatch, CountsTheStationsABatchMakes)
{
    const struct {
        double start, end, step;
        std::optional<double> count;
    } cases[] = {
        {0, 1000, 20, 51},
        {0, 1000, 30, 35},
        {2000, 2000, 5, 1},
        {3000, 2000, 5, 0},
        {0, 2e6, 20, 100001},
        {5, 25, 10, 3},
        {1e16, 1e16, 1, std::nullopt},
        {0, 1e16, 1, std::nullopt},
        {-1e17, 0, 1, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end << " every " << c.step);
        EXPECT_EQ(batchStationCount(c.start, c.end, c.step), c.count);
        if (!c.count)
            continue;
        int walked = 0;
        for (double value = c.start; value <= c.end; value = nextBatchMetres(value, c.end, c.step))
            ++walked;
        EXPECT_EQ(walked, *c.count);
    }
}

} // namespace
} // namespace terravol
