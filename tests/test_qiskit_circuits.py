"""Conversion between Qiskit circuits, OpenQASM texts and checkpicker circuits.

The oracle is the unitary matrix Qiskit computes for a circuit (`qiskit.quantum_info.Operator`, plain
matrix products, none of Qiskit's Clifford or transpiler code), turned into a tableau by stim; our
gate lists are turned into tableaux through `stim_oracle`, which the evaluation tests hold against
the engine's own meaning of the gate names.
"""

import doctest
import importlib.util
import math
import pathlib
import random
import subprocess
import sys

import pytest
import stim

qiskit = pytest.importorskip("qiskit")

import stim_oracle as oracle  # noqa: E402
from qiskit.circuit import Gate, Parameter  # noqa: E402
from qiskit.circuit.random import random_clifford_circuit  # noqa: E402
from qiskit.quantum_info import Clifford, Operator, random_clifford  # noqa: E402

import checkpicker.circuits._qiskit  # noqa: E402
from checkpicker import Circuit, from_qasm, from_qiskit, to_qasm, to_qiskit  # noqa: E402

needs_qasm3_reader = pytest.mark.skipif(
    importlib.util.find_spec("qiskit_qasm3_import") is None, reason="OpenQASM 3 needs qiskit-qasm3-import"
)
EXAMPLE = pathlib.Path(__file__).parent.parent / "examples" / "bell_pairs.qasm"


def matrix_tableau(unitary: "qiskit.QuantumCircuit") -> stim.Tableau:
    """The tableau of a unitary Qiskit circuit, from its matrix (Qiskit's qubit 0 is the low bit)."""
    return stim.Tableau.from_unitary_matrix(Operator(unitary).data, endian="little")


def our_tableau(circuit: Circuit) -> stim.Tableau:
    return (stim.Circuit(f"I {circuit.nqubits - 1}") + oracle.to_stim(circuit.gate_list())).to_tableau()


def custom_gate(name, body):
    """A gate of our own, defined by a circuit (as an OpenQASM `gate` definition is)."""
    gate = Gate(name, body.num_qubits, [])
    gate.definition = body
    return gate


def quarter_turns(rng):
    return rng.randint(-4, 4) * math.pi / 2


def custom_two_qubit_gate(qc, rng, a, b):
    body = qiskit.QuantumCircuit(2)
    body.rz(quarter_turns(rng), 0)
    body.barrier()
    body.cy(1, 0)
    body.sxdg(1)
    qc.append(custom_gate("mine", body), [a, b])


# Clifford operations outside Qiskit's parameter-free standard gates, each (name, add to circuit).
EXTRAS = [
    ("rz", lambda qc, rng, a, b: qc.rz(quarter_turns(rng), a)),
    ("p", lambda qc, rng, a, b: qc.p(quarter_turns(rng), a)),
    ("rx", lambda qc, rng, a, b: qc.rx(quarter_turns(rng), a)),
    ("u", lambda qc, rng, a, b: qc.u(math.pi / 2, quarter_turns(rng), math.pi, a)),
    ("rzz", lambda qc, rng, a, b: qc.rzz(quarter_turns(rng), a, b)),
    ("clifford", lambda qc, rng, a, b: qc.append(random_clifford(2, seed=rng.randrange(99)), [a, b])),
    ("custom", custom_two_qubit_gate),
    ("barrier", lambda qc, rng, a, b: qc.barrier()),
    ("id", lambda qc, rng, a, b: qc.id(a)),
    ("delay", lambda qc, rng, a, b: qc.delay(10, a)),
]


