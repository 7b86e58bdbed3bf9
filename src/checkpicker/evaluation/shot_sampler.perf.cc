#include "checkpicker/evaluation/shot_sampler.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/evaluation/measured_circuit.perf.h"
#include "checkpicker/util/exponential.h"
#include "checkpicker/util/perf.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// The errors a call draws on average: the sum of the generators' Poisson means.
double expected_errors(const FlipMasks &masks, uint64_t nshots) {
    double total = 0;
    for (size_t generator = 0; generator < masks.size(); ++generator) {
        total += static_cast<double>(nshots) * -std::expm1(-2 * masks.rate(generator)) / 2;
    }
    return total;
}

// The least work per error, single thread: every generator's shots by geometric steps over all the
// shots at once (with the mean's own rate: no Gamma draw, no blocks, no chunks), its masks xored
// into accumulators for every shot, then every shot with an error judged. The bar for the sampler's
// per-error cost while the accumulators fit in the cache; past that the reference waits on memory
// and the sampler's chunks win. Returns the undetected shots, so that the work is kept.
uint64_t reference_sample(const FlipMasks &masks, uint64_t nshots, std::vector<uint64_t> &accumulated,
                          std::vector<uint64_t> &hits, uint64_t &random) {
    const size_t check_words = masks.check_words();
    const size_t words = check_words + masks.logical_words();
    accumulated.resize(nshots * words);
    hits.resize((nshots + 63) / 64);
    for (size_t generator = 0; generator < masks.size(); ++generator) {
        const double rate = -std::expm1(-2 * masks.rate(generator)) / 2;
        const double step = -1 / std::log1p(-rate);
        const uint64_t *check = masks.check_flips(generator).data();
        const uint64_t *logical = masks.logical_flips(generator).data();
        for (uint64_t shot = static_cast<uint64_t>(exponential(random) * step); shot < nshots;
             shot += 1 + static_cast<uint64_t>(exponential(random) * step)) {
            uint64_t *slot = accumulated.data() + shot * words;
            for (size_t w = 0; w < check_words; ++w) slot[w] ^= check[w];
            for (size_t w = check_words; w < words; ++w) slot[w] ^= logical[w - check_words];
            hits[shot / 64] |= uint64_t{1} << (shot % 64);
        }
    }
    uint64_t undetected = 0;
    for (size_t word = 0; word < hits.size(); ++word) {
        for (uint64_t hit = std::exchange(hits[word], 0); hit != 0; hit &= hit - 1) {
            uint64_t *slot = accumulated.data() + (word * 64 + std::countr_zero(hit)) * words;
            uint64_t checks = 0;
            for (size_t w = 0; w < check_words; ++w) checks |= std::exchange(slot[w], 0);
            for (size_t w = check_words; w < words; ++w) slot[w] = 0;
            undetected += checks == 0;
        }
    }
    return undetected;
}

struct SamplerSize {
    uint64_t nqubits;
    uint64_t ngates;
    uint64_t nshots;
};

constexpr std::array<SamplerSize, 4> sampler_sizes{
    {{20, 200, 100000}, {50, 2000, 100000}, {200, 20000, 100000}, {50, 2000, 2000000}}};

// A case's name and the masks of its measured random circuit with a check on every tenth qubit: Z
// on its ancilla and on the next qubit as its virtual Z, so that some shots are rejected and the
// check masks take part.
struct SamplerCase {
    std::string name;
    FlipMasks masks;
};

SamplerCase sampler_case(const SamplerSize &size) {
    const perf::MeasuredCircuit setting(size.nqubits, size.ngates);
    Coverage coverage(setting.circuit, setting.noise);
    std::vector<uint64_t> ancillas;
    QubitLists virtual_zs;
    for (uint64_t qubit = 0; qubit + 1 < size.nqubits; qubit += 10) {
        ancillas.push_back(qubit);
        virtual_zs.push_back({qubit + 1});
    }
    coverage.set_check_cumulants(ancillas, virtual_zs);
    coverage.set_logical_cumulants({}, setting.measured);
    return {setting.name() + " shots=" + std::to_string(size.nshots), coverage.flip_masks()};
}

}  // namespace

// Time per sampled error, the unit of the sampler's work, beside the least work per error on one
// thread. Run with CHECKPICKER_NUM_THREADS=1; the two columns come from the same minute, so their
// ratio holds on a shared machine.
PERF(shot_sampler) {
    std::printf("  %zu worker(s)\n", WorkerPool::instance().worker_count());
    for (const SamplerSize &size : sampler_sizes) {
        const uint64_t nshots = size.nshots;
        const SamplerCase sampled = sampler_case(size);
        const FlipMasks &masks = sampled.masks;
        const std::string &name = sampled.name;
        const double errors = expected_errors(masks, nshots);
        const double seconds = perf::seconds_per_call([&] {
            if (sample_post_selection(masks, nshots, 4).shots != nshots) std::abort();  // keeps the call
        });
        std::vector<uint64_t> accumulated;
        std::vector<uint64_t> hits;
        uint64_t random = 4;
        const double reference_seconds = perf::seconds_per_call([&] {
            if (reference_sample(masks, nshots, accumulated, hits, random) > nshots) std::abort();
        });
        std::printf("  %-32s %8.3g errors/call %9.3f ms %7.2f ns/error, reference %6.2f ns/error (x%.2f)\n",
                    name.c_str(), errors, seconds * 1e3, seconds * 1e9 / errors, reference_seconds * 1e9 / errors,
                    seconds / reference_seconds);
        std::fflush(stdout);
    }
}

// The sampler on the pool's workers against the same call on one thread, alternated call by call.
// Run with CHECKPICKER_NUM_THREADS=2, beside worker_pool_unshared.
PERF(shot_sampler_threads) {
    for (const SamplerSize &size : sampler_sizes) {
        const SamplerCase sampled = sampler_case(size);
        const auto call = [&] {
            if (sample_post_selection(sampled.masks, size.nshots, 4).shots != size.nshots)
                std::abort();  // keeps the call
        };
        perf::print_speed_up(sampled.name, perf::speed_up_on_pool(call, size.nshots > 1000000 ? 40 : 200));
    }
}

}  // namespace checkpicker
