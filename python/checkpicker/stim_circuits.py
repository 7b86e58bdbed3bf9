"""Conversion between stim circuits and checkpicker's circuits.

checkpicker works on unitary Clifford circuits over seven gates, `CNOT`, `CZ`, `H`, `S`, `Sd`,
`SqrtX` and `SqrtXd`, given in list form (a list of (gate name, qubits) pairs, two-qubit gates as
[control, target]), and on the qubits measured in Z at the end. `from_stim` reads such a circuit
out of a stim circuit, writing every other stim Clifford gate with stim's own decomposition;
`to_stim` writes one back.
"""

from __future__ import annotations

import collections
import dataclasses
import operator
import types
import warnings
from collections.abc import Iterable, Mapping, Sequence
from typing import Union

import stim

__all__ = ["STIM_GATE_NAMES", "Circuit", "from_stim", "to_stim"]

#: The stim name of each of our gates.
#: A gate in list form: its name and its qubits ([control, target] for CNOT).
Gate = tuple[str, Sequence[int]]

STIM_GATE_NAMES = {
    "CNOT": "CX",
    "CZ": "CZ",
    "H": "H",
    "S": "S",
    "Sd": "S_DAG",
    "SqrtX": "SQRT_X",
    "SqrtXd": "SQRT_X_DAG",
}
_OUR_NAME = {stim_name: name for name, stim_name in STIM_GATE_NAMES.items()}
_TWO_QUBIT_GATES = frozenset({"CNOT", "CZ"})
# Instructions that carry no gate, measurement or noise: layout and timing only.
_ANNOTATIONS = frozenset({"TICK", "QUBIT_COORDS", "SHIFT_COORDS"})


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
        index out of range or a qubit measured twice; the message names the gate index or qubit.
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
        gates = _normalized_gates(self.gates)
        for index, (name, qubits) in enumerate(gates):
            _check_below(qubits, nqubits, f"gate {index} ({name})")
        measured = None if self.measured is None else _normalized_measured(self.measured)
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


def _check_below(qubits: Iterable[int], nqubits: int, where: str) -> None:
    for qubit in qubits:
        if qubit >= nqubits:
            raise ValueError(f"{where}: qubit {qubit} out of range for {nqubits} qubits")


def _normalized_gates(gates: Iterable[object]) -> tuple[tuple[str, tuple[int, ...]], ...]:
    """The gates as (name, tuple of qubits) pairs, checked for everything but the qubit count."""
    normalized: list[tuple[str, tuple[int, ...]]] = []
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
        arity = 2 if name in _TWO_QUBIT_GATES else 1
        if len(qubits) != arity:
            raise ValueError(f"{where}: takes {arity} qubit{'s' * (arity > 1)}, got {list(qubits)}")
        if len(set(qubits)) < len(qubits):
            raise ValueError(f"{where}: both operands are qubit {qubits[0]}")
        normalized.append((name, qubits))
    return tuple(normalized)


def _normalized_measured(measured: Iterable[object]) -> tuple[int, ...]:
    qubits = tuple(_qubit(q, "measured") for q in measured)
    for position, qubit in enumerate(qubits):
        if qubit in qubits[:position]:
            raise ValueError(f"measured: qubit {qubit} is measured twice")
    return qubits


def flat_instructions(circuit: stim.Circuit) -> list[stim.CircuitInstruction]:
    """The circuit's instructions with `REPEAT` blocks unrolled."""
    flat = circuit.flattened()
    return [flat[index] for index in range(len(flat))]  # type: ignore[misc]  # no blocks once flattened


