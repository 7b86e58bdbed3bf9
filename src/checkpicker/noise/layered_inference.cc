#include "checkpicker/noise/layered_inference.h"

#include <algorithm>
#include <optional>
#include <set>

#include "checkpicker/noise/median_fallback.h"
#include "checkpicker/pauli/stabilizer_text.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

std::vector<std::pair<uint64_t, PauliLetter>> term_letters(const std::string &text, uint64_t n) {
    std::vector<std::pair<uint64_t, PauliLetter>> letters;
    for_each_letter(text, [&](uint64_t qubit, PauliLetter letter) {
        if (qubit < n) {
            letters.emplace_back(qubit, letter);
        }
    });
    return letters;
}

namespace {

// Per qubit pair, the marginal of every layer that has two-letter terms on exactly that pair.
std::map<QubitPair, std::vector<Marginal>> edge_marginals(const LayerMap &layers, uint64_t n) {
    std::map<QubitPair, std::vector<Marginal>> marginals;
    for (const auto &[key, terms] : layers) {
        std::map<QubitPair, Marginal> layer_marginals;
        for (const LayeredTerm &term : terms) {
            const auto letters = term_letters(term.pauli, n);
            if (letters.size() == 2) {
                const auto &[i, li] = letters[0];
                const auto &[j, lj] = letters[1];
                layer_marginals[{i, j}][{li, lj}] += term.rate;
            }
        }
        for (auto &[pair, marginal] : layer_marginals) {
            marginals[pair].push_back(std::move(marginal));
        }
    }
    return marginals;
}

// The channel of a gate pair (a, b) without a layer of its own: per letter pair, the median over
// the given marginals, as n-character strings with letters on a and b only.
std::vector<LayeredTerm> inferred_channel(const std::vector<const Marginal *> &marginals, uint64_t a, uint64_t b,
                                          uint64_t n) {
    std::set<LetterPair> letter_pairs;
    for (const Marginal *marginal : marginals) {
        for (const auto &[letters, rate] : *marginal) {
            letter_pairs.insert(letters);
        }
    }
    std::vector<LayeredTerm> channel;
    for (const LetterPair &letters : letter_pairs) {
        std::vector<double> values;
        for (const Marginal *marginal : marginals) {
            const auto entry = marginal->find(letters);
            values.push_back(entry == marginal->end() ? 0.0 : entry->second);
        }
        if (std::optional<double> median = retained_median(std::move(values))) {
            // Characters past the string's end read as the identity, so it stops after the last letter.
            check_index(a, n);
            check_index(b, n);
            std::string pauli(std::max(a, b) + 1, 'I');
            pauli[a] = "IXYZ"[letters.first];
            pauli[b] = "IXYZ"[letters.second];
            channel.push_back({std::move(pauli), *median});
        }
    }
    return channel;
}

}  // namespace

LayerMap augmented_layers(const Layered &model, const CliffordCircuit &circuit) {
    const uint64_t n = circuit.nqubits;
    LayerMap augmented(model.layers.begin(), model.layers.end());
    std::set<QubitPair> single_pair_keys;
    for (const auto &[key, terms] : augmented) {
        if (key.size() == 1) {
            single_pair_keys.insert(std::minmax(key[0].first, key[0].second));
        }
    }
    const std::map<QubitPair, std::vector<Marginal>> marginals = edge_marginals(augmented, n);

    std::set<QubitPair> gate_pairs;
    for (const CliffordGate &gate : circuit.gates) {
        if (gate.is_two_qubit()) {
            gate_pairs.insert(std::minmax(gate.first, gate.second));
        }
    }
    std::vector<const Marginal *> every_marginal;
    for (const auto &[pair, pair_marginals] : marginals) {
        for (const Marginal &marginal : pair_marginals) {
            every_marginal.push_back(&marginal);
        }
    }
    for (const QubitPair &pair : gate_pairs) {
        if (single_pair_keys.contains(pair)) {
            continue;
        }
        // The pair's own marginals when some layer has two-letter terms on it, all of them otherwise.
        const auto own = marginals.find(pair);
        std::vector<const Marginal *> sources;
        if (own == marginals.end()) {
            sources = every_marginal;
        } else {
            for (const Marginal &marginal : own->second) {
                sources.push_back(&marginal);
            }
        }
        augmented.emplace(LayerKey{pair}, inferred_channel(sources, pair.first, pair.second, n));
    }
    return augmented;
}

}  // namespace checkpicker
