"""Layered noise end to end: gamma of a checked circuit against stim.

The circuit is a mirror U·U† on four data qubits with a check gadget in the middle measuring
P = U Z1 U† through ancilla 4, so that the check and every measured data qubit are deterministic.
stim gets the layered circuit with every layer's terms written by hand in front of the layer as
correlated errors, the check as a detector and each measured qubit as an observable. Gamma is then
the product, over the detector error model's errors that flip an observable and no detector, of
1 / (1 - 2p).

The circuit handed to the check picker is written in another order than its layers (one-qubit
gates late, CZs with their operands swapped), so the generators' wires must be carried back from
the layered circuit to the evaluated one.
"""

import random

import pytest
import stim
from _internal_r import CheckPicker, NoiseModel, PyMetric
from stim_oracle import STIM_NAMES, gamma, inverse, probability, to_stim

NQUBITS = 6  # data 0..3, check ancilla 4, qubit 5 free for the next check
DATA = [0, 1, 2, 3]
ANCILLA = 4
U = [
    ("H", [0]), ("H", [1]), ("H", [2]), ("H", [3]),
    ("CZ", [0, 1]), ("CZ", [2, 3]), ("H", [0]), ("S", [1]), ("H", [2]), ("SqrtX", [3]),
    ("CZ", [1, 2]), ("CZ", [0, 3]), ("H", [1]), ("Sd", [3]),
]  # fmt: skip
# Around CZ(ancilla, q), these make the ancilla control the letter on q.
CONTROLLED = {"X": (["H"], ["H"]), "Y": (["Sd", "H"], ["H", "S"]), "Z": ([], [])}


def check_gadget():
    """H(a), then for every letter of P a CZ from the ancilla (operands swapped) dressed for the letter, H(a)."""
    p = stim.PauliString("_Z__").after(to_stim(U))
    gadget = [("H", [ANCILLA])]
    for q in DATA:
        letter = "_XYZ"[p[q]]
        if letter != "_":
            before, after = CONTROLLED[letter]
            gadget += [(name, [q]) for name in before] + [("CZ", [ANCILLA, q])] + [(name, [q]) for name in after]
    return gadget + [("H", [ANCILLA])]


CIRCUIT = U + check_gadget() + inverse(U)


def scrambled(circuit, seed):
    """The same circuit in another order that cuts into the same layers: one-qubit gates moved later past
    gates on other qubits, and CZ operands in random order."""
    rng = random.Random(seed)
    gates = [(name, rng.sample(qubits, 2) if name == "CZ" else qubits) for name, qubits in circuit]
    for _ in range(20 * len(gates)):
        i = rng.randrange(len(gates) - 1)
        (name, qubits), (_, next_qubits) = gates[i], gates[i + 1]
        if name != "CZ" and not set(qubits) & set(next_qubits):
            gates[i], gates[i + 1] = gates[i + 1], gates[i]
    return gates


def letters_of(pauli, nqubits):
    """stim targets for a Pauli string: character i speaks about qubit i; only X, Y, Z are letters."""
    return [f"{c}{q}" for q, c in enumerate(pauli[:nqubits]) if c in "XYZ"]


def layer_blocks(internal_testing, circuit, layer_models):
    """The layers the noise model cuts the circuit into: its keys and a single-pair type per CZ pair."""
    pairs = {tuple(sorted(qubits)) for name, qubits in circuit if name == "CZ"}
    types = [list(key) for key in layer_models] + [[pair] for pair in sorted(pairs)]
    return internal_testing.layered_circuit(circuit, NQUBITS, types)


def shapes(blocks):
    """Per block: its CZs in order and the one-qubit gates on every qubit in order."""
    result = []
    for _, gates, _ in blocks:
        one_qubit = {}
        for name, qubits in gates:
            if name != "CZ":
                one_qubit.setdefault(qubits[0], []).append(name)
        result.append(([qubits for name, qubits in gates if name == "CZ"], one_qubit))
    return result


def stim_gamma(blocks, terms_in_front, virtual_zs, readout):
    """Gamma from stim for the layered circuit with its noise written by hand."""
    lines = []
    for _, gates, _ in blocks:
        czs = tuple(sorted(tuple(sorted(qubits)) for name, qubits in gates if name == "CZ"))
        for pauli, rate in terms_in_front(czs) if czs else []:
            targets = letters_of(pauli, NQUBITS)
            if targets:
                lines.append(f"E({probability(rate)}) {' '.join(targets)}")
        lines += [f"{STIM_NAMES[name]} {' '.join(map(str, qubits))}" for name, qubits in gates]
    measured = DATA + [ANCILLA]
    if readout:
        lines.append(f"X_ERROR({readout}) {' '.join(map(str, measured))}")
    lines.append(f"M {' '.join(map(str, measured))}")
    rec = {q: f"rec[{i - len(measured)}]" for i, q in enumerate(measured)}
    lines.append(f"DETECTOR {' '.join(rec[q] for q in [ANCILLA] + virtual_zs)}")
    lines += [f"OBSERVABLE_INCLUDE({k}) {rec[q]}" for k, q in enumerate(DATA)]
    circuit = stim.Circuit("\n".join(lines))
    # The cases must tell detected errors from undetected logical ones.
    symptoms = [instruction.targets_copy() for instruction in circuit.detector_error_model().flattened()
                if instruction.type == "error"]
    assert any(t.is_relative_detector_id() for targets in symptoms for t in targets)
    return gamma(circuit)


