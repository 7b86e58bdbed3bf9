#include "checkpicker/evaluation/range_rows.h"

#include <algorithm>

#include "checkpicker/util/cancellation.h"

namespace checkpicker {

namespace {

// Gates recorded between two polls of the call's cancellation, as the sweep's cursor polls.
constexpr uint64_t gates_between_polls = 1024;

}  // namespace

void RangeRows::record(PauliSet &set, const std::vector<CliffordGate> &gates, uint64_t begin, uint64_t end,
                       std::span<const uint64_t> one_qubit_gates_read) {
    begin_ = begin;
    end_ = end;
    words_per_row_ = set.words_per_row();
    // Locals, which the copies below cannot alias.
    const uint64_t words = words_per_row_;
    gates_.resize(end - begin);
    words_.resize((end - begin) * rows_per_entry * words);
    // The listed one-qubit gates of the range lie before this position, the last first.
    size_t listed = static_cast<size_t>(
        std::lower_bound(one_qubit_gates_read.begin(), one_qubit_gates_read.end(), end) - one_qubit_gates_read.begin());
    uint64_t size = 0;
    for (uint64_t past = end; past > begin; --past) {
        const uint64_t g = past - 1;
        if (g % gates_between_polls == 0) poll_cancellation();
        const CliffordGate &gate = gates[g];
        const auto record_rows = [&](const uint64_t *xa, const uint64_t *za, const uint64_t *xb, const uint64_t *zb) {
            uint64_t *__restrict out = words_.data() + size * rows_per_entry * words;
            for (const uint64_t *row : {xa, za, xb, zb}) {
                for (uint64_t w = 0; w < words; ++w) out[w] = row[w];
                out += words;
            }
            gates_[size++] = g;
        };
        // One-qubit gates are rarely listed: this branch nearly always goes the same way.
        if (listed > 0 && one_qubit_gates_read[listed - 1] == g) {
            --listed;
            const uint64_t *x = set.x_row(gate.first).data(), *z = set.z_row(gate.first).data();
            record_rows(x, z, x, z);
        }
        set.conjugate_letters_with(gate, record_rows);
    }
    size_ = size;
}

}  // namespace checkpicker
