/*
 * Tests of CheckPicker::create: the qubit count it keeps, how it reduces stabilizer text, its
 * refusal of measured qubits alongside stabilizers, and that the lists it is given are stored
 * unchanged, with no evaluator, check group or decoder built yet. Each call passes, in this order,
 * the circuit, an optional qubit count, measured qubits, stabilizer texts, check qubits and
 * virtual Zs.
 */
#include "checkpicker/checks/check_picker.h"

#include <gtest/gtest.h>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

const CircuitList h_on_zero = {{"H", {0}}};

TEST(CheckPickerCreate, GivenQubitCountReplacesTheDerivedOne) {
    EXPECT_EQ(CheckPicker::create(h_on_zero, 3, {}, {}, {}, {}).circuit.nqubits, 3u);
    // A given count wins even when it is below the largest qubit a gate touches (CZ on qubit 4
    // with 2 kept); with nullopt the count comes from the gates, 4 + 1 = 5.
    EXPECT_EQ(CheckPicker::create({{"CZ", {0, 4}}}, 2, {}, {}, {}, {}).circuit.nqubits, 2u);
    EXPECT_EQ(CheckPicker::create({{"CZ", {0, 4}}}, std::nullopt, {}, {}, {}, {}).circuit.nqubits, 5u);
}

TEST(CheckPickerCreate, ReducesStabilizersKeepingZeroRows) {
    CheckPicker picker = CheckPicker::create({}, 2, {}, std::vector<std::string>{"ZZ", "ZZ", "XX"}, {}, {});
    // Row 0 has no X pivot, so row 2 is added into it; the dependent row becomes zero in place.
    EXPECT_EQ(picker.stabilizer_group.rows, (BitMatrix{{1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}}));
    CheckPicker independent = CheckPicker::create({}, 2, {}, std::vector<std::string>{"ZI", "IZ"}, {}, {});
    EXPECT_EQ(independent.stabilizer_group.rows, (BitMatrix{{0, 0, 1, 0}, {0, 0, 0, 1}}));
}

TEST(CheckPickerCreate, RefusesMeasuredQubitsWithStabilizers) {
    using Texts = std::vector<std::string>;
    // An all-identity text still counts as a stabilizer, since the group tests for rows, not rank.
    for (const Texts &texts : {Texts{"Z"}, Texts{"I"}}) {
        try {
            CheckPicker::create(h_on_zero, std::nullopt, QubitList{0}, texts, {}, {});
            FAIL();
        } catch (const FatalError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot have both non trivial stabilizer group and set of measurements");
        }
    }
    // Either kind of knowledge alone is accepted, including when the other kind is an empty list.
    EXPECT_NO_THROW(CheckPicker::create(h_on_zero, std::nullopt, QubitList{}, Texts{"Z"}, {}, {}));
    EXPECT_NO_THROW(CheckPicker::create(h_on_zero, std::nullopt, QubitList{0}, Texts{}, {}, {}));
}

TEST(CheckPickerCreate, TakesListsOverUnchangedAndStartsWithoutComponents) {
    CheckPicker picker =
        CheckPicker::create(h_on_zero, 1, QubitList{7, 7}, {}, QubitList{2}, std::vector<QubitList>{{1, 2}, {}});
    // Duplicate measured qubits and an empty virtual Z list are kept as given, neither merged nor
    // dropped.
    EXPECT_EQ(picker.measured_qubits, (QubitList{7, 7}));
    EXPECT_EQ(picker.check_qubits, (QubitList{2}));
    EXPECT_EQ(picker.virtual_zs, (std::vector<QubitList>{{1, 2}, {}}));
    EXPECT_FALSE(picker.evaluator || picker.check_group || picker.decoder);
}

}  // namespace
}  // namespace checkpicker
