// Layered noise for the gate pairs that no layer of the model names alone: inferred from the
// marginals of the layers that do act on them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/noise/noise_model.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

using LayerKey = std::vector<QubitPair>;
using LayerMap = std::map<LayerKey, std::vector<LayeredTerm>>;
// Summed rates per letter pair of the terms of one layer that act on exactly one qubit pair.
using Marginal = std::map<LetterPair, double>;

// The letters of a layered term on qubits below n, by increasing qubit: letters past the last qubit
// are not read (the text format is the stabilizers', see stabilizer_text.h).
std::vector<std::pair<uint64_t, PauliLetter>> term_letters(const std::string &text, uint64_t n);

// The model's layers, plus a single-pair layer with an inferred channel for every pair of qubits
// that carries a two-qubit gate and has no single-pair key. Keys and letter pairs are visited in
// sorted order, so no result depends on hash iteration order.
LayerMap augmented_layers(const Layered &model, const CliffordCircuit &circuit);

}  // namespace checkpicker
