/*
 * Checks, one model kind at a time, which error generators get_generators forms on small circuits,
 * in what order, at what rates, and what it does to the circuit. The helpers build expected Paulis
 * on Wire values and compare them with the actual list position by position, so generator order is
 * part of every expectation. Non-layered models go through expand, which also asserts that the
 * circuit comes back unchanged with no origins; layered cases check the re-ordered circuit and its
 * origins themselves. Error cases compare the FatalError text exactly, and the translation cases
 * run several models in sequence through Coverage.
 */
#include "checkpicker/noise/error_generators.h"
#include "checkpicker/noise/noise_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

using G = CliffordGate;

// For failure messages: the letters with their wires (in no particular order) and the rate.
std::string describe(const ErrorGenerator &generator) {
    std::string text = "{";
    for (const auto &[wire, letter] : generator.pauli) {
        // Masking with 3 keeps the index inside the four-letter string even for a letter code
        // above 3, so a bad code still prints.
        text += std::string(1, "IXYZ"[letter & 3]) + "@";
        // Input wires print as "in" and the qubit; other wires print as gate number, a dot and the
        // operand position.
        text += wire.is_input() ? "in" + std::to_string(wire.input_qubit())
                                : std::to_string(wire.gate()) + "." + std::to_string(wire.position());
        text += " ";
    }
    return text + "rate " + std::to_string(generator.rate) + "}";
}

std::string describe(const std::vector<ErrorGenerator> &generators) {
    std::string text;
    for (const ErrorGenerator &generator : generators) text += describe(generator);
    return text;
}
// EXPECT_DOUBLE_EQ never matches NaN, so tests that expect a NaN rate check it with std::isnan
// instead of going through expect_generators.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Letters after gate g on its first and second operand.
SparsePauli after(uint64_t g, PauliLetter first, PauliLetter second) {
    SparsePauli pauli;
    pauli.update(Wire::after_gate(g, 0), first);
    pauli.update(Wire::after_gate(g, 1), second);
    return pauli;
}

SparsePauli on(const Wire &wire, PauliLetter letter) {
    SparsePauli pauli;
    pauli.update(wire, letter);
    return pauli;
}

// Expands and checks that the four circuit-preserving kinds hand back the circuit unchanged.
std::vector<ErrorGenerator> expand(NoiseModel model, const CliffordCircuit &circuit) {
    // The model is wrapped in UNoiseModel because get_generators takes only that type.
    NoiseExpansion expansion = get_generators(UNoiseModel{std::move(model)}, circuit);
    // These two checks hold only for models that do not re-order; the layered tests call
    // get_generators directly and check the circuit and origins themselves.
    EXPECT_EQ(expansion.circuit, circuit);
    EXPECT_FALSE(expansion.origins.has_value());
    return std::move(expansion.generators);
}

// Paulis exactly, rates to within a few units in the last place (infinities included).
void expect_generators(const std::vector<ErrorGenerator> &actual, const std::vector<ErrorGenerator> &expected) {
    // ASSERT stops the test on a count mismatch, so the indexed loop below never reads past either
    // vector; the message lists what was produced.
    ASSERT_EQ(actual.size(), expected.size()) << describe(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(actual[i].pauli == expected[i].pauli)
            << "generator " << i << ": " << describe(actual[i]) << ", expected " << describe(expected[i]);
        // Equal infinities pass this comparison, but NaN never does.
        EXPECT_DOUBLE_EQ(actual[i].rate, expected[i].rate) << "generator " << i;
    }
}

// Builds a GateWise from (qubit pair, terms) entries; a key given twice keeps its first terms,
// since emplace does not overwrite.
GateWise gate_wise(std::vector<std::pair<QubitPair, std::vector<GateWiseTerm>>> channels) {
    GateWise model;
    for (auto &[key, terms] : channels) {
        model.channels.emplace(key, std::move(terms));
    }
    return model;
}

// from_probability stores 5/4 of its argument with no range check: 0.4 gives 0.5, and -2.0 gives
// -2.5.
TEST(UniformDepolarizing, StoresTheScaledProbability) {
    EXPECT_EQ(UniformDepolarizing::from_probability(0.4).strength, 0.5);
    EXPECT_EQ(UniformDepolarizing::from_probability(-2.0).strength, -2.5);
}

