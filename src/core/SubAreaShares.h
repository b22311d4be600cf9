#pragma once

#include <vector>

namespace terravol {

// A soil/rock class taking part in an area run: the share, in percent, that it has of a station's fill area,
// or of its cut area for a cut class.
struct ClassShare {
    long long areaTypeId = 0;
    bool cut = false;
    double percentage = 0;
};

// The percentages of the fill classes and of the cut classes added up. A run expects each sum to be exactly
// 100; classes of one kind only leave the other sum at 0.
struct ShareSums {
    double fill = 0;
    double cut = 0;
    bool complete() const { return fill == 100 && cut == 100; }
};
ShareSums sumShares(const std::vector<ClassShare> &shares);

// What a class is given of a station's areas: its ratio as a fraction (0.6 for 60 %) and its sub-area in
// square metres, the percentage of the fill or of the cut.
struct SubAreaValue {
    double ratio = 0;
    double subArea = 0;
};
SubAreaValue shareOf(const ClassShare &share, double fill, double cut);

} // namespace terravol
