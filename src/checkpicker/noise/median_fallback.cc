/*
 * Supplies median-based channels for gates that have none of their own. retained_median sorts the
 * values, takes the middle one (or the mean of the middle two), and keeps it only when it is
 * positive. gate_wise_fallback applies this per letter pair, over the rate each key sums for that
 * pair.
 */
#include "checkpicker/noise/median_fallback.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace checkpicker {

std::optional<double> retained_median(std::vector<double> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    // A strict weak order even with not-a-numbers (plain less-than is not one), which go last.
    std::sort(values.begin(), values.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const size_t n = values.size();
    // Five values 0, 0, 0.01, 0.02, 0.04 give 0.01; four values give the mean of the middle two.
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) * 0.5;
    // Zero, negative and NaN medians all fail this test, so no term is kept for them.
    if (median > 0.0) {
        return median;
    }
    return std::nullopt;
}

std::vector<GateWiseTerm> gate_wise_fallback(const GateWise &model) {
    std::set<LetterPair> pairs;
    for (const auto &[key, terms] : model.channels) {
        for (const GateWiseTerm &term : terms) {
            pairs.insert(term.letters);
        }
    }
    std::vector<GateWiseTerm> channel;
    for (const LetterPair &pair : pairs) {
        std::vector<double> values;
        // A key without the pair contributes 0, which pulls the median down.
        for (const auto &[key, terms] : model.channels) {
            double sum = 0.0;
            for (const GateWiseTerm &term : terms) {
                if (term.letters == pair) {
                    sum += term.rate;
                }
            }
            values.push_back(sum);
        }
        if (std::optional<double> median = retained_median(std::move(values))) {
            channel.push_back({pair, *median});
        }
    }
    return channel;
}

}  // namespace checkpicker