TEST(UniformDepolarizing, FifteenGeneratorsAfterEveryTwoQubitGate) {
    const CliffordCircuit circuit{3, {G::h(2), G::cz(1, 0), G::s(1), G::cnot(2, 1), G::sqrt_x(0)}};
    // For probability 0.03 the strength is 0.0375. The expected values here and below fit rate =
    // -ln(1 - 4·strength/15)/4, so the argument is 1 - 0.01 = 0.99.
    const double rate = -0.25 * std::log(0.99);
    // The 15 non-identity letter pairs in ascending order, with the first operand's letter major;
    // the expansion must emit them in exactly this order.
    const std::vector<std::pair<PauliLetter, PauliLetter>> order = {
        {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0},
        {2, 1}, {2, 2}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
    };
    std::vector<ErrorGenerator> expected;
    // Gates 1 (the CZ) and 3 (the CNOT) are the two-qubit gates; the H, S and sqrt-X at 0, 2 and 4
    // get nothing.
    for (uint64_t g : {1, 3}) {
        for (const auto &[a, b] : order) {
            expected.push_back({after(g, a, b), rate});
        }
    }
    expect_generators(expand(UniformDepolarizing::from_probability(0.03), circuit), expected);
}

TEST(UniformDepolarizing, OneQubitGatesGetNothingAndRatesAreNotRangeChecked) {
    EXPECT_TRUE(expand(UniformDepolarizing::from_probability(0.1), {2, {G::h(0), G::s(1), G::sqrt_xd(0)}}).empty());
    const CliffordCircuit cz{2, {G::cz(0, 1)}};
    // Probability 3.0 gives strength 3.75, so 1 - 4·3.75/15 = 0, the logarithm is -infinity, and
    // the rate is +infinity.
    EXPECT_EQ(expand(UniformDepolarizing::from_probability(3.0), cz).front().rate, inf);
    // Probability 4.0 gives strength 5 and the logarithm of a negative number, hence NaN.
    EXPECT_TRUE(std::isnan(expand(UniformDepolarizing::from_probability(4.0), cz).front().rate));
    // A negative strength puts the logarithm's argument above 1, so the rate is negative.
    EXPECT_LT(expand(UniformDepolarizing::from_probability(-0.1), cz).front().rate, 0.0);
}

TEST(GateWise, KeyedGatesTakeTheirOwnChannelOthersTheMedianFallback) {
    struct Case {
        std::string name;
        GateWise model;
        CliffordCircuit circuit;
        std::vector<ErrorGenerator> expected;
    };
    // Worked medians. In the third case, (1, 0) has 0.01 on key (0, 1) and 0 on (2, 3), so the
    // median is 0.005; (3, 3) has 0 and 0.02, so the median is 0.01. In the fifth case, (1, 0) has
    // 0.01, 0, 0 and is dropped, while (3, 0) has 0, 0.02 and 0.04. In the repeated-pair case, key
    // (0, 1) sums to 0.03 against 0.05, so the unkeyed CZ(3, 2) gets 0.04.
    const std::vector<Case> cases = {
        {"every gate keyed, one-qubit gates skipped",
         gate_wise({{{0, 1}, {{{1, 0}, 0.01}}}}),
         {2, {G::cz(0, 1), G::h(0), G::cz(0, 1)}},
         {{after(0, 1, 0), 0.01}, {after(2, 1, 0), 0.01}}},
        {"reversed operands are another key: fallback of one key",
         gate_wise({{{0, 1}, {{{1, 0}, 0.01}}}}),
         {2, {G::cz(1, 0)}},
         {{after(0, 1, 0), 0.01}}},
        {"fallback terms in ascending letter-pair order, the same for every gate",
         gate_wise({{{2, 3}, {{{3, 3}, 0.02}}}, {{0, 1}, {{{1, 0}, 0.01}}}}),
         {6, {G::cz(4, 5), G::cnot(1, 0)}},
         {{after(0, 1, 0), 0.005}, {after(0, 3, 3), 0.01}, {after(1, 1, 0), 0.005}, {after(1, 3, 3), 0.01}}},
        {"a key's own terms keep their order",
         gate_wise({{{0, 1}, {{{3, 3}, 0.02}, {{1, 0}, 0.01}}}}),
         {2, {G::cnot(0, 1)}},
         {{after(0, 3, 3), 0.02}, {after(0, 1, 0), 0.01}}},
        {"a pair on one key of three has median 0 and is dropped",
         gate_wise({{{0, 1}, {{{1, 0}, 0.01}}}, {{1, 2}, {{{3, 0}, 0.02}}}, {{2, 3}, {{{3, 0}, 0.04}}}}),
         {7, {G::cz(5, 6)}},
         {{after(0, 3, 0), 0.02}}},
        {"a key present with no terms gives its gate nothing",
         gate_wise({{{0, 1}, {}}, {{2, 3}, {{{1, 1}, 0.01}}}}),
         {4, {G::cz(0, 1), G::cz(2, 3)}},
         {{after(1, 1, 1), 0.01}}},
        {"repeated pairs stay separate and are summed for the median",
         gate_wise({{{0, 1}, {{{1, 0}, 0.01}, {{1, 0}, 0.02}}}, {{2, 3}, {{{1, 0}, 0.05}}}}),
         {4, {G::cz(0, 1), G::cz(3, 2)}},
         {{after(0, 1, 0), 0.01}, {after(0, 1, 0), 0.02}, {after(1, 1, 0), 0.04}}},
        {"the identity pair gives an empty Pauli, and zero rates stay",
         gate_wise({{{0, 1}, {{{0, 0}, 0.01}, {{2, 0}, 0.0}}}}),
         {2, {G::cz(0, 1)}},
         {{SparsePauli{}, 0.01}, {after(0, 2, 0), 0.0}}},
        {"an empty map gives nothing", GateWise{}, {2, {G::cz(0, 1)}}, {}},
        {"no two-qubit gates", gate_wise({{{0, 0}, {{{1, 1}, 0.1}}}}), {1, {G::h(0)}}, {}},
    };
    // SCOPED_TRACE labels every failure inside the loop with the case name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_generators(expand(c.model, c.circuit), c.expected);
    }
}

