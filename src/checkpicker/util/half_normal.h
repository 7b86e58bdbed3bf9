// The size of a standard normal, |N(0, 1)|, on a splitmix64 stream by the ziggurat method: about one
// random word per draw, where a rejection from exponentials takes nearly three.
#pragma once

#include <cmath>
#include <cstdint>

#include "checkpicker/util/exponential.h"
#include "checkpicker/util/ziggurat.h"

namespace checkpicker {

struct HalfNormalDensity {
    static constexpr double base = 3.6541528853610088;
    static constexpr double area = 4.928673233974658e-3;
    static double at(double x) { return std::exp(-0.5 * x * x); }
    static double below(double height) { return std::sqrt(-2 * std::log(height)); }
    // Marsaglia's tail: base + E1 / base, kept when a second exponential E2 reaches (E1 / base)^2 / 2.
    static double beyond_base(uint64_t &random) {
        while (true) {
            const double x = exponential(random) / base;
            if (2 * exponential(random) >= x * x) return base + x;
        }
    }
};

// |N(0, 1)|: half_normal(random) for a splitmix64 state `random`.
extern const Ziggurat<HalfNormalDensity> half_normal;

}  // namespace checkpicker
