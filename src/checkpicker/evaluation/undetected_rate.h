// The total rate of the generators that flip a logical observable and no check, judged gate by gate
// in one sweep: nothing is recorded per wire or per generator.
#pragma once

#include "checkpicker/evaluation/gate_noise.h"
#include "checkpicker/evaluation/gate_sweep.h"

namespace checkpicker {

// The sum of those rates. The ranges' sums are added in range order, so the result does not depend
// on the number of workers. Where a model puts every letter pair on every two-qubit gate at one
// rate, the pairs are counted and the count times the rate is added once.
double undetected_logical_rate(const GateSweep &sweep, const GateNoise &noise);

}  // namespace checkpicker
