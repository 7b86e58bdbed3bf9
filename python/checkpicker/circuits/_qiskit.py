"""Conversion between Qiskit circuits, OpenQASM texts and checkpicker's circuits.

`from_qiskit` reads a unitary `qiskit.QuantumCircuit` into a `Circuit` over checkpicker's seven
Clifford gates and its rotations, with Qiskit's transpiler doing the translation; `from_qasm` does the
same for OpenQASM 2 and 3 texts through Qiskit's readers. `to_qiskit` and `to_qasm` write a circuit
back.

Qiskit is an optional dependency (``pip install checkpicker[qiskit]``): it is imported when one of
these functions is called, never when ``checkpicker`` is.
"""

from __future__ import annotations

import contextlib
import dataclasses
import functools
import io
import math
import numbers
import os
import re
import sys
import warnings
from collections.abc import Callable, Iterator, Sequence
from typing import TYPE_CHECKING, Any

from checkpicker.circuits._circuit import (
    MAX_QUBITS,
    ROTATION_AXES,
    AnyGate,
    Circuit,
    NormalizedGate,
    check_qubit_count,
    normalized_gates,
)
from checkpicker.circuits._skeleton import ANGLE_TOLERANCE, as_gates
from checkpicker.circuits._words import folded

if TYPE_CHECKING:
    import qiskit

__all__ = ["ANGLE_TOLERANCE", "QISKIT_GATE_NAMES", "from_qasm", "from_qiskit", "to_qasm", "to_qiskit"]

#: The Qiskit name of each of our gates.
QISKIT_GATE_NAMES = {
    "CNOT": "cx",
    "CZ": "cz",
    "H": "h",
    "S": "s",
    "Sd": "sdg",
    "SqrtX": "sx",
    "SqrtXd": "sxdg",
}
_OUR_NAME = {qiskit_name: name for name, qiskit_name in QISKIT_GATE_NAMES.items()}
# Qiskit's gates read as rotations, by the name of their class's gate (an OpenQASM alias maps to it):
# each gate as rotations on its operand positions, from its angle.
_ROTATIONS: dict[str, Callable[..., list[tuple[str, tuple[int, ...], float]]]] = {
    "rx": lambda angle: [("RX", (0,), angle)],
    "ry": lambda angle: [("RY", (0,), angle)],
    "rz": lambda angle: [("RZ", (0,), angle)],
    "p": lambda angle: [("RZ", (0,), angle)],
    "u1": lambda angle: [("RZ", (0,), angle)],
    "t": lambda: [("RZ", (0,), math.pi / 4)],
    "tdg": lambda: [("RZ", (0,), -math.pi / 4)],
    "rxx": lambda angle: [("RXX", (0, 1), angle)],
    "ryy": lambda angle: [("RYY", (0, 1), angle)],
    "rzz": lambda angle: [("RZZ", (0, 1), angle)],
    "rzx": lambda angle: [("RZX", (0, 1), angle)],
    # diag(1, 1, 1, e^(i l)) = exp(i l/4 (1 - Z0)(1 - Z1)), and crz(t) = exp(-i t/4 (1 - Z0) Z1).
    "cp": lambda angle: [("RZ", (0,), angle / 2), ("RZ", (1,), angle / 2), ("RZZ", (0, 1), -angle / 2)],
    "cu1": lambda angle: [("RZ", (0,), angle / 2), ("RZ", (1,), angle / 2), ("RZZ", (0, 1), -angle / 2)],
    "crz": lambda angle: [("RZ", (1,), angle / 2), ("RZZ", (0, 1), -angle / 2)],
}
_ALIASES = {"phase": "p", "cphase": "cp"}
# What the transpiler decomposes every other gate into: Clifford gates and rz.
_ROTATION_BASIS = ["cx", "rz", "sx", "x", "h", "s", "sdg"]
# Instructions that do nothing to the state of the qubits.
_DROPPED = frozenset({"barrier", "delay", "id", "global_phase"})
_NEEDS_QISKIT = "OpenQASM and Qiskit circuits need Qiskit: pip install checkpicker[qiskit]"
_NEEDS_QASM3_IMPORT = "OpenQASM 3 texts need qiskit-qasm3-import besides Qiskit: pip install checkpicker[qiskit]"
# The version line, after any comments: `OPENQASM 2.0;` or `OPENQASM 3;`.
_VERSION_LINE = re.compile(r"\A(?:\s+|//[^\n]*|/\*.*?\*/)*OPENQASM\s+(\d+)(?:\.\d+)?\s*;", re.DOTALL)
#: Gates on at most this many qubits are judged by their matrix (of 4^n entries) when their
#: definition has parts that are not Clifford; larger ones are decomposed into rotations.
MATRIX_QUBITS = 3
# Register declarations sized by an integer literal, `qreg q[5];` in both versions and `qubit[5] q;` in
# OpenQASM 3, whose literals may also be hexadecimal, octal or binary and hold underscores. Neither
# Qiskit reader takes a size of another kind (a constant, an expression).
_DECLARATION = re.compile(r"\bqreg\s+\w+\s*\[\s*([0-9]\w*)\s*\]|\bqubit\s*\[\s*([0-9]\w*)\s*\]")
# Comments, which may hold anything, and strings, which may hold comment marks (`include "a//b";`).
_COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"[^"\n]*"', re.DOTALL)
# Where the readers put the line of an error: Qiskit ("<input>:4,0: ..." or "4,0: ..."),
# the OpenQASM 3 parser ("L4:C0: ...") and ANTLR's report on stderr ("line 4:0 ...").
_ERROR_LINE = (
    re.compile(r"\A(?:(?P<file>[^\n]*?):)?(?P<line>\d+),\d+: (?P<text>.*)", re.DOTALL),
    re.compile(r"\AL(?P<line>\d+):C\d+: (?P<text>.*)", re.DOTALL),
    re.compile(r"\Aline (?P<line>\d+):\d+ (?P<text>.*)", re.DOTALL),
)


