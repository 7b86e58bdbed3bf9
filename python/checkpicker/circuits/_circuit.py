"""checkpicker's circuits: unitary gates in list form and the qubits measured at the end.

checkpicker protects unitary Clifford circuits over seven gates, `CNOT`, `CZ`, `H`, `S`, `Sd`,
`SqrtX` and `SqrtXd`, given in list form (a list of (gate name, qubits) pairs, two-qubit gates as
[control, target]), with the qubits measured in Z at the end. A circuit may also hold rotations by any
angle, as (name, qubits, angle) triples: `RX`, `RY`, `RZ` and `RXX`, `RYY`, `RZZ`, `RZX`, each
exp(-i angle/2 P) for its axis P (the letters on qubits[0], qubits[1] in order). The engine takes the
Clifford gates alone: a circuit with rotations reaches it as its Clifford skeleton (``_skeleton``).

Sizes are bounded before anything in proportion to them is built: at most `MAX_QUBITS` qubits and
`MAX_GATE_QUBITS` gate operands. The bounds sit far above what the engine can protect (its tableaux
take the square of the qubit count in bits, its search time grows with the gates) and far below what
would take the machine's memory to hold, so that an absurd size is a one-line `ValueError` at once.
"""

from __future__ import annotations

import dataclasses
import math
import numbers
import operator
import types
import typing
from collections.abc import Iterable, Mapping, Sequence

#: A Clifford gate in list form: its name and its qubits ([control, target] for CNOT). The engine and
#: stim take these alone.
Gate = tuple[str, Sequence[int]]
#: A rotation in list form: its name, its qubits and its angle in radians.
RotationGate = tuple[str, Sequence[int], float]
#: Any gate a `Circuit` holds.
AnyGate = Gate | RotationGate
#: A gate as a `Circuit` stores it.
NormalizedGate = tuple[str, tuple[int, ...]] | tuple[str, tuple[int, ...], float]

#: The stim name of each of our gates.
STIM_GATE_NAMES = {
    "CNOT": "CX",
    "CZ": "CZ",
    "H": "H",
    "S": "S",
    "Sd": "S_DAG",
    "SqrtX": "SQRT_X",
    "SqrtXd": "SQRT_X_DAG",
}
TWO_QUBIT_GATES = frozenset({"CNOT", "CZ"})
#: The axis of each rotation: its Pauli letter on each of its qubits, in order.
ROTATION_AXES = {"RX": "X", "RY": "Y", "RZ": "Z", "RXX": "XX", "RYY": "YY", "RZZ": "ZZ", "RZX": "ZX"}

#: The most qubits a circuit may have (2^20).
MAX_QUBITS = 1 << 20
#: The most gate operands a circuit may have, a two-qubit gate counting two; readers apply the same
#: bound to the operands of the instructions they would unroll, before unrolling them.
MAX_GATE_QUBITS = 10_000_000


