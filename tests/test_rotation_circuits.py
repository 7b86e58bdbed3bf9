"""Circuits with rotations: read from Qiskit and OpenQASM, held, written back, and split into their
Clifford skeleton.

The oracle is the unitary matrix Qiskit computes for a circuit (`qiskit.quantum_info.Operator`),
compared up to global phase; the meaning of our rotation names is held against exp(-i angle/2 P)
built from Pauli matrices with numpy.
"""

import functools
import json
import math
import random

import numpy as np
import pytest

qiskit = pytest.importorskip("qiskit")

from qiskit.circuit import Gate  # noqa: E402
from qiskit.circuit.library import CSGate, U1Gate, UnitaryGate, XXPlusYYGate  # noqa: E402
from qiskit.quantum_info import Operator, random_unitary  # noqa: E402

from checkpicker import Circuit, as_circuit, from_qasm, from_qiskit, to_qasm, to_qiskit, to_stim  # noqa: E402
from checkpicker.circuits import skeleton, with_rotations  # noqa: E402
from checkpicker.circuits._files import read_circuit  # noqa: E402
from checkpicker.circuits._stim import gate_circuit, gate_line  # noqa: E402
from checkpicker.sweeps._tasks import circuit_from_data, circuit_to_data  # noqa: E402

ROTATIONS = {"RX": "X", "RY": "Y", "RZ": "Z", "RXX": "XX", "RYY": "YY", "RZZ": "ZZ", "RZX": "ZX"}
CLIFFORDS = {"H": 1, "S": 1, "Sd": 1, "SqrtX": 1, "SqrtXd": 1, "CNOT": 2, "CZ": 2}
PAULI = {"X": np.array([[0, 1], [1, 0]]), "Y": np.array([[0, -1j], [1j, 0]]), "Z": np.array([[1, 0], [0, -1]])}


def same_operator(a, b):
    """Whether two Qiskit circuits (final measurements left out) act alike, up to global phase."""
    return Operator(a.remove_final_measurements(inplace=False)).equiv(
        Operator(b.remove_final_measurements(inplace=False)))


def custom_gate(name, build, nqubits, params=()):
    """A gate of our own, defined by the circuit `build` makes (as an OpenQASM `gate` definition is)."""
    body = qiskit.QuantumCircuit(nqubits)
    build(body)
    gate = Gate(name, nqubits, list(params))
    gate.definition = body
    return gate


def on(nqubits, add):
    """A Qiskit circuit of `nqubits` qubits with one thing added to it."""
    qc = qiskit.QuantumCircuit(nqubits)
    add(qc)
    return qc


def checked_matrix(letters, angle):
    """exp(-i angle/2 P) for the Pauli product P of the letters on qubits 0, 1, ... (Qiskit's order:
    qubit 0 is the low bit, the last factor of the Kronecker product)."""
    product = functools.reduce(np.kron, [PAULI[letter] for letter in reversed(letters)])
    return math.cos(angle / 2) * np.eye(len(product)) - 1j * math.sin(angle / 2) * product


@pytest.mark.parametrize("name", ROTATIONS)
def test_each_rotation_is_exp_of_its_axis_as_qiskit_writes_it(name):
    for angle in (0.3, -2.1, 7.0):
        qubits = list(range(len(ROTATIONS[name])))
        written = Operator(to_qiskit([(name, qubits, angle)])).data
        assert np.allclose(written, checked_matrix(ROTATIONS[name], angle)), angle


