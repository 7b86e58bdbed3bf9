#include "checkpicker/evaluation/shot_sampler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checkpicker/evaluation/poisson_shots.h"
#include "checkpicker/util/bits_set.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"
#include "checkpicker/util/random.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// Shots are judged a chunk at a time: a worker's accumulators for one chunk stay in its core's
// cache. Chunks are a power of two long, so that a shot finds its chunk by a shift.
constexpr uint64_t cached_accumulator_bytes = uint64_t{1} << 18;
// Every generator places its errors a window of chunks at a time, sorted into the chunks' lists, so
// that a generator's loop runs over several errors before its exit costs a mispredicted branch. A
// window should hold this many errors per generator...
constexpr double errors_per_generator_and_window = 8;
// ...and at most this many errors in all, which bounds the lists' memory whatever the shots.
constexpr double most_window_errors = 1 << 20;
// Windows are grouped into blocks of equal length, the items of the one parallel loop. A worker
// restarts every generator at the start of a block, which should hold this many errors per
// generator to pay for it...
constexpr double errors_per_generator_and_block = 3;
// ...and there are at most this many blocks, a power of two so that they divide evenly among two,
// four or eight workers. They depend on the job only, never on the number of workers, so that a
// seeded result does not either.
constexpr uint64_t most_blocks = 16;
// Generators whose first shots are compared at once, without a branch each.
constexpr size_t generators_per_batch = 64;
// Errors ahead of the one placed whose accumulators are fetched meanwhile.
constexpr size_t prefetch_distance = 8;
// Errors placed between two polls of the call's cancellation, well under a millisecond of work.
constexpr uint64_t errors_between_polls = 1 << 14;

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

// Every generator's Poisson mean, checked in generator order; refused together when the
// occurrences they promise could never be held at a word each. The sampler does not hold them, but
// a job that size would run for days.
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

// The seed of generator `index`'s own stream. Odd multiplier, modulo 2^64: distinct generators get
// distinct seeds, which splitmix64 decorrelates.
uint64_t generator_seed(uint64_t seed, size_t index) { return seed + 0x9E3779B97F4A7C15ull * (index + 1); }

// Each generator's shots. With a seed, each generator draws from a stream of its own, so that the
// draws do not depend on which worker makes them.
std::vector<PoissonShots> scatter_generators(const std::vector<double> &means, uint64_t nshots,
                                             std::optional<uint64_t> seed) {
    std::vector<PoissonShots> generators(means.size());
    const GammaDraw normaliser(static_cast<double>(nshots) + 1);
    const size_t items = (means.size() + generators_per_batch - 1) / generators_per_batch;
    WorkerPool::instance().for_each(items, [&](size_t item, size_t) {
        const size_t end = std::min(means.size(), (item + 1) * generators_per_batch);
        for (size_t generator = item * generators_per_batch; generator < end; ++generator) {
            std::optional<RandomGenerator> seeded;
            if (seed) {
                seeded.emplace(generator_seed(*seed, generator));
            }
            generators[generator] =
                PoissonShots(means[generator], nshots, normaliser, seeded ? *seeded : thread_generator());
        }
    });
    return generators;
}

// Shots with an error, those of them that no check detects, and those of these with a logical error.
struct Counts {
    uint64_t erroneous = 0;
    uint64_t undetected = 0;
    uint64_t logical = 0;

    Counts &operator+=(const Counts &other) {
        erroneous += other.erroneous;
        undetected += other.undetected;
        logical += other.logical;
        return *this;
    }
};

// How the shots are cut: blocks of `block` shots (the last one shorter), each cut into windows of
// `window` shots, a whole number of chunks of 2^chunk_shift shots (the last ones shorter), where
// `chunk_errors` errors are expected per chunk.
struct Partition {
    unsigned chunk_shift;
    uint64_t window;
    uint64_t block;
    double chunk_errors;
};

Partition partition(uint64_t nshots, size_t words, size_t generators, double expected_errors) {
    const double shots = static_cast<double>(nshots);
    const double errors_per_shot = expected_errors / shots;
    const double many = static_cast<double>(generators);
    const uint64_t bytes_per_shot = 8 * std::max<uint64_t>(words, 1);
    const unsigned chunk_shift = std::bit_width(std::max<uint64_t>(64, cached_accumulator_bytes / bytes_per_shot)) - 1;
    const double chunk = std::ldexp(1.0, static_cast<int>(chunk_shift));
    const uint64_t blocks = std::bit_floor(static_cast<uint64_t>(
        std::clamp(expected_errors / many / errors_per_generator_and_block, 1.0, static_cast<double>(most_blocks))));
    const double block = std::ceil(shots / static_cast<double>(blocks));
    const double chunk_errors = errors_per_shot * std::min(chunk, block);
    const double window_chunks =
        std::clamp(std::ceil(errors_per_generator_and_window * many / chunk_errors), 1.0,
                   std::clamp(std::floor(most_window_errors / chunk_errors), 1.0, std::ceil(block / chunk)));
    return {chunk_shift, static_cast<uint64_t>(window_chunks) << chunk_shift, static_cast<uint64_t>(block),
            chunk_errors};
}

