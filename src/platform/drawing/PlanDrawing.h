#pragma once

#include <vector>

#include "core/DrawingPlan.h"

namespace terravol {

class DrawingSpace;
class Entity;

// Adds the planned entities to `space` in order, with the properties each one sets, and returns them in
// the same order. Throws DrawingError at the first entity the drawing refuses (the ones before it stay).
std::vector<Entity *> drawPlan(DrawingSpace &space, const DrawingPlan &plan);

} // namespace terravol