def _import_qiskit() -> Any:
    try:
        import qiskit
        import qiskit.qasm2
        import qiskit.qasm3
        import qiskit.quantum_info
    except ImportError as error:
        raise ImportError(_NEEDS_QISKIT) from error
    return qiskit


def from_qiskit(circuit: qiskit.QuantumCircuit) -> Circuit:
    """Read a unitary circuit, with final Z measurements, out of a Qiskit circuit.

    Clifford gates are translated into ``cx``, ``cz``, ``h``, ``s``, ``sdg``, ``sx`` and ``sxdg``,
    that is ``CNOT``, ``CZ``, ``H``, ``S``, ``Sd``, ``SqrtX`` and ``SqrtXd``, by Qiskit's transpiler
    without optimization, layout or routing: qubit ``q`` is ``circuit.find_bit(q).index``. Qiskit's
    parameter-free standard Clifford gates (``x``, ``cy``, ``swap``, ``iswap``, ``ecr``, ...) go
    through its equivalence library, gates of other names through their definitions, and any other
    Clifford operation (rotations at multiples of pi/2 such as ``rz(pi/2)``, `Clifford` objects, ...)
    through Qiskit's synthesis of its Clifford tableau. A gate defined under the name of one of
    Qiskit's standard gates, with that gate's action, is read as that gate.

    The angles of Qiskit's standard gates within `ANGLE_TOLERANCE` of a multiple of pi/2 are read as
    that multiple (``rz(1.5708)`` is ``rz(pi/2)``). A gate whose definition has parts that are not
    Clifford is judged as a whole: by `qiskit.quantum_info.Clifford`, and on at most `MATRIX_QUBITS`
    qubits by its matrix (``gate tt a { t a; t a; }`` is ``s``). Within the gates one instruction
    becomes, each run of one-qubit gates on a qubit is written as the shortest word of our one-qubit
    gates (at most three, four for ``y``): ``rx(pi/2)`` is ``SqrtX``, ``rz(-pi/2)`` is ``Sd``.

    A gate that is not Clifford becomes rotations: ``rx``, ``ry``, ``rz``, ``rxx``, ``ryy``, ``rzz``
    and ``rzx`` the rotation of their name; ``p`` (``u1``, ``phase``) ``RZ``; ``t`` and ``tdg``
    ``RZ(pi/4)`` and ``RZ(-pi/4)``; ``cp(l)`` (``cu1``, ``cphase``) ``RZ(l/2)`` on both qubits and
    ``RZZ(-l/2)``; ``crz(t)`` ``RZ(t/2)`` on the target and ``RZZ(-t/2)``. Every other gate (``u``,
    ``crx``, ``ccx``, unitary matrices, gates of other names, ...) is decomposed by the transpiler
    into Clifford gates and ``rz``. Then neighbouring rotations about the same axis on the same qubits
    (no other gate on those qubits between them) are merged into one, and a rotation whose angle is
    within `ANGLE_TOLERANCE` of a multiple of pi/2 becomes our gates (``t; t`` is ``S``). Global
    phases are dropped.

    Also read: ``measure`` of a qubit after its last gate (the qubit joins `Circuit.measured`, in
    the order of the measurements; classical bits are not kept); ``reset`` of a qubit before its
    first gate (dropped: qubits start in ``|0>``); ``barrier``, ``delay``, ``id`` and
    ``global_phase`` (dropped).

    Parameters
    ----------
    circuit : qiskit.QuantumCircuit
        The circuit to read.

    Returns
    -------
    Circuit
        Its gates in checkpicker's gate set and rotations, ``nqubits`` equal to ``circuit.num_qubits``
        and the measured qubits in measurement order (None when nothing is measured).

    Raises
    ------
    ValueError
        For anything else, naming the instruction's index in ``circuit.data``, its name, parameters
        and qubits: a gate with unbound parameters or an angle that is not finite, a gate on a
        measured qubit, a reset after a qubit's first gate or measurement, a second measurement of a
        qubit, a conditional or control-flow instruction (``if_test``, ``c_if``, loops, ...), other
        instructions that are not gates (``initialize``, ...) and gates the transpiler cannot
        decompose.
    TypeError
        If `circuit` is not a `qiskit.QuantumCircuit`.
    ImportError
        If Qiskit is not installed.

    Examples
    --------
    >>> import qiskit
    >>> qc = qiskit.QuantumCircuit(3, 2)
    >>> _ = qc.h(0)
    >>> _ = qc.swap(0, 2)
    >>> _ = qc.barrier()
    >>> _ = qc.measure([2, 0], [0, 1])
    >>> circuit = from_qiskit(qc)
    >>> circuit.gate_list()
    [('H', [0]), ('CNOT', [0, 2]), ('CNOT', [2, 0]), ('CNOT', [0, 2])]
    >>> circuit.measured
    (2, 0)
    >>> qc = qiskit.QuantumCircuit(2)
    >>> _ = qc.rzz(0.5, 0, 1)
    >>> _ = qc.t(1)
    >>> _ = qc.t(1)
    >>> _ = qc.rz(0.25, 0)
    >>> _ = qc.rz(0.5, 0)
    >>> from_qiskit(qc).gates
    (('RZZ', (0, 1), 0.5), ('S', (1,)), ('RZ', (0,), 0.75))
    """
    qiskit = _import_qiskit()
    if not isinstance(circuit, qiskit.QuantumCircuit):
        raise TypeError(f"from_qiskit reads a qiskit.QuantumCircuit, got {type(circuit).__name__}")
    check_qubit_count(circuit.num_qubits)
    gates: list[NormalizedGate] = []
    measured: dict[int, None] = {}  # an ordered set: the measured qubits in measurement order
    gated: set[int] = set()
    for index, instruction in enumerate(circuit.data):
        operation = instruction.operation
        qubits = [circuit.find_bit(qubit).index for qubit in instruction.qubits]
        if isinstance(operation, qiskit.circuit.ControlFlowOp) or _condition(operation) is not None:
            raise _refusal(index, operation, qubits, "conditional and control-flow instructions are not read")
        if operation.name == "measure":
            for qubit in qubits:
                if qubit in measured:
                    raise _refusal(index, operation, qubits, f"second measurement of qubit {qubit}")
                measured[qubit] = None
        elif operation.name == "reset":
            for qubit in qubits:
                if qubit in gated or qubit in measured:
                    reason = f"reset of qubit {qubit} after its first gate or measurement; only earlier resets are read"
                    raise _refusal(index, operation, qubits, reason)
        else:
            if isinstance(operation, qiskit.circuit.Instruction) and operation.is_parameterized():
                raise _refusal(index, operation, qubits, "unbound parameters; bind them with assign_parameters()")
            for param in getattr(operation, "params", ()):
                if isinstance(param, numbers.Real) and not math.isfinite(param):
                    raise _refusal(index, operation, qubits, f"the angle {param} is not a finite number")
            try:
                read = _local_gates(operation)
            except qiskit.exceptions.QiskitError:
                reason = ("a gate the transpiler cannot decompose" if isinstance(operation, qiskit.circuit.Gate)
                          else "not a unitary gate")
                raise _refusal(index, operation, qubits, reason) from None
            for gate in folded(placed(gate, qubits) for gate in read):
                for qubit in gate[1]:
                    if qubit in measured:
                        raise _refusal(index, operation, qubits, f"gate on qubit {qubit} after its measurement")
                gated.update(gate[1])
                gates.append(gate)
    return Circuit(_merged(gates), circuit.num_qubits, tuple(measured) or None)