// One worker's view of a block: every generator's shots from the block's start, the errors of the
// current window listed per chunk, and what the errors placed in the shots of the current chunk:
// per shot, the exclusive or of the check masks and then of the logical masks of its errors, and a
// bit for whether it has any. A thread keeps one from call to call (see for_this_thread).
class BlockSampler {
   public:
    // This thread's sampler, fitted to a job. Fresh buffers in every call would cost the kernel a
    // page fault per page, a tenth of a short call; the kept ones are a chunk's accumulators, a
    // window's lists and the largest job's generators at most.
    static BlockSampler &for_this_thread(const FlipMasks &masks, const Partition &cut) {
        thread_local BlockSampler sampler;
        sampler.fit(masks, cut);
        return sampler;
    }

    // Samples the shots [start, end) with stream number `block` of every generator.
    Counts sample(const std::vector<PoissonShots> &generators, uint64_t block, uint64_t start, uint64_t end) {
        clean_ = false;
        shots_.resize(generators.size());
        for (size_t generator = 0; generator < generators.size(); ++generator) {
            if (generator % 4096 == 0) {
                poll_cancellation();
            }
            shots_[generator] = generators[generator].from(start, block);
        }
        Counts counts;
        const uint64_t chunk = uint64_t{1} << cut_.chunk_shift;
        for (uint64_t window_start = start; window_start < end; window_start += cut_.window) {
            const uint64_t window_end = std::min(end, window_start + cut_.window);
            list_errors(window_start, window_end);
            for (uint64_t chunk_start = window_start; chunk_start < window_end; chunk_start += chunk) {
                std::vector<uint64_t> &errors = errors_[(chunk_start - window_start) >> cut_.chunk_shift];
                place(errors);
                errors.clear();
                judge(std::min(window_end, chunk_start + chunk) - chunk_start, counts);
            }
        }
        clean_ = true;
        return counts;
    }

   private:
    void fit(const FlipMasks &masks, const Partition &cut) {
        if (!clean_) {
            // A sample that was stopped left errors and accumulated masks behind.
            std::fill(accumulated_.begin(), accumulated_.end(), 0);
            std::fill(hits_.begin(), hits_.end(), 0);
            for (std::vector<uint64_t> &errors : errors_) errors.clear();
            clean_ = true;
        }
        masks_ = &masks;
        cut_ = cut;
        check_words_ = masks.check_words();
        words_ = masks.check_words() + masks.logical_words();
        accumulated_.resize((uint64_t{1} << cut.chunk_shift) * words_);
        hits_.resize(((uint64_t{1} << cut.chunk_shift) + 63) / 64);
        errors_.resize(cut.window >> cut.chunk_shift);
        // Room for all but the rarest chunks' errors (six standard deviations above the mean), so
        // that the lists seldom grow.
        const size_t room = static_cast<size_t>(cut.chunk_errors + 6 * std::sqrt(cut.chunk_errors) + 16);
        for (std::vector<uint64_t> &errors : errors_) errors.reserve(room);
    }

    // Every generator's shots in the window, each listed in its chunk as the generator's number over
    // the shot's offset in the chunk: a chunk's list comes in generator order.
    void list_errors(uint64_t window_start, uint64_t window_end) {
        const uint64_t offset_mask = (uint64_t{1} << cut_.chunk_shift) - 1;
        uint64_t listed = 0;
        for (size_t first = 0; first < shots_.size(); first += generators_per_batch) {
            // The generators with a shot in this window, listed without a branch per generator:
            // which have one is random.
            const size_t last = std::min(shots_.size(), first + generators_per_batch);
            std::array<uint32_t, generators_per_batch> active;
            size_t nactive = 0;
            for (size_t generator = first; generator < last; ++generator) {
                active[nactive] = static_cast<uint32_t>(generator);
                nactive += shots_[generator].shot() < window_end;
            }
            for (size_t i = 0; i < nactive; ++i) {
                const uint64_t tag = uint64_t{active[i]} << 32;
                shots_[active[i]].take(window_end, [&](uint64_t shot) {
                    const uint64_t offset = shot - window_start;
                    errors_[offset >> cut_.chunk_shift].push_back(tag | (offset & offset_mask));
                    ++listed;
                });
            }
            if (listed >= errors_between_polls) {
                poll_cancellation();
                listed = 0;
            }
        }
    }

