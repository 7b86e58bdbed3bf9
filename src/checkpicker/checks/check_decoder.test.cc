#include "checkpicker/checks/check_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checkpicker/checks/check_group.test.h"
#include "checkpicker/test_helpers.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using namespace check_space_testing;
using G = CliffordGate;
using Candidates = std::vector<SparsePauli>;

using testing::fatal_message;
using testing::pauli_of;

constexpr PauliLetter X = 1, Y = 2, Z = 3;

// CNOT(0, 1) with the input wires of both qubits and the control after the gate, letters X, Y, Z.
const CliffordCircuit cnot_circuit{2, {G::cnot(0, 1)}};
const Wire input0 = Wire::input(0), input1 = Wire::input(1), control_after = Wire::after_gate(0, 0);
const std::vector<Wire> cnot_wires = {input0, input1, control_after};

const Candidates around_input0 = {
    pauli_of({{input0, X}, {input1, X}, {control_after, X}}),
    pauli_of({{input0, Y}, {input1, X}, {control_after, Y}}),
    // The (Z, Z) anchors alone are admissible: the decoder adds nothing to them.
    pauli_of({{input0, Z}, {control_after, Z}}),
};
const Candidates around_input1 = {
    pauli_of({{input0, X}, {input1, X}, {control_after, X}}),
    pauli_of({{input1, X}, {input0, Y}, {control_after, Y}}),
};

CheckDecoder cnot_decoder(std::optional<uint64_t> seed) {
    return CheckDecoder::create(cnot_circuit, cnot_wires, {X, Y, Z}, {}, StabilizerGroup{}, seed);
}

TEST(CheckDecoder, CandidatesAroundEachMiddleWire) {
    const CheckDecoder decoder = cnot_decoder(std::nullopt);
    for (uint64_t seed = 0; seed < 20; ++seed) {
        RandomGenerator generator(seed);
        const Candidates first = decoder.find_checks_around(0, generator);
        EXPECT_EQ(first, around_input0) << describe(first);
        const Candidates second = decoder.find_checks_around(1, generator);
        EXPECT_EQ(second, around_input1) << describe(second);
    }
}

// Drawing the middle among all positions, the last included, would show up as a third result.
TEST(CheckDecoder, TheMiddleWireIsDrawnAmongAllButTheLast) {
    std::set<uint64_t> seen;
    for (uint64_t seed = 0; seed < 64; ++seed) {
        const CheckDecoder decoder = cnot_decoder(seed);
        const Candidates first = decoder.find_checks();
        EXPECT_EQ(decoder.find_checks(), first) << "seed " << seed;
        EXPECT_EQ(CheckDecoder(decoder).find_checks(), first) << "seed " << seed;
        seen.insert(first == around_input0 ? 0 : first == around_input1 ? 1 : 2);
    }
    EXPECT_EQ(seen, (std::set<uint64_t>{0, 1}));
    // Without a seed the choices come from the thread's generator and change from call to call.
    seen.clear();
    const CheckDecoder unseeded = cnot_decoder(std::nullopt);
    for (int call = 0; call < 64; ++call) {
        const Candidates candidates = unseeded.find_checks();
        seen.insert(candidates == around_input0 ? 0 : candidates == around_input1 ? 1 : 2);
    }
    EXPECT_EQ(seen, (std::set<uint64_t>{0, 1}));
    RandomGenerator generator(0);
    EXPECT_EQ(fatal_message([&] { cnot_decoder(0).find_checks_around(2, generator); }),
              "index 2 out of range for length 2");
}

// Supports that cannot anchor every pair: the pairs without anchors, or without a completion, are
// skipped. Where no free label is left, only pairs whose anchors alone are admissible remain.
TEST(CheckDecoder, SupportsThatCannotAnchorEveryPair) {
    struct Case {
        const char *name;
        std::vector<Wire> wires;
        std::vector<PauliLetter> letters;
        Candidates expected;
    };
    const Wire target_after = Wire::after_gate(0, 1);
    const std::vector<Case> cases = {
        {"no letter", cnot_wires, {}, {}},
        {"two wires: no free label", {input0, control_after}, {X, Y, Z}, {pauli_of({{input0, Z}, {control_after, Z}})}},
        {"two wires, no pair admissible alone", {input0, input1}, {X, Y, Z}, {}},
        {"no Y", cnot_wires, {X, Z}, {around_input0[0], around_input0[2]}},
        {"Z only, completed by a free label",
         {input1, input0, target_after},
         {Z},
         {pauli_of({{input1, Z}, {input0, Z}, {target_after, Z}})}},
        {"Z only, no completion", {input1, input0, control_after}, {Z}, {}},
    };
    for (const Case &c : cases) {
        const CheckDecoder decoder = CheckDecoder::create(cnot_circuit, c.wires, c.letters, {}, StabilizerGroup{}, 0);
        for (uint64_t seed = 0; seed < 8; ++seed) {
            RandomGenerator generator(seed);
            const Candidates candidates = decoder.find_checks_around(0, generator);
            EXPECT_EQ(candidates, c.expected) << c.name << ", seed " << seed << ": " << describe(candidates);
        }
    }
    // Fewer than two wires leave no middle wire: no candidate, and no middle position to choose.
    for (const std::vector<Wire> &wires : {std::vector<Wire>{}, std::vector<Wire>{input0}}) {
        const CheckDecoder decoder = CheckDecoder::create(cnot_circuit, wires, {X, Y, Z}, {}, StabilizerGroup{}, 0);
        EXPECT_EQ(decoder.find_checks(), Candidates{});
        RandomGenerator generator(0);
        EXPECT_EQ(fatal_message([&] { decoder.find_checks_around(0, generator); }),
                  "index 0 out of range for length 0");
    }
}