# (id, the circuit, the rotations read by name, or None for a gate the transpiler decomposes).
READ_GATES = [
    ("rz", on(1, lambda qc: qc.rz(0.3, 0)), ["RZ"]),
    ("rx", on(1, lambda qc: qc.rx(-0.4, 0)), ["RX"]),
    ("ry", on(1, lambda qc: qc.ry(2.5, 0)), ["RY"]),
    ("p", on(1, lambda qc: qc.p(0.7, 0)), ["RZ"]),
    ("u1", on(1, lambda qc: qc.append(U1Gate(-0.2), [0])), ["RZ"]),
    ("t", on(1, lambda qc: qc.t(0)), ["RZ"]),
    ("tdg", on(1, lambda qc: qc.tdg(0)), ["RZ"]),
    ("rzz", on(2, lambda qc: qc.rzz(0.3, 1, 0)), ["RZZ"]),
    ("rxx", on(2, lambda qc: qc.rxx(-1.1, 0, 1)), ["RXX"]),
    ("ryy", on(2, lambda qc: qc.ryy(0.9, 0, 1)), ["RYY"]),
    ("rzx", on(2, lambda qc: qc.rzx(0.6, 0, 1)), ["RZX"]),
    ("rzx reversed", on(2, lambda qc: qc.rzx(0.6, 1, 0)), ["RZX"]),
    ("cp", on(2, lambda qc: qc.cp(0.5, 0, 1)), ["RZ", "RZ", "RZZ"]),
    ("cu1", on(2, lambda qc: qc.append(qiskit.circuit.library.CU1Gate(-1.3), [1, 0])), ["RZ", "RZ", "RZZ"]),
    ("crz", on(2, lambda qc: qc.crz(0.8, 1, 0)), ["RZ", "RZZ"]),
    ("rzz under its own name, defined", on(2, lambda qc: qc.append(
        custom_gate("rzz", lambda body: (body.cx(0, 1), body.rz(0.4, 1), body.cx(0, 1)), 2, [0.4]), [0, 1])), ["RZZ"]),
    ("u", on(1, lambda qc: qc.u(0.1, 0.2, 0.3, 0)), None),
    ("crx", on(2, lambda qc: qc.crx(0.4, 0, 1)), None),
    ("cry", on(2, lambda qc: qc.cry(-0.4, 1, 0)), None),
    ("cu", on(2, lambda qc: qc.cu(0.1, 0.2, 0.3, 0.4, 0, 1)), None),
    ("ccx", on(3, lambda qc: qc.ccx(2, 0, 1)), None),
    ("cs", on(2, lambda qc: qc.append(CSGate(), [0, 1])), None),
    ("xx_plus_yy", on(2, lambda qc: qc.append(XXPlusYYGate(0.5, 0.2), [0, 1])), None),
    ("unitary matrix", on(2, lambda qc: qc.append(UnitaryGate(random_unitary(4, seed=3)), [1, 0])), None),
    ("custom gate", on(2, lambda qc: qc.append(custom_gate("mine", lambda body: (body.cx(0, 1), body.t(1)), 2),
                                               [1, 0])), None),
    ("rzz at a Clifford angle", on(2, lambda qc: qc.rzz(math.pi / 2, 0, 1)), []),
    ("cp(pi/2) is cs", on(2, lambda qc: qc.cp(math.pi / 2, 0, 1)), ["RZ", "RZ", "RZZ"]),
    ("t; t is s", on(1, lambda qc: (qc.t(0), qc.t(0))), []),
    ("gate tt { t; t }", on(1, lambda qc: qc.append(custom_gate("tt", lambda body: (body.t(0), body.t(0)), 1), [0])),
     []),
    ("rz around a control is Clifford", on(2, lambda qc: qc.append(custom_gate(
        "wrapped", lambda body: (body.rz(0.3, 0), body.cx(0, 1), body.rz(-0.3, 0)), 2), [0, 1])), []),
    ("rotations that cancel", on(2, lambda qc: (qc.rzz(0.3, 0, 1), qc.rzz(-0.3, 1, 0))), []),
]


@pytest.mark.parametrize(("qc", "names"), [case[1:] for case in READ_GATES], ids=[case[0] for case in READ_GATES])
def test_qiskit_gates_are_read_as_rotations_and_written_back(qc, names):
    ours = from_qiskit(qc)
    assert same_operator(to_qiskit(ours), qc)
    rotations = [gate[0] for gate in ours.gates if len(gate) == 3]
    assert ours.has_rotations == bool(rotations)
    if names is not None:
        assert rotations == names
    else:  # decomposed into Clifford gates and RZ
        assert rotations and set(rotations) == {"RZ"}


