#include "checkpicker/pauli/check_operators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "checkpicker/pauli/bit_vector_pauli.test.h"
#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using G = CliffordGate;
constexpr PauliLetter Z = 3;

TEST(CheckCumulants, VirtualZsPairWithAncillasByPosition) {
    const CliffordCircuit circuit{3, {G::cnot(0, 1), G::cz(1, 2)}};
    const PauliPropagator propagator(circuit);
    const auto cumulants_of = [&](const std::vector<BitVector> &paulis) {
        return propagator.get_cumulants_from_paulis(paulis, true);
    };
    const BitVector z1 = pauli(3, {{1, Z}}), z2 = pauli(3, {{2, Z}}), z0z2 = pauli(3, {{0, Z}, {2, Z}});
    // Fewer lists than ancillas: the checks without a list have no virtual Z.
    EXPECT_EQ(get_check_cumulants(circuit, {2, 1}, QubitLists{{0, 0, 2}}), cumulants_of({z0z2, z1}));
    // Lists beyond the last ancilla are ignored, even when they name missing qubits.
    EXPECT_EQ(get_check_cumulants(circuit, {1}, QubitLists{{}, {9}}), cumulants_of({z1}));
    EXPECT_EQ(get_check_cumulants(circuit, {2, 1}, std::nullopt), cumulants_of({z2, z1}));
    EXPECT_TRUE(get_check_cumulants(circuit, {}, QubitLists{{0}}).empty());
}

TEST(CheckCumulants, QubitsOutsideTheCircuitThrow) {
    const CliffordCircuit circuit{2, {G::cnot(0, 1)}};
    EXPECT_THROW(get_check_cumulants(circuit, {2}, std::nullopt), FatalError);
    // Large enough that n + ancilla wraps around to a valid entry if unchecked.
    EXPECT_THROW(get_check_cumulants(circuit, {~uint64_t{0}}, std::nullopt), FatalError);
    EXPECT_THROW(get_check_cumulants(circuit, {0}, QubitLists{{1, 2}}), FatalError);
}

TEST(CheckOperators, ARowOfManyQubitsPollsWhileItIsWritten) {
    // 2^28 qubits: a row of 2^29 bits, 64 MiB, written in more than one stretch. A stop asked at
    // any poll ends the call; one never asked gives Z on the ancilla alone.
    const uint64_t nqubits = uint64_t{1} << 28;
    const uint64_t ancilla = 5;
    for (int stop_at = 1;; ++stop_at) {
        ASSERT_LT(stop_at, 100) << "the call never ran to its end";
        int polls = 0;
        Cancellation cancellation([&] { return ++polls >= stop_at; }, std::chrono::nanoseconds(0));
        CancellationScope scope(&cancellation, true);
        try {
            const std::vector<BitVector> operators = check_operators(nqubits, {ancilla}, std::nullopt);
            ASSERT_EQ(operators.size(), 1u);
            EXPECT_EQ(operators[0].size(), 2 * nqubits);
            EXPECT_TRUE(operators[0][nqubits + ancilla]);
            EXPECT_EQ(std::count(operators[0].begin(), operators[0].end(), true), 1);
            // Stopped at the first poll and at the second: the row is polled between its stretches.
            EXPECT_GE(stop_at, 3);
            return;
        } catch (const Cancelled &) {
        }
    }
}

}  // namespace
}  // namespace checkpicker
