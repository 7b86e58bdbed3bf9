/*
 * Checks layering. Table cases compare each block's gates, type and origins, and other cases
 * compare the error messages for CNOTs and for layers of no known type. Direct probes of Layer
 * cover its commute and insert rules, repeated edges and CNOTs.
 */
#include "checkpicker/circuit/layers.h"

#include <gtest/gtest.h>

#include <string>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using G = CliffordGate;

// What a block is expected to hold: its gates, its layer type and the input numbers of its gates.
struct ExpectedBlock {
    std::vector<CliffordGate> gates;
    std::optional<uint64_t> layer_type;
    std::vector<GateOrigin> origins;
};

// Asserts equal block counts first, since the per-block loop indexes both vectors. Each expected
// circuit is rebuilt with the shared qubit count. Failures name the case and the block.
void expect_blocks(const std::vector<LayerBlock> &actual, const std::vector<ExpectedBlock> &expected, uint64_t nqubits,
                   const std::string &name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t b = 0; b < actual.size(); ++b) {
        EXPECT_EQ(actual[b].circuit, (CliffordCircuit{nqubits, expected[b].gates})) << name << ", block " << b;
        EXPECT_EQ(actual[b].layer_type, expected[b].layer_type) << name << ", block " << b;
        EXPECT_EQ(actual[b].origins, expected[b].origins) << name << ", block " << b;
    }
}

// Returns the FatalError message, or "no error" when layering succeeds, so a missing failure shows
// as a readable mismatch.
std::string fatal_message(const CliffordCircuit &circuit, const KnownLayers &known_layers) {
    try {
        get_layered_circuit(circuit, known_layers);
    } catch (const FatalError &error) {
        return error.what();
    }
    return "no error";
}

struct LayeringCase {
    const char *name;
    CliffordCircuit circuit;
    KnownLayers known_layers;
    std::vector<ExpectedBlock> blocks;
};