# (id, the circuit, the gates read: neighbouring rotations about one axis merge into one).
MERGES = [
    ("other qubits between", on(2, lambda qc: (qc.rz(0.25, 0), qc.h(1), qc.rz(0.5, 0))),
     [("RZ", (0,), 0.75), ("H", (1,))]),
    ("a gate between", on(1, lambda qc: (qc.rz(0.25, 0), qc.h(0), qc.rz(0.5, 0))),
     [("RZ", (0,), 0.25), ("H", (0,)), ("RZ", (0,), 0.5)]),
    ("another axis between", on(1, lambda qc: (qc.rz(0.25, 0), qc.rx(0.5, 0), qc.rz(0.5, 0))),
     [("RZ", (0,), 0.25), ("RX", (0,), 0.5), ("RZ", (0,), 0.5)]),
    ("rzz either way round", on(2, lambda qc: (qc.rzz(0.25, 0, 1), qc.rzz(0.5, 1, 0))), [("RZZ", (0, 1), 0.75)]),
    ("rzx reversed is another axis", on(2, lambda qc: (qc.rzx(0.25, 0, 1), qc.rzx(0.5, 1, 0))),
     [("RZX", (0, 1), 0.25), ("RZX", (1, 0), 0.5)]),
    ("one qubit of a pair", on(2, lambda qc: (qc.rzz(0.25, 0, 1), qc.rz(0.5, 0))),
     [("RZZ", (0, 1), 0.25), ("RZ", (0,), 0.5)]),
    ("to a quarter turn", on(1, lambda qc: (qc.rz(0.25, 0), qc.rz(math.pi / 2 - 0.25, 0))), [("S", (0,))]),
]


@pytest.mark.parametrize(("qc", "gates"), [case[1:] for case in MERGES], ids=[case[0] for case in MERGES])
def test_neighbouring_rotations_about_one_axis_are_merged(qc, gates):
    ours = from_qiskit(qc)
    assert [(gate[0], gate[1], *(pytest.approx(angle) for angle in gate[2:])) for gate in ours.gates] == gates
    assert same_operator(to_qiskit(ours), qc)


def random_angle(rng):
    """An angle at least 0.01 from every multiple of pi/2, of either sign, up to about 5 turns."""
    return rng.choice([-1, 1]) * (rng.randint(0, 12) * math.pi / 2 + rng.uniform(0.01, math.pi / 2 - 0.01))


def random_rotation_circuit(rng, nqubits=None):
    """A random circuit of Clifford gates and rotations on up to 6 qubits, measuring some qubits.
    No rotation follows a rotation on any of its qubits, so none merges with a neighbour when read."""
    nqubits = nqubits or rng.randint(1, 6)
    names = [name for name, arity in [*CLIFFORDS.items(), *((n, len(a)) for n, a in ROTATIONS.items())]
             if arity <= nqubits]
    gates, last_was_rotation = [], set()
    for _ in range(rng.randint(0, 16)):
        name = rng.choice(names)
        qubits = rng.sample(range(nqubits), len(ROTATIONS.get(name, "")) or CLIFFORDS.get(name, 0))
        if name in ROTATIONS:
            if last_was_rotation & set(qubits):
                continue
            gates.append((name, qubits, random_angle(rng)))
            last_was_rotation |= set(qubits)
        else:
            gates.append((name, qubits))
            last_was_rotation -= set(qubits)
    measured = rng.sample(range(nqubits), rng.randint(0, nqubits))
    return Circuit(gates, nqubits, tuple(measured) or None)


def test_random_circuits_come_back_from_qiskit_and_openqasm():
    rng = random.Random(20250301)
    rotations = set()
    for _ in range(60):
        circuit = random_rotation_circuit(rng)
        rotations |= {gate[0] for gate in circuit.gates if len(gate) == 3}
        written = to_qiskit(circuit)
        assert from_qiskit(written) == circuit
        for version in (2, 3):
            text = to_qasm(circuit, version)
            back = from_qasm(text)
            assert same_operator(to_qiskit(back), written), text
            assert back.measured == circuit.measured, text
            assert back == circuit, text
    assert rotations == set(ROTATIONS)


