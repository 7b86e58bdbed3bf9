#include "checkpicker/evaluation/gate_sweep.h"

#include <algorithm>
#include <atomic>

#include "checkpicker/evaluation/range_handover.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// Ranges of about this many gates: work is handed over a range at a time...
constexpr uint64_t gates_per_range = 512;
// ...and there are at most this many, fixed by the circuit so that what the ranges add up to never
// depends on the number of workers.
constexpr uint64_t most_ranges = 64;
// Fewer ranges (about 7,700 gates) are swept on one thread: at 5,000 gates a second worker gained
// nothing and, while the machine's other work slowed it, lost up to a fifth.
constexpr uint64_t least_ranges_for_two_workers = 16;
// Gates swept between two polls of the call's cancellation.
constexpr uint64_t gates_between_polls = 1024;

std::vector<BitVector> carried_to_output(const CliffordCircuit &circuit, const std::vector<BitVector> &operators) {
    if (operators.empty()) return {};
    PauliSet set = PauliSet::from_columns(circuit.nqubits, operators);
    conjugate_with_circuit(set, circuit);
    return set.get_columns();
}

// Bits [begin, end) of masks of `words` words.
std::vector<uint64_t> bit_range(uint64_t words, uint64_t begin, uint64_t end) {
    std::vector<uint64_t> mask(words, 0);
    for (uint64_t bit = begin; bit < end; ++bit) mask[bit / 64] |= uint64_t{1} << (bit % 64);
    return mask;
}

}  // namespace

GateSweep::GateSweep(const CliffordCircuit &circuit, const std::vector<BitVector> &checks,
                     const std::vector<BitVector> &stabilizers, const std::vector<uint64_t> &measured_qubits)
    : circuit_(&circuit),
      at_output_(PauliSet::new_empty(circuit.nqubits, checks.size() + stabilizers.size() + measured_qubits.size())),
      nranges_(std::clamp<uint64_t>((circuit.gates.size() + gates_per_range - 1) / gates_per_range, 1, most_ranges)) {
    const uint64_t logicals_begin = checks.size();
    const uint64_t measured_begin = logicals_begin + stabilizers.size();
    const uint64_t end = measured_begin + measured_qubits.size();
    at_output_.set_columns(0, checks);
    at_output_.set_columns(logicals_begin, carried_to_output(circuit, stabilizers));
    for (uint64_t i = 0; i < measured_qubits.size(); ++i) {
        at_output_.set_entry(measured_begin + i, measured_qubits[i], false, true);
    }
    check_words_ = (logicals_begin + 63) / 64;
    check_bits_ = bit_range(words(), 0, logicals_begin);
    logical_bits_ = bit_range(words(), logicals_begin, end);
    input_logical_bits_ = bit_range(words(), measured_begin, end);
}

bool GateSweep::Cursor::next() {
    if (recorded_ != nullptr) {
        if (entry_ == recorded_->size()) return false;
        gate_ = recorded_->gate(entry_++);
        if (entry_ % gates_between_polls == 0) poll_cancellation();
        return true;
    }
    // Letters only: no body reads a sign.
    if (at_gate_) set_->conjugate_letters_with((*gates_)[gate_]);
    at_gate_ = gate_ != begin_;
    if (!at_gate_) return false;
    --gate_;
    if (gate_ % gates_between_polls == 0) poll_cancellation();
    return true;
}

void GateSweep::sweep(std::span<const uint64_t> one_qubit_gates_read,
                      const std::function<void(size_t range, Cursor &cursor)> &body) const {
    const std::vector<CliffordGate> &gates = circuit_->gates;
    // The carrier has to pass every gate anyway; recording a range's rows costs it little beside
    // judging them, so the judge's share is nearly all saved, and nobody carries anything twice.
    // Which worker judges a range changes nothing in what its body sees.
    RangeHandover handover;
    const auto judge_handed = [&](const RangeHandover::Handed &handed) {
        Cursor cursor(*handed.rows, gates);
        body(handed.range, cursor);
        handover.release(handed);
    };
    const auto carry = [&] {
        // A waiting judge returns once the carrier stops, whatever stops it.
        struct FinishOnExit {
            RangeHandover &handover;
            ~FinishOnExit() { handover.finish(); }
        } finish_on_exit{handover};
        PauliSet carried = at_output_;
        for (size_t past = nranges_; past > 0; --past) {
            const size_t r = past - 1;
            // Range 0 ends at the input, where the body reads the rows of any qubit: never recorded.
            if (RangeRows *rows = r > 0 ? handover.free_slot() : nullptr) {
                rows->record(carried, gates, range_begin(r), range_begin(r + 1), one_qubit_gates_read);
                handover.publish(r);
                continue;
            }
            Cursor cursor(carried, gates, range_begin(r), range_begin(r + 1));
            body(r, cursor);
            while (cursor.next()) {
            }
        }
    };
    // Waking the judge and moving rows to it costs about what several ranges take to sweep: below
    // that, both run on this thread.
    const size_t grain = nranges_ >= least_ranges_for_two_workers ? 1 : 2;
    // The runner that starts first carries. The pool may stop a call before it runs an item, so a
    // judge waits only for a carrier that has started, and a started carrier always finishes.
    std::atomic<bool> carrier_started{false};
    WorkerPool::instance().for_each(
        2,
        [&](size_t, size_t) {
            const bool carrier = !carrier_started.exchange(true, std::memory_order_acq_rel);
            if (carrier) {
                carry();
            } else {
                handover.join();
            }
            // The judge waits for ranges while the carrier goes on; the carrier, done, takes what is left.
            while (const std::optional<RangeHandover::Handed> handed = handover.take(!carrier)) judge_handed(*handed);
        },
        grain);
}

}  // namespace checkpicker
