"""Circuit inputs at the edges: sizes refused before they are built, and Clifford gates read however
they are written (as a whole, at a writer's precision, in stim's X and Y bases), in short words.

The oracles are stim (its own simulation of resets and measurements in every basis, its tableaux)
and Qiskit's `Operator` and `Clifford` of the program as Qiskit reads it; our circuits are turned
into stim circuits through `stim_oracle` and into Qiskit circuits one gate for one gate.
"""

import itertools
import json
import math
import os
import pathlib
import random
import re
import subprocess
import sys

import pytest
import stim
import stim_oracle as oracle

import checkpicker
from checkpicker import Circuit, from_stim
from checkpicker.circuits._circuit import MAX_GATE_QUBITS, MAX_QUBITS

qiskit = pytest.importorskip("qiskit")

from qiskit.circuit.library import MSGate  # noqa: E402
from qiskit.quantum_info import Clifford, Operator  # noqa: E402

from checkpicker import from_qasm, from_qiskit, to_qiskit  # noqa: E402

TESTS = pathlib.Path(__file__).parent
# Where this process found the package (installed, or the source tree): the child looks there too.
PACKAGE_ROOT = pathlib.Path(checkpicker.__file__).parent.parent
Q2 = 'OPENQASM 2.0;\ninclude "qelib1.inc";\n'
Q3 = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n'

# Each bad input as a call, run in a fresh process under a bound on its address space; the error
# type and the one line it must give.
OVERSIZED = [
    ("stim repeat", 'from_stim(stim.Circuit("REPEAT 1000000000 {\\n H 0\\n}\\nM 0"))',
     rf"^more than the {MAX_GATE_QUBITS} instruction targets, REPEAT blocks unrolled, a circuit may have$"),
    ("stim nested repeats", 'from_stim(stim.Circuit("REPEAT 100000 {\\nREPEAT 100000 {\\nTICK\\n}\\n}"))',
     rf"^more than the {MAX_GATE_QUBITS} instruction targets"),
    ("stim qubit 2^24 - 1", 'from_stim(stim.Circuit("H 16777215\\nM 0"))',
     rf"^16777216 qubits are more than the {MAX_QUBITS} a circuit may have$"),
    ("qasm2 register 2^31 - 1", f"from_qasm({Q2 + 'qreg q[2147483647];' + chr(10) + 'h q[0];'!r})",
     rf"^OpenQASM 2 line 3: the registers declared up to here hold more than the {MAX_QUBITS} qubits"),
    ("qasm2 register 10^30", f"from_qasm({Q2 + 'qreg q[' + '1' + '0' * 30 + '];'!r})",
     r"^OpenQASM 2 line 3: the registers"),
    ("qasm2 registers adding up", f"from_qasm({Q2 + f'qreg a[{MAX_QUBITS}];' + chr(10) + 'qreg b[1];'!r})",
     r"^OpenQASM 2 line 4: the registers declared up to here hold more"),
    ("qasm3 register 2^31 - 1", f"from_qasm({Q3 + '/* qubit[2]; */ qubit[2147483647] q;'!r})",
     r"^OpenQASM 3 line 3: the registers declared up to here hold more"),
    ("qasm3 hexadecimal size", f"from_qasm({Q3 + 'qubit[0x7fff_ffff] q;'!r})", r"^OpenQASM 3 line 3: the registers"),
    ("qasm3 register 10^30", f"from_qasm({Q3 + 'qubit[' + '1' + '0' * 30 + '] q;'!r})",
     r"^OpenQASM 3 line 3: the registers"),
    ("qasm3 index out of range", f"from_qasm({Q3 + 'qubit[2] q;' + chr(10) + 'h q[5];'!r})",
     r"^OpenQASM 3: .*out of range"),
    ("circuit of 10^30 qubits", "Circuit([], 10**30)", rf"^{10**30} qubits are more than the {MAX_QUBITS} a circuit"),
    ("10^30 measured qubits", "Circuit([], 5, measured=range(10**30))",
     rf"^measured: qubit {MAX_QUBITS} is past the {MAX_QUBITS} qubits a circuit may have$"),
]

RUN_BOUNDED = """
import json, sys
import stim
import memory_bound
from checkpicker import Circuit, from_qasm, from_stim
with memory_bound.bounded_address_space() as bounded:
    try:
        {call}
        outcome = None
    except BaseException as error:
        outcome = [type(error).__name__, str(error)]
print(json.dumps([bounded, outcome]))
"""


