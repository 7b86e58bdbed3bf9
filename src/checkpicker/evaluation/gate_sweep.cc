#include "checkpicker/evaluation/gate_sweep.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// Ranges of about this many gates pay for waking a worker...
constexpr uint64_t gates_per_range = 2048;
// ...and there are at most this many, fixed by the circuit so that what the ranges add up to never
// depends on the number of workers.
constexpr uint64_t most_ranges = 16;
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
    WorkerPool &pool = WorkerPool::instance();
    if (pool.worker_count() == 1 || WorkerPool::current_worker()) {
        // Alone, a range's sweep ends where the range before it starts: no need to carry the
        // observables ahead. The rows at every gate are the same either way.
        PauliSet carried = at_output_;
        for (size_t r = nranges_; r > 0; --r) {
            Cursor cursor(carried, gates, range_begin(r - 1), range_begin(r));
            body(r - 1, cursor);
            while (cursor.next()) {
            }
        }
        return;
    }
    // Item 0 of the loop carries the observables back from the output and publishes their rows at
    // the end of each range as it gets there; item i > 0 sweeps range nranges - i once its end is
    // out. Items start in order, so the publisher runs before anyone waits for it.
    std::vector<std::optional<PauliSet>> at_end(nranges_);
    at_end.back() = at_output_;
    std::atomic<size_t> published{1};   // the ends of the last `published` ranges
    std::atomic<bool> abandoned{false};  // the publisher stopped: no further end will come
    const auto publish_range_ends = [&] {
        try {
            PauliSet carried = at_output_;
            for (size_t r = nranges_ - 1; r > 0; --r) {
                Cursor cursor(carried, gates, range_begin(r), range_begin(r + 1));
                while (cursor.next()) {
                }
                at_end[r - 1] = carried;
                published.store(nranges_ - r + 1, std::memory_order_release);
            }
        } catch (...) {
            abandoned.store(true);
            throw;
        }
    };
    pool.for_each(nranges_ + 1, [&](size_t item, size_t) {
        if (item == 0) return publish_range_ends();
        const size_t r = nranges_ - item;
        while (published.load(std::memory_order_acquire) < nranges_ - r) {
            if (abandoned.load()) return;
            std::this_thread::yield();
        }
        Cursor cursor(*at_end[r], gates, range_begin(r), range_begin(r + 1));
        body(r, cursor);
    });
}

}  // namespace checkpicker
