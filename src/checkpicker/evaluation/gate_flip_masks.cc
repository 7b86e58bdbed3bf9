#include "checkpicker/evaluation/gate_flip_masks.h"

#include <algorithm>
#include <span>
#include <vector>

namespace checkpicker {

namespace {

// One word of the flips of a letter on a wire, from the observables' rows there: X meets their Z
// bits, Z their X bits.
uint64_t letter_flips(PauliLetter letter, const uint64_t *x, const uint64_t *z, size_t w) {
    return (letter_x(letter) ? z[w] : 0) ^ (letter_z(letter) ? x[w] : 0);
}

// Forms generators' masks from the rows of the two wires they sit on; one per worker.
class MaskWriter {
   public:
    MaskWriter(const GateSweep &sweep, FlipMasks &masks)
        : sweep_(sweep),
          masks_(masks),
          check_(masks.check_words()),
          touch_(masks.check_words()),
          logical_(masks.logical_words()) {}

    // Rows of the first and second wire (both rows of the second all zero when there is none), and
    // which bits are logical observables there.
    void at(const uint64_t *x0, const uint64_t *z0, const uint64_t *x1, const uint64_t *z1,
            const uint64_t *logical_bits) {
        x0_ = x0, z0_ = z0, x1_ = x1, z1_ = z1, logical_bits_ = logical_bits;
    }

    void write(uint64_t generator, double rate, PauliLetter first, PauliLetter second) {
        const uint64_t *check_bits = sweep_.check_bits().data();
        for (size_t w = 0; w < logical_.size(); ++w) {
            const uint64_t on_first = letter_flips(first, x0_, z0_, w);
            const uint64_t on_second = letter_flips(second, x1_, z1_, w);
            if (w < check_.size()) {
                check_[w] = (on_first ^ on_second) & check_bits[w];
                touch_[w] = (on_first | on_second) & check_bits[w];
            }
            logical_[w] = (on_first ^ on_second) & logical_bits_[w];
        }
        masks_.set(generator, rate, check_.data(), touch_.data(), logical_.data());
    }

   private:
    const GateSweep &sweep_;
    FlipMasks &masks_;
    std::vector<uint64_t> check_, touch_, logical_;
    const uint64_t *x0_ = nullptr, *z0_ = nullptr, *x1_ = nullptr, *z1_ = nullptr, *logical_bits_ = nullptr;
};

}  // namespace

FlipMasks gate_flip_masks(const GateSweep &sweep, const GateNoise &noise, bool with_touches) {
    FlipMasks masks(noise.generator_count(), std::max<uint64_t>(1, sweep.check_words()), sweep.words(), with_touches);
    const size_t nranges = sweep.range_count();
    // The two-qubit gates before each range, for the numbers of the every-pair generators.
    std::vector<uint64_t> two_qubit_before(nranges + 1, 0);
    for (size_t r = 0; r < nranges; ++r) {
        two_qubit_before[r + 1] = two_qubit_before[r];
        for (uint64_t g = sweep.range_begin(r); g < sweep.range_begin(r + 1); ++g) {
            two_qubit_before[r + 1] += sweep.gate(g).is_two_qubit() ? 1 : 0;
        }
    }
    const std::vector<uint64_t> no_letter(sweep.words(), 0);
    sweep.sweep(noise.one_qubit_gates_with_generators(), [&](size_t r, GateSweep::Cursor &cursor) {
        MaskWriter writer(sweep, masks);
        uint64_t earlier = two_qubit_before[r + 1];
        while (cursor.next()) {
            const CliffordGate &gate = sweep.gate(cursor.gate());
            const bool two_qubit = gate.is_two_qubit();
            earlier -= two_qubit ? 1 : 0;
            writer.at(cursor.x(gate.first), cursor.z(gate.first), two_qubit ? cursor.x(gate.second) : no_letter.data(),
                      two_qubit ? cursor.z(gate.second) : no_letter.data(), sweep.logical_bits().data());
            noise.for_each_on_gate(
                cursor.gate(), two_qubit,
                [&](size_t m) {
                    for (PauliLetter a = 0; a < 4; ++a) {
                        for (PauliLetter b = a == 0 ? 1 : 0; b < 4; ++b) {
                            writer.write(noise.every_pair_generator(m, earlier, a, b), *noise.every_pair_rate(m), a, b);
                        }
                    }
                },
                [&](std::span<const GateTerm> terms) {
                    for (const GateTerm &term : terms) writer.write(term.generator, term.rate, term.first, term.second);
                });
        }
        if (r == 0) {
            for (const auto &[qubit, term] : noise.on_inputs()) {
                writer.at(cursor.x(qubit), cursor.z(qubit), no_letter.data(), no_letter.data(),
                          sweep.input_logical_bits().data());
                writer.write(term.generator, term.rate, term.first, term.second);
            }
        }
    });
    return masks;
}

}  // namespace checkpicker
