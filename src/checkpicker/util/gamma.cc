#include "checkpicker/util/gamma.h"

#include <bit>
#include <cmath>
#include <string>

#include "checkpicker/util/errors.h"
#include "checkpicker/util/exponential.h"
#include "checkpicker/util/random.h"

namespace checkpicker {

namespace {

// The top 53 bits of a word as a fraction in [0, 1).
double fraction(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

// The size of a standard normal: an exponential E1 kept when a second one E2 reaches (E1 - 1)^2 / 2,
// as exp(-x^2 / 2) = exp(1/2 - x) exp(-(x - 1)^2 / 2). Three draws in four are kept.
double half_normal(uint64_t &random) {
    while (true) {
        const double x = exponential(random);
        const double excess = x - 1;
        if (2 * exponential(random) >= excess * excess) return x;
    }
}

}  // namespace

GammaDraw::GammaDraw(double shape) {
    if (!(shape >= 1) || !std::isfinite(shape)) {
        throw FatalError("Gamma shape " + std::to_string(shape) + " is not finite and at least 1");
    }
    d_ = shape - 1.0 / 3;
    c_ = 1 / std::sqrt(9 * d_);
}

double GammaDraw::operator()(uint64_t &random) const {
    // Marsaglia and Tsang: d (1 + c x)^3 for a normal x, kept with the probability that makes it
    // exact; about one normal per draw whatever the shape. With w = (1 + c x)^3 - 1 the test is
    // written without the cancellation that 1 - v + log v suffers for huge shapes.
    while (true) {
        // One word gives the uniform (its top bits) and the normal's sign (its lowest bit).
        const uint64_t bits = splitmix64(random);
        // The sign by a bit flip rather than a branch, which would miss every other draw.
        const double x = std::bit_cast<double>(std::bit_cast<uint64_t>(half_normal(random)) ^ ((~bits & 1) << 63));
        const double cx = c_ * x;
        if (cx <= -1) {
            continue;
        }
        const double w = cx * (3 + cx * (3 + cx));
        const double u = fraction(bits);
        if (u < 1 - 0.0331 * (x * x) * (x * x) || std::log(u) < 0.5 * x * x + d_ * (std::log1p(w) - w)) {
            return d_ * (1 + w);
        }
    }
}

}  // namespace checkpicker
