/*
 * Turns a chosen metric into an energy by visiting the variant and calling the matching Coverage
 * method; for LogicalErrorRate, only the second element of the sampled pair is used.
 */
#include "src/metric.h"

#include "src/coverage.h"

namespace checkpicker {

double energy(const Metric &metric, const Coverage &coverage) {
    struct Energy {
        const Coverage &coverage;
        double operator()(const LogicalErrorRate &kind) const { return coverage.approximate_psr_ler(kind.nshots).second; }
        double operator()(const Gamma &) const { return coverage.gamma_apx(); }
        double operator()(const BalancedGamma &) const { return coverage.balanced_gamma_apx(); }
    };
    return std::visit(Energy{coverage}, metric);
}

}  // namespace checkpicker