def _local_gates(operation: Any) -> list[NormalizedGate]:
    """The operation as our gates and rotations on its operand positions.

    Raises `qiskit.exceptions.QiskitError` when it is not a gate the transpiler can decompose.
    """
    import qiskit

    try:
        pieces = _clifford_pieces(operation)
    except qiskit.exceptions.QiskitError:
        if not isinstance(operation, qiskit.circuit.Gate):
            raise
        return _rotation_gates(operation)
    return [placed(gate, positions) for piece, positions in pieces for gate in _translation(piece)]


def _rotation_gates(gate: Any) -> list[NormalizedGate]:
    """A gate that is not Clifford as our gates and rotations on its operand positions: a gate read as
    rotations by its name as such, any other as the transpiler decomposes it (once for each standard
    gate and angles)."""
    name = _ALIASES.get(gate.name, gate.name)
    rotations = _ROTATIONS.get(name)
    if rotations is not None and _acts_as_standard(gate, name):
        return [piece for rotation in rotations(*map(float, gate.params)) for piece in as_gates(*rotation)]
    standard = _standard_gates().get(gate.name)
    if standard is not None and isinstance(gate, standard.base_class):
        key = (gate.name, tuple(map(float, gate.params)), getattr(gate, "ctrl_state", None))
        return list(_standard_decomposition(_Piece(key, gate)))
    return _decomposition(gate)