def from_stim(circuit: stim.Circuit) -> Circuit:
    """Read a unitary Clifford circuit, with final Z measurements, out of a stim circuit.

    ``CX`` (alias ``CNOT``, ``ZCX``), ``CZ``, ``H``, ``S``, ``S_DAG``, ``SQRT_X`` and
    ``SQRT_X_DAG`` become ``CNOT``, ``CZ``, ``H``, ``S``, ``Sd``, ``SqrtX`` and ``SqrtXd``; every
    other unitary gate of stim (``SWAP``, ``ISWAP``, ``C_XYZ``, ``SPP``, ...) is replaced by
    stim's decomposition of it (`stim.Circuit.decomposed`) into ``H``, ``S`` and ``CX``, with
    runs of ``S`` on one qubit inside one decomposed instruction folded (three ``S`` become
    ``Sd``); ``I`` and the like leave nothing.

    Also read: ``R`` on a qubit before its first gate (dropped: qubits start in ``|0>``); ``M``
    on a qubit after its last gate (the qubit joins `Circuit.measured`; an inverted target ``!q``
    only flips the recorded bit, which is not kept); ``QUBIT_COORDS`` (kept in `Circuit.coords`,
    shifted by any ``SHIFT_COORDS``); ``TICK`` and ``SHIFT_COORDS`` (dropped). ``REPEAT`` blocks
    are unrolled.

    Noise is dropped: noise channels (``DEPOLARIZE1``, ``X_ERROR``, ``E``, ``PAULI_CHANNEL_2``,
    heralded channels and their herald bits, ...) and the flip probability of ``M(p)``, with one
    `UserWarning` per call naming what was dropped. The noise belongs in ``protect()``.

    Parameters
    ----------
    circuit : stim.Circuit
        The circuit to read.

    Returns
    -------
    Circuit
        Its gates in checkpicker's gate set, ``nqubits`` equal to ``circuit.num_qubits``, the
        measured qubits in measurement order (None when nothing is measured) and the final
        qubit coordinates.

    Raises
    ------
    ValueError
        For anything else, naming the instruction's index in the unrolled circuit and its text:
        a gate on a measured qubit, a reset after a qubit's first gate or its measurement, a
        second measurement of a qubit, other measurements and resets (``MX``, ``MPP``, ``MR``,
        ``RX``, ``MPAD``, ...), classically controlled gates (``CX rec[-1] 0``, sweep bits),
        ``DETECTOR`` and ``OBSERVABLE_INCLUDE`` (such a circuit already has its checks).

    Examples
    --------
    >>> circuit = from_stim(stim.Circuit('''
    ...     R 0 1
    ...     H 0
    ...     CNOT 0 1
    ...     S_DAG 1
    ...     TICK
    ...     M 1 0
    ... '''))
    >>> circuit.gate_list()
    [('H', [0]), ('CNOT', [0, 1]), ('Sd', [1])]
    >>> circuit.measured
    (1, 0)
    >>> from_stim(stim.Circuit("SWAP 0 1")).gate_list()
    [('CNOT', [0, 1]), ('CNOT', [1, 0]), ('CNOT', [0, 1])]
    """
    gates = []
    measured: dict[int, None] = {}  # an ordered set: the measured qubits in measurement order
    gated: set[int] = set()
    dropped_noise: collections.Counter[str] = collections.Counter()
    noisy_measurements = 0
    for position, instruction in enumerate(flat_instructions(circuit)):
        name = instruction.name
        data = stim.gate_data(name)
        qubits = [target.value for target in instruction.targets_copy()]
        if data.is_unitary:
            for gate in _our_gates(position, instruction):
                for qubit in gate[1]:
                    if qubit in measured:
                        raise _refusal(position, instruction, f"gate on qubit {qubit} after its measurement")
                gated.update(gate[1])
                gates.append(gate)
        elif name == "R":
            for qubit in qubits:
                if qubit in gated or qubit in measured:
                    reason = f"reset of qubit {qubit} after its first gate or measurement; only earlier resets are read"
                    raise _refusal(position, instruction, reason)
        elif name == "M":
            if any(instruction.gate_args_copy()):
                noisy_measurements += len(qubits)
            for qubit in qubits:
                if qubit in measured:
                    raise _refusal(position, instruction, f"second measurement of qubit {qubit}")
                measured[qubit] = None
        elif data.is_noisy_gate and (not data.produces_measurements or name.startswith("HERALDED_")):
            dropped_noise[name] += 1
        elif name not in _ANNOTATIONS:
            raise _refusal(position, instruction, _reason_refused(name, data))
    if dropped_noise or noisy_measurements:
        warnings.warn(_noise_warning(dropped_noise, noisy_measurements), UserWarning, stacklevel=2)
    return Circuit(
        gates=tuple(gates),
        nqubits=circuit.num_qubits,
        measured=tuple(measured) or None,
        coords={q: tuple(xy) for q, xy in circuit.get_final_qubit_coordinates().items()},
    )


def _refusal(position: int, instruction: stim.CircuitInstruction, reason: str) -> ValueError:
    return ValueError(f"instruction {position} `{instruction}`: {reason}")


def _reason_refused(name: str, data: stim.GateData) -> str:
    if name in ("DETECTOR", "OBSERVABLE_INCLUDE"):
        return "the circuit already has checks (detectors or observables); give the circuit without them"
    if data.produces_measurements and data.is_reset:
        return "measure-and-reset is not read; only Z measurements `M` after a qubit's last gate are"
    if data.produces_measurements:
        return "only Z measurements `M` of single qubits after their last gate are read"
    if data.is_reset:
        return "only Z resets `R` before a qubit's first gate are read"
    return "not a unitary Clifford gate, a Z reset or measurement, noise or an annotation"


