// Gamma variates of one shape on a splitmix64 stream, for hot loops that draw many of them: the
// shape's constants are worked out once, and the normal each draw needs comes from the half-normal
// ziggurat rather than from a logarithm and a square root.
#pragma once

#include <cstdint>

namespace checkpicker {

class GammaDraw {
   public:
    // The shape must be finite and at least 1 (else a fatal error).
    explicit GammaDraw(double shape);

    // A Gamma-distributed value with the shape and scale 1, drawn from the splitmix64 state `random`.
    double operator()(uint64_t &random) const;

   private:
    double d_;        // Marsaglia and Tsang's shape - 1/3
    double c_;        // and 1 / sqrt(9 d)
    double squeeze_;  // c^2 / 12, the scale of the acceptance test's squeeze
};

}  // namespace checkpicker
