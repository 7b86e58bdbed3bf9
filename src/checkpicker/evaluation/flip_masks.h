// Error generators compiled against the observables they may flip. Whether an error flips an
// observable is the parity of the wires where the two anticommute, which is linear over F2: each
// generator becomes a bit mask over the checks and one over the logical observables, and the flip
// masks of a product of errors are the exclusive or of theirs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "checkpicker/noise/error_generators.h"
#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// Bit j of a mask over observables sits in word j / 64 at bit j % 64.
using MaskSpan = std::span<const uint64_t>;

inline bool any_bit(MaskSpan mask) {
    for (uint64_t word : mask) {
        if (word != 0) return true;
    }
    return false;
}

// Forms the flip masks of one generator at a time from the letters the observables have on its
// wires, kept wire by wire in one table so that an entry costs one lookup.
class FlipCompiler {
   public:
    // `checks` are the check observables; `logicals` hold the logical observables, split over any
    // number of mask sets (observables given at the input and at the output propagate apart). All
    // number the wires of one circuit.
    FlipCompiler(const WireMasks &checks, const std::vector<const WireMasks *> &logicals);

    size_t check_words() const { return check_words_; }
    size_t logical_words() const { return logical_words_; }
    // Overwrites check_words() words at `check_flips` (and at `check_touches`, unless null: the checks
    // that anticommute with the generator on at least one wire, whatever the parity) and
    // logical_words() words at `logical_flips`. Every wire must be numbered by the masks' circuit.
    void compile(std::span<const SparsePauli::Entry> entries, uint64_t *check_flips, uint64_t *check_touches,
                 uint64_t *logical_flips) const;

   private:
    WireIndex wires_;
    size_t check_words_;
    size_t logical_words_ = 0;
    // Per wire: the checks' X words, their Z words, then the logicals' X words and Z words.
    std::vector<uint64_t> table_;
};

// The flip masks of every generator a source hands over, in its order.
class FlipMasks {
   public:
    FlipMasks(const FlipCompiler &compiler, const GeneratorSource &generators);
    // Room for `count` generators, their rates 0 and masks zero, for set() to fill in any order
    // (from several threads when they set distinct generators). Without touches, check_touches() is
    // all zero and holds no memory of its own.
    FlipMasks(size_t count, size_t check_words, size_t logical_words, bool with_touches);

    // Writes a generator's rate and masks, check_words() words at `check_flips` and at
    // `check_touches` (ignored without touches) and logical_words() at `logical_flips`.
    void set(size_t generator, double rate, const uint64_t *check_flips, const uint64_t *check_touches,
             const uint64_t *logical_flips);

    size_t size() const { return rates_.size(); }
    double rate(size_t generator) const { return rates_[generator]; }
    // Which checks the generator flips.
    MaskSpan check_flips(size_t generator) const { return mask(check_flips_, check_words_, generator); }
    // Which checks anticommute with the generator on at least one wire, whatever the parity.
    MaskSpan check_touches(size_t generator) const {
        return check_touches_.empty() ? MaskSpan(no_touch_.data(), check_words_)
                                      : mask(check_touches_, check_words_, generator);
    }
    // Which logical observables the generator flips.
    MaskSpan logical_flips(size_t generator) const { return mask(logical_flips_, logical_words_, generator); }
    size_t check_words() const { return check_words_; }
    size_t logical_words() const { return logical_words_; }

   private:
    static MaskSpan mask(const std::vector<uint64_t> &masks, size_t words, size_t generator) {
        return {masks.data() + generator * words, words};
    }

    size_t check_words_;
    size_t logical_words_;
    std::vector<double> rates_;
    std::vector<uint64_t> check_flips_;
    std::vector<uint64_t> check_touches_;
    std::vector<uint64_t> no_touch_;  // the touches of every generator when none are kept
    std::vector<uint64_t> logical_flips_;
};

}  // namespace checkpicker