@pytest.mark.parametrize(("call", "message"), [case[1:] for case in OVERSIZED], ids=[case[0] for case in OVERSIZED])
def test_oversized_and_broken_inputs_are_one_line_value_errors_under_a_memory_bound(call, message):
    """Each refusal comes at once, within a few hundred megabytes (see memory_bound): the timeout is
    only there to turn a hang into a failure."""
    script = RUN_BOUNDED.format(call=call)
    # The child inherits the environment (a sanitizer's preloaded runtime, the engine's path) with the
    # package this process imported first on its path.
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(filter(None, [str(PACKAGE_ROOT), str(TESTS),
                                                                     os.environ.get("PYTHONPATH")]))}
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60, env=env)
    assert done.returncode == 0, done.stderr
    bounded, outcome = json.loads(done.stdout.splitlines()[-1])
    assert outcome is not None, f"{call} was accepted"
    kind, text = outcome
    assert kind == "ValueError", text
    assert "\n" not in text
    assert re.search(message, text), text
    if not bounded:
        pytest.skip("the refusal is right, but the address space could not be bounded here")


def reader_panic():
    """The exception Qiskit's Rust reader raises for a panic (not exported by any module)."""
    try:
        qiskit.qasm2.loads(Q2 + "qreg q[" + "9" * 30 + "];")
    except BaseException as error:  # noqa: BLE001 - this is how the type is reached
        return error
    raise AssertionError("the reader took a register of 10^30 qubits")


def test_a_reader_panic_is_a_one_line_value_error_and_nothing_else_is_caught(monkeypatch):
    panic = reader_panic()
    assert type(panic).__name__ == "PanicException"

    def panicking(*args, **kwargs):
        raise panic

    monkeypatch.setattr(qiskit.qasm2, "loads", panicking)
    with pytest.raises(ValueError, match=r"^OpenQASM 2: the reader failed on this program: \S[^\n]*$"):
        from_qasm(Q2 + "qreg q[1];")

    def interrupted(*args, **kwargs):
        raise KeyboardInterrupt

    monkeypatch.setattr(qiskit.qasm2, "loads", interrupted)
    with pytest.raises(KeyboardInterrupt):
        from_qasm(Q2 + "qreg q[1];")


# ---- Clifford gates however they are written, read against Qiskit's matrices ----

def ms_in_qiskit():
    qc = qiskit.QuantumCircuit(2)
    qc.append(MSGate(2, math.pi / 2), [0, 1])
    return qc


# (name, the circuit as Qiskit holds it, our reading of it, whether its angles are exact).
def qasm_case(text):
    return lambda: (qiskit.qasm2.loads(text, custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS),
                    from_qasm(text))


def qasm3_case(text):
    return lambda: (qiskit.qasm3.loads(text), from_qasm(text))


def qiskit_case(build):
    return lambda: (build(), from_qiskit(build()))


CLIFFORD_AS_WRITTEN = [
    ("ms gate (Qiskit)", qiskit_case(ms_in_qiskit), True),
    ("ms gate of two rxx(pi/4)", qasm_case(Q2 + "gate ms a, b { rxx(pi/4) a, b; rxx(pi/4) a, b; }\n"
                                           "qreg q[2];\nms q[0], q[1];\n"), True),
    ("tt is S", qasm_case(Q2 + "gate tt a { t a; t a; }\nqreg q[1];\ntt q[0];\n"), True),
    ("cz of two cu1(pi/2)", qasm_case(Q2 + "gate cz2 a, b { cu1(pi/2) a, b; cu1(pi/2) a, b; }\n"
                                      "qreg q[2];\ncz2 q[1], q[0];\n"), True),
    ("rz(1.5708)", qasm_case(Q2 + "qreg q[1];\nrz(1.5708) q[0];\n"), False),
    ("u at four digits", qasm_case(Q2 + "qreg q[1];\nu(1.571, 0, 3.142) q[0];\n"), False),
    ("rz(-pi/2)", qasm_case(Q2 + "qreg q[1];\nrz(-pi/2) q[0];\n"), True),
    ("rx(pi/2)", qasm_case(Q2 + "qreg q[1];\nrx(pi/2) q[0];\n"), True),
    ("ry(-1.5708) in OpenQASM 3", qasm3_case(Q3 + "qubit[1] q;\nry(-1.5708) q[0];\n"), False),
    ("cp(3.1416) in OpenQASM 3", qasm3_case(Q3 + "qubit[2] q;\ncp(3.1416) q[0], q[1];\n"), False),
    # Clifford as a whole (t t is s) on four qubits, where the matrix is not tried: its rotations merge.
    ("t t in a wide gate", qasm_case(Q2 + "gate wide a, b, c, d { t a; t a; cx b, c; h d; }\n"
                                     "qreg q[4];\nwide q[0], q[1], q[2], q[3];\n"), True),
]


