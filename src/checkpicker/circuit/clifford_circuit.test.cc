/*
 * Checks parsing, printing and inversion of circuits: table cases for names, operands and qubit
 * count, exact error messages for unknown names and short qubit lists, the guard on the largest
 * index, and dagger on a small circuit and on all seven kinds.
 */
#include "checkpicker/circuit/clifford_circuit.h"

#include <gtest/gtest.h>

#include <limits>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

struct ParseCase {
    CircuitList list;
    uint64_t nqubits;
    std::vector<CliffordGate> gates;
};

TEST(CliffordCircuit, FromVecReadsNamesOperandsAndQubitCount) {
    // The cases include the empty list with count 0, surplus items raising the count (H on {0, 7}
    // gives 8), and a CZ naming one qubit twice, which parsing accepts.
    const std::vector<ParseCase> cases = {
        {{}, 0, {}},
        {{{"H", {0, 7}}}, 8, {CliffordGate::h(0)}},
        {{{"CX", {3, 1}}}, 4, {CliffordGate::cnot(3, 1)}},
        {{{"CNOT", {0, 1, 9}}, {"CZ", {2, 1}}}, 10, {CliffordGate::cnot(0, 1), CliffordGate::cz(2, 1)}},
        {{{"S", {4}}, {"Sd", {4}}, {"SqrtX", {2}}, {"SqrtXd", {0}}},
         5,
         {CliffordGate::s(4), CliffordGate::sd(4), CliffordGate::sqrt_x(2), CliffordGate::sqrt_xd(0)}},
        {{{"CZ", {5, 5}}}, 6, {CliffordGate::cz(5, 5)}},
    };
    for (const ParseCase &c : cases) {
        CliffordCircuit circuit = CliffordCircuit::from_vec(c.list);
        EXPECT_EQ(circuit.nqubits, c.nqubits);
        EXPECT_EQ(circuit.gates, c.gates);
    }
}

TEST(CliffordCircuit, ToVecUsesCanonicalNamesAndOperandCounts) {
    // Only the gates are compared after the second parse: the printed list names fewer qubits, so
    // its count is 4, not 9.
    CliffordCircuit circuit = CliffordCircuit::from_vec({{"CX", {3, 1, 8}}, {"H", {2, 5}}, {"SqrtXd", {1}}});
    CircuitList expected = {{"CNOT", {3, 1}}, {"H", {2}}, {"SqrtXd", {1}}};
    EXPECT_EQ(circuit.to_vec(), expected);
    EXPECT_EQ(CliffordCircuit::from_vec(expected).gates, circuit.gates);
}

TEST(CliffordCircuit, RejectsUnknownNamesExactly) {
    // Near misses of real names by case, a trailing space or a changed spelling; each error
    // message must echo the name exactly.
    for (const char *name : {"cz", "h", "", "CNOT ", "Sdg", "CXX", "sqrtx", "X"}) {
        try {
            CliffordCircuit::from_vec({{name, {0, 1}}});
            FAIL() << "accepted " << name;
        } catch (const FatalError &error) {
            EXPECT_EQ(std::string(error.what()), std::string("Unknown gate ") + name);
        }
    }
}

TEST(CliffordCircuit, RejectsTooFewQubits) {
    // The messages come from the bounds check on the qubit list. A CZ with one qubit fails on
    // index 1, after its first operand was read.
    const std::vector<std::pair<GateEntry, std::string>> cases = {
        {{"H", {}}, "index 0 out of range for length 0"},
        {{"CZ", {0}}, "index 1 out of range for length 1"},
        {{"CNOT", {}}, "index 0 out of range for length 0"},
    };
    for (const auto &[entry, message] : cases) {
        try {
            CliffordCircuit::from_vec({entry});
            FAIL() << "accepted " << entry.first;
        } catch (const FatalError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(CliffordCircuit, RejectsAQubitIndexWhoseCountWouldOverflow) {
    // The maximum itself is refused because its count would wrap to 0. One less is accepted and
    // gives exactly the maximum as the count.
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    EXPECT_THROW(CliffordCircuit::from_vec({{"H", {0, largest}}}), FatalError);
    EXPECT_EQ(CliffordCircuit::from_vec({{"H", {largest - 1}}}).nqubits, largest);
}

TEST(CliffordCircuit, DaggerReversesAndInvertsEveryGate) {
    CliffordCircuit circuit{2, {CliffordGate::s(0), CliffordGate::cnot(0, 1), CliffordGate::sqrt_x(1)}};
    // Reversed, SqrtX(1) comes first and turns into SqrtXd(1). CNOT is its own inverse, and S(0)
    // ends last as Sd(0).
    CliffordCircuit expected{2, {CliffordGate::sqrt_xd(1), CliffordGate::cnot(0, 1), CliffordGate::sd(0)}};
    EXPECT_EQ(CliffordCircuit::dagger(circuit), expected);

    CliffordCircuit all_kinds = CliffordCircuit::from_vec(
        {{"CNOT", {0, 1}}, {"CZ", {1, 2}}, {"H", {0}}, {"S", {1}}, {"Sd", {2}}, {"SqrtX", {0}}, {"SqrtXd", {1}}});
    // The count is raised above the parsed 3, so the check shows that dagger copies nqubits rather
    // than recomputing it.
    all_kinds.nqubits = 7;
    EXPECT_EQ(CliffordCircuit::dagger(CliffordCircuit::dagger(all_kinds)), all_kinds);
    EXPECT_EQ(CliffordCircuit::dagger(all_kinds).nqubits, 7u);
}

}  // namespace
}  // namespace checkpicker
