// Micro-benchmarks of the hot code, kept beside it as name.perf.cc and built into one `perf` binary
// (CMake option CHECKPICKER_PERF). Timing belongs here, never in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace checkpicker::perf {

struct Case {
    std::string name;
    std::function<void()> run;
};

// Every case the perf sources declare, in the order their registrations ran.
inline std::vector<Case> &cases() {
    static std::vector<Case> registered;
    return registered;
}

struct Registration {
    Registration(const char *name, void (*run)()) { cases().push_back({name, run}); }
};

// Seconds per call of `body`: called in growing batches until a batch lasts `budget` seconds, so
// that the clock's resolution does not count.
inline double seconds_per_call(const std::function<void()> &body, double budget = 0.3) {
    using Clock = std::chrono::steady_clock;
    for (uint64_t calls = 1;; calls *= 2) {
        const auto start = Clock::now();
        for (uint64_t i = 0; i < calls; ++i) body();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        if (elapsed.count() >= budget || calls >= (uint64_t{1} << 40)) {
            return elapsed.count() / static_cast<double>(calls);
        }
    }
}

// Prints the time per call of `body` and, when given, its rate in `unit`s per second for `units`
// units of work per call.
void report(const std::string &what, const std::function<void()> &body, double units = 0, const char *unit = "");

// A call's time on the worker pool against its time on one thread, from `pairs` pairs of calls
// alternated in this process, so that both sides see the machine in the same state: on a shared
// machine other work moves both, and only the ratio within a pair holds.
struct SpeedUp {
    double alone_seconds;   // median
    double pooled_seconds;  // median
    // Of the ratio alone / pooled over the pairs.
    double median;
    double low_quartile;
    double high_quartile;
};
SpeedUp speed_up_on_pool(const std::function<void()> &call, int pairs);
// One line: both medians and the speed-up's median and quartiles.
void print_speed_up(const std::string &what, const SpeedUp &speed_up);

}  // namespace checkpicker::perf

// Declares a benchmark: PERF(pauli_set_cnot) { ...; perf::report("...", [&] { ... }); }
#define PERF(name)                                                                               \
    static void perf_##name();                                                                   \
    static const ::checkpicker::perf::Registration perf_registration_##name(#name, perf_##name); \
    static void perf_##name()