// Each case lists its blocks oldest first, with the prefix block always leading. In "a CZ falls
// back", CZ(5, 4) commutes past both layers and is refused by the oldest, whose only type {(0, 1)}
// lacks (4, 5). It then joins the newer layer as edge (4, 5), with swapped set.
TEST(Layering, CutsCircuitsIntoBlocksOfKnownTypes) {
    // Traced for "earliest layer it reaches": CZ(0, 1) opens a layer. CZ(2, 3) cannot join it,
    // since no type holds both edges, so it opens a newer layer, which H(3) then joins. CZ(4, 5)
    // commutes past both layers, tries the oldest first and joins it, forming type 0. The newer
    // layer holds only (2, 3), whose first equal type is at position 3.
    const std::vector<LayeringCase> cases = {
        {"empty circuit", {2, {}}, {{{0, 1}}}, {{{}, std::nullopt, {}}}},
        {"one-qubit gates ahead of a layer and behind it",
         {2, {G::h(0), G::cz(0, 1), G::h(1)}},
         {{{0, 1}}},
         {{{G::h(0)}, std::nullopt, {{0, false}}}, {{G::cz(0, 1), G::h(1)}, 0, {{1, false}, {2, false}}}}},
        {"two CZs of one type",
         {4, {G::cz(0, 1), G::cz(2, 3)}},
         {{{0, 1}, {2, 3}}},
         {{{}, std::nullopt, {}}, {{G::cz(0, 1), G::cz(2, 3)}, 0, {{0, false}, {1, false}}}}},
        {"a union that fits no type opens a second layer",
         {4, {G::cz(0, 1), G::cz(2, 3)}},
         {{{0, 1}}, {{2, 3}}},
         {{{}, std::nullopt, {}}, {{G::cz(0, 1)}, 0, {{0, false}}}, {{G::cz(2, 3)}, 1, {{1, false}}}}},
        {"a CZ sharing the first qubit does not commute",
         {2, {G::cz(0, 1), G::h(0), G::cz(0, 1)}},
         {{{0, 1}}},
         {{{}, std::nullopt, {}},
          {{G::cz(0, 1), G::h(0)}, 0, {{0, false}, {1, false}}},
          {{G::cz(0, 1)}, 0, {{2, false}}}}},
        {"a CZ written larger qubit first comes back swapped",
         {2, {G::cz(1, 0)}},
         {{{0, 1}}},
         {{{}, std::nullopt, {}}, {{G::cz(0, 1)}, 0, {{0, true}}}}},
        {"one-qubit gates only",
         {2, {G::h(0), G::s(1), G::sqrt_x(0)}},
         {},
         {{{G::h(0), G::s(1), G::sqrt_x(0)}, std::nullopt, {{0, false}, {1, false}, {2, false}}}}},
        // Read literally, CZ(0, 4) would jump over the layer holding H(0) into the layer of CZ(2, 3).
        {"a CZ never moves ahead of a one-qubit gate on its qubits",
         {5, {G::cz(2, 3), G::cz(0, 1), G::h(0), G::cz(0, 4)}},
         {{{0, 1}}, {{2, 3}, {0, 4}}, {{2, 3}}, {{0, 4}}},
         {{{}, std::nullopt, {}},
          {{G::cz(2, 3)}, 2, {{0, false}}},
          {{G::cz(0, 1), G::h(0)}, 0, {{1, false}, {2, false}}},
          {{G::cz(0, 4)}, 3, {{3, false}}}}},
        {"a CZ joins the earliest layer it reaches through commuting ones",
         {6, {G::cz(0, 1), G::cz(2, 3), G::h(3), G::cz(4, 5)}},
         {{{0, 1}, {4, 5}}, {{2, 3}, {4, 5}}, {{0, 1}}, {{2, 3}}},
         {{{}, std::nullopt, {}},
          {{G::cz(0, 1), G::cz(4, 5)}, 0, {{0, false}, {3, false}}},
          {{G::cz(2, 3), G::h(3)}, 3, {{1, false}, {2, false}}}}},
        // The later layer commutes, the earlier one refuses: the CZ joins the later one.
        {"a CZ falls back towards the most recent layer",
         {6, {G::cz(0, 1), G::cz(2, 3), G::cz(5, 4)}},
         {{{0, 1}}, {{2, 3}, {4, 5}}},
         {{{}, std::nullopt, {}},
          {{G::cz(0, 1)}, 0, {{0, false}}},
          {{G::cz(2, 3), G::cz(4, 5)}, 1, {{1, false}, {2, true}}}}},
        // CZs join in circuit order, whatever the order of their edges.
        {"CZs keep their circuit order inside a layer",
         {4, {G::cz(2, 3), G::cz(0, 1)}},
         {{{0, 1}, {2, 3}}},
         {{{}, std::nullopt, {}}, {{G::cz(2, 3), G::cz(0, 1)}, 0, {{0, false}, {1, false}}}}},
        {"the first equal type names the layer",
         {2, {G::cz(0, 1)}},
         {{{0, 1}, {2, 3}}, {{0, 1}}, {{0, 1}}},
         {{{}, std::nullopt, {}}, {{G::cz(0, 1)}, 1, {{0, false}}}}},
    };
    // Every case is layered from a copy of its circuit, and the blocks are checked with the case's
    // own qubit count.
    for (const LayeringCase &c : cases) {
        expect_blocks(get_layered_circuit(c.circuit, c.known_layers), c.blocks, c.circuit.nqubits, c.name);
    }
}

