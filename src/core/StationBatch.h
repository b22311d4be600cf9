#pragma once

#include <optional>

namespace terravol {

// The metres after `value` in a batch of stations that runs to `end` every `step` metres: value + step, except
// that a value passing the end by less than a step becomes the end, so that the end station is always written.
// A batch takes values while they are not beyond the end.
double nextBatchMetres(double value, double end, double step);

// How many stations a batch from start to end every step metres makes, the end station among them; none when
// the batch's chainages are too large for the step to be added exactly (at 1e16 m one more metre is the same
// number, and such a batch would never end).
std::optional<double> batchStationCount(double start, double end, double step);

} // namespace terravol
