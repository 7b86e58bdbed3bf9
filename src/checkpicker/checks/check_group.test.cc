#include "checkpicker/checks/check_group.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checkpicker/checks/check_group.test.h"
#include "checkpicker/f2/null_space.test.h"
#include "checkpicker/test_helpers.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using namespace check_space_testing;
using G = CliffordGate;

using testing::fatal_message;
using testing::pauli_of;

std::vector<Check> generators_of(const CheckGroup &group) {
    std::vector<Check> generators;
    for (uint64_t i = 0; i < group.dimension(); ++i) {
        generators.push_back(group.generator(i));
    }
    return generators;
}

TEST(CheckGroup, SmallSupports) {
    struct Case {
        const char *name;
        CliffordCircuit circuit;
        std::vector<Wire> wires;
        std::vector<PauliLetter> letters;
        std::vector<uint64_t> measured;
        std::vector<Check> expected;
    };
    const std::vector<Case> cases = {
        {"X and Z on one wire are independent", {1, {}}, {Wire::input(0)}, {1, 3}, {}, {}},
        {"a repeated wire cancels itself", {1, {}}, {Wire::input(0), Wire::input(0)}, {3}, {}, {Check{}}},
        {"Z on a control passes the CNOT",
         {2, {G::cnot(0, 1)}},
         {Wire::input(0), Wire::after_gate(0, 0)},
         {3},
         {},
         {{pauli_of({{Wire::input(0), 3}, {Wire::after_gate(0, 0), 3}}), {}}}},
        {"Z on a target spreads back through the CNOT",
         {2, {G::cnot(0, 1)}},
         {Wire::input(1), Wire::after_gate(0, 1)},
         {3},
         {},
         {}},
        {"a final Z moved back through H meets X on the input",
         {2, {G::h(1)}},
         {Wire::input(1)},
         {1},
         {1},
         {{pauli_of({{Wire::input(1), 1}}), {1}}}},
        {"labels of one wire multiply into one letter",
         {1, {G::s(0)}},
         {Wire::input(0), Wire::after_gate(0, 0)},
         {1, 3},
         {},
         // Rows X, Z (input) and Y, Z (X and Z after S moved back): X and Z on the input make Y.
         {{pauli_of({{Wire::input(0), 2}, {Wire::after_gate(0, 0), 1}}), {}},
          {pauli_of({{Wire::input(0), 3}, {Wire::after_gate(0, 0), 3}}), {}}}},
        {"no label: the measured qubits alone", {1, {}}, {}, {3}, {0, 0}, {{{}, {0, 0}}}},
        {"no wire, no letter, no measurement: the empty group", {1, {}}, {}, {}, {}, {}},
        {"letters but no wire", {1, {}}, {}, {1, 2, 3}, {}, {}},
    };
    for (const Case &c : cases) {
        const CheckGroup group = CheckGroup::create(c.circuit, c.wires, c.letters, c.measured, StabilizerGroup{});
        EXPECT_EQ(group.dimension(), c.expected.size()) << c.name;
        EXPECT_EQ(generators_of(group), c.expected) << c.name;
    }
}

TEST(CheckGroup, StabilizersJoinTheAdmissibleProducts) {
    // On |0> input, Z on the input wire is a check by itself; X is not.
    const CliffordCircuit circuit{1, {G::h(0)}};
    const CheckGroup group =
        CheckGroup::create(circuit, {Wire::input(0)}, {1, 3}, {}, StabilizerGroup(BitMatrix{{false, true}}));
    EXPECT_EQ(generators_of(group), (std::vector<Check>{{pauli_of({{Wire::input(0), 3}}), {}}}));
}

