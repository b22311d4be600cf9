#pragma once

namespace terravol {

// The metres after `value` in a batch of stations that runs to `end` every `step` metres: value + step, except
// that a value passing the end by less than a step becomes the end, so that the end station is always written.
// A batch takes values while they are not beyond the end.
double NextBatchMetres(double value, double end, double step);

} // namespace terravol
