/*
 * Turns the chosen metric into an energy by visiting the variant and reading the matching figure
 * from a filled coverage.
 */
#include "checkpicker/evaluation/metric.h"

#include <cmath>

#include "checkpicker/evaluation/check_coverage.h"

namespace checkpicker {

namespace {

// Value and rank coincide for every metric but gamma.
Energy ranked_by_value(double value) { return {value, value}; }

}  // namespace

Energy energy(const Metric &metric, const Coverage &coverage) {
    struct Compute {
        const Coverage &coverage;
        Energy operator()(const LogicalErrorRate &kind) const {
            // Only the second member of the returned pair becomes the energy.
            return ranked_by_value(coverage.approximate_psr_ler(kind.nshots).second);
        }
        Energy operator()(const Gamma &) const {
            const double log_gamma = coverage.log_gamma_apx();
            // Exponentiating the logarithm rebuilds gamma, while the logarithm itself serves as
            // the rank.
            return {std::exp(log_gamma), log_gamma};
        }
        Energy operator()(const BalancedGamma &) const { return ranked_by_value(coverage.balanced_gamma_apx()); }
    };
    return std::visit(Compute{coverage}, metric);
}

}  // namespace checkpicker
