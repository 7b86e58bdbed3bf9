#include "checkpicker/evaluation/range_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.perf.h"

namespace checkpicker {
namespace {

std::vector<uint64_t> words(const uint64_t *row, uint64_t n) { return {row, row + n}; }

// The recording against the signed sweep it stands for, one gate at a time: which gates it keeps, in
// which order, their operands' rows, and where it leaves the observables. Two ranges in a row share
// the buffers, the second shorter, so that left-overs of the first would show.
TEST(RangeRows, RecordsTheRowsOfTheGatesReadAndCarriesTheObservablesPast) {
    const CliffordCircuit circuit = perf::random_circuit(6, 300, 5);
    // One-qubit gates read: some inside the ranges, some outside, which must not be recorded.
    std::vector<uint64_t> one_qubit_read;
    for (uint64_t g = 0; g < circuit.gates.size(); g += 7) {
        if (!circuit.gates[g].is_two_qubit()) one_qubit_read.push_back(g);
    }
    PauliSet start = PauliSet::new_empty(6, 70);  // two words per row
    for (uint64_t op = 0; op < 70; ++op) start.set_entry(op, op % 6, op % 3 != 0, op % 2 == 0);
    PauliSet oracle = start;
    for (uint64_t g = circuit.gates.size(); g-- > 250;) oracle.conjugate_with_inverse_of(circuit.gates[g]);
    PauliSet carried = oracle;
    RangeRows rows;
    for (const auto &[begin, end] : {std::pair<uint64_t, uint64_t>{100, 250}, {40, 100}}) {
        rows.record(carried, circuit.gates, begin, end, one_qubit_read);
        EXPECT_EQ(rows.begin(), begin);
        EXPECT_EQ(rows.end(), end);
        uint64_t entry = 0, one_qubit_entries = 0;
        for (uint64_t past = end; past > begin; --past) {
            const uint64_t g = past - 1;
            const CliffordGate &gate = circuit.gates[g];
            const bool listed = std::binary_search(one_qubit_read.begin(), one_qubit_read.end(), g);
            if (gate.is_two_qubit() || listed) {
                ASSERT_LT(entry, rows.size()) << "gate " << g;
                ASSERT_EQ(rows.gate(entry), g);
                const uint64_t second = gate.is_two_qubit() ? gate.second : gate.first;
                const uint64_t w = oracle.words_per_row();
                EXPECT_EQ(words(rows.x(entry, 0), w), words(oracle.x_row(gate.first).data(), w)) << "gate " << g;
                EXPECT_EQ(words(rows.z(entry, 0), w), words(oracle.z_row(gate.first).data(), w)) << "gate " << g;
                EXPECT_EQ(words(rows.x(entry, 1), w), words(oracle.x_row(second).data(), w)) << "gate " << g;
                EXPECT_EQ(words(rows.z(entry, 1), w), words(oracle.z_row(second).data(), w)) << "gate " << g;
                ++entry;
                one_qubit_entries += gate.is_two_qubit() ? 0 : 1;
            }
            oracle.conjugate_with_inverse_of(gate);
        }
        EXPECT_EQ(rows.size(), entry);
        EXPECT_GT(one_qubit_entries, 0u);  // the listed one-qubit gates took part
        EXPECT_EQ(carried.get_columns(), oracle.get_columns());
    }
}

}  // namespace
}  // namespace checkpicker