// NaN and -infinity rates in a keyed channel reach the generators exactly as given.
TEST(GateWise, RatesPassThroughUnchecked) {
    const std::vector<ErrorGenerator> generators =
        expand(gate_wise({{{0, 1}, {{{1, 0}, nan}, {{3, 0}, -inf}}}}), {2, {G::cz(0, 1)}});
    ASSERT_EQ(generators.size(), 2u);
    EXPECT_TRUE(std::isnan(generators[0].rate));
    EXPECT_EQ(generators[1].rate, -inf);
}

TEST(GateWise, LetterCodeAboveThreeStopsTheExpansionThatPlacesIt) {
    // Returns the FatalError text, or "no error" when the expansion completes, so each expectation
    // compares a single string.
    const auto message_of = [](const GateWise &model, const CliffordCircuit &circuit) -> std::string {
        try {
            get_generators(UNoiseModel{model}, circuit);
        } catch (const FatalError &error) {
            return error.what();
        }
        return "no error";
    };
    EXPECT_EQ(message_of(gate_wise({{{0, 1}, {{{7, 0}, 0.01}}}}), {2, {G::cz(0, 1)}}),
              "Unknown Pauli letter code 7 in a gate-wise noise model");
    // Only the first operand's code 4 is named; the second code, 200, is not reported.
    EXPECT_EQ(message_of(gate_wise({{{0, 1}, {{{4, 200}, 0.01}}}}), {2, {G::cz(0, 1)}}),
              "Unknown Pauli letter code 4 in a gate-wise noise model");
    // CZ(1, 0) does not match the key (0, 1), so the bad code reaches this gate through the
    // fallback channel.
    EXPECT_EQ(message_of(gate_wise({{{0, 1}, {{{1, 255}, 0.01}}}}), {2, {G::cz(1, 0)}}),
              "Unknown Pauli letter code 255 in a gate-wise noise model");
    // Stored but never placed: the keyed gate does not use it and no gate needs the fallback.
    EXPECT_EQ(message_of(gate_wise({{{0, 1}, {{{7, 0}, 0.01}}}, {{2, 3}, {}}}), {4, {G::cz(2, 3), G::h(0)}}),
              "no error");
}

