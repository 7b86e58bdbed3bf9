#include "checkpicker/evaluation/poisson_shots.h"

#include <cmath>
#include <string>

#include "checkpicker/util/errors.h"
#include "checkpicker/util/gamma.h"

namespace checkpicker {

namespace {

// Streams start this far apart in the splitmix64 sequence (2^32 of its steps), so that none runs
// into the next: a stream draws about one word per shot, and fewer than 2^32 shots.
constexpr uint64_t stream_spacing = 0x9E3779B97F4A7C15ull << 32;

// -ln(1 - q) for q in [0, 1). Below 2^-8 its series to q^7 / 7 is within an ulp (the rest is under
// 2^-58 of the sum), and costs a fraction of a logarithm: most generators' q is tiny. The terms go
// in pairs (Estrin's scheme), whose products do not wait on each other.
double minus_log_complement(double q) {
    if (q >= 0x1p-8) return -std::log1p(-q);
    const double q2 = q * q;
    return q + q2 * ((1.0 / 2 + q * (1.0 / 3)) + q2 * ((1.0 / 4 + q * (1.0 / 5)) + q2 * (1.0 / 6 + q * (1.0 / 7))));
}

}  // namespace

PoissonShots::PoissonShots(double mean, uint64_t nshots, RandomGenerator &random)
    : PoissonShots(mean, nshots, GammaDraw(static_cast<double>(nshots) + 1), random) {}

PoissonShots::PoissonShots(double mean, uint64_t nshots, const GammaDraw &normaliser, RandomGenerator &random) {
    if (nshots == 0 || nshots >= (uint64_t{1} << 32)) {
        throw FatalError("cannot scatter errors over " + std::to_string(nshots) + " shots");
    }
    if (!(mean > 0)) {
        throw FatalError("cannot scatter errors with a mean of " + std::to_string(mean));
    }
    uint64_t normaliser_stream = random();
    const double taken = mean / normaliser(normaliser_stream);
    // An exponential clock passes whole shots at the rate -ln(1 - q) between taken ones.
    step_ = taken < 1 ? 1 / minus_log_complement(taken) : 0;
    random_ = random();
    nshots_ = static_cast<uint32_t>(nshots);
    shot_ = static_cast<uint32_t>(std::min<uint64_t>(skipped(random_), nshots));
}

PoissonShots PoissonShots::from(uint64_t first, uint64_t stream) const {
    PoissonShots shots = *this;
    shots.random_ = random_ + stream * stream_spacing;
    shots.shot_ = static_cast<uint32_t>(std::min<uint64_t>(first + shots.skipped(shots.random_), nshots_));
    return shots;
}

}  // namespace checkpicker
