// Exponential variates on a splitmix64 stream by the ziggurat method, where a logarithm would cost
// several times as much. For hot loops that draw one per step.
#pragma once

#include <cmath>
#include <cstdint>

#include "checkpicker/util/ziggurat.h"

namespace checkpicker {

struct ExponentialDensity {
    static constexpr double base = 7.69711747013104972;
    static constexpr double area = 3.949659822581572e-3;
    static double at(double x) { return std::exp(-x); }
    static double below(double height) { return -std::log(height); }
    // Memoryless: the tail is base plus another exponential.
    static double beyond_base(uint64_t &random) { return base - std::log1p(-unit_fraction(splitmix64(random))); }
};

using ExponentialZiggurat = Ziggurat<ExponentialDensity>;

// An exponential with mean 1: exponential(random) for a splitmix64 state `random`.
extern const ExponentialZiggurat exponential;

}  // namespace checkpicker
