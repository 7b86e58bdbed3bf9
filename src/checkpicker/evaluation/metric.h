// The figure of merit a caller chooses; its value is a check's energy, smaller being better.
#pragma once

#include <cstdint>
#include <variant>

namespace checkpicker {

// The sampled logical error rate among accepted shots.
struct LogicalErrorRate {
    uint64_t nshots;
};
struct Gamma {};
struct BalancedGamma {};

using Metric = std::variant<LogicalErrorRate, Gamma, BalancedGamma>;

class Coverage;

// A check's energy: the metric's value, and the number that candidates are ranked by. The rank is
// the value itself, except for gamma: there it is the logarithm, 2 × the total undetected logical
// rate, which keeps candidates apart where gamma overflows to infinity.
struct Energy {
    double value;
    double rank;
};

// The metric's energy for a filled coverage.
Energy energy(const Metric &metric, const Coverage &coverage);

}  // namespace checkpicker