@functools.lru_cache(maxsize=4096)
def _standard_decomposition(piece: _Piece) -> tuple[NormalizedGate, ...]:
    return tuple(_decomposition(piece.operation))


def _decomposition(gate: Any) -> list[NormalizedGate]:
    """The gate as the transpiler decomposes it into Clifford gates and rz, read as our gates and RZ."""
    gates: list[NormalizedGate] = []
    for operation, positions in _transpiled(gate, _ROTATION_BASIS):
        if operation.name == "rz":
            gates += as_gates("RZ", positions, float(operation.params[0]))
        else:
            gates += [placed(piece, positions) for piece in _local_gates(operation)]
    return gates


def placed(gate: AnyGate, qubits: Sequence[int]) -> NormalizedGate:
    """A gate on operand positions, placed on the operands' qubits."""
    on_qubits = tuple(qubits[position] for position in gate[1])
    return (gate[0], on_qubits) if len(gate) == 2 else (gate[0], on_qubits, gate[2])


def _acts_as_standard(gate: Any, name: str) -> bool:
    """Whether the gate is Qiskit's standard gate of this name, or acts as it with its parameters."""
    from qiskit.exceptions import QiskitError
    from qiskit.quantum_info import Operator

    standard = _standard_gates()[name]
    if isinstance(gate, standard.base_class):
        return getattr(gate, "ctrl_state", None) == getattr(standard, "ctrl_state", None)
    if gate.num_qubits != standard.num_qubits or len(gate.params) != len(standard.params):
        return False
    try:
        return bool(Operator(gate).equiv(Operator(standard.base_class(*gate.params))))
    except (QiskitError, TypeError):  # a gate without a matrix, or parameters that are no angles
        return False


def _merged(gates: list[NormalizedGate]) -> list[NormalizedGate]:
    """The gates with each rotation merged into the previous gate on its qubits when that is a rotation
    about the same axis on them, and the rotations at Clifford angles then written as our gates."""
    merged: list[NormalizedGate] = []
    last: dict[int, int] = {}  # qubit -> the index in `merged` of the last gate on it
    for gate in gates:
        if len(gate) == 3:
            previous = last.get(gate[1][0])
            if (previous is not None and all(last.get(qubit) == previous for qubit in gate[1])
                    and _axis(merged[previous]) == _axis(gate)):
                name, qubits, angle = merged[previous]  # type: ignore[misc]
                merged[previous] = (name, qubits, angle + gate[2])
                continue
        for qubit in gate[1]:
            last[qubit] = len(merged)
        merged.append(gate)
    return [piece for gate in merged for piece in (as_gates(*gate) if len(gate) == 3 else [gate])]


def _axis(gate: NormalizedGate) -> frozenset[tuple[int, str]] | None:
    """A rotation's axis as its letter on each qubit; None for a Clifford gate."""
    return frozenset(zip(gate[1], ROTATION_AXES[gate[0]], strict=True)) if len(gate) == 3 else None


def _condition(operation: Any) -> object:
    """The classical condition of a gate (``c_if``, deprecated in Qiskit 1.3 and gone from 2), or None."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return getattr(operation, "condition", None)


def _refusal(index: int, operation: Any, qubits: list[int], reason: str) -> ValueError:
    from qiskit.circuit import ParameterExpression

    params = [p for p in getattr(operation, "params", ()) if isinstance(p, (numbers.Real, ParameterExpression))]
    written = ", ".join(f"{p:.6g}" if isinstance(p, numbers.Real) else str(p) for p in params)
    text = f"{operation.name}{f'({written})' if params else ''} {' '.join(map(str, qubits))}".rstrip()
    return ValueError(f"instruction {index} `{text}`: {reason}")


@functools.cache
def _standard_gates() -> dict[str, Any]:
    """Qiskit's standard gates and instructions by name (with placeholder parameters)."""
    from qiskit.circuit.library import get_standard_gate_name_mapping

    return dict(get_standard_gate_name_mapping())


