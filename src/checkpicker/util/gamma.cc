#include "checkpicker/util/gamma.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "checkpicker/util/errors.h"
#include "checkpicker/util/half_normal.h"
#include "checkpicker/util/random.h"

namespace checkpicker {

GammaDraw::GammaDraw(double shape) {
    if (!(shape >= 1) || !std::isfinite(shape)) {
        throw FatalError("Gamma shape " + std::to_string(shape) + " is not finite and at least 1");
    }
    d_ = shape - 1.0 / 3;
    c_ = 1 / std::sqrt(9 * d_);
    squeeze_ = c_ * c_ / 12;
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
        const double u = unit_fraction(bits);
        // The test is log u < g = x^2 / 2 + d (log(1 + w) - w). The squeeze before it settles all but
        // a few draws in a million at the sampler's shapes without a logarithm: log u <= u - 1, and
        // g = -3 d h(cx) with h(s) = s - s^2 / 2 + s^3 / 3 - log(1 + s), whose derivative s^3 / (1 + s)
        // bounds it by s^4 / (4 (1 + min(s, 0))), so g >= -c^2 x^4 / (12 (1 + min(cx, 0))).
        const bool squeezed = (1 - u) * (1 + std::min(cx, 0.0)) > squeeze_ * ((x * x) * (x * x));
        if (squeezed || std::log(u) < 0.5 * x * x + d_ * (std::log1p(w) - w)) {
            return d_ * (1 + w);
        }
    }
}

}  // namespace checkpicker