TEST(CheckDecoder, StabilizersAndMeasurementsExcludeEachOther) {
    EXPECT_EQ(fatal_message([] {
                  CheckDecoder::create(cnot_circuit, cnot_wires, {X, Y, Z}, {1},
                                       StabilizerGroup(BitMatrix{{false, false, true, false}}), 0);
              }),
              "Cannot have both non trivial stabilizer group and set of measurements");
}

// For every middle position, against operators propagated one letter at a time: a pair yields a
// candidate exactly when its anchors exist and some free labels complete them into an admissible
// operator (one attempt with elimination always finds a completion), and every candidate is
// admissible, carries the pair's letters on its anchors and nothing outside the support's wires.
TEST(CheckDecoder, CandidatesAreAdmissibleCompletionsOfEverySolvablePair) {
    std::mt19937_64 rng(5);
    uint64_t candidates_seen = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Scenario scenario = scenario_for_trial(rng, trial);
        SCOPED_TRACE(describe(scenario));
        const CheckDecoder decoder = CheckDecoder::create(scenario.circuit, scenario.wires, scenario.letters,
                                                          scenario.measured, scenario.stabilizers, trial);
        EXPECT_EQ(decoder.find_checks(), decoder.find_checks());
        const BitMatrix known = known_operators(scenario);
        const auto letter_at_input = [&](const Wire &wire, PauliLetter letter) {
            return input_operator(scenario.circuit, single_letter(wire, letter));
        };
        const auto has_letter = [&](PauliLetter letter) {
            return std::find(scenario.letters.begin(), scenario.letters.end(), letter) != scenario.letters.end();
        };
        for (uint64_t middle = 0; middle + 1 < scenario.wires.size(); ++middle) {
            const Wire middle_wire = scenario.wires[middle];
            const Wire last_wire = scenario.wires.back();
            SCOPED_TRACE("middle " + describe(middle_wire));
            BitMatrix completions = known;
            std::vector<Wire> free_wires;
            for (const Wire &wire : scenario.wires) {
                if (wire != middle_wire && wire != last_wire) {
                    free_wires.push_back(wire);
                    for (PauliLetter letter : scenario.letters) completions.push_back(letter_at_input(wire, letter));
                }
            }
            std::vector<std::pair<PauliLetter, PauliLetter>> solvable;
            for (PauliLetter a = X; a <= Z; ++a) {
                for (PauliLetter b = X; b <= Z; ++b) {
                    BitVector anchors = letter_at_input(middle_wire, a);
                    add_assign(anchors, letter_at_input(last_wire, b));
                    if (has_letter(a) && has_letter(b) && in_span(completions, anchors)) solvable.emplace_back(a, b);
                }
            }
            RandomGenerator generator(trial);
            const Candidates candidates = decoder.find_checks_around(middle, generator);
            ASSERT_EQ(candidates.size(), solvable.size());
            for (uint64_t i = 0; i < candidates.size(); ++i) {
                const SparsePauli &candidate = candidates[i];
                EXPECT_TRUE(in_span(known, input_operator(scenario.circuit, candidate))) << describe(candidate);
                const auto [a, b] = solvable[i];
                if (middle_wire == last_wire) {
                    EXPECT_EQ(candidate.get(last_wire), letter_product(a, b)) << describe(candidate);
                } else {
                    EXPECT_EQ(candidate.get(middle_wire), a) << describe(candidate);
                    EXPECT_EQ(candidate.get(last_wire), b) << describe(candidate);
                }
                for (const auto &[wire, letter] : candidate) {
                    EXPECT_TRUE(wire == middle_wire || wire == last_wire ||
                                std::find(free_wires.begin(), free_wires.end(), wire) != free_wires.end())
                        << describe(candidate);
                }
            }
            candidates_seen += candidates.size();
        }
    }
    EXPECT_GT(candidates_seen, 1000u);
}

