#include "checkpicker/util/random.h"

#include <pthread.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "checkpicker/util/errors.h"
#include "checkpicker/util/gamma.h"

namespace checkpicker {

namespace {

// Bumped in every child right after fork(); a thread whose generator predates the bump reseeds.
std::atomic<uint64_t> fork_count{0};

void count_fork_in_child() { fork_count.fetch_add(1, std::memory_order_relaxed); }

uint64_t seed_from_os() {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ uint64_t { device() };
}

struct ThreadGenerator {
    uint64_t fork_count;
    RandomGenerator generator;
};

// Far beyond any count that fits in memory, and low enough that every accepted draw fits 64 bits.
constexpr double largest_poisson_mean = 0x1p62;

// Uniform in [0, 1) with 53 random bits.
double uniform_unit(RandomGenerator &generator) { return unit_fraction(generator()); }

// log k! - ((k + 1/2) log k - k + log(2 pi) / 2), the error of Stirling's formula, for k >= 1.
double stirling_error(double k) {
    if (k >= 10) {
        const double inverse_square = 1 / (k * k);
        return (1.0 / 12 - inverse_square * (1.0 / 360 - inverse_square / 1260)) / k;
    }
    double log_factorial = 0;
    for (double j = 2; j <= k; ++j) {
        log_factorial += std::log(j);
    }
    return log_factorial - ((k + 0.5) * std::log(k) - k + 0.5 * std::log(2 * std::numbers::pi));
}

// log P(k) for a Poisson distribution of mean lambda, written without subtracting large terms
// (k log lambda - log k! alone would lose every digit for means around 1e15).
double poisson_log_probability(double k, double lambda) {
    if (k == 0) {
        return -lambda;
    }
    const double d = (k - lambda) / lambda;
    return -lambda * ((1 + d) * std::log1p(d) - d) - 0.5 * std::log(2 * std::numbers::pi * k) - stirling_error(k);
}

// Knuth: count uniform factors until their product falls below exp(-mean). Expected mean + 1 draws.
uint64_t poisson_by_products(RandomGenerator &generator, double mean) {
    const double limit = std::exp(-mean);
    uint64_t count = 0;
    for (double product = uniform_unit(generator); product > limit; product *= uniform_unit(generator)) {
        ++count;
    }
    return count;
}

// Hormann's transformed rejection with squeeze (PTRS), for means of 10 and more: about one pair of
// uniforms per draw whatever the mean.
uint64_t poisson_by_rejection(RandomGenerator &generator, double mean) {
    const double b = 0.931 + 2.53 * std::sqrt(mean);
    const double a = -0.059 + 0.02483 * b;
    const double log_inverse_alpha = std::log(1.1239 + 1.1328 / (b - 3.4));
    const double squeeze = 0.9277 - 3.6224 / (b - 2);
    while (true) {
        const double u = uniform_unit(generator) - 0.5;
        const double v = uniform_unit(generator);
        const double us = 0.5 - std::abs(u);
        const double k = std::floor((2 * a / us + b) * u + mean + 0.43);
        if (us >= 0.07 && v <= squeeze) {
            return static_cast<uint64_t>(k);
        }
        if (!(k >= 0) || (us < 0.013 && v > us)) {
            continue;
        }
        if (std::log(v) + log_inverse_alpha - std::log(a / (us * us) + b) <= poisson_log_probability(k, mean)) {
            return static_cast<uint64_t>(k);
        }
    }
}

}  // namespace

RandomGenerator::RandomGenerator(uint64_t seed) {
    // splitmix64 is a bijection of its counter, so the four words are never all zero.
    for (uint64_t &word : state_) {
        word = splitmix64(seed);
    }
}

RandomGenerator::result_type RandomGenerator::operator()() {
    const uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = std::rotl(state_[3], 45);
    return result;
}

RandomGenerator &thread_generator() {
    static const bool registered = [] {
        if (pthread_atfork(nullptr, nullptr, count_fork_in_child) != 0) {
            throw FatalError("cannot register the fork handler of the random generators");
        }
        return true;
    }();
    (void)registered;
    thread_local ThreadGenerator local{fork_count.load(std::memory_order_relaxed), RandomGenerator(seed_from_os())};
    const uint64_t forks = fork_count.load(std::memory_order_relaxed);
    if (local.fork_count != forks) {
        local = ThreadGenerator{forks, RandomGenerator(seed_from_os())};
    }
    return local.generator;
}

uint64_t uniform_below(RandomGenerator &generator, uint64_t bound) {
    if (bound == 0) {
        throw FatalError("cannot draw a uniform integer below 0");
    }
    // Reject the lowest 2^64 mod bound values, so that the rest divide evenly into bound classes.
    const uint64_t rejected = (0 - bound) % bound;
    uint64_t draw = generator();
    while (draw < rejected) {
        draw = generator();
    }
    return draw % bound;
}

uint64_t poisson(RandomGenerator &generator, double mean) {
    if (!(mean > 0)) {
        throw FatalError("Poisson mean " + std::to_string(mean) + " is not positive");
    }
    if (!std::isfinite(mean)) {
        throw FatalError("Poisson mean " + std::to_string(mean) + " is not finite");
    }
    if (mean > largest_poisson_mean) {
        throw FatalError("Poisson mean " + std::to_string(mean) + " is too large");
    }
    return mean < 10 ? poisson_by_products(generator, mean) : poisson_by_rejection(generator, mean);
}

double gamma(RandomGenerator &generator, double shape) {
    const GammaDraw draw(shape);
    uint64_t stream = generator();
    return draw(stream);
}

}  // namespace checkpicker