    // Xors each listed error's masks into the accumulators of its shot.
    void place(const std::vector<uint64_t> &errors) {
        for (size_t i = 0; i < errors.size(); ++i) {
            // The shots are random: their accumulators are fetched a few errors ahead.
            if (i + prefetch_distance < errors.size()) {
                __builtin_prefetch(accumulated_.data() + (errors[i + prefetch_distance] & 0xFFFFFFFFu) * words_, 1);
            }
            const uint64_t error = errors[i];
            const size_t generator = error >> 32;
            const uint64_t offset = error & 0xFFFFFFFFu;
            const uint64_t *check = masks_->check_flips(generator).data();
            const uint64_t *logical = masks_->logical_flips(generator).data();
            uint64_t *slot = accumulated_.data() + offset * words_;
            for (size_t w = 0; w < check_words_; ++w) slot[w] ^= check[w];
            for (size_t w = check_words_; w < words_; ++w) slot[w] ^= logical[w - check_words_];
            hits_[offset / 64] |= uint64_t{1} << (offset % 64);
        }
    }

    // Counts the chunk's erroneous shots and judges each by its accumulated masks, clearing them.
    void judge(uint64_t shots, Counts &counts) {
        for (uint64_t word = 0; word < (shots + 63) / 64; ++word) {
            uint64_t hit = hits_[word];
            hits_[word] = 0;
            counts.erroneous += bits_set(hit);
            for (; hit != 0; hit &= hit - 1) {
                uint64_t *slot = accumulated_.data() + (word * 64 + std::countr_zero(hit)) * words_;
                uint64_t checks = 0;
                uint64_t logicals = 0;
                for (size_t w = 0; w < check_words_; ++w) checks |= std::exchange(slot[w], 0);
                for (size_t w = check_words_; w < words_; ++w) logicals |= std::exchange(slot[w], 0);
                counts.undetected += checks == 0;
                counts.logical += checks == 0 && logicals != 0;
            }
        }
    }

    const FlipMasks *masks_ = nullptr;
    Partition cut_{};
    size_t check_words_ = 0;
    size_t words_ = 0;
    bool clean_ = true;  // every accumulator and hit bit zero, every list empty
    std::vector<PoissonShots> shots_;
    std::vector<std::vector<uint64_t>> errors_;
    std::vector<uint64_t> accumulated_;
    std::vector<uint64_t> hits_;
};

}  // namespace

PostSelectionCounts sample_post_selection(const FlipMasks &masks, uint64_t nshots, std::optional<uint64_t> seed) {
    if (nshots >= (uint64_t{1} << 31)) {
        throw FatalError("The number of shots must be below 2^31, got " + std::to_string(nshots));
    }
    if (masks.size() >= (uint64_t{1} << 32)) {
        throw FatalError("Too many error generators to sample: " + std::to_string(masks.size()));
    }
    const std::vector<double> means = occurrence_means(masks, nshots);
    Counts total;
    if (nshots > 0 && !means.empty()) {
        const std::vector<PoissonShots> generators = scatter_generators(means, nshots, seed);
        double expected_errors = 0;
        for (double mean : means) expected_errors += mean;
        const Partition cut =
            partition(nshots, masks.check_words() + masks.logical_words(), generators.size(), expected_errors);
        // Each block is sampled whole by one worker, with accumulators of its own: no worker waits for
        // another until the end.
        WorkerPool &pool = WorkerPool::instance();
        std::vector<BlockSampler *> samplers(pool.worker_count());
        std::vector<Counts> counts(pool.worker_count());
        pool.for_each((nshots + cut.block - 1) / cut.block, [&](size_t block, size_t worker) {
            if (!samplers[worker]) samplers[worker] = &BlockSampler::for_this_thread(masks, cut);
            const uint64_t start = block * cut.block;
            counts[worker] += samplers[worker]->sample(generators, block, start, std::min(nshots, start + cut.block));
        });
        for (const Counts &worker_counts : counts) total += worker_counts;
    }
    return {nshots, nshots - total.erroneous + total.undetected, total.logical};
}

}  // namespace checkpicker