def _our_gates(position: int, instruction: stim.CircuitInstruction) -> list[tuple[str, tuple[int, ...]]]:
    """The instruction as our gates: directly for our seven, else through stim's decomposition."""
    for target in instruction.targets_copy():
        if target.is_measurement_record_target or target.is_sweep_bit_target:
            raise _refusal(position, instruction, "classically controlled gates (feedback, sweep bits) are not read")
    if instruction.name in _OUR_NAME:
        pieces = [instruction]
    else:
        single = stim.Circuit()
        single.append(instruction)
        pieces = flat_instructions(single.decomposed())
    gates: list[tuple[str, tuple[int, ...]]] = []
    for piece in pieces:
        name = _OUR_NAME.get(piece.name)
        if name is None:
            raise _refusal(position, instruction, f"stim decomposes it into `{piece}`, which has no counterpart here")
        groups = [tuple(target.value for target in group) for group in piece.target_groups()]
        gates += _folded_s(groups) if name == "S" else [(name, qubits) for qubits in groups]
    return gates


def _folded_s(groups: list[tuple[int, ...]]) -> list[tuple[str, tuple[int, ...]]]:
    """The S gates of one instruction, k on a qubit folded modulo 4 (S S S = Sd); they commute."""
    turns = collections.Counter(qubit for (qubit,) in groups)
    gates: list[tuple[str, tuple[int, ...]]] = []
    for qubit, count in turns.items():
        gates += [("Sd", (qubit,))] if count % 4 == 3 else [("S", (qubit,))] * (count % 4)
    return gates


def _noise_warning(dropped_noise: collections.Counter[str], noisy_measurements: int) -> str:
    parts = []
    if dropped_noise:
        count = sum(dropped_noise.values())
        parts.append(f"{count} noise instruction{'s' * (count > 1)} ({', '.join(sorted(dropped_noise))})")
    if noisy_measurements:
        parts.append(f"the flip probability of {noisy_measurements} measurement{'s' * (noisy_measurements > 1)}")
    return f"from_stim dropped {' and '.join(parts)}: pass the noise to protect() instead"


def to_stim(circuit: Circuit | Sequence[Gate], measured: Iterable[int] | None = None) -> stim.Circuit:
    """Write a circuit as a stim circuit.

    The qubit coordinates of a `Circuit` come first (``QUBIT_COORDS``), then the gates with
    their stim names (``CX``, ``CZ``, ``H``, ``S``, ``S_DAG``, ``SQRT_X``, ``SQRT_X_DAG``), then
    one ``M`` on the measured qubits in order. stim may join consecutive gates of one kind into
    one instruction, which applies them in the same order.

    Parameters
    ----------
    circuit : Circuit or sequence of (str, sequence of int)
        A `Circuit`, or gates in list form.
    measured : iterable of int, optional
        The qubits to measure at the end, in order, instead of the `Circuit`'s own; an empty
        sequence measures nothing. By default a `Circuit`'s own and nothing for a list form.

    Returns
    -------
    stim.Circuit

    Raises
    ------
    ValueError
        For a bad gate (unknown name, wrong qubit count, both operands equal), naming its index,
        or a qubit measured twice.
    TypeError
        For a qubit index that is not an integer.

    Examples
    --------
    >>> print(to_stim([("H", [0]), ("CNOT", [0, 1]), ("SqrtXd", [1])], measured=[1, 0]))
    H 0
    CX 0 1
    SQRT_X_DAG 1
    M 1 0
    """
    if not isinstance(circuit, Circuit):
        gates = _normalized_gates(circuit)
        measured = () if measured is None else _normalized_measured(measured)
        used = [qubit for _, qubits in gates for qubit in qubits] + list(measured)
        circuit = Circuit(gates, 1 + max(used, default=-1), measured)
    elif measured is not None:
        circuit = dataclasses.replace(circuit, measured=tuple(measured))
    result = stim.Circuit()
    for qubit, coordinates in circuit.coords.items():
        result.append("QUBIT_COORDS", [qubit], coordinates)
    for name, qubits in circuit.gates:
        result.append(STIM_GATE_NAMES[name], qubits)
    if circuit.measured:
        result.append("M", circuit.measured)
    return result


#: What the package accepts wherever it asks for a circuit.
CircuitLike = Union[stim.Circuit, Circuit, Sequence[Gate]]


def as_circuit(circuit: CircuitLike) -> Circuit:
    """A `Circuit` from any of the accepted forms: a stim circuit (`from_stim`), a `Circuit`, or the
    list form (its qubit count one more than the largest qubit, nothing measured)."""
    if isinstance(circuit, stim.Circuit):
        return from_stim(circuit)
    if isinstance(circuit, Circuit):
        return circuit
    if isinstance(circuit, (str, bytes)) or not isinstance(circuit, Sequence):
        raise TypeError(f"circuit must be a stim.Circuit, a checkpicker.Circuit or a list of (name, qubits), "
                        f"got {type(circuit).__name__}")
    gates = list(circuit)
    nqubits = 1 + max((q for _, qubits in gates for q in qubits if isinstance(q, int)), default=-1)
    return Circuit(gates, nqubits)