def random_qiskit_circuit(rng):
    """A random Clifford circuit in parts: initial resets, its unitary body, then final measurements.

    Returns the whole circuit, the body and the measured qubits in order.
    """
    nqubits = rng.randint(2, 5)
    body = qiskit.QuantumCircuit(nqubits)
    kinds = set()
    for _ in range(rng.randint(1, 3)):
        body.compose(random_clifford_circuit(nqubits, rng.randint(0, 10), seed=rng.randrange(2**32)), inplace=True)
        kind, add = rng.choice(EXTRAS)
        add(body, rng, *rng.sample(range(nqubits), 2))
        kinds.add(kind)
    whole = qiskit.QuantumCircuit(nqubits, nqubits)
    for qubit in rng.sample(range(nqubits), rng.randint(0, nqubits)):
        whole.reset(qubit)
    whole.compose(body, inplace=True)
    measured = rng.sample(range(nqubits), rng.randint(0, nqubits))
    for bit, qubit in zip(rng.sample(range(nqubits), len(measured)), measured, strict=True):
        whole.measure(qubit, bit)
    kinds |= {instruction.name for instruction in body.data}
    return whole, body, measured, kinds


def measured_by(qc):
    """The measured qubits of a Qiskit circuit, in the order of its classical bits."""
    measures = [instruction for instruction in qc.data if instruction.name == "measure"]
    by_bit = sorted(measures, key=lambda instruction: qc.find_bit(instruction.clbits[0]).index)
    return [qc.find_bit(instruction.qubits[0]).index for instruction in by_bit]


def random_circuit(rng):
    """A random circuit of ours, measuring a random subset of its qubits in random order."""
    nqubits = rng.randint(1, 5)
    measured = rng.sample(range(nqubits), rng.randint(0, nqubits))
    return Circuit(oracle.random_circuit(rng, nqubits, rng.randint(0, 15)), nqubits, tuple(measured) or None)


def test_qiskit_round_trip_keeps_the_clifford_and_the_measurements():
    rng = random.Random(20240917)
    seen = set()
    for _ in range(300):
        whole, body, measured, kinds = random_qiskit_circuit(rng)
        seen |= kinds
        ours = from_qiskit(whole)
        assert ours.nqubits == whole.num_qubits, f"for the circuit\n{whole}"
        assert our_tableau(ours) == matrix_tableau(body), f"for the circuit\n{whole}"
        assert ours.measured == (tuple(measured) or None), f"for the circuit\n{whole}"
        back = to_qiskit(ours)
        assert Clifford(back.remove_final_measurements(inplace=False)) == Clifford(body), f"for the circuit\n{whole}"
        assert measured_by(back) == measured, f"for the circuit\n{whole}"
    standard = {"id", "x", "y", "z", "h", "s", "sdg", "sx", "sxdg", "cx", "cy", "cz", "swap", "iswap", "ecr", "dcx"}
    assert seen >= standard | {kind for kind, _ in EXTRAS}


def test_our_circuits_come_back_gate_for_gate_through_qiskit_and_openqasm():
    rng = random.Random(5)
    versions = [2, 3] if importlib.util.find_spec("qiskit_qasm3_import") else [2]
    for _ in range(60):
        circuit = random_circuit(rng)
        assert from_qiskit(to_qiskit(circuit)) == circuit
        for version in versions:
            assert from_qasm(to_qasm(circuit, version)) == circuit, to_qasm(circuit, version)


def test_to_qiskit_writes_one_gate_per_gate_and_takes_list_forms():
    qc = to_qiskit([("SqrtX", [2]), ("CZ", [2, 0]), ("Sd", [1]), ("CNOT", [1, 2]), ("S", [0]), ("H", [1])])
    assert [(i.name, [qc.find_bit(q).index for q in i.qubits]) for i in qc.data] == [
        ("sx", [2]), ("cz", [2, 0]), ("sdg", [1]), ("cx", [1, 2]), ("s", [0]), ("h", [1])
    ]
    assert (qc.num_qubits, qc.num_clbits) == (3, 0)
    measuring = to_qiskit(Circuit([("SqrtXd", [1])], nqubits=4, measured=(3, 1)))
    assert (measuring.num_qubits, measuring.num_clbits) == (4, 2)
    assert measured_by(measuring) == [3, 1]
    assert to_qiskit([]).num_qubits == 0