def module_gamma(circuit, layer_models, virtual_zs, readout):
    picker = CheckPicker(circuit, NQUBITS, DATA, None, [ANCILLA], [virtual_zs])
    models = [NoiseModel.layered(layer_models)] + ([NoiseModel.readout(readout)] if readout else [])
    picker.set_evaluation_data(models, PyMetric.gamma(), ancilla=5)
    energy = picker.get_current_energy()
    assert picker.get_current_energy() == energy, "the same evaluation gave another energy"
    return energy


# Marginals of the two data layers: (0, 1) Z X 0.02; (2, 3) Z X 0.01 and X X 0.004; (0, 3) Z X 0.03;
# (1, 2) X X 0.015 and Z Y 0.008. The other terms have one letter, more than two, letters past the
# qubit count, a lower-case letter or none at all.
DATA_LAYERS = {
    ((0, 1), (2, 3)): [("ZXIIII", 0.02), ("IIZXII", 0.01), ("IIXXII", 0.004), ("IIIIZI", 0.004), ("XYZIIZ", 0.006)],
    ((0, 3), (1, 2)): [("ZIIXII", 0.03), ("IXXIIIZZ", 0.015), ("IZYIII", 0.008), ("IXxIII", 0.007), ("", 0.5)],
}
# The gadget's pairs (q, 4) appear in no two-letter term, so they take the median over all four
# marginals: Z X has 0.02, 0.01, 0.03, 0 (median 0.015), X X has 0, 0.004, 0, 0.015 (median 0.002)
# and Z Y a single non-zero value (median 0).
INFERRED_GADGET_TERMS = {"XX": 0.002, "ZX": 0.015}


def gadget_terms(czs):
    ((q, a),) = czs
    assert a == ANCILLA
    return [("".join(letters[0] if i == q else letters[1] if i == a else "I" for i in range(NQUBITS)), rate)
            for letters, rate in INFERRED_GADGET_TERMS.items()]


CASES = {
    "supplied data layers, inferred gadget layers": (DATA_LAYERS, [], None),
    "a virtual Z and readout noise after the layered model": (DATA_LAYERS, [1], 0.02),
    # Explicit single-pair keys: nothing is inferred for the gadget.
    "single-pair keys for the gadget": (
        {**DATA_LAYERS, ((0, 4),): [("XIIIZI", 0.02)], ((1, 4),): [("IZIIXI", 0.03), ("IIIIYI", 0.01)],
         ((2, 4),): [("IIZIZI", 0.025)], ((3, 4),): [("IIIZXI", 0.005)]},
        [],
        None,
    ),
}


@pytest.mark.parametrize("name", CASES)
@pytest.mark.parametrize("seed", [0, 1])
def test_gamma_of_layered_noise_matches_stim(internal_testing, name, seed):
    layer_models, virtual_zs, readout = CASES[name]
    circuit = scrambled(CIRCUIT, seed)
    blocks = layer_blocks(internal_testing, circuit, layer_models)
    # The order the picker sees differs from the layers' order, and the layering is the same up to
    # the order of one-qubit gates on different qubits.
    flat = [gate for _, gates, _ in blocks for gate in gates]
    assert flat != circuit
    assert shapes(blocks) == shapes(layer_blocks(internal_testing, CIRCUIT, layer_models))

    def terms_in_front(czs):
        if czs in layer_models:
            return layer_models[czs]
        return gadget_terms(czs)

    expected = stim_gamma(blocks, terms_in_front, virtual_zs, readout)
    assert expected > 1.01
    assert module_gamma(circuit, layer_models, virtual_zs, readout) == pytest.approx(expected, rel=1e-9)


def test_a_layer_key_written_out_of_order_places_nothing(internal_testing):
    # The key ((2, 3), (0, 1)) still names the first data layer's type and feeds the marginals, but
    # its terms are never placed.
    layer_models = {((2, 3), (0, 1)): DATA_LAYERS[((0, 1), (2, 3))], ((0, 3), (1, 2)): DATA_LAYERS[((0, 3), (1, 2))]}
    blocks = layer_blocks(internal_testing, CIRCUIT, layer_models)

    def terms_in_front(czs):
        if czs == ((0, 1), (2, 3)):
            return []
        if czs in layer_models:
            return layer_models[czs]
        return gadget_terms(czs)

    expected = stim_gamma(blocks, terms_in_front, [], None)
    assert module_gamma(CIRCUIT, layer_models, [], None) == pytest.approx(expected, rel=1e-9)
