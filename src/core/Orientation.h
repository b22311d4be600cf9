#pragma once

#include "core/PlaneGeometry.h"

namespace terravol {

// Twice the signed area of the triangle a, b, c: positive when c lies to the left of a -> b, negative to its
// right, zero on the line. The value is rounded, but its sign, and whether it is zero, are exact, so that
// decisions taken from it never contradict each other. Throws GeometryError when it overflows.
double orientation(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c);

} // namespace terravol
