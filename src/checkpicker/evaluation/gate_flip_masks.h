// The flip masks of every generator of noise that keeps the gate order, formed gate by gate from the
// rows of one sweep instead of from letters recorded on every wire.
#pragma once

#include "checkpicker/evaluation/flip_masks.h"
#include "checkpicker/evaluation/gate_noise.h"
#include "checkpicker/evaluation/gate_sweep.h"

namespace checkpicker {

// Generator i of the masks is generator i of the expansion. The check masks hold the sweep's check
// columns (at least one word), the logical masks every logical column at its place in the sweep's
// rows, check bits cleared. Check touches are formed only `with_touches`.
FlipMasks gate_flip_masks(const GateSweep &sweep, const GateNoise &noise, bool with_touches);

}  // namespace checkpicker