@functools.cache
def _standard_cliffords() -> dict[str, Any]:
    """Qiskit's parameter-free standard gates that are Clifford, by name."""
    import qiskit
    from qiskit.quantum_info import Clifford

    gates = {}
    for name, gate in _standard_gates().items():
        if isinstance(gate, qiskit.circuit.Gate) and not gate.params and name not in _DROPPED:
            with contextlib.suppress(qiskit.exceptions.QiskitError):
                Clifford(gate)
                gates[name] = gate
    return gates


@functools.cache
def _standard_tableaux() -> dict[tuple[int, bytes], tuple[str, tuple[int, ...]]]:
    """The standard Clifford gates by their tableau (a two-qubit gate in both orientations): each
    tableau's gate and the operand positions it takes."""
    import qiskit
    from qiskit.quantum_info import Clifford

    gates: dict[tuple[int, bytes], tuple[str, tuple[int, ...]]] = {}
    for name, gate in _standard_cliffords().items():
        for positions in [tuple(range(gate.num_qubits)), tuple(reversed(range(gate.num_qubits)))]:
            applied = qiskit.QuantumCircuit(gate.num_qubits)
            applied.append(gate, positions)
            gates.setdefault((gate.num_qubits, Clifford(applied).tableau.tobytes()), (name, positions))
    return gates


@dataclasses.dataclass(frozen=True)
class _Piece:
    """An operation the transpiler can translate on its own: a standard gate or a Clifford tableau.

    Pieces are compared by `key` (the gate's name, or the tableau), so equal pieces share one
    translation.
    """

    key: object
    operation: Any = dataclasses.field(compare=False)


def _clifford_pieces(operation: Any) -> list[tuple[_Piece, Sequence[int]]]:
    """The operation as pieces, each with its operand positions; nothing for an identity.

    Raises `qiskit.exceptions.QiskitError` when the operation is not Clifford.
    """
    import qiskit

    name, operands = operation.name, range(operation.num_qubits)
    if name in _DROPPED:
        return []
    standard = _standard_gates().get(name)
    is_standard = standard is not None and isinstance(operation, standard.base_class)
    if is_standard:
        operation = _at_clifford_angles(operation)
    clifford = _standard_cliffords().get(name)
    if clifford is not None and (is_standard or _whole_clifford(operation) == qiskit.quantum_info.Clifford(clifford)):
        return [(_Piece(name, clifford), operands)]
    definition = getattr(operation, "definition", None)
    if not is_standard and definition is not None:
        with contextlib.suppress(qiskit.exceptions.QiskitError):  # a part is not Clifford; the whole may be
            return _definition_pieces(definition)
    clifford = _whole_clifford(operation)
    key = (clifford.num_qubits, clifford.tableau.tobytes())
    known = _standard_tableaux().get(key)
    if known is not None:  # a standard gate in disguise (cz built of two cu1(pi/2)) is that gate
        name, positions = known
        return [(_Piece(name, _standard_cliffords()[name]), positions)]
    return [(_Piece(key, clifford), operands)]


def _definition_pieces(definition: qiskit.QuantumCircuit) -> list[tuple[_Piece, Sequence[int]]]:
    pieces: list[tuple[_Piece, Sequence[int]]] = []
    for inner in definition.data:
        positions = [definition.find_bit(qubit).index for qubit in inner.qubits]
        pieces += [(piece, [positions[i] for i in local]) for piece, local in _clifford_pieces(inner.operation)]
    return pieces


def _whole_clifford(operation: Any) -> Any:
    """The operation's Clifford, by Qiskit's rules or, on few qubits, by its matrix.

    Raises `qiskit.exceptions.QiskitError` when it is not Clifford (or not unitary).
    """
    from qiskit.exceptions import QiskitError
    from qiskit.quantum_info import Clifford, Operator

    try:
        return Clifford(operation)
    except QiskitError:
        if operation.num_qubits > MATRIX_QUBITS:
            raise
    return Clifford.from_operator(Operator(operation))


