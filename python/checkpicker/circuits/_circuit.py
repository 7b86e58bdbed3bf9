"""checkpicker's circuits: unitary Clifford gates in list form and the qubits measured at the end.

checkpicker works on unitary Clifford circuits over seven gates, `CNOT`, `CZ`, `H`, `S`, `Sd`,
`SqrtX` and `SqrtXd`, given in list form (a list of (gate name, qubits) pairs, two-qubit gates as
[control, target]), and on the qubits measured in Z at the end.

Sizes are bounded before anything in proportion to them is built: at most `MAX_QUBITS` qubits and
`MAX_GATE_QUBITS` gate operands. The bounds sit far above what the engine can protect (its tableaux
take the square of the qubit count in bits, its search time grows with the gates) and far below what
would take the machine's memory to hold, so that an absurd size is a one-line `ValueError` at once.
"""

from __future__ import annotations

import dataclasses
import operator
import types
from collections.abc import Iterable, Mapping, Sequence

#: A gate in list form: its name and its qubits ([control, target] for CNOT).
Gate = tuple[str, Sequence[int]]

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

#: The most qubits a circuit may have (2^20).
MAX_QUBITS = 1 << 20
#: The most gate operands a circuit may have, a two-qubit gate counting two; readers apply the same
#: bound to the operands of the instructions they would unroll, before unrolling them.
MAX_GATE_QUBITS = 10_000_000


@dataclasses.dataclass(frozen=True)
class Circuit:
    """A unitary Clifford circuit over checkpicker's gates, with the qubits measured at its end.

    Parameters
    ----------
    gates : sequence of (str, sequence of int)
        The gates in order, each a name among ``CNOT``, ``CZ``, ``H``, ``S``, ``Sd``, ``SqrtX``,
        ``SqrtXd`` and its qubits ([control, target] for ``CNOT``). Stored as a tuple of
        (name, tuple of int) pairs.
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
        index out of range or a qubit measured twice, the message naming the gate index or qubit;
        and for more than `MAX_QUBITS` qubits or `MAX_GATE_QUBITS` gate operands.
    TypeError
        For a qubit index that is not an integer.
    """

    gates: Sequence[Gate]
    nqubits: int
    measured: Sequence[int] | None = None
    coords: Mapping[int, Sequence[float]] = dataclasses.field(default_factory=dict, hash=False)

    def __post_init__(self) -> None:
        nqubits = operator.index(self.nqubits)
        if nqubits < 0:
            raise ValueError(f"nqubits must not be negative, got {nqubits}")
        check_qubit_count(nqubits)
        gates = normalized_gates(self.gates)
        for index, (name, qubits) in enumerate(gates):
            _check_below(qubits, nqubits, f"gate {index} ({name})")
        measured = None if self.measured is None else normalized_measured(self.measured)
        _check_below(measured or (), nqubits, "measured")
        coords = {_qubit(q, "coords"): tuple(float(x) for x in c) for q, c in dict(self.coords).items()}
        _check_below(coords, nqubits, "coords")
        object.__setattr__(self, "nqubits", nqubits)
        object.__setattr__(self, "gates", gates)
        object.__setattr__(self, "measured", measured)
        object.__setattr__(self, "coords", types.MappingProxyType(dict(sorted(coords.items()))))

    def gate_list(self) -> list[tuple[str, list[int]]]:
        """The gates in list form, as a new list: the form `_internal_r.CheckPicker` takes."""
        return [(name, list(qubits)) for name, qubits in self.gates]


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


def normalized_gates(gates: Iterable[object]) -> tuple[tuple[str, tuple[int, ...]], ...]:
    """The gates as (name, tuple of qubits) pairs, checked for everything but the qubit count."""
    normalized: list[tuple[str, tuple[int, ...]]] = []
    operands = 0
    for index, gate in enumerate(gates):
        name: object
        given: Iterable[object]
        try:
            name, given = gate  # type: ignore[misc]
        except (TypeError, ValueError):
            raise ValueError(f"gate {index}: {gate!r} is not a (name, qubits) pair") from None
        if not (isinstance(name, str) and name in STIM_GATE_NAMES):
            raise ValueError(f"gate {index}: unknown gate {name!r}; the gates are {', '.join(STIM_GATE_NAMES)}")
        where = f"gate {index} ({name})"
        try:
            qubits = tuple(_qubit(q, where) for q in given)
        except TypeError as error:
            raise TypeError(f"{where}: qubits {given!r} are not a sequence of integers") from error
        arity = 2 if name in TWO_QUBIT_GATES else 1
        if len(qubits) != arity:
            raise ValueError(f"{where}: takes {arity} qubit{'s' * (arity > 1)}, got {list(qubits)}")
        if len(set(qubits)) < len(qubits):
            raise ValueError(f"{where}: both operands are qubit {qubits[0]}")
        operands += arity
        check_gate_qubit_count(operands)
        normalized.append((name, qubits))
    return tuple(normalized)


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