@dataclasses.dataclass(frozen=True)
class Circuit:
    """A unitary circuit over checkpicker's gates and rotations, with the qubits measured at its end.

    Parameters
    ----------
    gates : sequence of (str, sequence of int) or (str, sequence of int, float)
        The gates in order. A Clifford gate is a pair: a name among ``CNOT``, ``CZ``, ``H``, ``S``,
        ``Sd``, ``SqrtX``, ``SqrtXd`` and its qubits ([control, target] for ``CNOT``). A rotation is
        a triple: a name among ``RX``, ``RY``, ``RZ`` (one qubit) and ``RXX``, ``RYY``, ``RZZ``,
        ``RZX`` (two qubits), its qubits and its angle, a finite real number of radians; it is
        exp(-i angle/2 P) for its axis P, the name's letters on its qubits in order (``RZX``: Z on
        the first, X on the second), as Qiskit's ``rx`` ... ``rzx``. Stored as a tuple of
        (name, tuple of int) pairs and (name, tuple of int, float) triples. The engine takes Clifford
        gates only: a circuit with rotations (`has_rotations`) reaches it as its Clifford skeleton
        (`checkpicker.circuits.skeleton`), and stim cannot hold it.
    nqubits : int
        The number of qubits; every qubit index is below it.
    measured : sequence of int or None
        The qubits measured in Z after their last gate, in measurement order, stored as a tuple;
        None when the circuit measures nothing.
    coords : mapping of int to sequence of float
        Coordinates of qubits (stim's ``QUBIT_COORDS``). Stored read-only as a
        `types.MappingProxyType` from qubit to tuple of floats, in qubit order; left out of the hash.

    Raises
    ------
    ValueError
        For an unknown gate name, a wrong qubit count, a two-qubit gate on one qubit, a qubit
        index out of range, an angle that is not finite, a Clifford gate given an angle or a rotation
        given none, or a qubit measured twice, the message naming the gate index or qubit; and for
        more than `MAX_QUBITS` qubits or `MAX_GATE_QUBITS` gate operands.
    TypeError
        For a qubit index that is not an integer, or an angle that is not a real number.
    """

    gates: Sequence[AnyGate]
    nqubits: int
    measured: Sequence[int] | None = None
    coords: Mapping[int, Sequence[float]] = dataclasses.field(default_factory=dict, hash=False)

    def __post_init__(self) -> None:
        nqubits = operator.index(self.nqubits)
        if nqubits < 0:
            raise ValueError(f"nqubits must not be negative, got {nqubits}")
        check_qubit_count(nqubits)
        gates = normalized_gates(self.gates)
        for index, gate in enumerate(gates):
            _check_below(gate[1], nqubits, f"gate {index} ({gate[0]})")
        measured = None if self.measured is None else normalized_measured(self.measured)
        _check_below(measured or (), nqubits, "measured")
        coords = {_qubit(q, "coords"): tuple(float(x) for x in c) for q, c in dict(self.coords).items()}
        _check_below(coords, nqubits, "coords")
        object.__setattr__(self, "nqubits", nqubits)
        object.__setattr__(self, "gates", gates)
        object.__setattr__(self, "measured", measured)
        object.__setattr__(self, "coords", types.MappingProxyType(dict(sorted(coords.items()))))

    @property
    def has_rotations(self) -> bool:
        """Whether any gate is a rotation."""
        return any(len(gate) == 3 for gate in self.gates)

    @property
    def clifford_gates(self) -> tuple[Gate, ...]:
        """The gates of a circuit without rotations, as Clifford gates.

        Raises `ValueError` for a circuit with rotations: the engine takes its Clifford skeleton.
        """
        refuse_rotations(self.gates, "the engine cannot take", "it takes the Clifford skeleton (circuits._skeleton)")
        return typing.cast(tuple[Gate, ...], tuple(self.gates))

    def gate_list(self) -> list[tuple[str, list[int]]]:
        """The gates in list form, as a new list: the form `_internal_r.CheckPicker` takes.

        Raises `ValueError` for a circuit with rotations: the engine takes its Clifford skeleton.
        """
        return [(name, list(qubits)) for name, qubits in self.clifford_gates]


def rotation_text(gate: AnyGate) -> str:
    """A rotation as a user reads it, e.g. ``RZZ(0.3) on qubits 1, 2``."""
    name, qubits, angle = gate  # type: ignore[misc]
    plural = "s" * (len(qubits) > 1)
    return f"{name}({angle:.6g}) on qubit{plural} {', '.join(map(str, qubits))}"


def refuse_rotations(gates: Iterable[AnyGate], refuser: str, advice: str) -> None:
    """Raises a one-line `ValueError` naming the first rotation among the gates, if there is one:
    "{refuser} the rotation RZ(0.3) on qubit 2 (gate 5); {advice}"."""
    for index, gate in enumerate(gates):
        if len(gate) == 3:
            raise ValueError(f"{refuser} the rotation {rotation_text(gate)} (gate {index}); {advice}")