def _at_clifford_angles(gate: Any) -> Any:
    """A standard gate with its angles near multiples of pi/2 made exact, built anew so its
    definition follows (a copy would keep the definition of the old angles)."""
    import qiskit

    params = [_nearest_quarter_turn(float(p)) if isinstance(p, numbers.Real) else p for p in gate.params]
    if params == gate.params:
        return gate
    controlled = {"ctrl_state": gate.ctrl_state} if isinstance(gate, qiskit.circuit.ControlledGate) else {}
    return gate.base_class(*params, **controlled)


def _nearest_quarter_turn(angle: float) -> float:
    turns = round(angle / (math.pi / 2))
    nearest = turns * (math.pi / 2)
    return nearest if abs(angle - nearest) <= ANGLE_TOLERANCE else angle


@functools.lru_cache(maxsize=4096)
def _translation(piece: _Piece) -> tuple[tuple[str, tuple[int, ...]], ...]:
    """The piece in our gates on its own qubits, translated by the transpiler.

    One piece at a time, so the gates keep the order of the circuit (the transpiler orders the
    gates of a whole circuit its own way).
    """
    return tuple((_OUR_NAME[operation.name], positions) for operation, positions in _transpiled(piece.operation,
                                                                                                 list(_OUR_NAME)))


def _transpiled(operation: Any, basis: list[str]) -> list[tuple[Any, tuple[int, ...]]]:
    """The operation alone on its qubits, transpiled into the basis: each gate with its operand positions.

    Raises `qiskit.exceptions.QiskitError` when the transpiler cannot translate it.
    """
    import qiskit

    alone = qiskit.QuantumCircuit(operation.num_qubits)
    alone.append(operation, range(alone.num_qubits))
    translated = qiskit.transpile(alone, basis_gates=basis, optimization_level=0)
    strangers = {instruction.operation.name for instruction in translated.data} - set(basis)
    if translated.num_qubits != alone.num_qubits or translated.layout is not None or strangers:
        raise RuntimeError(
            f"Qiskit's transpiler moved qubits or left gates outside the basis ({sorted(strangers)}); please report it"
        )
    return [(instruction.operation, tuple(translated.find_bit(qubit).index for qubit in instruction.qubits))
            for instruction in translated.data]


def to_qiskit(circuit: Circuit | Sequence[AnyGate]) -> qiskit.QuantumCircuit:
    """Write a circuit as a Qiskit circuit.

    One Qiskit gate per gate (``cx``, ``cz``, ``h``, ``s``, ``sdg``, ``sx``, ``sxdg`` for ``CNOT``,
    ``CZ``, ``H``, ``S``, ``Sd``, ``SqrtX``, ``SqrtXd``; ``rx``, ``ry``, ``rz``, ``rxx``, ``ryy``,
    ``rzz``, ``rzx`` with its angle for the rotation of that name) on a register ``q`` of ``nqubits``
    qubits; then, when a `Circuit` measures qubits, a register ``c`` with one bit per measured qubit
    and ``measure`` of the k-th measured qubit into ``c[k]``. Qubit coordinates are not written.

    Parameters
    ----------
    circuit : Circuit or sequence of (str, sequence of int) or (str, sequence of int, float)
        A `Circuit`, or gates in list form (nothing measured, as many qubits as the highest index
        used needs).

    Returns
    -------
    qiskit.QuantumCircuit

    Raises
    ------
    ValueError
        For a bad gate in list form (unknown name, wrong qubit count, both operands equal), naming
        its index.
    TypeError
        For a qubit index that is not an integer.
    ImportError
        If Qiskit is not installed.

    Examples
    --------
    >>> qc = to_qiskit(Circuit([("H", [0]), ("CNOT", [0, 1]), ("RZ", [1], 0.5)], 2, measured=[1]))
    >>> [(instruction.name, [qc.find_bit(q).index for q in instruction.qubits]) for instruction in qc.data]
    [('h', [0]), ('cx', [0, 1]), ('rz', [1]), ('measure', [1])]
    """
    qiskit = _import_qiskit()
    if not isinstance(circuit, Circuit):
        gates = normalized_gates(circuit)
        circuit = Circuit(gates, 1 + max((q for gate in gates for q in gate[1]), default=-1))
    result = qiskit.QuantumCircuit(qiskit.QuantumRegister(circuit.nqubits, "q"))
    for gate in circuit.gates:
        append_gate(result, gate)
    if circuit.measured:
        bits = qiskit.ClassicalRegister(len(circuit.measured), "c")
        result.add_register(bits)
        result.measure(list(circuit.measured), bits)
    return result


def append_gate(circuit: qiskit.QuantumCircuit, gate: AnyGate) -> None:
    """Appends one of our gates, a rotation among them, as Qiskit's gate of that kind."""
    if len(gate) == 3:
        getattr(circuit, gate[0].lower())(gate[2], *gate[1])
    else:
        getattr(circuit, QISKIT_GATE_NAMES[gate[0]])(*gate[1])


