// Draws from a decreasing density on [0, inf) by the ziggurat method (Marsaglia and Tsang, 256
// layers of equal area) on a splitmix64 stream: a draw usually costs one random word, a
// multiplication and a comparison. The density's own type gives its shape:
//   - base and area: where the base layer's rectangle ends and the tail starts, and every layer's
//     area (the base layer's holds the tail's too);
//   - at(x): the density, scaled to 1 at 0; below(height): where it falls to `height`;
//   - beyond_base(random): a draw from the tail beyond base.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "checkpicker/util/random.h"

namespace checkpicker {

template <class Density>
class Ziggurat {
   public:
    static constexpr size_t layers = 256;

    Ziggurat() {
        width_[0] = Density::area / Density::at(Density::base);
        width_[1] = Density::base;
        height_[0] = 0;
        height_[1] = Density::at(Density::base);
        for (size_t layer = 1; layer < layers; ++layer) {
            height_[layer + 1] = height_[layer] + Density::area / width_[layer];
            width_[layer + 1] = height_[layer + 1] < 1 ? Density::below(height_[layer + 1]) : 0;
        }
    }

    // A draw, from the splitmix64 state `random`.
    double operator()(uint64_t &random) const {
        const uint64_t bits = splitmix64(random);
        const size_t layer = bits % layers;
        const double x = unit_fraction(bits) * width_[layer];
        // Under the curve whatever the height: all but about one draw in a hundred.
        if (x < width_[layer + 1]) [[likely]]
            return x;
        return beyond_the_core(random, bits);
    }

   private:
    // A draw whose first point fell in the tail or in the wedge of its layer.
    double beyond_the_core(uint64_t &random, uint64_t bits) const {
        while (true) {
            const size_t layer = bits % layers;
            const double x = unit_fraction(bits) * width_[layer];
            if (x < width_[layer + 1]) return x;
            if (layer == 0) return Density::beyond_base(random);
            const double y = height_[layer] + unit_fraction(splitmix64(random)) * (height_[layer + 1] - height_[layer]);
            if (y < Density::at(x)) return x;
            bits = splitmix64(random);
        }
    }

    // Layer i is the rectangle [0, width[i]) x [height[i], height[i + 1]); the base layer also holds
    // the tail beyond width[1].
    std::array<double, layers + 1> width_;
    std::array<double, layers + 1> height_;
};

}  // namespace checkpicker