TEST(Idling, DepolarizesEveryWaitingWireAfterATwoQubitGate) {
    // Expected rate for a wait t under decay constant `decay`: the probability p = 1 -
    // exp(-t/decay), turned into a rate by -ln(1 - 4p/3)/4.
    const auto rate_for = [](double t, double decay) {
        const double p = 1 - std::exp(-t / decay);
        return -0.25 * std::log(1 - 4 * p / 3);
    };
    // Each idling wire gets X, Y and Z in that order, all at the same rate.
    const auto xyz = [](const Wire &wire, double rate) {
        return std::vector<ErrorGenerator>{{on(wire, 1), rate}, {on(wire, 2), rate}, {on(wire, 3), rate}};
    };
    // Qubit 0 waits out the H on qubit 1 after CZ(0, 1): a wait of 50, on its wire after gate 0,
    // operand 0.
    expect_generators(expand(Idling{500}, {2, {G::cz(0, 1), G::h(1)}}), xyz(Wire::after_gate(0, 0), rate_for(50, 500)));
    // Here qubit 1 waits on its wire after gate 0, operand 1, while the H runs on qubit 0.
    expect_generators(expand(Idling{500}, {2, {G::cnot(0, 1), G::h(0)}}),
                      xyz(Wire::after_gate(0, 1), rate_for(50, 500)));

    // Qubit 0 waits through both later CNOTs (120), and qubit 2 waits through the last one (60).
    // Qubit 1 runs its gates back to back, and qubit 3's input wire gets nothing.
    std::vector<ErrorGenerator> expected = xyz(Wire::after_gate(0, 0), rate_for(120, 1000));
    for (ErrorGenerator &generator : xyz(Wire::after_gate(1, 1), rate_for(60, 1000))) {
        expected.push_back(std::move(generator));
    }
    expect_generators(expand(Idling{1000}, {4, {G::cnot(0, 1), G::cnot(1, 2), G::cnot(1, 3)}}), expected);

    // Without a two-qubit gate no wire idles.
    EXPECT_TRUE(expand(Idling{500}, {2, {G::h(0), G::h(0), G::sqrt_x(1)}}).empty());
    // Nothing follows a lone CZ, so neither of its wires waits.
    EXPECT_TRUE(expand(Idling{500}, {2, {G::cz(0, 1)}}).empty());
}

TEST(Idling, OutOfRangeDecayRatesGiveNonFiniteOrNegativeRates) {
    const CliffordCircuit circuit{2, {G::cz(0, 1), G::h(1)}};
    // Decay 0 makes -t/0 = -infinity and p = 1; decay 1 makes p 1 within rounding. Either way 1 -
    // 4p/3 < 0, so the rate is NaN.
    for (double decay : {0.0, 1.0}) {
        const std::vector<ErrorGenerator> generators = expand(Idling{decay}, circuit);
        ASSERT_EQ(generators.size(), 3u);
        EXPECT_TRUE(std::isnan(generators[0].rate)) << decay;
    }
    // A negative decay makes p negative, which puts the logarithm's argument above 1 and makes the
    // rate negative.
    EXPECT_LT(expand(Idling{-100}, circuit).front().rate, 0.0);
}

TEST(Readout, AnXOnTheLastWireOfEveryQubit) {
    // The readout rate is -ln(1 - 2p)/2, so p = 0.01 gives -ln(0.98)/2.
    const double rate = -0.5 * std::log(0.98);
    // One X per qubit, in qubit order, on its last wire: qubit 0 after the H (gate 1), qubit 1 on
    // the CZ's second operand, and qubit 2, which no gate touches, on its input wire.
    expect_generators(
        expand(Readout{0.01}, {3, {G::cz(0, 1), G::h(0)}}),
        {{on(Wire::after_gate(1, 0), 1), rate}, {on(Wire::after_gate(0, 1), 1), rate}, {on(Wire::input(2), 1), rate}});
    expect_generators(expand(Readout{0.01}, {2, {}}), {{on(Wire::input(0), 1), rate}, {on(Wire::input(1), 1), rate}});
    // A circuit with no qubits gives no generators.
    EXPECT_TRUE(expand(Readout{0.01}, {0, {}}).empty());
}

TEST(Readout, RatesFollowTheProbabilityWithoutRangeChecks) {
    const CliffordCircuit circuit{1, {G::h(0)}};
    EXPECT_EQ(expand(Readout{0.0}, circuit).at(0).rate, 0.0);
    // p = 0.5 gives ln(0) and an infinite rate; p = 0.7 takes the logarithm of a negative number
    // and gives NaN.
    EXPECT_EQ(expand(Readout{0.5}, circuit).at(0).rate, inf);
    EXPECT_TRUE(std::isnan(expand(Readout{0.7}, circuit).at(0).rate));
    EXPECT_LT(expand(Readout{-0.1}, circuit).at(0).rate, 0.0);
}

