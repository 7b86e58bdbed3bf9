// Random numbers: a small fast generator, per-thread instances seeded by the operating system, and the
// draws built on it. Every draw is our own code, so a seeded generator yields the same results with
// every compiler and standard library.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace checkpicker {

// splitmix64 (Steele, Lea and Flood): advances a one-word state and returns the next output. It
// seeds RandomGenerator, and serves as a generator of its own where many streams must be kept at
// once at a word each.
inline uint64_t splitmix64(uint64_t &state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

// The top 53 bits of a word as a fraction in [0, 1). Through a signed integer, which the baseline
// converts in one instruction.
inline double unit_fraction(uint64_t bits) { return static_cast<double>(static_cast<int64_t>(bits >> 11)) * 0x1p-53; }

// xoshiro256** (Blackman and Vigna), its state filled by splitmix64 from a 64-bit seed. Satisfies
// UniformRandomBitGenerator.
class RandomGenerator {
   public:
    using result_type = uint64_t;

    explicit RandomGenerator(uint64_t seed);

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()();

   private:
    std::array<uint64_t, 4> state_;
};

// The calling thread's generator, seeded from the operating system. A child process created by fork()
// gets a freshly seeded one, so parent and children never share a stream.
RandomGenerator &thread_generator();

// Uniform in [0, bound), without modulo bias. A bound of 0 is a fatal error.
uint64_t uniform_below(RandomGenerator &generator, uint64_t bound);

// Fisher-Yates: every permutation equally likely. Fewer than two items draw nothing.
template <class T>
void shuffle(std::vector<T> &items, RandomGenerator &generator) {
    for (uint64_t i = items.size(); i > 1; --i) {
        using std::swap;
        swap(items[i - 1], items[uniform_below(generator, i)]);
    }
}

// A Poisson-distributed count with the given mean, which must be positive, finite and at most 2^62
// (else a fatal error naming the cause).
uint64_t poisson(RandomGenerator &generator, double mean);

// A Gamma-distributed value with the given shape and scale 1 (the sum of `shape` exponentials when
// shape is whole). The shape must be finite and at least 1 (else a fatal error). A GammaDraw
// (gamma.h) serves loops that draw many of one shape.
double gamma(RandomGenerator &generator, double shape);

}  // namespace checkpicker