def _qubit(value: object, where: str) -> int:
    try:
        qubit = operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{where}: qubit {value!r} is not an integer") from None
    if qubit < 0:
        raise ValueError(f"{where}: qubit {qubit} is negative")
    return qubit


def check_qubit_count(nqubits: int) -> None:
    if nqubits > MAX_QUBITS:
        raise ValueError(f"{nqubits} qubits are more than the {MAX_QUBITS} a circuit may have")


def check_gate_qubit_count(count: int, what: str = "gate operands") -> None:
    if count > MAX_GATE_QUBITS:
        raise ValueError(f"more than the {MAX_GATE_QUBITS} {what} a circuit may have")


def _check_below(qubits: Iterable[int], nqubits: int, where: str) -> None:
    for qubit in qubits:
        if qubit >= nqubits:
            raise ValueError(f"{where}: qubit {qubit} out of range for {nqubits} qubits")


def normalized_gates(gates: Iterable[object]) -> tuple[NormalizedGate, ...]:
    """The gates as (name, tuple of qubits) pairs and (name, tuple of qubits, float) rotations, checked
    for everything but the qubit count."""
    normalized: list[NormalizedGate] = []
    operands = 0
    for index, gate in enumerate(gates):
        name: object
        given: Iterable[object]
        angles: list[object]
        try:
            name, given, *angles = gate  # type: ignore[misc]
            if len(angles) > 1:
                raise ValueError
        except (TypeError, ValueError):
            form = "a (name, qubits) pair or a (name, qubits, angle) rotation"
            raise ValueError(f"gate {index}: {gate!r} is not {form}") from None
        if not (isinstance(name, str) and (name in STIM_GATE_NAMES or name in ROTATION_AXES)):
            raise ValueError(f"gate {index}: unknown gate {name!r}; the gates are {', '.join(STIM_GATE_NAMES)} and "
                             f"the rotations {', '.join(ROTATION_AXES)}")
        where = f"gate {index} ({name})"
        if (name in ROTATION_AXES) != bool(angles):
            form = "(name, qubits, angle)" if name in ROTATION_AXES else "(name, qubits), without an angle"
            raise ValueError(f"{where}: given as {gate!r}; write it as {form}")
        try:
            qubits = tuple(_qubit(q, where) for q in given)
        except TypeError as error:
            raise TypeError(f"{where}: qubits {given!r} are not a sequence of integers") from error
        arity = len(ROTATION_AXES[name]) if angles else 2 if name in TWO_QUBIT_GATES else 1
        if len(qubits) != arity:
            raise ValueError(f"{where}: takes {arity} qubit{'s' * (arity > 1)}, got {list(qubits)}")
        if len(set(qubits)) < len(qubits):
            raise ValueError(f"{where}: both operands are qubit {qubits[0]}")
        operands += arity
        check_gate_qubit_count(operands)
        normalized.append((name, qubits, _angle(angles[0], where)) if angles else (name, qubits))
    return tuple(normalized)


def _angle(value: object, where: str) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{where}: angle {value!r} is not a real number")
    angle = float(value)
    if not math.isfinite(angle):
        raise ValueError(f"{where}: angle {angle} is not a finite number")
    return angle


def normalized_measured(measured: Iterable[object]) -> tuple[int, ...]:
    """The measured qubits as a tuple, each once; read one at a time, so that no more than
    `MAX_QUBITS` of them are ever held."""
    qubits: dict[int, None] = {}  # an ordered set
    for value in measured:
        qubit = _qubit(value, "measured")
        if qubit in qubits:
            raise ValueError(f"measured: qubit {qubit} is measured twice")
        if qubit >= MAX_QUBITS:
            raise ValueError(f"measured: qubit {qubit} is past the {MAX_QUBITS} qubits a circuit may have")
        qubits[qubit] = None
    return tuple(qubits)
