#include "checkpicker/evaluation/shot_sampler.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"
#include "checkpicker/util/random.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// Shots are judged in blocks of this many, each with a small accumulator of its own.
constexpr uint64_t block_shots = 4096;

std::string describe(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

double poisson_mean(uint64_t nshots, double rate, size_t generator) {
    const double mean = static_cast<double>(nshots) * (1 + (-0.5) * (1 + std::exp(-2 * rate)));
    if (!std::isfinite(mean)) {
        throw FatalError("The Poisson mean of error generator " + std::to_string(generator) +
                         " is not finite: " + describe(mean));
    }
    if (mean <= 0) {
        throw FatalError("The Poisson mean of error generator " + std::to_string(generator) +
                         " is not positive: " + describe(mean));
    }
    return mean;
}

// k distinct shots, uniformly (Floyd's method); every shot when k reaches nshots.
std::vector<uint64_t> distinct_shots(uint64_t k, uint64_t nshots, RandomGenerator &generator) {
    std::vector<uint64_t> shots;
    if (k >= nshots) {
        shots.resize(nshots);
        for (uint64_t shot = 0; shot < nshots; ++shot) {
            if (shot % 4096 == 0) {
                poll_cancellation();
            }
            shots[shot] = shot;
        }
        return shots;
    }
    std::unordered_set<uint64_t> chosen;
    chosen.reserve(k);
    for (uint64_t j = nshots - k; j < nshots; ++j) {
        if (j % 4096 == 0) {
            poll_cancellation();  // a generator may land in a billion shots
        }
        const uint64_t draw = uniform_below(generator, j + 1);
        chosen.insert(chosen.contains(draw) ? j : draw);
    }
    shots.assign(chosen.begin(), chosen.end());
    return shots;
}

// Every generator's Poisson mean, checked in generator order; refused together when the
// occurrences they promise (one word each) could never be held.
std::vector<double> occurrence_means(const FlipMasks &masks, uint64_t nshots) {
    std::vector<double> means(masks.size());
    double total = 0;
    for (size_t generator = 0; generator < masks.size(); ++generator) {
        if (generator % 4096 == 0) {
            poll_cancellation();
        }
        means[generator] = poisson_mean(nshots, masks.rate(generator), generator);
        total += means[generator];
    }
    constexpr double words_in_64_bits = 0x1p64;
    const uint64_t expected = total < words_in_64_bits ? static_cast<uint64_t>(total) : ~uint64_t{0};
    allocatable(expected, sizeof(uint64_t), "sampled error occurrences");
    return means;
}

// An occurrence: a generator landing in a shot, packed as (shot offset in its block, generator).
uint64_t pack(uint64_t offset, uint64_t generator) { return offset << 32 | generator; }
uint64_t offset_of(uint64_t occurrence) { return occurrence >> 32; }
uint64_t generator_of(uint64_t occurrence) { return occurrence & 0xFFFFFFFFu; }

struct Counts {
    uint64_t erroneous = 0;
    uint64_t undetected = 0;
    uint64_t logical = 0;
};

}  // namespace

std::pair<double, double> sample_post_selection(const FlipMasks &masks, uint64_t nshots, std::optional<uint64_t> seed) {
    if (nshots >= (uint64_t{1} << 31)) {
        throw FatalError("The number of shots must be below 2^31, got " + std::to_string(nshots));
    }
    if (masks.size() >= (uint64_t{1} << 32)) {
        throw FatalError("Too many error generators to sample: " + std::to_string(masks.size()));
    }
    WorkerPool &pool = WorkerPool::instance();
    const size_t workers = pool.worker_count();
    const uint64_t blocks = (nshots + block_shots - 1) / block_shots;
    // occurrences[worker][block]: what that worker scattered into that block.
    std::vector<std::vector<std::vector<uint64_t>>> occurrences(workers, std::vector<std::vector<uint64_t>>(blocks));
    const std::vector<double> means = occurrence_means(masks, nshots);
    pool.for_each(masks.size(), [&](size_t generator, size_t worker) {
        std::optional<RandomGenerator> seeded;
        if (seed) {
            // Odd multiplier: distinct generators get distinct seeds, which splitmix64 decorrelates.
            seeded.emplace(*seed + 0x9E3779B97F4A7C15ull * (generator + 1));
        }
        RandomGenerator &random = seeded ? *seeded : thread_generator();
        const uint64_t k = poisson(random, means[generator]);
        const std::vector<uint64_t> shots = distinct_shots(k, nshots, random);
        for (size_t i = 0; i < shots.size(); ++i) {
            if (i % 4096 == 0) {
                poll_cancellation();
            }
            occurrences[worker][shots[i] / block_shots].push_back(pack(shots[i] % block_shots, generator));
        }
    });

    const size_t check_words = masks.check_words();
    const size_t logical_words = masks.logical_words();
    std::vector<Counts> counts(workers);
    pool.for_each(blocks, [&](size_t block, size_t worker) {
        // Per shot of the block: whether it has an error, and the xor of its check and logical masks.
        thread_local std::vector<uint64_t> checks, logicals;
        thread_local std::vector<uint8_t> hit;
        checks.assign(block_shots * check_words, 0);
        logicals.assign(block_shots * logical_words, 0);
        hit.assign(block_shots, 0);
        for (size_t source = 0; source < workers; ++source) {
            for (uint64_t occurrence : occurrences[source][block]) {
                const uint64_t offset = offset_of(occurrence);
                const uint64_t generator = generator_of(occurrence);
                hit[offset] = 1;
                MaskSpan check = masks.check_flips(generator);
                for (size_t w = 0; w < check_words; ++w) checks[offset * check_words + w] ^= check[w];
                MaskSpan logical = masks.logical_flips(generator);
                for (size_t w = 0; w < logical_words; ++w) logicals[offset * logical_words + w] ^= logical[w];
            }
            std::vector<uint64_t>().swap(occurrences[source][block]);
        }
        Counts &mine = counts[worker];
        for (uint64_t offset = 0; offset < block_shots; ++offset) {
            if (!hit[offset]) continue;
            ++mine.erroneous;
            if (any_bit({checks.data() + offset * check_words, check_words})) continue;
            ++mine.undetected;
            if (any_bit({logicals.data() + offset * logical_words, logical_words})) ++mine.logical;
        }
    });

    Counts total;
    for (const Counts &c : counts) {
        total.erroneous += c.erroneous;
        total.undetected += c.undetected;
        total.logical += c.logical;
    }
    const double accepted = static_cast<double>(nshots - total.erroneous + total.undetected);
    return {accepted / static_cast<double>(nshots), static_cast<double>(total.logical) / accepted};
}

}  // namespace checkpicker
