/*
 * Turns sparse error generators into bit masks over check and logical observables. FlipCompiler
 * copies each wire's X and Z observable words into one flat table row, so compile() handles a
 * generator entry with one row lookup and XORs in the observables whose letters anticommute with
 * the entry's letter. FlipMasks either runs a compiler over every generator a source hands over,
 * appending each generator's rate and masks at the end of its arrays, or allocates zeroed room for
 * set() to fill generator by generator.
 */
#include "checkpicker/evaluation/flip_masks.h"

#include <algorithm>

#include "checkpicker/util/checked_size.h"

namespace checkpicker {

namespace {

// XORs into `parity` (and ORs into `touched`, unless null) the observables that anticommute with
// `letter`, given their X and Z words on the wire: X meets their Z bits, Z their X bits.
void add_anticommuting(const uint64_t *x, const uint64_t *z, size_t words, PauliLetter letter, uint64_t *parity,
                       uint64_t *touched) {
    // For Y both masks are full, so the result is z ^ x: an observable with Y on the wire has both
    // bits set, they cancel, and it commutes.
    const uint64_t take_z = letter_x(letter) ? ~uint64_t{0} : 0;
    const uint64_t take_x = letter_z(letter) ? ~uint64_t{0} : 0;
    for (size_t w = 0; w < words; ++w) {
        const uint64_t anticommuting = (z[w] & take_z) ^ (x[w] & take_x);
        parity[w] ^= anticommuting;
        if (touched != nullptr) touched[w] |= anticommuting;
    }
}

}  // namespace

FlipCompiler::FlipCompiler(const WireMasks &checks, const std::vector<const WireMasks *> &logicals)
    : wires_(checks.wires()), check_words_(checks.words_per_wire()) {
    for (const WireMasks *set : logicals) {
        logical_words_ += set->words_per_wire();
    }
    // Example: 2 check words and two logical sets of 1 word each give rows of 2 * (2 + 2) = 8
    // words.
    const uint64_t stride = 2 * (check_words_ + logical_words_);
    table_.resize(
        allocatable(checked_mul(wires_.size(), stride, "flip table words"), sizeof(uint64_t), "flip table words"));
    for (uint64_t wire = 0; wire < wires_.size(); ++wire) {
        uint64_t *row = table_.data() + wire * stride;
        row = std::copy_n(checks.x(wire).data(), check_words_, row);
        row = std::copy_n(checks.z(wire).data(), check_words_, row);
        // Logical Z words start right after the whole logical X block, so each set's X words are
        // packed in set order at `row` and its Z words in the same order at `logical_z`.
        uint64_t *logical_z = row + logical_words_;
        for (const WireMasks *set : logicals) {
            row = std::copy_n(set->x(wire).data(), set->words_per_wire(), row);
            logical_z = std::copy_n(set->z(wire).data(), set->words_per_wire(), logical_z);
        }
    }
}

void FlipCompiler::compile(std::span<const SparsePauli::Entry> entries, uint64_t *check_flips, uint64_t *check_touches,
                           uint64_t *logical_flips) const {
    // Outputs are cleared first because add_anticommuting only XORs and ORs into them; an entry
    // repeated on the same wire cancels in the flips but stays set in the touches.
    std::fill_n(check_flips, check_words_, 0);
    if (check_touches != nullptr) std::fill_n(check_touches, check_words_, 0);
    std::fill_n(logical_flips, logical_words_, 0);
    const uint64_t stride = 2 * (check_words_ + logical_words_);
    for (const auto &[wire, letter] : entries) {
        const uint64_t *row = table_.data() + wires_.index_of(wire) * stride;
        add_anticommuting(row, row + check_words_, check_words_, letter, check_flips, check_touches);
        row += 2 * check_words_;
        add_anticommuting(row, row + logical_words_, logical_words_, letter, logical_flips, nullptr);
    }
}

FlipMasks::FlipMasks(const FlipCompiler &compiler, const GeneratorSource &generators)
    : check_words_(compiler.check_words()), logical_words_(compiler.logical_words()) {
    generators([&](std::span<const SparsePauli::Entry> entries, double rate) {
        rates_.push_back(rate);
        check_flips_.resize(check_flips_.size() + check_words_);
        check_touches_.resize(check_touches_.size() + check_words_);
        logical_flips_.resize(logical_flips_.size() + logical_words_);
        // The tail is addressed after each resize, since a resize may move the data.
        compiler.compile(entries, check_flips_.data() + check_flips_.size() - check_words_,
                         check_touches_.data() + check_touches_.size() - check_words_,
                         logical_flips_.data() + logical_flips_.size() - logical_words_);
    });
}

FlipMasks::FlipMasks(size_t count, size_t check_words, size_t logical_words, bool with_touches)
    : check_words_(check_words),
      logical_words_(logical_words),
      rates_(allocatable(count, sizeof(double), "error generators")) {
    check_flips_.resize(
        allocatable(checked_mul(count, check_words, "flip mask words"), sizeof(uint64_t), "flip mask words"));
    if (with_touches) {
        check_touches_.resize(check_flips_.size());
    } else {
        // One shared zero mask of check_words words stands for the touches of every generator.
        no_touch_.resize(check_words);
    }
    logical_flips_.resize(
        allocatable(checked_mul(count, logical_words, "flip mask words"), sizeof(uint64_t), "flip mask words"));
}

void FlipMasks::set(size_t generator, double rate, const uint64_t *check_flips, const uint64_t *check_touches,
                    const uint64_t *logical_flips) {
    rates_[generator] = rate;
    std::copy_n(check_flips, check_words_, check_flips_.data() + generator * check_words_);
    if (!check_touches_.empty()) {
        std::copy_n(check_touches, check_words_, check_touches_.data() + generator * check_words_);
    }
    std::copy_n(logical_flips, logical_words_, logical_flips_.data() + generator * logical_words_);
}

}  // namespace checkpicker
