#pragma once

#include <vector>

namespace terravol {

// The role of a point on its line (POINT_TYPE_ID). Lines typed by hand carry only Ordinary and Centre; the
// trapezoid generators write all six, and the next period's generation relies on them.
enum class PointType : int {
    Ordinary = 0,
    Centre = 1,    // at offset 0
    LeftInner = 2, // left toe of a generated ground line, left shoulder of a design line, left edge of a fill top
    RightInner = 3,
    LeftOuter = 4, // 2 m beyond the left toe on a ground line, the left toe on a design line, the previous
                   // period's left edge on a construction line
    RightOuter = 5,
};

// One point of a cross-section line as a DBHDM_POINT row holds it, without its own key and its line's.
struct HdmPointRow {
    int orderId = 0;                           // ORDER_ID: only the order along the line matters
    PointType pointType = PointType::Ordinary; // POINT_TYPE_ID
    double distance = 0;                       // DISTANCE: signed offset in metres, negative to the left
    double elevation = 0;                      // ELEVATION
    double delta = 0;                          // DELTA: elevation minus the centre elevation, where derived
    bool operator==(const HdmPointRow &) const = default;
};

using HdmPointRows = std::vector<HdmPointRow>;

} // namespace terravol
