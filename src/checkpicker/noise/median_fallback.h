// Channels for gates that a noise model leaves without one: the median of the channels it gives.
#pragma once

#include <optional>
#include <vector>

#include "checkpicker/noise/noise_model.h"

namespace checkpicker {

// The median of a list (sorted ascending, a not-a-number after every number; the mean of the two
// middle values for an even count), kept only when strictly positive. An empty list has none.
std::optional<double> retained_median(std::vector<double> values);

// The channel of gates without a key of their own: per letter pair, the median over all keys of
// the key's summed rate for that pair. Pairs come in ascending order, so every gate sees one order.
std::vector<GateWiseTerm> gate_wise_fallback(const GateWise &model);

}  // namespace checkpicker