def residuals_at_their_places(found):
    """The skeleton's gates with each residual rotation written right before gate `before`."""
    gates = list(found.circuit.gates)
    for rotation in reversed(found.rotations):
        gates.insert(rotation.before, (rotation.name, rotation.qubits, rotation.residual))
    return Circuit(gates, found.circuit.nqubits, found.circuit.measured)


def test_the_skeleton_with_its_residuals_is_the_circuit():
    rng = random.Random(7)
    for _ in range(80):
        circuit = random_rotation_circuit(rng)
        found = skeleton(circuit)
        assert not found.circuit.has_rotations
        assert (found.circuit.nqubits, found.circuit.measured) == (circuit.nqubits, circuit.measured)
        assert [circuit.gates[rotation.gate][0] for rotation in found.rotations] == [
            gate[0] for gate in circuit.gates if len(gate) == 3]
        assert same_operator(to_qiskit(residuals_at_their_places(found)), to_qiskit(circuit)), circuit
        for rotation in found.rotations:
            part = found.circuit.gates[rotation.before:rotation.before + rotation.clifford]
            if len(rotation.qubits) == 1:
                assert abs(rotation.residual) <= math.pi / 4 + 1e-12
            else:
                assert abs(rotation.residual) <= math.pi / 2 + 1e-12
                assert [len(qubits) for _, qubits in part].count(2) == 1, rotation
            assert {q for _, qubits in part for q in qubits} <= set(rotation.qubits)
            assert rotation.axis == tuple(zip(rotation.qubits, ("_XYZ".index(letter) for letter in ROTATIONS[
                rotation.name]), strict=True))
        everything_skeleton = [True] * len(found.circuit.gates)
        anchors = [rotation.before for rotation in found.rotations]
        assert with_rotations(found.circuit.gates, everything_skeleton, anchors, found.rotations) == list(circuit.gates)


def test_each_two_qubit_clifford_part_puts_its_commuting_gates_first():
    """RZZ's Clifford part is S or Sd on both qubits, then CZ: the phase gates commute past the CZ."""
    for angle, phase in [(0.3 + math.pi / 2, "S"), (0.3 - math.pi / 2, "Sd")]:
        found = skeleton(Circuit([("RZZ", [2, 0], angle)], 3))
        assert found.circuit.gates == ((phase, (2,)), (phase, (0,)), ("CZ", (2, 0)))
        assert found.rotations[0].residual == pytest.approx(0.3)
    assert skeleton(Circuit([("RZ", [0], 0.3)], 1)).circuit.gates == ()


def test_rotations_are_written_back_around_inserted_gates():
    """Identity pairs (H, H) inserted at random places: the residual is written where anything
    lands between it and its Clifford part, and the circuit keeps its action."""
    rng = random.Random(11)
    for _ in range(60):
        circuit = random_rotation_circuit(rng, nqubits=rng.randint(2, 5))
        found = skeleton(circuit)
        gates, is_skeleton = list(found.circuit.gates), [True] * len(found.circuit.gates)
        for _ in range(rng.randint(1, 3)):
            place, qubit = rng.randint(0, len(gates)), rng.randrange(circuit.nqubits)
            gates[place:place] = [("H", (qubit,)), ("H", (qubit,))]
            is_skeleton[place:place] = [False, False]
        positions = [index for index, flag in enumerate(is_skeleton) if flag] + [len(gates)]
        anchors = [positions[rotation.before] for rotation in found.rotations]
        written = with_rotations(gates, is_skeleton, anchors, found.rotations)
        assert same_operator(to_qiskit(Circuit(written, circuit.nqubits)), to_qiskit(circuit)), circuit
        angles = [gate[2] for gate in written if len(gate) == 3]
        assert len(angles) == len(found.rotations)
        for rotation, angle in zip(found.rotations, angles, strict=True):
            first, last = rotation.before, rotation.before + rotation.clifford - 1
            interrupted = rotation.clifford > 0 and positions[last] - positions[first] != last - first
            assert angle == (rotation.residual if interrupted else rotation.angle)


