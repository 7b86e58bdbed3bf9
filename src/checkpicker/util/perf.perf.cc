// The perf binary's entry point: runs every registered case, or those whose names contain one of
// the arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "checkpicker/util/perf.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker::perf {

void report(const std::string &what, const std::function<void()> &body, double units, const char *unit) {
    // The time comes from seconds_per_call's doubling batches; the rate is units over seconds per
    // call, so 1000 units at 2 us give 5e8 per second.
    const double seconds = seconds_per_call(body);
    if (units > 0) {
        std::printf("  %-48s %12.3f us  %10.3g %s/s\n", what.c_str(), seconds * 1e6, units / seconds, unit);
    } else {
        std::printf("  %-48s %12.3f us\n", what.c_str(), seconds * 1e6);
    }
    // Flushed at once so each result appears while later cases still run, even when output goes
    // through a pipe.
    std::fflush(stdout);
}

namespace {

double seconds_of(const std::function<void()> &call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The value a fraction of the way up the sorted values.
double quantile(std::vector<double> values, double fraction) {
    // The index truncates fraction · (n − 1): with 5 values the median is the third smallest and
    // the lower quartile the second. The parameter is taken by value because nth_element reorders
    // it.
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

}  // namespace

SpeedUp speed_up_on_pool(const std::function<void()> &call, int pairs) {
    std::vector<double> pooled, alone, ratios;
    for (int i = 0; i < pairs; ++i) {
        // The pooled run is timed first, then the same call inside a one-item for_each, so both
        // halves of a pair run moments apart.
        pooled.push_back(seconds_of(call));
        // A loop started inside a pool item runs on that item's thread alone.
        alone.push_back(seconds_of([&] { WorkerPool::instance().for_each(1, [&](size_t, size_t) { call(); }); }));
        // A ratio of 3 means the pooled call took a third of the one-thread time.
        ratios.push_back(alone.back() / pooled.back());
    }
    return {quantile(alone, 0.5), quantile(pooled, 0.5), quantile(ratios, 0.5), quantile(ratios, 0.25),
            quantile(ratios, 0.75)};
}

void print_speed_up(const std::string &what, const SpeedUp &speed_up) {
    std::printf("  %-32s one thread %9.1f us  %zu threads %9.1f us  speed-up median %.2f (quartiles %.2f-%.2f)\n",
                what.c_str(), 1e6 * speed_up.alone_seconds, WorkerPool::instance().worker_count(),
                1e6 * speed_up.pooled_seconds, speed_up.median, speed_up.low_quartile, speed_up.high_quartile);
    std::fflush(stdout);
}

}  // namespace checkpicker::perf

int main(int argc, char **argv) {
    for (const checkpicker::perf::Case &c : checkpicker::perf::cases()) {
        // With no arguments every case runs; otherwise a case runs when any argument is a
        // substring of its name.
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || c.name.find(argv[i]) != std::string::npos;
        if (wanted) {
            std::printf("%s\n", c.name.c_str());
            c.run();
        }
    }
    return 0;
}
