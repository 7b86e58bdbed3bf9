// Exponential variates on a splitmix64 stream by the ziggurat method (Marsaglia and Tsang, 256 layers
// of equal area): a draw usually costs one random word, a multiplication and a comparison, where a
// logarithm would cost several times that. For hot loops that draw one per step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "checkpicker/util/random.h"

namespace checkpicker {

class ExponentialZiggurat {
   public:
    static constexpr size_t layers = 256;

    ExponentialZiggurat();

    // An exponential with mean 1, drawn from the splitmix64 state `random`.
    double operator()(uint64_t &random) const {
        const uint64_t bits = splitmix64(random);
        const size_t layer = bits % layers;
        const double x = fraction(bits) * width_[layer];
        // Under the curve whatever the height: all but about one draw in a hundred.
        if (x < width_[layer + 1]) [[likely]]
            return x;
        return beyond_the_core(random, bits);
    }

   private:
    // The top 53 bits of a word as a fraction in [0, 1).
    static double fraction(uint64_t bits) { return static_cast<double>(static_cast<int64_t>(bits >> 11)) * 0x1p-53; }
    // A draw whose first point fell in the tail or in the wedge of its layer.
    double beyond_the_core(uint64_t &random, uint64_t bits) const;

    // Layer i is the rectangle [0, width[i]) x [height[i], height[i + 1]); the base layer also holds
    // the tail beyond width[1].
    std::array<double, layers + 1> width_;
    std::array<double, layers + 1> height_;
};

extern const ExponentialZiggurat exponential;

}  // namespace checkpicker
