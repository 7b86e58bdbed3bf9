#include "checkpicker/util/worker_pool.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checkpicker/util/perf.h"

namespace checkpicker {

namespace {

// One worker's share of work that shares nothing: random updates of rows in its own table, the
// footprint of a gate sweep's observables, and every row copied on into a buffer of its own, as a
// sweep records rows. A pure function of its seed, so that no call can be skipped.
uint64_t private_work(uint64_t seed, uint64_t steps, std::vector<uint64_t> &table, std::vector<uint64_t> &copies) {
    constexpr uint64_t rows = 400;
    constexpr uint64_t words = 4;
    constexpr uint64_t copied_words = 1 << 13;
    table.assign(rows * words, seed);
    copies.resize(copied_words);
    uint64_t state = seed;
    uint64_t position = 0;
    for (uint64_t step = 0; step < steps; ++step) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t *a = table.data() + (state >> 33) % rows * words;
        const uint64_t *b = table.data() + (state >> 45) % rows * words;
        for (uint64_t w = 0; w < words; ++w) {
            a[w] ^= b[w] + step;
            copies[(position + w) % copied_words] = a[w];
        }
        position += words;
    }
    return table[0] ^ copies[0];
}

}  // namespace

// Items that share no data, one per worker, on the pool against the same items on one thread,
// alternated in the same way: how far the machine lets two busy workers go at the moment, beside
// the other cases' speed-ups. It is no ceiling: how much a second core gives depends on the kind of
// work (on a virtual machine whose cores may share a physical one, work that waits on memory gains
// more than arithmetic does). Run with CHECKPICKER_NUM_THREADS=2.
PERF(worker_pool_unshared) {
    const size_t workers = WorkerPool::instance().worker_count();
    std::vector<std::array<std::vector<uint64_t>, 2>> buffers(workers);
    std::vector<uint64_t> results(workers);
    for (const uint64_t steps : {uint64_t{5000}, uint64_t{50000}}) {
        const auto call = [&] {
            WorkerPool::instance().for_each(workers, [&](size_t item, size_t) {
                results[item] = private_work(item + 1, steps, buffers[item][0], buffers[item][1]);
            });
            if (results[0] == 0) std::abort();  // keeps the work
        };
        perf::print_speed_up(std::to_string(workers) + " items of " + std::to_string(steps) + " steps",
                             perf::speed_up_on_pool(call, 400));
    }
}

}  // namespace checkpicker