H1 = ("H", (1,))


@pytest.mark.parametrize(
    ("gates", "is_skeleton", "anchor", "expected"),
    [
        ([("S", (0,))], [True], 0, [("RZ", (0,), 1.0)]),
        ([H1, ("S", (0,))], [False, True], 0, [("RZ", (0,), 1.0 - math.pi / 2), H1, ("S", (0,))]),
        ([H1, ("S", (0,))], [False, True], 1, [H1, ("RZ", (0,), 1.0)]),
        ([("S", (0,)), H1], [True, False], 1, [("S", (0,)), ("RZ", (0,), 1.0 - math.pi / 2), H1]),
    ],
    ids=["alone", "a gate between", "a gate before", "anchored after its part"],
)
def test_a_rotation_is_written_whole_only_right_before_its_clifford_part(gates, is_skeleton, anchor, expected):
    found = skeleton(Circuit([("RZ", [0], 1.0)], 2))
    assert with_rotations(gates, is_skeleton, [anchor], found.rotations) == expected


def test_rotations_are_kept_in_the_sweeps_data_and_the_list_form():
    circuit = Circuit([("H", [0]), ("RZX", [1, 0], 0.1234567890123), ("RY", [2], -3.0)], 3, measured=[2, 0])
    assert circuit_from_data(json.loads(json.dumps(circuit_to_data(circuit)))) == circuit
    assert as_circuit([("H", [0]), ("RZX", [1, 0], 0.1234567890123), ("RY", [2], -3.0)]).gates == circuit.gates


STIM_REFUSAL = r"stim cannot hold the rotation RZZ\(0\.3\) on qubits 2, 0 \(gate 1\); write OpenQASM 3 or a Qiskit"
WITH_ROTATION = Circuit([("H", [0]), ("RZZ", [2, 0], 0.3)], 3)

