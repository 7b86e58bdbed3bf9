"""Rotation-safe candidate checks, judged by Qiskit's statevector.

A circuit with rotations exp(-i a/2 P) is protected through its Clifford skeleton: the rotations are
left out of the picker's circuit and put back into the committed one. The check's outcome must stay
deterministic there. Random Clifford circuits with random rotations, in both modes: measured (the
check is read together with its virtual Zs) and stabilizer (the input state |0...0>, known through Z
on every data qubit)."""

import math
import random

import numpy as np
import pytest
from _internal_r import CheckPicker, NoiseModel, PyMetric
from qiskit import QuantumCircuit
from qiskit.quantum_info import Pauli, Statevector

from checkpicker import _core
from checkpicker.protection._gadgets import read_insertion

QISKIT_NAMES = {"CNOT": "cx", "CZ": "cz", "H": "h", "S": "s", "Sd": "sdg", "SqrtX": "sx", "SqrtXd": "sxdg"}
LETTERS = "_XYZ"
MODES = ["measured", "stabilizer"]


def random_case(rng, mode):
    """A picker with its support and evaluation data, its ancilla, and rotations (before_gate, axis, angle)."""
    ndata = rng.randint(3, 6)
    gates = []
    for _ in range(rng.randint(6, 14)):
        name = rng.choice(list(QISKIT_NAMES))
        gates.append((name, rng.sample(range(ndata), 2 if name in ("CNOT", "CZ") else 1)))
    if mode == "measured":
        picker = CheckPicker(gates, ndata + 1, list(range(ndata)), None, None, None)
    else:
        stabilizers = ["I" * q + "Z" + "I" * (ndata - q) for q in range(ndata)]
        picker = CheckPicker(gates, ndata + 1, None, stabilizers, None, None)
    picker.set_support([wire for q in range(ndata) for wire in picker.get_wires(q)], b"\x01\x02\x03",
                       seed=rng.randrange(2**32))
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(1e-3)], PyMetric.gamma(), ndata)
    rotations = []
    for _ in range(rng.randint(1, 3)):
        qubits = rng.sample(range(ndata), rng.randint(1, 2))
        axis = [(q, rng.randint(1, 3)) for q in qubits]
        # Away from a multiple of 2 pi, where a rotation is the identity.
        rotations.append((rng.randint(0, len(gates)), axis, rng.uniform(0.4, 2 * math.pi - 0.4)))
    return picker, ndata, rotations


def engine_rotations(rotations):
    return [(before_gate, axis) for before_gate, axis, _ in rotations]


def rotation_matrix(axis, angle):
    """exp(-i angle/2 P) on the axis's qubits, the first one least significant as Qiskit orders them."""
    pauli = Pauli("".join(LETTERS[letter] for _, letter in reversed(axis))).to_matrix()
    return math.cos(angle / 2) * np.eye(len(pauli)) - 1j * math.sin(angle / 2) * pauli


def check_expectation(picker, ancilla, committed, rotations):
    """The expectation of the committed check's outcome (Z on its ancilla and on its virtual Zs) in the
    committed circuit with the rotations put back, from |0...0>."""
    before, after = picker.get_circuit(), committed.get_circuit()
    moved_to = read_insertion(before, after, ancilla).moved_to
    nqubits = ancilla + 1
    at = {}
    for before_gate, axis, angle in rotations:
        position = moved_to[before_gate] if before_gate < len(before) else len(after)
        at.setdefault(position, []).append((axis, angle))
    circuit = QuantumCircuit(nqubits)
    for position in range(len(after) + 1):
        for axis, angle in at.get(position, []):
            circuit.unitary(rotation_matrix(axis, angle), [q for q, _ in axis])
        if position < len(after):
            name, qubits = after[position]
            getattr(circuit, QISKIT_NAMES[name])(*qubits)
    observable = ["I"] * nqubits
    for qubit in {ancilla, *committed.get_virtual_zs()[-1]}:
        observable[nqubits - 1 - qubit] = "Z"
    return Statevector(circuit).expectation_value(Pauli("".join(observable))).real


def is_deterministic(expectation):
    return abs(expectation - 1) < 1e-9


@pytest.mark.parametrize("mode", MODES)
def test_constrained_candidates_stay_deterministic_and_the_rest_need_not(mode):
    rng = random.Random(f"rotations {mode}")
    constrained_count = unsafe_count = 0
    for _ in range(25):
        picker, ancilla, rotations = random_case(rng, mode)
        constrained = _core.candidate_checks(picker, engine_rotations(rotations))
        for committed, _, check in constrained:
            assert is_deterministic(check_expectation(picker, ancilla, committed, rotations)), (check, rotations)
            assert _core.rotation_safe(picker, check, engine_rotations(rotations))
        constrained_count += len(constrained)
        for committed, _, check in _core.candidate_checks(picker):
            deterministic = is_deterministic(check_expectation(picker, ancilla, committed, rotations))
            assert _core.rotation_safe(picker, check, engine_rotations(rotations)) == deterministic, (check, rotations)
            unsafe_count += not deterministic
    assert constrained_count > 100
    assert unsafe_count > 40


@pytest.mark.parametrize("mode", MODES)
def test_products_of_rotation_safe_candidates_stay_deterministic(mode):
    rng = random.Random(f"products {mode}")
    products = 0
    for _ in range(10):
        picker, ancilla, rotations = random_case(rng, mode)
        checks = [check for _, _, check in _core.candidate_checks(picker, engine_rotations(rotations))]
        for first, second in list(zip(checks, checks[1:], strict=False))[:3]:
            committed, _ = _core.commit_product(picker, [first, second])
            expectation = check_expectation(picker, ancilla, committed, rotations)
            assert is_deterministic(expectation), (first, second, rotations)
            products += 1
    assert products > 10


def ghz_picker():
    picker = CheckPicker([("H", [0]), ("CNOT", [0, 1]), ("CNOT", [1, 2])], 4, [0, 1, 2], None, None, None)
    picker.set_support([wire for q in range(3) for wire in picker.get_wires(q)], b"\x01\x02\x03", seed=1)
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(1e-3)], PyMetric.gamma(), 3)
    return picker


def test_no_rotations_change_no_candidate():
    picker = ghz_picker()
    assert [check for _, _, check in _core.candidate_checks(picker, [])] == [
        check for _, _, check in _core.candidate_checks(picker)]


@pytest.mark.parametrize(("rotations", "message"), [
    ([(4, [(0, 3)])], "rotation 0 acts before gate 4, past the 3 gates"),
    ([(0, [(0, 3)]), (1, [])], "rotation 1 has an empty axis"),
    ([(0, [(4, 1)])], "rotation 0 names qubit 4 of a circuit of 4 qubits"),
    ([(0, [(0, 0)])], r"rotation 0 has letter code 0 in its axis, not 1 \(X\), 2 \(Y\) or 3 \(Z\)"),
    ([(0, [(0, 4)])], "rotation 0 has letter code 4"),
    ([(2, [(1, 1), (1, 3)])], "rotation 0 names qubit 1 twice in its axis"),
])
def test_bad_rotations_are_refused(rotations, message):
    picker = ghz_picker()
    with pytest.raises(ValueError, match=message):
        _core.candidate_checks(picker, rotations)
    with pytest.raises(ValueError, match=message):
        _core.rotation_safe(picker, [((-1, 0), 3)], rotations)


def test_a_check_off_the_circuit_is_refused():
    with pytest.raises(ValueError, match="wires of the picker's circuit"):
        _core.rotation_safe(ghz_picker(), [((7, 0), 3)], [(0, [(0, 3)])])