def one_qubit_runs(circuit):
    """The lengths of the runs of one-qubit gates on each qubit between its two-qubit gates."""
    runs, lengths = {}, []
    for _, qubits in circuit.gates:
        if len(qubits) == 1:
            runs[qubits[0]] = runs.get(qubits[0], 0) + 1
        else:
            lengths += [runs.pop(qubit) for qubit in qubits if qubit in runs]
    return lengths + list(runs.values())


def unitary_part(qc):
    return qc.remove_final_measurements(inplace=False)


@pytest.mark.parametrize(("make", "exact"), [case[1:] for case in CLIFFORD_AS_WRITTEN],
                         ids=[case[0] for case in CLIFFORD_AS_WRITTEN])
def test_clifford_gates_are_read_however_written_and_in_short_words(make, exact):
    source, ours = make()
    written = Operator(unitary_part(source))
    read = to_qiskit(ours)
    assert ours.nqubits == source.num_qubits
    if exact:  # Qiskit's Clifford of the program's own matrix
        assert Clifford(read) == Clifford.from_operator(written)
    else:  # within what the writer's digits leave open
        assert Operator(read).equiv(written, atol=1e-3)
    assert max(one_qubit_runs(ours), default=0) <= 3


@pytest.mark.parametrize(
    ("program", "gates"),
    [
        (Q2 + "qreg q[1];\nrz(1.5708) q[0];\n", [("S", (0,))]),
        (Q2 + "qreg q[1];\nrz(-pi/2) q[0];\n", [("Sd", (0,))]),
        (Q2 + "qreg q[1];\nrx(pi/2) q[0];\n", [("SqrtX", (0,))]),
        (Q2 + "gate cz2 a, b { cu1(pi/2) a, b; cu1(pi/2) a, b; }\nqreg q[2];\ncz2 q[1], q[0];\n", [("CZ", (1, 0))]),
    ],
    ids=["rz(1.5708)", "rz(-pi/2)", "rx(pi/2)", "cz of two cu1(pi/2)"],
)
def test_a_gate_that_is_one_of_ours_is_read_as_that_gate(program, gates):
    assert list(from_qasm(program).gates) == gates


@pytest.mark.parametrize(
    "body",
    [
        "rz(0.3) q[0];",
        "t q[0];",
        "rz(1.5718) q[0];",  # a thousandth off pi/2: past any writer's rounding
        "rx(pi/4) q[0];",
        "gate almost a { rz(0.7) a; rz(0.7) a; }\nalmost q[0];",
        "gate wide a, b, c, d { t a; cx b, c; h d; }\nwide q[0], q[1], q[2], q[3];",
    ],
)
def test_gates_that_are_not_clifford_are_read_as_rotations(body):
    text = Q2 + "qreg q[4];\n" + body + "\n"
    ours = from_qasm(text)
    assert ours.has_rotations
    assert Operator(to_qiskit(ours)).equiv(Operator(qiskit.qasm2.loads(text)))


# ---- stim's X and Y bases ----

def outcome_moments(preparation, measurements):
    """The expectation of every product of the measured observables, after the preparation: these
    fix the joint distribution of the outcomes of commuting Pauli measurements."""
    simulator = stim.TableauSimulator()
    simulator.do(preparation)
    moments = []
    for size in range(1, len(measurements) + 1):
        for chosen in itertools.combinations(measurements, size):
            letters = ["_"] * simulator.num_qubits
            for qubit, basis in chosen:
                letters[qubit] = basis
            moments.append(simulator.peek_observable_expectation(stim.PauliString("".join(letters))))
    return moments


def stim_moments(circuit):
    """stim's own reading: every instruction but the measurements simulated, the measurements taken
    in their bases (each measured qubit is left alone after its measurement)."""
    preparation, measurements = stim.Circuit(), []
    for instruction in circuit.flattened():
        basis = {"M": "Z", "MX": "X", "MY": "Y"}.get(instruction.name)
        if basis is None:
            preparation.append(instruction)
        else:
            measurements += [(target.value, basis) for target in instruction.targets_copy()]
    preparation.append("I", [circuit.num_qubits - 1])
    return outcome_moments(preparation, measurements)


def our_moments(circuit):
    preparation = oracle.to_stim(circuit.gate_list())
    preparation.append("I", [circuit.nqubits - 1])
    return outcome_moments(preparation, [(qubit, "Z") for qubit in circuit.measured])