BAD_CALLS = [
    (lambda: Circuit([("H", [0]), ("RZ", [0], math.nan)], 1), ValueError,
     r"^gate 1 \(RZ\): angle nan is not a finite number$"),
    (lambda: Circuit([("RXX", [0, 1], -math.inf)], 2), ValueError, r"^gate 0 \(RXX\): angle -inf is not a finite"),
    (lambda: Circuit([("RZ", [0])], 1), ValueError, r"^gate 0 \(RZ\): given as \('RZ', \[0\]\); write it as \(name, "),
    (lambda: Circuit([("H", [0], 0.5)], 1), ValueError, r"^gate 0 \(H\): given as .*; write it as \(name, qubits\), "),
    (lambda: Circuit([("RZ", [0], 0.5, 1)], 1), ValueError, r"^gate 0: .* is not a \(name, qubits\) pair or a \("),
    (lambda: Circuit([("RZZ", [1], 0.5)], 2), ValueError, r"^gate 0 \(RZZ\): takes 2 qubits, got \[1\]$"),
    (lambda: Circuit([("RZX", [1, 1], 0.5)], 2), ValueError, r"^gate 0 \(RZX\): both operands are qubit 1$"),
    (lambda: Circuit([("RX", [0], "0.5")], 1), TypeError, r"^gate 0 \(RX\): angle '0.5' is not a real number$"),
    (lambda: Circuit([("RX", [0], True)], 1), TypeError, r"^gate 0 \(RX\): angle True is not a real number$"),
    (lambda: Circuit([("RT", [0], 0.5)], 1), ValueError, r"^gate 0: unknown gate 'RT'; the gates are .* RZX$"),
    (lambda: WITH_ROTATION.gate_list(), ValueError,
     r"^the engine cannot take the rotation RZZ\(0\.3\) on qubits 2, 0 \(gate 1\); it takes the Clifford skeleton"),
    (lambda: to_stim(WITH_ROTATION), ValueError, "^" + STIM_REFUSAL),
    (lambda: to_stim([("RY", [1], 0.25)]), ValueError, r"^stim cannot hold the rotation RY\(0\.25\) on qubit 1 \(gate"),
    (lambda: gate_circuit(WITH_ROTATION.gates), ValueError, "^" + STIM_REFUSAL),
    (lambda: gate_line(("RZ", (3,), 0.5)), ValueError, r"^stim cannot hold the rotation RZ\(0\.5\) on qubit 3; write"),
    (lambda: with_rotations([("S", (0,))], [True], [], skeleton(Circuit([("RZ", [0], 1.0)], 1)).rotations),
     ValueError, r"^1 gates, 1 skeleton flags, 0 anchors and 1 rotations: the gates need one flag each"),
    (lambda: with_rotations([("S", (0,))], [True], [2], skeleton(Circuit([("RZ", [0], 1.0)], 1)).rotations),
     ValueError, r"^rotation 0 \(RZ, gate 0\): anchor 2 is outside the 1 gates$"),
    (lambda: with_rotations([("S", (0,))], [False], [0], skeleton(Circuit([("RZ", [0], 1.0)], 1)).rotations),
     ValueError, r"^rotation 0 \(RZ, gate 0\): its Clifford part ends past the 0 skeleton gates$"),
    (lambda: from_qiskit(on(2, lambda qc: (qc.rz(0.3, 0), qc.measure_all(), qc.rzz(0.5, 0, 1)))), ValueError,
     r"^instruction 4 `rzz\(0\.5\) 0 1`: gate on qubit 0 after its measurement$"),
    (lambda: from_qiskit(on(1, lambda qc: (qc.t(0), qc.reset(0)))), ValueError,
     r"^instruction 1 `reset 0`: reset of qubit 0 after its first gate"),
    (lambda: from_qiskit(on(2, lambda qc: qc.rxx(math.nan, 0, 1))), ValueError,
     r"^instruction 0 `rxx\(nan\) 0 1`: the angle nan is not a finite number$"),
    (lambda: from_qasm('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nbit[1] c;\nt q[0];\nc[0] = measure q[0];\n'
                       "while (c[0]) { t q[0]; }\n"), ValueError,
     r"^instruction 2 `while_loop 0`: conditional and control-flow instructions are not read$"),
    (lambda: from_qasm('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nrz(1.0/0.0) q[0];\n'), ValueError,
     r"^OpenQASM 3: float division by zero"),
]


@pytest.mark.parametrize(("call", "error", "message"), BAD_CALLS)
def test_bad_inputs_are_refused_in_one_line(call, error, message):
    with pytest.raises(error, match=message) as caught:
        call()
    assert "\n" not in str(caught.value)


@pytest.mark.parametrize(
    ("text", "message"),
    [
        ('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\nt q[0];\nrzz(1e999) q[0], q[1];\n',
         r":5: instruction 1 `rzz\(inf\) 0 1`: the angle inf is not a finite number$"),
        ('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\ncreg c[1];\nt q[0];\nmeasure q[0] -> c[0];\nt q[0];\n',
         r":7: instruction 2 `t 0`: gate on qubit 0 after its measurement$"),
    ],
    ids=["infinite angle", "rotation after its measurement"],
)
def test_circuit_files_name_the_line_of_a_refused_rotation(tmp_path, text, message):
    path = tmp_path / "circuit.qasm"
    path.write_text(text)
    with pytest.raises(ValueError, match=message):
        read_circuit(path)


def test_a_circuit_file_with_rotations_is_read(tmp_path):
    text = ('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\ncreg c[1];\nh q[0];\ncrz(0.4) q[0], q[1];\n'
            "measure q[1] -> c[0];\n")
    path = tmp_path / "circuit.qasm"
    path.write_text(text)
    read = read_circuit(path)
    assert read.has_rotations and read.measured == (1,)
    assert same_operator(to_qiskit(read), qiskit.qasm2.loads(text))
