#include "checkpicker/evaluation/poisson_shots.h"

#include <cmath>
#include <string>

#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

// Streams start this far apart in the splitmix64 sequence (2^32 of its steps), so that none runs
// into the next: a stream draws about one word per shot, and fewer than 2^32 shots.
constexpr uint64_t stream_spacing = 0x9E3779B97F4A7C15ull << 32;

}  // namespace

PoissonShots::PoissonShots(double mean, uint64_t nshots, RandomGenerator &random) {
    if (nshots == 0 || nshots >= (uint64_t{1} << 32)) {
        throw FatalError("cannot scatter errors over " + std::to_string(nshots) + " shots");
    }
    if (!(mean > 0)) {
        throw FatalError("cannot scatter errors with a mean of " + std::to_string(mean));
    }
    const double taken = mean / gamma(random, static_cast<double>(nshots) + 1);
    // An exponential clock passes whole shots at the rate -ln(1 - q) between taken ones.
    step_ = taken < 1 ? -1 / std::log1p(-taken) : 0;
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
