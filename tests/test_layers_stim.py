"""Cutting circuits into entangling layers: the layered circuit must act exactly like the input.

stim is the oracle: the tableau of the flattened blocks equals the tableau of the input circuit.
Layer types are every CZ pair on its own plus unions of pairs closed under taking subsets, so every
layer the cutting builds has a type and the cutting always succeeds.
"""

import itertools
import random

import pytest
from stim_oracle import to_stim

ONE_QUBIT = ("H", "S", "Sd", "SqrtX", "SqrtXd")


def random_cz_circuit(rng, nqubits, ngates, cz_share):
    circuit = []
    for _ in range(ngates):
        if rng.random() < cz_share:
            circuit.append(("CZ", rng.sample(range(nqubits), 2)))
        else:
            circuit.append((rng.choice(ONE_QUBIT), [rng.randrange(nqubits)]))
    return circuit


def random_layer_types(rng, circuit, disjoint_only):
    """Every pair of the circuit alone, then a few unions of two or three pairs with all their subsets."""
    pairs = sorted({tuple(sorted(qubits)) for name, qubits in circuit if name == "CZ"})
    types = [[pair] for pair in pairs]
    for _ in range(rng.randint(0, 2 * len(pairs))):
        union = rng.sample(pairs, min(len(pairs), rng.choice((2, 3))))
        qubits = [q for pair in union for q in pair]
        if disjoint_only and len(set(qubits)) != len(qubits):
            continue
        for size in range(2, len(union) + 1):
            types.extend(list(subset) for subset in itertools.combinations(union, size))
    rng.shuffle(types)
    return types


def tableau(circuit, nqubits):
    padded = to_stim(circuit)
    padded.append("I", [nqubits - 1])
    return padded.to_tableau()


def check_layering(internal_testing, circuit, nqubits, types):
    blocks = internal_testing.layered_circuit(circuit, nqubits, types)
    layered = [gate for _, gates, _ in blocks for gate in gates]
    origins = [origin for _, _, block_origins in blocks for origin in block_origins]

    assert tableau(layered, nqubits) == tableau(circuit, nqubits), (circuit, types)

    # Every gate comes from exactly one input gate, the same gate with its operands maybe swapped.
    assert sorted(gate for gate, _ in origins) == list(range(len(circuit)))
    for (name, qubits), (gate, swapped) in zip(layered, origins, strict=True):
        original_name, original_qubits = circuit[gate]
        assert name == original_name
        assert qubits == (original_qubits[::-1] if swapped else original_qubits)
        assert swapped == (name == "CZ" and original_qubits[0] > original_qubits[1])

    # The one-qubit gates ahead of every layer come first, then layers of CZs followed by one-qubit
    # gates, each matching the first type equal to its pairs.
    assert blocks[0][0] is None and all(name != "CZ" for name, _ in blocks[0][1])
    type_sets = [set(map(tuple, layer_type)) for layer_type in types]
    for layer_type, gates, _ in blocks[1:]:
        czs = [tuple(qubits) for name, qubits in gates if name == "CZ"]
        assert [name == "CZ" for name, _ in gates] == [True] * len(czs) + [False] * (len(gates) - len(czs))
        assert type_sets.index(set(czs)) == layer_type

    # No gate passes another gate on one of its qubits unless both are CZs.
    for first, second in itertools.combinations(range(len(layered)), 2):
        (name_a, qubits_a), (name_b, qubits_b) = layered[first], layered[second]
        if set(qubits_a) & set(qubits_b) and not name_a == name_b == "CZ":
            assert origins[first][0] < origins[second][0], (circuit, types, layered)
    return blocks


@pytest.mark.parametrize("disjoint_only", [True, False])
def test_random_layered_circuits_act_like_their_input(internal_testing, disjoint_only):
    rng = random.Random(11 + disjoint_only)
    layer_counts = []
    for _ in range(300):
        nqubits = rng.randint(2, 7)
        circuit = random_cz_circuit(rng, nqubits, rng.randint(0, 30), cz_share=rng.choice((0.3, 0.6, 0.9)))
        types = random_layer_types(rng, circuit, disjoint_only)
        layer_counts.append(len(check_layering(internal_testing, circuit, nqubits, types)) - 1)
    # The cases exercise layers that gather several CZs, not only one layer per CZ.
    assert max(layer_counts) > 5


def test_gates_move_ahead_only_past_gates_they_commute_with(internal_testing):
    # H(0) separates CZ(0, 1) and CZ(0, 4); CZ(0, 4) may not join the layer of CZ(2, 3).
    circuit = [("CZ", [2, 3]), ("CZ", [0, 1]), ("H", [0]), ("CZ", [0, 4])]
    types = [[(0, 1)], [(2, 3), (0, 4)], [(2, 3)], [(0, 4)]]
    blocks = check_layering(internal_testing, circuit, 5, types)
    assert [layer_type for layer_type, _, _ in blocks] == [None, 2, 0, 3]


def test_crosswise_and_swapped_czs(internal_testing):
    circuit = [("CZ", [1, 0]), ("S", [2]), ("CZ", [2, 1]), ("CZ", [3, 2]), ("SqrtX", [1])]
    check_layering(internal_testing, circuit, 4, [[(0, 1)], [(1, 2)], [(2, 3)], [(0, 1), (2, 3)]])


@pytest.mark.parametrize(
    "circuit, types, message",
    [
        ([("CZ", [0, 1]), ("CZ", [3, 2])], [[(0, 1), (2, 3), (4, 5)]],
         r"^Layer \{\(0, 1\), \(2, 3\)\} does not match any known layer type$"),
        ([("CZ", [0, 1]), ("CNOT", [0, 1])], [[(0, 1)]], "^Cannot layer a circuit with CNOTs$"),
    ],
)
def test_layers_of_no_known_type_and_cnots_are_refused(internal_testing, circuit, types, message):
    # The testing module's own fatal error type: a BaseException that is not an Exception.
    with pytest.raises(BaseException, match=message) as raised:
        internal_testing.layered_circuit(circuit, 6, types)
    assert not isinstance(raised.value, Exception)