TEST(Layering, RefusesCnotsAndLayersOfNoKnownType) {
    struct Case {
        const char *name;
        CliffordCircuit circuit;
        KnownLayers known_layers;
        std::string message;
    };
    // In "part of a larger type", both CZs join one layer because {(0, 1), (2, 3)} is a subset of
    // the only type. The error comes only when to_circuit needs an exact match.
    const std::vector<Case> cases = {
        {"a CNOT, even behind an unknown layer",
         {3, {G::cz(1, 2), G::cnot(0, 1)}},
         {},
         "Cannot layer a circuit with CNOTs"},
        {"part of a larger type",
         {6, {G::cz(0, 1), G::cz(2, 3)}},
         {{{0, 1}, {2, 3}, {4, 5}}},
         "Layer {(0, 1), (2, 3)} does not match any known layer type"},
        {"a CZ whose pair is no type",
         {2, {G::cz(1, 0)}},
         {{{0, 2}}},
         "Layer {(0, 1)} does not match any known layer type"},
        {"a CZ cut off by a one-qubit gate",
         {5, {G::cz(2, 3), G::cz(0, 1), G::h(0), G::cz(0, 4)}},
         {{{0, 1}}, {{2, 3}, {0, 4}}, {{2, 3}}},
         "Layer {(0, 4)} does not match any known layer type"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fatal_message(c.circuit, c.known_layers), c.message) << c.name;
    }
}

TEST(Layer, CommutesUnlessAGateSharesAComparedQubit) {
    const KnownLayers types = {{{0, 1}, {2, 3}}};
    // The layer stays empty until add_gate; it keeps a reference to types, which must outlive it.
    Layer layer(types, 6);
    layer.add_gate(G::cz(3, 2), 0);
    // The layer holds edge (2, 3). (2, 5) matches its smaller end and (1, 3) its larger end, while
    // (3, 4) meets qubit 3 only crosswise.
    EXPECT_FALSE(layer.commmutes(G::cz(2, 5))) << "same smaller qubit";
    EXPECT_FALSE(layer.commmutes(G::cz(1, 3))) << "same larger qubit";
    EXPECT_TRUE(layer.commmutes(G::cz(3, 4))) << "crosswise meetings are not compared";
    EXPECT_TRUE(layer.commmutes(G::cz(0, 1)));
    EXPECT_FALSE(layer.commmutes(G::h(3)));
    EXPECT_TRUE(layer.commmutes(G::h(4)));
    EXPECT_TRUE(layer.can_insert(G::cz(1, 0)));
    // (3, 4) shares no compared end with (2, 3), but the only type lacks (3, 4), so the union fits
    // no type.
    EXPECT_FALSE(layer.can_insert(G::cz(3, 4))) << "the union is no subset of a type";
    EXPECT_TRUE(layer.can_insert(G::s(2)));
    // (0, 1) is in the type, but no CZ in the layer touches qubit 0 yet.
    EXPECT_FALSE(layer.can_insert(G::s(0)));

    // add_gate does not consult can_insert, so the layer takes SqrtX(4) although no CZ touches
    // qubit 4.
    layer.add_gate(G::sqrt_x(4), 1);
    EXPECT_FALSE(layer.commmutes(G::cz(0, 4))) << "a one-qubit gate on the larger qubit";
    EXPECT_FALSE(layer.commmutes(G::cz(4, 5))) << "a one-qubit gate on the smaller qubit";
    EXPECT_TRUE(layer.commmutes(G::h(4))) << "one-qubit gates are not consulted for one-qubit gates";
}

TEST(Layer, AddsEachEdgeOnceAndRefusesCnots) {
    const KnownLayers types = {{{0, 1}}};
    Layer layer(types, 2);
    // Both calls give edge (0, 1). Only the first is recorded, so source 4 and its swapped flag
    // survive and source 5 is dropped.
    layer.add_gate(G::cz(1, 0), 4);
    layer.add_gate(G::cz(0, 1), 5);
    EXPECT_EQ(layer.czs, (EdgeSet{{0, 1}}));
    const LayerBlock block = layer.to_circuit();
    EXPECT_EQ(block.circuit, (CliffordCircuit{2, {G::cz(0, 1)}}));
    EXPECT_EQ(block.origins, (std::vector<GateOrigin>{{4, true}}));
    // The CNOT check runs first, even on a layer that already holds gates.
    EXPECT_THROW(layer.add_gate(G::cnot(0, 1), 6), FatalError);
}

}  // namespace
}  // namespace checkpicker