// Builds a Layered model from (layer key, terms) entries, as gate_wise does for channels.
Layered layered(std::vector<std::pair<std::vector<QubitPair>, std::vector<LayeredTerm>>> layers) {
    Layered model;
    for (auto &[key, terms] : layers) {
        model.layers.emplace(key, std::move(terms));
    }
    return model;
}

SparsePauli letters(std::vector<std::pair<Wire, PauliLetter>> entries) {
    SparsePauli pauli;
    for (const auto &[wire, letter] : entries) {
        pauli.update(wire, letter);
    }
    return pauli;
}

// The input wires of qubits 0 to 3, and the letter codes 1 to 3 used for X, Y and Z in the layered
// expectations.
const Wire in0 = Wire::input(0), in1 = Wire::input(1), in2 = Wire::input(2), in3 = Wire::input(3);
constexpr PauliLetter X = 1, Y = 2, Z = 3;

// Origins for a circuit whose gates keep their numbers and operand order.
std::vector<GateOrigin> unchanged_origins(size_t ngates) {
    std::vector<GateOrigin> origins;
    for (uint64_t g = 0; g < ngates; ++g) origins.push_back({g, false});
    return origins;
}

TEST(Layered, PlacesEachLayersTermsInFrontOfItOnTheReorderedCircuit) {
    struct Case {
        std::string name;
        Layered model;
        CliffordCircuit circuit;
        std::vector<ErrorGenerator> generators;
        // The returned circuit's gates and their origins in the given one.
        std::vector<CliffordGate> gates;
        std::vector<GateOrigin> origins;
    };
    const Layered two_pair_layer = layered({{{{0, 1}, {2, 3}}, {{"ZZII", 0.01}}}});
    const Layered three_layers = layered({
        {{{0, 1}, {2, 3}}, {{"ZZIIII", 0.01}, {"IIXYII", 0.04}}},
        {{{0, 1}, {4, 5}}, {{"ZZIIII", 0.03}}},
        {{{0, 1}, {3, 4}}, {{"XXIIII", 0.05}}},
    });
    // Each case gives the returned gates and, per gate, its number in the given circuit and
    // whether its operands were swapped; for example, CZ(1, 0) comes back as CZ(0, 1) flagged
    // true.
    const std::vector<Case> cases = {
        {"an empty model places nothing and returns the layering",
         layered({}),
         {4, {G::cz(1, 0), G::h(2), G::cz(2, 3)}},
         {},
         {G::h(2), G::cz(0, 1), G::cz(2, 3)},
         {{1, false}, {0, true}, {2, false}}},
        {"a two-pair layer",
         two_pair_layer,
         {4, {G::cz(0, 1), G::cz(2, 3)}},
         {{letters({{in0, Z}, {in1, Z}}), 0.01}},
         {G::cz(0, 1), G::cz(2, 3)},
         unchanged_origins(2)},
        // Both layers on (0, 1) take the pair's own marginal; the second sits behind the first one's gates.
        {"an inferred layer from the pair's marginal",
         two_pair_layer,
         {4, {G::cz(0, 1), G::h(0), G::cz(0, 1)}},
         {{letters({{in0, Z}, {in1, Z}}), 0.01},
          {letters({{Wire::after_gate(1, 0), Z}, {Wire::after_gate(0, 1), Z}}), 0.01}},
         {G::cz(0, 1), G::h(0), G::cz(0, 1)},
         unchanged_origins(3)},
        {"an inferred layer from the median of every marginal",
         two_pair_layer,
         {4, {G::cz(3, 2)}},
         {{letters({{in2, Z}, {in3, Z}}), 0.01}},
         {G::cz(2, 3)},
         {{0, true}}},
        {"a key whose pairs are out of order names a type but places nothing",
         layered({{{{2, 3}, {0, 1}}, {{"ZZII", 0.01}}}}),
         {4, {G::cz(0, 1), G::cz(2, 3)}},
         {},
         {G::cz(0, 1), G::cz(2, 3)},
         unchanged_origins(2)},
        {"the median of two marginals",
         layered({{{{0, 1}, {2, 3}}, {{"ZZIIII", 0.01}}}, {{{0, 1}, {4, 5}}, {{"ZZIIII", 0.03}}}}),
         {6, {G::cz(0, 1)}},
         {{letters({{in0, Z}, {in1, Z}}), 0.02}},
         {G::cz(0, 1)},
         unchanged_origins(1)},
        // (Z, Z) has the values 0.01, 0.03 and 0; (X, X) has 0.05, 0 and 0, a median of 0.
        {"a letter pair of one marginal in three gets no term",
         three_layers,
         {6, {G::cz(0, 1)}},
         {{letters({{in0, Z}, {in1, Z}}), 0.01}},
         {G::cz(0, 1)},
         unchanged_origins(1)},
        {"a pair's own marginal with other letters",
         three_layers,
         {6, {G::cz(2, 3)}},
         {{letters({{in2, X}, {in3, Y}}), 0.04}},
         {G::cz(2, 3)},
         unchanged_origins(1)},
        // Over all four marginals (Z, Z) has 0.01, 0.03, 0 and 0: the mean of 0 and 0.01.
        {"a pair without two-letter terms takes the median of every marginal",
         three_layers,
         {6, {G::cz(4, 5)}},
         {{letters({{Wire::input(4), Z}, {Wire::input(5), Z}}), 0.005}},
         {G::cz(4, 5)},
         unchanged_origins(1)},
        // Characters past the qubit count and lower-case letters are identities; a term without
        // letters is kept; three letters are placed but make no marginal, so (1, 2) infers X X.
        {"how Pauli strings are read",
         layered({{{{0, 1}}, {{"IIIXX", 0.1}, {"XXI", 0.02}, {"xZI", 0.03}, {"XYZ", 0.04}}}}),
         {3, {G::cz(0, 1), G::cz(1, 2)}},
         {{{}, 0.1},
          {letters({{in0, X}, {in1, X}}), 0.02},
          {letters({{in1, Z}}), 0.03},
          {letters({{in0, X}, {in1, Y}, {in2, Z}}), 0.04},
          {letters({{Wire::after_gate(0, 1), X}, {in2, X}}), 0.02}},
         {G::cz(0, 1), G::cz(1, 2)},
         unchanged_origins(2)},
        {"wires refer to the returned circuit",
         layered({{{{0, 1}}, {{"ZII", 0.01}}}}),
         {3, {G::cz(0, 1), G::h(0), G::h(2), G::cz(0, 1)}},
         {{letters({{in0, Z}}), 0.01}, {letters({{Wire::after_gate(2, 0), Z}}), 0.01}},
         {G::h(2), G::cz(0, 1), G::h(0), G::cz(0, 1)},
         {{2, false}, {0, false}, {1, false}, {3, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NoiseExpansion expansion = get_generators(UNoiseModel{c.model}, c.circuit);
        expect_generators(expansion.generators, c.generators);
        // The expected circuit keeps the given qubit count, so only the gate list and its order
        // can differ.
        EXPECT_EQ(expansion.circuit, (CliffordCircuit{c.circuit.nqubits, c.gates}));
        // Origins are compared even when every gate kept its place; an unchanged layered circuit
        // still reports them.
        EXPECT_EQ(expansion.origins, c.origins);
    }
}

TEST(Layered, StopsOnCnotsUnmatchedLayersAndQubitsOutOfRange) {
    struct Case {
        std::string name;
        Layered model;
        CliffordCircuit circuit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a CNOT, even with an empty model", layered({}), {2, {G::cnot(0, 1)}}, "Cannot layer a circuit with CNOTs"},
        // The key (1, 0) stops (0, 1) from getting a layer of its own, and never equals a layer.
        {"a single-pair key written larger qubit first",
         layered({{{{1, 0}}, {{"ZZ", 0.01}}}}),
         {2, {G::cz(0, 1)}},
         "Layer {(0, 1)} does not match any known layer type"},
        {"a gate beyond the qubit count", layered({}), {2, {G::cz(0, 5)}}, "index 5 out of range for length 2"},
        {"a gate beyond the qubit count with inferred terms",
         layered({{{{0, 1}, {2, 3}}, {{"ZZII", 0.01}}}}),
         {2, {G::cz(0, 5)}},
         "index 5 out of range for length 2"},
    };
    // Every case must throw; ADD_FAILURE records the ones that complete.
    for (const Case &c : cases) {
        try {
            get_generators(UNoiseModel{c.model}, c.circuit);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FatalError &error) {
            // The message text is compared exactly.
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
}

// The coverage expands each model on the circuit the previous one returned, and carries every
// generator back to the gate numbers of the circuit under evaluation.
struct TranslationCase {
    std::string name;
    std::vector<NoiseModel> models;
    CliffordCircuit circuit;
    std::vector<ErrorGenerator> generators;
};

TEST(LayeredWires, AreCarriedBackToTheEvaluatedCircuit) {
    // Puts an X on the first operand of the gate keyed (0, 1) at 0.03. With a single key, the
    // fallback median for other gates equals that same term's rate.
    GateWise after_x;
    after_x.channels[{0, 1}] = {{{1, 0}, 0.03}};
    // The readout rate for p = 0.1 is -ln(0.8)/2.
    const double readout = -0.5 * std::log(1 - 2 * 0.1);
    // Layering H(2), CZ(0, 1) (swapped), CZ(1, 2): the second layer's X on qubit 1 follows CZ(1, 0)
    // at its first operand; the gate-wise X on CZ(0, 1)'s first operand lands on qubit 0, the second
    // operand of CZ(1, 0); CZ(1, 2) takes the fallback channel.
    const CliffordCircuit swapped{3, {G::cz(1, 0), G::h(2), G::cz(1, 2)}};
    // Layered twice: H(6), CZ(0, 1), CZ(2, 3), CZ(4, 5) then H(6), CZ(0, 1), CZ(4, 5), CZ(2, 3); the
    // readout lands on the last wire of every qubit in the circuit under evaluation.
    const CliffordCircuit twice{7, {G::cz(1, 0), G::cz(2, 3), G::h(6), G::cz(5, 4)}};
    // Expected wires use the gate numbers of the circuit given to Coverage, not those of any
    // re-ordered circuit the models were expanded on.
    const std::vector<TranslationCase> cases = {
        {"a gate-wise model after a layered one",
         {layered({{{{0, 1}}, {{"XZI", 0.01}}}, {{{1, 2}}, {{"IXZ", 0.02}}}}), after_x},
         swapped,
         {{letters({{in0, X}, {in1, Z}}), 0.01},
          {letters({{Wire::after_gate(0, 0), X}, {Wire::after_gate(1, 0), Z}}), 0.02},
          {letters({{Wire::after_gate(0, 1), X}}), 0.03},
          {letters({{Wire::after_gate(2, 0), X}}), 0.03}}},
        {"two re-orderings compose",
         {layered({}), layered({{{{0, 1}, {4, 5}}, {}}}), Readout{0.1}},
         twice,
         {{letters({{Wire::after_gate(0, 1), X}}), readout},
          {letters({{Wire::after_gate(0, 0), X}}), readout},
          {letters({{Wire::after_gate(1, 0), X}}), readout},
          {letters({{Wire::after_gate(1, 1), X}}), readout},
          {letters({{Wire::after_gate(3, 1), X}}), readout},
          {letters({{Wire::after_gate(3, 0), X}}), readout},
          {letters({{Wire::after_gate(2, 0), X}}), readout}}},
    };
    for (const TranslationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps each model in order, as the last test checks.
        const std::vector<UNoiseModel> models = to_unoise_models(c.models);
        // Coverage expands the models one after another and reports every generator on the given
        // circuit's wires.
        expect_generators(Coverage(c.circuit, models).get_generator_errors(), c.generators);
    }
}

TEST(UNoiseModel, TakesOverEachModelInOrder) {
    // Three model kinds in one call, each read back below through its own alternative.
    const std::vector<UNoiseModel> models =
        to_unoise_models({Readout{0.25}, gate_wise({{{0, 1}, {{{1, 0}, 0.01}}}}), Idling{7.0}});
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(std::get<Readout>(models[0].model).error_rate, 0.25);
    EXPECT_EQ(std::get<GateWise>(models[1].model).channels.at({0, 1}).at(0).rate, 0.01);
    EXPECT_EQ(std::get<Idling>(models[2].model).decay_rate, 7.0);
}

}  // namespace
}  // namespace checkpicker