def accepted_circuit():
    """Every accepted kind of instruction, on registers whose qubits are numbered across them."""
    a, b = qiskit.QuantumRegister(2, "a"), qiskit.QuantumRegister(3, "b")
    bits = qiskit.ClassicalRegister(3, "m")
    qc = qiskit.QuantumCircuit(a, b, bits)
    qc.reset(b[2])
    qc.h(a[0])
    qc.barrier()
    qc.cx(a[0], b[2])
    qc.delay(100, b[2])
    qc.id(a[1])
    qc.append(qiskit.circuit.library.GlobalPhaseGate(0.5), [])
    qc.rz(math.pi / 2, b[0])  # a Clifford rotation: synthesized from its tableau
    qc.append(custom_gate("sxdg", qiskit.QuantumCircuit(1).compose(qiskit.circuit.library.SXdgGate())), [a[1]])
    body = qiskit.QuantumCircuit(2)
    body.cz(1, 0)
    body.sx(0)
    qc.append(custom_gate("pair", body), [b[1], a[1]])  # unrolled through its definition
    qc.measure(b[2], bits[2])
    qc.s(a[0])
    qc.measure([a[0], b[1]], [bits[0], bits[0]])
    return qc


def test_accepted_instructions_give_the_expected_circuit():
    assert from_qiskit(accepted_circuit()) == Circuit(
        gates=(
            ("H", (0,)),
            ("CNOT", (0, 4)),
            ("S", (2,)),
            ("SqrtXd", (1,)),  # a gate defined under a standard name, with its action, is that gate
            ("CZ", (1, 3)),
            ("SqrtX", (3,)),
            ("S", (0,)),
        ),
        nqubits=5,
        measured=(4, 0, 3),
    )


QASM2 = """// a comment before the version line
OPENQASM 2.0;
include "qelib1.inc";
gate link a, b { cz a, b; h b; }
qreg q[2];
qreg r[2];
creg c[3];
reset r[1];
h q[0];
sx r[1];
link q[0], r[0];
barrier q;
sxdg q[1];
u1(pi/2) q[1];
measure r[0] -> c[1];
measure q[0] -> c[0];
measure q[1] -> c[2];
"""

QASM3 = """OPENQASM 3.0;
include "stdgates.inc";
qubit[3] q;
bit[2] c;
h q[2];
cx q[2], q[0];
sdg q[1];
rz(-pi/2) q[0];
c[1] = measure q[0];
c[0] = measure q[2];
"""


@pytest.mark.parametrize(
    ("text", "expected"),
    [
        (
            QASM2,
            Circuit(
                [("H", [0]), ("SqrtX", [3]), ("CZ", [0, 2]), ("H", [2]), ("SqrtXd", [1]), ("S", [1])], 4, (2, 0, 1)
            ),
        ),
        pytest.param(
            QASM3,
            Circuit([("H", [2]), ("CNOT", [2, 0]), ("Sd", [1]), ("Sd", [0])], 3, (0, 2)),
            marks=needs_qasm3_reader,
        ),
    ],
    ids=["OpenQASM 2", "OpenQASM 3"],
)
def test_openqasm_programs_give_the_expected_circuit(text, expected):
    assert from_qasm(text) == expected


def test_the_bundled_example_loads_with_its_clifford():
    circuit = from_qasm(EXAMPLE.read_text())
    read = qiskit.qasm2.loads(EXAMPLE.read_text())
    assert circuit.nqubits == 6
    assert circuit.measured == tuple(range(6))
    assert our_tableau(circuit) == matrix_tableau(read.remove_final_measurements(inplace=False))


def qiskit_circuit(nqubits, *steps):
    """A Qiskit circuit with as many classical bits as qubits, built by calling steps on it."""
    qc = qiskit.QuantumCircuit(nqubits, nqubits)
    for step in steps:
        step(qc)
    return qc


def conditional(qc):
    with qc.if_test((qc.clbits[0], 1)):
        qc.x(1)


def loop(qc):
    with qc.for_loop(range(2)):
        qc.h(1)


def opaque_gate(qc):
    qc.append(Gate("opaque", 1, [0.3]), [1])


