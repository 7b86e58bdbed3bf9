#include "checkpicker/evaluation/flip_masks.h"

#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// Bits of the observables that anticommute with `letter` on the wire: X meets their Z bits, Z their X bits.
void add_anticommuting(const WireMasks &observables, uint64_t wire, PauliLetter letter, uint64_t *parity,
                       uint64_t *touched) {
    const MaskSpan x = observables.x(wire);
    const MaskSpan z = observables.z(wire);
    const uint64_t take_z = letter_x(letter) ? ~uint64_t{0} : 0;
    const uint64_t take_x = letter_z(letter) ? ~uint64_t{0} : 0;
    for (size_t w = 0; w < x.size(); ++w) {
        const uint64_t anticommuting = (z[w] & take_z) ^ (x[w] & take_x);
        parity[w] ^= anticommuting;
        if (touched != nullptr) touched[w] |= anticommuting;
    }
}

}  // namespace

FlipMasks::FlipMasks(const std::vector<ErrorGenerator> &generators, const WireMasks &checks,
                     const std::vector<const WireMasks *> &logicals)
    : check_words_(checks.words_per_wire()), logical_words_(0) {
    for (const WireMasks *set : logicals) {
        logical_words_ += set->words_per_wire();
    }
    const uint64_t check_mask_words = checked_mul(generators.size(), check_words_, "check flip masks");
    const uint64_t logical_mask_words = checked_mul(generators.size(), logical_words_, "logical flip masks");
    // All three tables, before the first is allocated.
    allocatable(checked_add(checked_mul(2, check_mask_words, "flip masks"), logical_mask_words, "flip masks"),
                sizeof(uint64_t), "flip masks");
    rates_.resize(generators.size());
    check_flips_.assign(check_mask_words, 0);
    check_touches_.assign(check_mask_words, 0);
    logical_flips_.assign(logical_mask_words, 0);
    const WireIndex &wires = checks.wires();
    // A generator compiles in a fraction of a microsecond: hand them to workers in large batches.
    constexpr size_t grain = 4096;
    WorkerPool::instance().for_each(
        generators.size(),
        [&](size_t g, size_t) {
            rates_[g] = generators[g].rate;
            for (const auto &[wire, letter] : generators[g].pauli) {
                const uint64_t index = wires.index_of(wire);
                add_anticommuting(checks, index, letter, &check_flips_[g * check_words_],
                                  &check_touches_[g * check_words_]);
                uint64_t *logical = &logical_flips_[g * logical_words_];
                for (const WireMasks *set : logicals) {
                    add_anticommuting(*set, index, letter, logical, nullptr);
                    logical += set->words_per_wire();
                }
            }
        },
        grain);
}

}  // namespace checkpicker