TEST(CheckGroup, GetCheckMultipliesLettersAndTakesTheSymmetricDifferenceOfMeasurements) {
    // Rows Z0, Z1 (labels) and Z0, Z1, Z0 (measured qubits 0, 1, 0): the generators pair label 0 with
    // measured 0, label 1 with measured 1, and label 0 with measured 2.
    const CheckGroup group =
        CheckGroup::create(CliffordCircuit{2, {}}, {Wire::input(0), Wire::input(1)}, {3}, {0, 1, 0}, StabilizerGroup{});
    const SparsePauli z0 = pauli_of({{Wire::input(0), 3}});
    const SparsePauli z1 = pauli_of({{Wire::input(1), 3}});
    ASSERT_EQ(generators_of(group), (std::vector<Check>{{z0, {0}}, {z1, {1}}, {z0, {0}}}));

    struct Case {
        std::vector<bool> coordinates;
        Check expected;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{false, false, false}, {}},
        // A vector shorter than the dimension: the missing coordinates are unset.
        {{false, true}, {z1, {1}}},
        {{true, true}, {pauli_of({{Wire::input(0), 3}, {Wire::input(1), 3}}), {0, 1}}},
        // Qubit 0 comes back: it leaves the list, qubit 1 moves up.
        {{true, true, true}, {z1, {1}}},
        // A qubit appended again goes to the end.
        {{false, true, true}, {pauli_of({{Wire::input(0), 3}, {Wire::input(1), 3}}), {1, 0}}},
        {{true, false, true}, {}},
        // Unset coordinates past the dimension are ignored.
        {{false, true, false, false, false}, {z1, {1}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(group.get_check(c.coordinates), c.expected);
    }
    EXPECT_EQ(fatal_message([&] { group.get_check({false, false, false, true}); }),
              "index 3 out of range for length 3");
    const CheckGroup empty = CheckGroup::create(CliffordCircuit{1, {}}, {}, {}, {}, StabilizerGroup{});
    EXPECT_EQ(empty.get_check({false, false}), Check{});
    EXPECT_EQ(fatal_message([&] { empty.get_check({true}); }), "index 0 out of range for length 0");
}

TEST(CheckGroup, BadSupportsAreErrors) {
    const CliffordCircuit circuit{2, {G::cnot(0, 1)}};
    EXPECT_EQ(fatal_message([&] { CheckGroup::create(circuit, {Wire::after_gate(1, 0)}, {3}, {}, StabilizerGroup{}); }),
              "index 1 out of range for length 1");
    EXPECT_EQ(fatal_message([&] { CheckGroup::create(circuit, {Wire::input(2)}, {3}, {}, StabilizerGroup{}); }),
              "index 2 out of range for length 2");
    EXPECT_EQ(fatal_message([&] { CheckGroup::create(circuit, {}, {}, {5}, StabilizerGroup{}); }),
              "index 5 out of range for length 2");
    // Generators for three qubits do not fit a circuit on two.
    const StabilizerGroup three_qubits(BitMatrix{BitVector(6, true)});
    EXPECT_EQ(fatal_message([&] { CheckGroup::create(circuit, {Wire::input(0)}, {3}, {}, three_qubits); }),
              "index 5 out of range for length 4");
}

// The dimension is the number of label and measurement combinations whose input operator lies in
// the stabilizer group, counted with ranks of independently propagated operators, and every
// generator is such a combination. Stabilizer rows here are arbitrary, even of full rank.
TEST(CheckGroup, GeneratorsAreTheAdmissibleCombinations) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 400; ++trial) {
        Scenario scenario = scenario_for_trial(rng, trial);
        if (trial % 5 == 0) {
            scenario.letters.push_back(0);
        }
        SCOPED_TRACE(describe(scenario));

        BitMatrix rows;
        for (const Wire &wire : scenario.wires) {
            for (PauliLetter letter : scenario.letters) {
                rows.push_back(input_operator(scenario.circuit, single_letter(wire, letter)));
            }
        }
        for (uint64_t q : scenario.measured) {
            rows.push_back(final_z_at_input(scenario.circuit, q));
        }
        const BitMatrix &stabilizers = scenario.stabilizers.rows;
        BitMatrix stacked = rows;
        stacked.insert(stacked.end(), stabilizers.begin(), stabilizers.end());
        const uint64_t expected_dimension = rows.size() - (rank(stacked) - rank(stabilizers));

        const CheckGroup group = CheckGroup::create(scenario.circuit, scenario.wires, scenario.letters,
                                                    scenario.measured, scenario.stabilizers);
        EXPECT_EQ(group.dimension(), expected_dimension);
        for (const Check &generator : generators_of(group)) {
            BitVector at_input = input_operator(scenario.circuit, generator.pauli);
            for (uint64_t q : generator.measured) {
                add_assign(at_input, final_z_at_input(scenario.circuit, q));
            }
            EXPECT_TRUE(in_span(stabilizers, at_input)) << describe(generator.pauli);
        }
    }
}