def from_qasm(text: str) -> Circuit:
    """Read a unitary circuit, with final Z measurements, out of an OpenQASM 2 or 3 program.

    The version line (``OPENQASM 2.0;`` or ``OPENQASM 3.0;``) chooses the reader:
    `qiskit.qasm2.loads` with Qiskit's legacy ``qelib1.inc`` gates (`qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS`,
    which adds ``sx``, ``sxdg``, ``swap``, ``rzz``, ... as Qiskit writes them), includes found from
    the current directory; or for OpenQASM 3 Qiskit's native reader (`qiskit.qasm3.loads_experimental`,
    where Qiskit has it), and `qiskit.qasm3.loads`, which needs the package qiskit-qasm3-import, for
    the programs the native reader does not take (gate definitions, among others). The circuit read
    is then read by `from_qiskit`: qubits are numbered in the order of their declarations.

    Registers sized by integer literals are counted before a reader sees the program: more than
    `MAX_QUBITS` qubits are refused without being allocated.

    Parameters
    ----------
    text : str
        The OpenQASM program.

    Returns
    -------
    Circuit

    Raises
    ------
    ValueError
        For a program without a version line or of another version, for a program the reader
        refuses, with the line of the error ("OpenQASM 2 line 4: ...") where it tells it, for
        registers of more than `MAX_QUBITS` qubits, and for what `from_qiskit` refuses.
    ImportError
        If Qiskit, or for OpenQASM 3 qiskit-qasm3-import, is not installed.

    Examples
    --------
    >>> circuit = from_qasm('''
    ...     OPENQASM 2.0;
    ...     include "qelib1.inc";
    ...     qreg q[2];
    ...     creg c[2];
    ...     h q[0];
    ...     cx q[0], q[1];
    ...     sxdg q[1];
    ...     measure q -> c;
    ... ''')
    >>> circuit.gate_list(), circuit.measured
    ([('H', [0]), ('CNOT', [0, 1]), ('SqrtXd', [1])], (0, 1))
    """
    qiskit = _import_qiskit()
    match = _VERSION_LINE.match(text)
    if match is None:
        raise ValueError("an OpenQASM program starts with its version line, `OPENQASM 2.0;` or `OPENQASM 3.0;`")
    version = int(match[1])
    if version not in (2, 3):
        raise ValueError(f"OpenQASM {version} is not read; only OpenQASM 2 and 3 are")
    _check_declared_qubits(text, version)
    return from_qiskit(_read_qasm2(qiskit, text) if version == 2 else _read_qasm3(qiskit, text))


def _check_declared_qubits(text: str, version: int) -> None:
    """Refuses a program whose registers declare more than `MAX_QUBITS` qubits, before a reader
    allocates them."""
    code = _COMMENT_OR_STRING.sub(lambda found: "\n" * found[0].count("\n") if found[0][0] == "/" else '""', text)
    total = 0
    for declaration in _DECLARATION.finditer(code):
        total += _literal_value(declaration[1] or declaration[2])
        if total > MAX_QUBITS:
            line = code.count("\n", 0, declaration.start()) + 1
            raise ValueError(f"OpenQASM {version} line {line}: the registers declared up to here hold more than the "
                             f"{MAX_QUBITS} qubits a circuit may have")


def _literal_value(literal: str) -> int:
    """An integer literal's value; any number past `MAX_QUBITS` for one of over 20 digits (too long
    for `int` to take in some cases, and past any bound)."""
    digits = literal.replace("_", "")
    if len(digits) > 20:
        return MAX_QUBITS + 1
    try:
        return int(digits, 0 if digits[1:2].isalpha() else 10)
    except ValueError:  # not a literal of the grammar: the reader will say so
        return 0


def _is_native_panic(error: BaseException) -> bool:
    """Whether the error is a panic of a reader written in Rust (pyo3's PanicException, which derives
    from BaseException and is exported by no module)."""
    kind = type(error)
    return kind.__name__ == "PanicException" and kind.__module__ == "pyo3_runtime"


def _read_qasm2(qiskit: Any, text: str) -> qiskit.QuantumCircuit:
    try:
        return qiskit.qasm2.loads(text, custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)
    except qiskit.qasm2.QASM2ParseError as error:
        raise _reader_error(2, error.message) from None
    except BaseException as error:
        if not _is_native_panic(error):
            raise
        raise ValueError(f"OpenQASM 2: the reader failed on this program: {' '.join(str(error).split())}") from None


