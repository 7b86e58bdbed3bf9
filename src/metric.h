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

// The metric's value for a filled coverage: the check's energy.
double energy(const Metric &metric, const Coverage &coverage);

}  // namespace checkpicker