H0 = lambda qc: qc.h(0)  # noqa: E731
M0 = lambda qc: qc.measure(0, 0)  # noqa: E731

BAD_CIRCUITS = [
    (qiskit_circuit(2, H0, lambda qc: qc.rz(math.nan, 1)), r"^instruction 1 `rz\(nan\) 1`: the angle nan is not a"),
    (qiskit_circuit(2, lambda qc: qc.cp(-math.inf, 1, 0)), r"^instruction 0 `cp\(-inf\) 1 0`: the angle -inf is not"),
    (qiskit_circuit(2, opaque_gate), r"^instruction 0 `opaque\(0\.3\) 1`: a gate the transpiler cannot decompose$"),
    (qiskit_circuit(2, lambda qc: qc.initialize([0, 1], 1)), r"^instruction 0 `initialize 1`: not a unitary gate$"),
    (qiskit_circuit(2, M0, lambda qc: qc.cx(1, 0)), r"^instruction 1 `cx 1 0`: gate on qubit 0 after its measurement$"),
    (qiskit_circuit(2, M0, lambda qc: qc.swap(0, 1)), r"^instruction 1 `swap 0 1`: gate on qubit 0 after its"),
    (qiskit_circuit(2, H0, lambda qc: qc.reset(0)), r"^instruction 1 `reset 0`: reset of qubit 0 after its first gate"),
    (qiskit_circuit(2, M0, lambda qc: qc.reset(0)), r"^instruction 1 `reset 0`: reset of qubit 0 after its first gate"),
    (qiskit_circuit(2, M0, lambda qc: qc.measure(0, 1)), r"^instruction 1 `measure 0`: second measurement of qubit 0$"),
    (qiskit_circuit(2, M0, conditional), r"^instruction 1 `if_else 1`: conditional and control-flow instructions"),
    (qiskit_circuit(2, loop), r"^instruction 0 `for_loop 1`: conditional and control-flow instructions"),
    (
        qiskit_circuit(2, H0, lambda qc: qc.rz(Parameter("θ"), 1)),
        r"^instruction 1 `rz\(θ\) 1`: unbound parameters; bind them with assign_parameters\(\)$",
    ),
]


@pytest.mark.parametrize(("circuit", "message"), BAD_CIRCUITS)
def test_refused_qiskit_instructions_are_named_with_their_position(circuit, message):
    with pytest.raises(ValueError, match=message):
        from_qiskit(circuit)


HEADER2 = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\ncreg c[2];\n'
HEADER3 = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\n'

BAD_PROGRAMS = [
    (HEADER2 + "h q[0]\ncx q[0],q[1];\n", r"^OpenQASM 2 line 6: needed ';', but instead saw an identifier$"),
    (HEADER2 + "h q[0];\nfoo q[1];\n", r"^OpenQASM 2 line 6: 'foo' is not defined in this scope$"),
    (HEADER2 + "h q[2];\n", r"^OpenQASM 2 line 5: index 2 is out-of-range for register 'q' of size 2$"),
    ('OPENQASM 2.0;\ninclude "nowhere.inc";\n', r"^OpenQASM 2 line 2: unable to find 'nowhere.inc'"),
    (HEADER2 + "t q[1];\nrx(1e400) q[0];\n", r"^instruction 1 `rx\(inf\) 0`: the angle inf is not a finite number$"),
    # Qiskit 1 reads `if` as a conditioned gate (`c_if`), Qiskit 2 as an `if_else` block.
    (HEADER2 + "measure q[0] -> c[0];\nif(c==1) x q[1];\n", r"^instruction 1 `(if_else|x) 1`: conditional"),
    (HEADER2 + "measure q[0] -> c[0];\nh q[0];\n", r"^instruction 1 `h 0`: gate on qubit 0 after its measurement$"),
    pytest.param(
        HEADER3 + "h q[0]\ncx q[0], q[1];\n", r"^OpenQASM 3 line 6: no viable alternative", marks=needs_qasm3_reader
    ),
    pytest.param(HEADER3 + "foo q[0];\n", r"^OpenQASM 3 line 5: gate 'foo' is not defined", marks=needs_qasm3_reader),
    pytest.param(
        HEADER3 + "c[0] = measure q[0];\nif (c[0]) x q[1];\n",
        r"^instruction 1 `if_else 1`: conditional",
        marks=needs_qasm3_reader,
    ),
    ("qreg q[1];\nh q[0];\n", r"^an OpenQASM program starts with its version line"),
    ("OPENQASM 4.0;\n", r"^OpenQASM 4 is not read; only OpenQASM 2 and 3 are$"),
]