def _read_qasm3(qiskit: Any, text: str) -> qiskit.QuantumCircuit:
    """The program read by Qiskit's native reader where it has one and takes the program; else by the
    reader of qiskit-qasm3-import, which knows more of the language and locates its errors."""
    native_refusal = ""
    native = getattr(qiskit.qasm3, "loads_experimental", None)
    if native is not None:
        try:
            with warnings.catch_warnings(), _native_stderr_silenced():
                warnings.simplefilter("ignore")  # its warning that it is experimental
                return native(text)
        except qiskit.qasm3.QASM3ImporterError as error:
            native_refusal = f"; Qiskit's native reader: {' '.join(str(error).split())}"
        except MemoryError:  # the other reader would abort the process on the same program
            raise ValueError("OpenQASM 3: the program declares more qubits than the memory holds") from None
        except BaseException as error:  # a panic on a feature it lacks, say
            if not _is_native_panic(error):
                raise
            native_refusal = f"; Qiskit's native reader: {' '.join(str(error).split())}"
    try:
        import openqasm3.parser  # the parser under qiskit-qasm3-import, whose errors pass through
        import qiskit_qasm3_import  # noqa: F401 - what qiskit.qasm3.loads needs
    except ImportError as error:
        raise ImportError(_NEEDS_QASM3_IMPORT) from error
    reports = io.StringIO()
    try:
        with contextlib.redirect_stderr(reports):  # where ANTLR reports syntax errors
            return qiskit.qasm3.loads(text)
    except (qiskit.qasm3.QASM3Error, openqasm3.parser.QASM3ParsingError) as error:
        first_report = reports.getvalue().strip().partition("\n")[0]
        raise _reader_error(3, first_report or getattr(error, "message", None) or str(error)) from None
    # What it lets through for a qubit out of range, an angle of 1/0 or a power too large, say.
    except (IndexError, ArithmeticError) as error:
        raise ValueError(f"OpenQASM 3: {' '.join(str(error).split())}{native_refusal}") from None


@contextlib.contextmanager
def _native_stderr_silenced() -> Iterator[None]:
    """Standard error closed at the file descriptor, where a native reader prints the errors it then
    raises without their text; Python's own stream is flushed first."""
    sys.stderr.flush()
    saved = os.dup(2)
    try:
        with open(os.devnull, "w") as devnull:
            os.dup2(devnull.fileno(), 2)
        yield
    finally:
        os.dup2(saved, 2)
        os.close(saved)


def _reader_error(version: int, message: str) -> ValueError:
    """The reader's message on one line, led by the line of the error when it gives one."""
    for pattern in _ERROR_LINE:
        found = pattern.match(message)
        if found:
            where = f" line {found['line']}"
            if found.groupdict().get("file") not in (None, "<input>"):
                where += f" of {found['file']}"
            message = found["text"]
            break
    else:
        where = ""
    return ValueError(f"OpenQASM {version}{where}: {' '.join(message.split())}")


def to_qasm(circuit: Circuit | Sequence[AnyGate], version: int = 2) -> str:
    """Write a circuit as an OpenQASM 2 or 3 program.

    The program of `to_qiskit`'s circuit, written by `qiskit.qasm2.dumps` or `qiskit.qasm3.dumps`,
    which define the gates their includes lack in the program itself: ``sxdg``, ``rxx``, ``ryy``,
    ``rzz`` and ``rzx`` in OpenQASM 3, ``ryy`` and ``rzx`` in OpenQASM 2. Angles are written with
    the digits that give them back exactly, and `from_qasm` reads each such definition as the gate
    it defines.

    Parameters
    ----------
    circuit : Circuit or sequence of (str, sequence of int) or (str, sequence of int, float)
        A `Circuit`, or gates in list form.
    version : {2, 3}
        The OpenQASM version.

    Returns
    -------
    str

    Raises
    ------
    ValueError
        For another version, or a bad gate in list form.
    ImportError
        If Qiskit is not installed.

    Examples
    --------
    >>> print(to_qasm(Circuit([("H", [0]), ("CZ", [0, 1])], 2, measured=[1, 0])))
    OPENQASM 2.0;
    include "qelib1.inc";
    qreg q[2];
    creg c[2];
    h q[0];
    cz q[0],q[1];
    measure q[1] -> c[0];
    measure q[0] -> c[1];
    """
    qiskit = _import_qiskit()
    if version not in (2, 3):
        raise ValueError(f"OpenQASM {version} is not written; only OpenQASM 2 and 3 are")
    written = to_qiskit(circuit)
    text: str = qiskit.qasm2.dumps(written) if version == 2 else qiskit.qasm3.dumps(written)
    return text