BASES = [
    "RX 0\nR 1\nCX 0 1\nM 0 1",
    "RX 0\nMX 0",
    "RY 0\nMY 0",
    "RY 0\nMX 0",
    "RX 0\nMY 0",
    "RX 0 1 2\nCZ 0 1 1 2\nMX 0\nMY 1\nM 2",
    "RY 0\nRX 1\nCX 0 1\nMY 0 1",
    # a CSS encoder: the Steane code's |+>, read out in X
    "RX 0 1 2\nR 3 4 5 6\nCX 0 3 0 5 0 6 1 3 1 4 1 6 2 4 2 5 2 6\nMX 0 1 2 3 4 5 6",
]


@pytest.mark.parametrize("text", BASES)
def test_x_and_y_resets_and_measurements_read_as_stim_simulates_them(text):
    circuit = stim.Circuit(text)
    ours = from_stim(circuit)
    assert ours.measured == tuple(t.value for i in circuit for t in i.targets_copy() if i.name in ("M", "MX", "MY"))
    assert our_moments(ours) == stim_moments(circuit)


def test_random_circuits_in_every_basis_read_as_stim_simulates_them():
    rng = random.Random(20251217)
    for _ in range(150):
        nqubits = rng.randint(1, 5)
        circuit = stim.Circuit()
        for qubit in range(nqubits):
            circuit.append(rng.choice(["R", "RX", "RY", "I"]), [qubit])
        circuit += stim.Tableau.random(nqubits).to_circuit("elimination")
        measured = rng.sample(range(nqubits), rng.randint(1, nqubits))
        for qubit in measured:
            circuit.append(rng.choice(["M", "MX", "MY"]), [qubit])
        ours = from_stim(circuit)
        assert ours.measured == tuple(measured), circuit
        assert our_moments(ours) == stim_moments(circuit), circuit


# ---- the shortest words ----

OUR_ONE_QUBIT = {"H": "H", "S": "S", "Sd": "S_DAG", "SqrtX": "SQRT_X", "SqrtXd": "SQRT_X_DAG"}


def shortest_words_by_enumeration():
    """Every one-qubit Clifford's tableau (as text) and its fewest gates, by trying every word of up
    to four gates."""
    fewest = {}
    for length in range(5):
        for word in itertools.product(OUR_ONE_QUBIT.values(), repeat=length):
            tableau = stim.Circuit("\n".join(f"{gate} 0" for gate in word) + "\nI 0").to_tableau()
            fewest.setdefault(str(tableau), (length, tableau))
    return fewest


ONE_QUBIT_STIM_GATES = sorted(name for name, data in stim.gate_data().items()
                              if data.is_unitary and data.is_single_qubit_gate)


def test_every_one_qubit_gate_of_stim_and_qiskit_is_read_as_a_shortest_word():
    fewest = shortest_words_by_enumeration()
    assert len(fewest) == 24
    # Y is the one Clifford that needs four of our gates; every other needs at most three.
    assert [length for length, _ in fewest.values()].count(4) == 1
    assert fewest[str(stim.Tableau.from_named_gate("Y"))][0] == 4
    for name in ONE_QUBIT_STIM_GATES:
        expected = stim.Tableau.from_named_gate(name)
        ours = from_stim(stim.Circuit(f"{name} 0"))
        assert (oracle.to_stim(ours.gate_list()) + stim.Circuit("I 0")).to_tableau() == expected, name
        assert len(ours.gates) == fewest[str(expected)][0], name
    for length, tableau in fewest.values():  # each as a Qiskit Clifford object, and as a unitary gate
        clifford = Clifford.from_operator(Operator(tableau.to_unitary_matrix(endian="little")))
        for operation in (clifford, qiskit.circuit.library.UnitaryGate(Operator(clifford))):
            qc = qiskit.QuantumCircuit(1)
            qc.append(operation, [0])
            ours = from_qiskit(qc)
            assert Clifford(to_qiskit(ours)) == clifford
            assert len(ours.gates) == length


def test_our_own_gates_are_kept_as_written_so_a_written_circuit_reads_back_gate_for_gate():
    rng = random.Random(11)
    for _ in range(100):
        nqubits = rng.randint(1, 5)
        circuit = Circuit(oracle.random_circuit(rng, nqubits, rng.randint(0, 30)), nqubits)
        written = oracle.to_stim(circuit.gate_list())
        written.append("I", [nqubits - 1])
        assert from_stim(written).gates == circuit.gates