// The generators are the null-space basis of the dense elimination, in its order, each written out
// row by row as labels multiplied into their wires (in that order, which fixes the order of a
// check's entries and so of its gadgets) and measured qubits appended. Rows come from operators
// propagated one by one; supports reach past 64 labels.
TEST(CheckGroup, GeneratorsFollowTheDenseNullSpaceOrder) {
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        Scenario scenario = scenario_for_trial(rng, trial);
        if (trial % 4 == 0) {
            scenario.wires = random_wires(rng, scenario.circuit, scenario.data_qubits, 30);
        }
        SCOPED_TRACE(describe(scenario));
        std::vector<Label> labels;
        BitMatrix rows;
        for (const Wire &wire : scenario.wires) {
            for (PauliLetter letter : scenario.letters) {
                labels.emplace_back(wire, letter);
                rows.push_back(input_operator(scenario.circuit, single_letter(wire, letter)));
            }
        }
        for (uint64_t q : scenario.measured) {
            rows.push_back(final_z_at_input(scenario.circuit, q));
        }
        if (!scenario.stabilizers.empty()) {
            rows = mult_f2(rows, scenario.stabilizers.get_nullspace());
        }
        std::vector<Check> expected;
        for (const BitVector &combination : f2_testing::reference_nullspace(rows)) {
            Check generator;
            for (uint64_t j = 0; j < combination.size(); ++j) {
                if (!combination[j]) {
                    continue;
                }
                if (j < labels.size()) {
                    generator.pauli.update(labels[j].first, labels[j].second);
                } else {
                    generator.measured.push_back(scenario.measured[j - labels.size()]);
                }
            }
            expected.push_back(generator);
        }

        const CheckGroup group = CheckGroup::create(scenario.circuit, scenario.wires, scenario.letters,
                                                    scenario.measured, scenario.stabilizers);
        ASSERT_EQ(group.dimension(), expected.size());
        for (uint64_t i = 0; i < expected.size(); ++i) {
            const Check generator = group.generator(i);
            EXPECT_EQ(SparsePauli::Entries(generator.pauli.begin(), generator.pauli.end()),
                      SparsePauli::Entries(expected[i].pauli.begin(), expected[i].pauli.end()))
                << "generator " << i;
            EXPECT_EQ(generator.measured, expected[i].measured) << "generator " << i;
        }
        EXPECT_EQ(
            fatal_message([&] { group.generator(expected.size()); }),
            "index " + std::to_string(expected.size()) + " out of range for length " + std::to_string(expected.size()));
    }
}

// The point of the group: a check inserted through a fresh ancilla, with its phase fixed for its
// virtual Zs, reports +1 whenever no error occurs. Generators and random products are inserted into
// random circuits and the reported observable is carried back to the input with its sign.
TEST(CheckGroup, InsertedChecksReportPlusOneWithoutErrors) {
    std::mt19937_64 rng(11);
    for (Knowledge knowledge : {Knowledge::none, Knowledge::zero_state, Knowledge::measurements}) {
        uint64_t inserted = 0;
        uint64_t wrong_without_phase_fix = 0;
        for (int trial = 0; trial < 150; ++trial) {
            const Scenario scenario = random_scenario(rng, knowledge);
            SCOPED_TRACE(describe(scenario));
            const CheckGroup group = CheckGroup::create(scenario.circuit, scenario.wires, scenario.letters,
                                                        scenario.measured, scenario.stabilizers);
            std::vector<std::vector<bool>> selections;
            for (uint64_t i = 0; i < group.dimension(); ++i) {
                selections.emplace_back(group.dimension(), false);
                selections.back()[i] = true;
            }
            for (int product = 0; product < 3 && group.dimension() > 0; ++product) {
                selections.emplace_back();
                for (uint64_t i = 0; i < group.dimension(); ++i) selections.back().push_back(draw(rng, 0, 1));
            }
            for (const std::vector<bool> &selection : selections) {
                const Check check = group.get_check(selection);
                EXPECT_TRUE(reports_plus_one(scenario,
                                             reported_observable_at_input(scenario, check.pauli, check.measured, true)))
                    << describe(check.pauli);
                wrong_without_phase_fix += !reports_plus_one(
                    scenario, reported_observable_at_input(scenario, check.pauli, check.measured, false));
                ++inserted;
            }
        }
        EXPECT_GT(inserted, 1000u);
        // The test can tell: without the phase fix some of the same checks report -1 or a random bit.
        EXPECT_GT(wrong_without_phase_fix, inserted / 10);
    }
}

}  // namespace
}  // namespace checkpicker
