// The shots one error generator lands in: a Poisson number of distinct shots out of nshots, every set
// of that size equally likely (every shot when the count reaches nshots). They come in increasing
// order and are taken a chunk at a time, so the shot sampler holds nothing per shot or per error.
//
// The count is never drawn. With Y ~ Gamma(nshots + 1), every shot is taken on its own with
// probability q = min(1, mean / Y), and that is the same distribution: let Y be the (nshots + 1)-th
// arrival time of a Poisson process of rate 1; the earlier arrival times over Y are the order
// statistics of nshots uniforms independent of Y (Renyi), so handing them to the shots in a random
// order and taking the shots whose uniform is at most mean / Y takes exactly those whose arrival came
// by time `mean`: min(Poisson(mean), nshots) shots, every set of a size equally likely. Given q, the
// shots are independent: the taken ones follow each other by geometric steps, and any range of
// shots can be drawn on its own, from a stream of its own.
#pragma once

#include <algorithm>
#include <cstdint>

#include "checkpicker/util/exponential.h"
#include "checkpicker/util/gamma.h"
#include "checkpicker/util/random.h"

namespace checkpicker {

class PoissonShots {
   public:
    // No shots at all: a place for drawn shots to be assigned to.
    PoissonShots() = default;
    // The shots of a generator with the given Poisson mean (positive) out of `nshots` (1 to 2^32 - 1),
    // drawn with `random` (Y, and the seed of the generator's streams).
    PoissonShots(double mean, uint64_t nshots, RandomGenerator &random);
    // The same with Y drawn by `normaliser`, which must draw Gamma(nshots + 1): one serves every
    // generator of a job.
    PoissonShots(double mean, uint64_t nshots, const GammaDraw &normaliser, RandomGenerator &random);

    // The same generator's shots from `first` on, drawn from its stream number `stream` (below 2^32);
    // distinct streams of a generator as drawn never overlap.
    PoissonShots from(uint64_t first, uint64_t stream) const;

    // The next shot to come, or nshots once every shot has come.
    uint64_t shot() const { return shot_; }
    // Calls visit(shot) for each shot before `end` still to come, in increasing order. Inline, as
    // the sampler's inner loop: a draw, a multiplication and an addition per shot.
    template <class Visit>
    void take(uint64_t end, Visit &&visit) {
        end = std::min<uint64_t>(end, nshots_);
        uint64_t random = random_;
        uint64_t shot = shot_;
        for (; shot < end; shot = std::min<uint64_t>(shot + 1 + skipped(random), nshots_)) visit(shot);
        random_ = random;
        shot_ = static_cast<uint32_t>(shot);
    }

   private:
    // The shots skipped before the next taken one: geometric, the whole part of an exponential with
    // mean step_. Clamped where any step leaves every shot behind, so the arithmetic stays in range
    // (a step_ so large that it is infinite included).
    uint64_t skipped(uint64_t &random) const {
        const double skip = exponential(random) * step_;
        return skip < 0x1p32 ? static_cast<uint64_t>(skip) : uint64_t{1} << 32;
    }

    uint64_t random_ = 0;  // splitmix64 state: of the stream in use, or the seed of stream 0
    double step_ = 0;      // the steps are the whole part of exponentials with this mean, 1 / -ln(1 - q)
    uint32_t shot_ = ~uint32_t{0};
    uint32_t nshots_ = ~uint32_t{0};
};

}  // namespace checkpicker