@pytest.mark.parametrize(("text", "message"), BAD_PROGRAMS)
def test_refused_programs_name_the_line_or_the_instruction(text, message):
    with pytest.raises(ValueError, match=message):
        from_qasm(text)


def test_an_error_in_an_included_file_names_the_file(tmp_path, monkeypatch):
    (tmp_path / "gates.inc").write_text("gate fine a { h a; }\ngate broken a { h a }\n")
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError, match=r"^OpenQASM 2 line 2 of gates\.inc: needed ';', but instead saw }$"):
        from_qasm(HEADER2 + 'include "gates.inc";\n')


@pytest.mark.parametrize(
    ("call", "error", "message"),
    [
        (lambda: from_qiskit(stim.Circuit("H 0")), TypeError, r"^from_qiskit reads a qiskit\.QuantumCircuit, got Circ"),
        (lambda: to_qiskit([("T", [0])]), ValueError, r"^gate 0: unknown gate 'T'"),
        (lambda: to_qiskit([("CZ", [1, 1])]), ValueError, r"^gate 0 \(CZ\): both operands are qubit 1$"),
        (lambda: to_qasm([("H", [0])], version=1), ValueError, r"^OpenQASM 1 is not written; only OpenQASM 2 and 3"),
    ],
)
def test_bad_arguments_are_refused(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_a_transpiler_that_moved_qubits_would_be_caught(monkeypatch):
    """The translation relies on the transpiler keeping every qubit in place; it checks that it did.

    Translations are remembered, so the circuit holds an operation translated nowhere else.
    """
    transpile = qiskit.transpile

    def with_layout(circuit, **options):
        return transpile(circuit, coupling_map=[[0, 1], [1, 2]], initial_layout=[2, 1, 0], **options)

    monkeypatch.setattr(qiskit, "transpile", with_layout)
    fresh = random_clifford(3, seed=20240918)
    with pytest.raises(RuntimeError, match=r"^Qiskit's transpiler moved qubits"):
        from_qiskit(qiskit_circuit(3, lambda qc: qc.append(fresh, [0, 1, 2])))


NEEDS_QISKIT = "OpenQASM and Qiskit circuits need Qiskit: pip install checkpicker[qiskit]"


@pytest.mark.parametrize(
    "call",
    [
        lambda: from_qiskit(None),
        lambda: to_qiskit([("H", [0])]),
        lambda: from_qasm(HEADER2),
        lambda: to_qasm([("H", [0])]),
    ],
    ids=["from_qiskit", "to_qiskit", "from_qasm", "to_qasm"],
)
def test_without_qiskit_every_function_says_how_to_get_it(monkeypatch, call):
    monkeypatch.setitem(sys.modules, "qiskit", None)
    with pytest.raises(ImportError) as caught:
        call()
    assert str(caught.value) == NEEDS_QISKIT


NEEDS_QASM3_IMPORT = r"^OpenQASM 3 texts need qiskit-qasm3-import besides Qiskit: pip install"


def test_without_the_openqasm3_reader_from_qasm_says_how_to_get_it(monkeypatch):
    monkeypatch.setitem(sys.modules, "qiskit_qasm3_import", None)
    with pytest.raises(ImportError, match=NEEDS_QASM3_IMPORT):
        from_qasm(HEADER3 + "gate g a { h a; }\n")  # gate definitions are beyond Qiskit's native reader
    if hasattr(qiskit.qasm3, "loads_experimental"):
        assert from_qasm(HEADER3 + "h q[1];\n") == Circuit([("H", [1])], 2)
        monkeypatch.delattr(qiskit.qasm3, "loads_experimental")
    with pytest.raises(ImportError, match=NEEDS_QASM3_IMPORT):
        from_qasm(HEADER3)
    assert from_qasm(HEADER2) == Circuit([], 2)


def test_checkpicker_imports_without_qiskit():
    script = "import sys; sys.modules['qiskit'] = None; import checkpicker, checkpicker.circuits._qiskit"
    subprocess.run([sys.executable, "-c", script], check=True)


def test_docstring_examples():
    result = doctest.testmod(checkpicker.circuits._qiskit)
    assert result.attempted > 0
    assert result.failed == 0


needs_native_qasm3_reader = pytest.mark.skipif(
    not hasattr(qiskit.qasm3, "loads_experimental"), reason="Qiskit's native OpenQASM 3 reader is missing"
)
STDGATES = ["h", "s", "sdg", "x", "y", "z", "sx", "cx", "cy", "cz", "swap"]


def random_stdgates_program(rng):
    """An OpenQASM 3 program of stdgates.inc's Clifford gates and quarter-turn rotations, measured,
    with the Qiskit circuit it describes. Angles are decimal literals: the native reader takes no
    expression (`pi/2`) yet."""
    nqubits = rng.randint(1, 4)
    qc = qiskit.QuantumCircuit(nqubits, nqubits)
    lines = ["OPENQASM 3.0;", 'include "stdgates.inc";', f"qubit[{nqubits}] q;", f"bit[{nqubits}] c;"]
    for _ in range(rng.randint(0, 12)):
        name = rng.choice(STDGATES + ["rz"])
        qubits = rng.sample(range(nqubits), min(nqubits, 2 if name in ("cx", "cy", "cz", "swap") else 1))
        if len(qubits) == 2 or name not in ("cx", "cy", "cz", "swap"):
            angles = [rng.randint(-4, 4) * math.pi / 2] if name == "rz" else []
            getattr(qc, name)(*angles, *qubits)
            lines.append(f"{name}{''.join(f'({a!r})' for a in angles)} {', '.join(f'q[{q}]' for q in qubits)};")
    for bit, qubit in enumerate(rng.sample(range(nqubits), rng.randint(0, nqubits))):
        qc.measure(qubit, bit)
        lines.append(f"c[{bit}] = measure q[{qubit}];")
    return "\n".join(lines) + "\n", qc


@needs_qasm3_reader
@needs_native_qasm3_reader
def test_openqasm3_is_read_by_the_native_reader_where_it_can_and_both_readers_agree(monkeypatch):
    rng = random.Random(31)
    programs = [random_stdgates_program(rng) for _ in range(30)]
    other_reader = qiskit.qasm3.loads

    def not_asked(*args, **kwargs):
        raise AssertionError("the reader of qiskit-qasm3-import was asked")

    monkeypatch.setattr(qiskit.qasm3, "loads", not_asked)
    natively = [from_qasm(text) for text, _ in programs]
    monkeypatch.setattr(qiskit.qasm3, "loads", other_reader)
    monkeypatch.delattr(qiskit.qasm3, "loads_experimental")
    for (text, qc), native in zip(programs, natively, strict=True):
        assert from_qasm(text) == native, text
        assert our_tableau(native) == matrix_tableau(qc.remove_final_measurements(inplace=False)), text
        assert native.measured == (tuple(measured_by(qc)) or None), text


@needs_qasm3_reader
@needs_native_qasm3_reader
def test_what_the_native_reader_refuses_goes_to_the_other_reader_without_a_word_on_stderr(capfd):
    with_definition = HEADER3 + "gate hh a { h a; h a; }\nhh q[1];\nh q[0];\n"
    assert from_qasm(with_definition) == Circuit([("H", [0])], 2)
    with pytest.raises(ValueError, match=r"^OpenQASM 3 line 5: gate 'foo' is not defined"):
        from_qasm(HEADER3 + "foo q[0];\n")
    assert capfd.readouterr().err == ""