// The virtual Zs that make a candidate's input operator vanish: a set of distinct measured qubits
// whose final Zs multiply to it (the evaluator's job; found here by trying every set).
std::vector<uint64_t> virtual_zs_of(const Scenario &scenario, const SparsePauli &candidate) {
    if (scenario.measured.empty()) {
        return {};
    }
    const std::set<uint64_t> distinct(scenario.measured.begin(), scenario.measured.end());
    const std::vector<uint64_t> qubits(distinct.begin(), distinct.end());
    const BitVector target = input_operator(scenario.circuit, candidate);
    for (uint64_t subset = 0; subset < (uint64_t{1} << qubits.size()); ++subset) {
        BitVector product(target.size(), false);
        std::vector<uint64_t> chosen;
        for (uint64_t k = 0; k < qubits.size(); ++k) {
            if ((subset >> k) & 1) {
                chosen.push_back(qubits[k]);
                add_assign(product, final_z_at_input(scenario.circuit, qubits[k]));
            }
        }
        if (product == target) return chosen;
    }
    ADD_FAILURE() << "no virtual Zs for " << describe(candidate);
    return {};
}

// Candidates inserted through a fresh ancilla with their phase fixed report +1 without errors.
TEST(CheckDecoder, InsertedCandidatesReportPlusOneWithoutErrors) {
    std::mt19937_64 rng(13);
    for (Knowledge knowledge : {Knowledge::none, Knowledge::zero_state, Knowledge::measurements}) {
        uint64_t inserted = 0;
        for (int trial = 0; trial < 150; ++trial) {
            const Scenario scenario = random_scenario(rng, knowledge);
            SCOPED_TRACE(describe(scenario));
            const CheckDecoder decoder = CheckDecoder::create(scenario.circuit, scenario.wires, scenario.letters,
                                                              scenario.measured, scenario.stabilizers, trial);
            for (const SparsePauli &candidate : decoder.find_checks()) {
                const std::vector<uint64_t> virtual_zs = virtual_zs_of(scenario, candidate);
                EXPECT_TRUE(
                    reports_plus_one(scenario, reported_observable_at_input(scenario, candidate, virtual_zs, true)))
                    << describe(candidate);
                ++inserted;
            }
        }
        EXPECT_GT(inserted, 200u);
    }
}

// An extra column set on the letters of the target's input wire that hold an X (X and Y, so that Y
// times Z counts too) leaves no candidate with an X there: around qubit 0's input, only (Z, Z) remains.
TEST(CheckDecoder, ExtraColumnsKeepTheCandidatesThatAddUpToZeroOnThem) {
    BitMatrix x_on_input1(cnot_wires.size() * 3, BitVector{false});
    x_on_input1[3] = x_on_input1[4] = BitVector{true};
    const CheckDecoder decoder = cnot_decoder(std::nullopt).with_columns(x_on_input1);
    ASSERT_EQ(decoder.labels()[3], Label(input1, X));
    ASSERT_EQ(decoder.labels()[4], Label(input1, Y));
    for (uint64_t seed = 0; seed < 20; ++seed) {
        RandomGenerator generator(seed);
        const Candidates candidates = decoder.find_checks_around(0, generator);
        EXPECT_EQ(candidates, Candidates{around_input0[2]}) << describe(candidates);
    }
}

TEST(CheckDecoder, NoExtraColumnsChangeNothing) {
    std::mt19937_64 rng(29);
    for (int trial = 0; trial < 100; ++trial) {
        const Scenario scenario = scenario_for_trial(rng, trial);
        SCOPED_TRACE(describe(scenario));
        const CheckDecoder decoder = CheckDecoder::create(scenario.circuit, scenario.wires, scenario.letters,
                                                          scenario.measured, scenario.stabilizers, trial);
        const CheckDecoder widened = decoder.with_columns(BitMatrix(decoder.labels().size(), BitVector{}));
        EXPECT_EQ(widened.matrix(), decoder.matrix());
        EXPECT_EQ(widened.find_checks(), decoder.find_checks());
    }
}

TEST(CheckDecoder, ExtraColumnsNeedOneRowPerLabelOfOneLength) {
    const CheckDecoder decoder = cnot_decoder(0);
    EXPECT_EQ(fatal_message([&] { decoder.with_columns(BitMatrix(8, BitVector{true})); }),
              "extra decoder columns need one row per label");
    BitMatrix ragged(9, BitVector{true});
    ragged[4].push_back(false);
    EXPECT_EQ(fatal_message([&] { decoder.with_columns(ragged); }), "extra decoder columns need rows of one length");
}

}  // namespace
}  // namespace checkpicker
