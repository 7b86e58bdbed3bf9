#include "checkpicker/evaluation/gate_sweep.h"

#include <algorithm>
#include <atomic>

#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// Ranges of about this many gates: the two runners' shares come out even to within a range...
constexpr uint64_t gates_per_range = 512;
// ...and there are at most this many, fixed by the circuit so that what the ranges add up to never
// depends on the number of workers.
constexpr uint64_t most_ranges = 64;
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
    if (at_gate_) set_->conjugate_with_inverse_of((*gates_)[gate_]);
    at_gate_ = gate_ != begin_;
    if (!at_gate_) return false;
    --gate_;
    if (gate_ % gates_between_polls == 0) poll_cancellation();
    return true;
}

void GateSweep::sweep(const std::function<void(size_t range, Cursor &cursor)> &body) const {
    const std::vector<CliffordGate> &gates = circuit_->gates;
    // Each range is swept by the worker that claims it, carrying the observables down from the end
    // of the range above. One runner starts at the output and sweeps range after range; another
    // carries the observables down without judging until what lies below is no more than what the
    // first still has to sweep, then sweeps from there to the input. Only range ends that a runner
    // reaches itself are used, so neither ever waits.
    std::vector<std::atomic<bool>> claimed(nranges_);
    std::atomic<size_t> top_claimed{nranges_};  // the last range the runner from the output claimed
    const auto claim = [&](size_t r) { return !claimed[r].exchange(true); };
    const auto run = [&](PauliSet &carried, size_t r, bool judge) {
        Cursor cursor(carried, gates, range_begin(r), range_begin(r + 1));
        if (judge) body(r, cursor);
        while (cursor.next()) {
        }
    };
    // A single range leaves the second runner nothing to do: both run on this thread.
    const size_t grain = nranges_ > 1 ? 1 : 2;
    WorkerPool::instance().for_each(2, [&](size_t runner, size_t) {
        PauliSet carried = at_output_;
        size_t above = nranges_;  // the observables stand at the end of range above - 1
        if (runner == 0) {
            for (; above > 0 && claim(above - 1); --above) {
                top_claimed.store(above - 1);
                run(carried, above - 1, true);
            }
            return;
        }
        for (; above > 1; --above) {  // range 0 at least is left to sweep
            const size_t top = top_claimed.load();
            if (top < above - 1) return;  // the first runner is past here and goes on to the input
            if (2 * above <= top) break;  // what lies below is no more than the first runner has left
            run(carried, above - 1, false);
        }
        for (; above > 0 && claim(above - 1); --above) {
            run(carried, above - 1, true);
        }
    }, grain);
}

}  // namespace checkpicker
