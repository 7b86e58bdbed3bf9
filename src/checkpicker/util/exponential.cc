#include "checkpicker/util/exponential.h"

#include <cmath>

namespace checkpicker {

namespace {

// Where the base layer's rectangle ends and the tail starts, and every layer's area.
constexpr double base = 7.69711747013104972;
constexpr double area = 3.949659822581572e-3;

}  // namespace

ExponentialZiggurat::ExponentialZiggurat() {
    width_[0] = area / std::exp(-base);
    width_[1] = base;
    height_[0] = 0;
    height_[1] = std::exp(-base);
    for (size_t layer = 1; layer < layers; ++layer) {
        height_[layer + 1] = height_[layer] + area / width_[layer];
        width_[layer + 1] = height_[layer + 1] < 1 ? -std::log(height_[layer + 1]) : 0;
    }
}

double ExponentialZiggurat::beyond_the_core(uint64_t &random, uint64_t bits) const {
    while (true) {
        const size_t layer = bits % layers;
        const double x = fraction(bits) * width_[layer];
        if (x < width_[layer + 1]) return x;
        if (layer == 0) return base - std::log1p(-fraction(splitmix64(random)));  // the tail, memoryless
        const double y = height_[layer] + fraction(splitmix64(random)) * (height_[layer + 1] - height_[layer]);
        if (y < std::exp(-x)) return x;
        bits = splitmix64(random);
    }
}

const ExponentialZiggurat exponential;

}  // namespace checkpicker
