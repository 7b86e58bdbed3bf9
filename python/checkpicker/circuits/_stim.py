"""Conversion between stim circuits and checkpicker's circuits.

`from_stim` reads a `Circuit` out of a stim circuit, writing every other stim Clifford gate with
stim's own decomposition; `to_stim` writes one back. stim holds Clifford gates only: its writers
refuse a circuit with rotations, naming the first.
"""

from __future__ import annotations

import collections
import dataclasses
import functools
import warnings
from collections.abc import Iterable, Iterator, Sequence

import stim

from checkpicker.circuits._circuit import (
    MAX_GATE_QUBITS,
    STIM_GATE_NAMES,
    AnyGate,
    Circuit,
    Gate,
    check_gate_qubit_count,
    check_qubit_count,
    normalized_gates,
    normalized_measured,
    refuse_rotations,
    rotation_text,
)
from checkpicker.circuits._words import folded

_OUR_NAME = {stim_name: name for name, stim_name in STIM_GATE_NAMES.items()}
# Instructions that carry no gate, measurement or noise: layout and timing only.
_ANNOTATIONS = frozenset({"TICK", "QUBIT_COORDS", "SHIFT_COORDS"})
# The gates that turn |0> into the state each reset prepares (|0>, |+>, |+i>).
_RESET_BASES = {"R": (), "RX": ("H",), "RY": ("H", "S")}
# The gates after which a Z measurement reads what each measurement reads (Z, X, Y).
_MEASUREMENT_BASES = {"M": (), "MX": ("H",), "MY": ("Sd", "H")}
_NO_ROTATIONS = "stim cannot hold"
_ROTATION_ADVICE = "write OpenQASM 3 or a Qiskit circuit instead"


def check_unrolled_size(circuit: stim.Circuit) -> None:
    """Refuses a circuit of more than `MAX_QUBITS` qubits, or whose instructions, with `REPEAT` blocks
    unrolled, have more than `MAX_GATE_QUBITS` targets (an instruction without targets counting
    one), before anything is unrolled."""
    check_qubit_count(circuit.num_qubits)
    check_gate_qubit_count(_unrolled_size(circuit), "instruction targets, REPEAT blocks unrolled,")


def _unrolled_size(circuit: stim.Circuit) -> int:
    """The targets of the unrolled circuit, or any number past `MAX_GATE_QUBITS` once it is known
    to be past it."""
    size = 0
    for index in range(len(circuit)):
        item = circuit[index]
        if isinstance(item, stim.CircuitRepeatBlock):
            size += item.repeat_count * _unrolled_size(item.body_copy())
        else:
            size += max(1, len(item.targets_copy()))
        if size > MAX_GATE_QUBITS:
            break
    return size


def flat_instructions(circuit: stim.Circuit) -> list[stim.CircuitInstruction]:
    """The circuit's instructions with `REPEAT` blocks unrolled, once its size is known to be bounded."""
    check_unrolled_size(circuit)
    flat = circuit.flattened()
    return [flat[index] for index in range(len(flat))]  # type: ignore[misc]  # no blocks once flattened


def _unrolled(circuit: stim.Circuit) -> Iterator[stim.CircuitInstruction]:
    """The circuit's instructions with `REPEAT` blocks unrolled, one at a time."""
    for index in range(len(circuit)):
        item = circuit[index]
        if isinstance(item, stim.CircuitRepeatBlock):
            body = item.body_copy()
            for _ in range(item.repeat_count):
                yield from _unrolled(body)
        else:
            yield item


def from_stim(circuit: stim.Circuit) -> Circuit:
    """Read a unitary Clifford circuit, with final measurements, out of a stim circuit.

    ``CX`` (alias ``CNOT``, ``ZCX``), ``CZ``, ``H``, ``S``, ``S_DAG``, ``SQRT_X`` and
    ``SQRT_X_DAG`` become ``CNOT``, ``CZ``, ``H``, ``S``, ``Sd``, ``SqrtX`` and ``SqrtXd``, one
    gate per target as written; every other unitary gate of stim (``SWAP``, ``ISWAP``, ``C_XYZ``,
    ``SPP``, ...) is replaced, target group by target group, by stim's decomposition of it
    (`stim.Circuit.decomposed`), with each run of one-qubit gates on a qubit within one target
    group written as the shortest word of our one-qubit gates (at most three gates, four for ``Y``);
    ``I`` and the like leave nothing.

    Also read: a reset ``R``, ``RX`` or ``RY`` on a qubit before its first gate (qubits start in
    ``|0>``: ``R`` is dropped, ``RX`` becomes ``H`` and ``RY`` becomes ``H``, ``S``); a measurement
    ``M``, ``MX`` or ``MY`` on a qubit after its last gate (the qubit joins `Circuit.measured`, measured
    in Z after ``H`` for ``MX`` and after ``Sd``, ``H`` for ``MY``; an inverted target ``!q`` only
    flips the recorded bit, which is not kept); ``QUBIT_COORDS`` (kept in `Circuit.coords`, shifted
    by any ``SHIFT_COORDS``); ``TICK`` and ``SHIFT_COORDS`` (dropped). ``REPEAT`` blocks are
    unrolled, once the size they unroll to is known to be within `MAX_GATE_QUBITS` targets.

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
        For a circuit of more than `MAX_QUBITS` qubits or more than `MAX_GATE_QUBITS` targets
        unrolled; and for anything else, naming the instruction's index in the unrolled circuit
        and its text: a gate on a measured qubit, a reset after a qubit's first gate or its
        measurement, a second measurement of a qubit, other measurements (``MPP``, ``MR``,
        ``MXX``, ``MPAD``, ...), classically controlled gates (``CX rec[-1] 0``, sweep bits),
        ``DETECTOR`` and ``OBSERVABLE_INCLUDE`` (such a circuit already has its checks).

    Examples
    --------
    >>> circuit = from_stim(stim.Circuit('''
    ...     RX 0
    ...     R 1
    ...     CNOT 0 1
    ...     S_DAG 1
    ...     TICK
    ...     M 1
    ...     MX 0
    ... '''))
    >>> circuit.gate_list()
    [('H', [0]), ('CNOT', [0, 1]), ('Sd', [1]), ('H', [0])]
    >>> circuit.measured
    (1, 0)
    >>> from_stim(stim.Circuit("SWAP 0 1")).gate_list()
    [('CNOT', [0, 1]), ('CNOT', [1, 0]), ('CNOT', [0, 1])]
    """
    check_unrolled_size(circuit)
    gates: list[Gate] = []
    measured: dict[int, None] = {}  # an ordered set: the measured qubits in measurement order
    gated: set[int] = set()
    dropped_noise: collections.Counter[str] = collections.Counter()
    noisy_measurements = 0

    def add(position: int, instruction: stim.CircuitInstruction, read: list[Gate]) -> None:
        for gate in read:
            for qubit in gate[1]:
                if qubit in measured:
                    raise _refusal(position, instruction, f"gate on qubit {qubit} after its measurement")
            gated.update(gate[1])
            gates.append(gate)

    for position, instruction in enumerate(_unrolled(circuit)):
        name = instruction.name
        data = stim.gate_data(name)
        qubits = [target.value for target in instruction.targets_copy()]
        if data.is_unitary:
            add(position, instruction, _our_gates(position, instruction))
        elif name in _RESET_BASES:
            for qubit in qubits:
                if qubit in gated or qubit in measured:
                    reason = f"reset of qubit {qubit} after its first gate or measurement; only earlier resets are read"
                    raise _refusal(position, instruction, reason)
                add(position, instruction, [(gate, (qubit,)) for gate in _RESET_BASES[name]])
        elif name in _MEASUREMENT_BASES:
            if any(instruction.gate_args_copy()):
                noisy_measurements += len(qubits)
            for qubit in qubits:
                if qubit in measured:
                    raise _refusal(position, instruction, f"second measurement of qubit {qubit}")
                add(position, instruction, [(gate, (qubit,)) for gate in _MEASUREMENT_BASES[name]])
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
        return "measure-and-reset is not read; only measurements `M`, `MX`, `MY` after a qubit's last gate are"
    if data.produces_measurements:
        return "only single-qubit measurements `M`, `MX`, `MY` after a qubit's last gate are read"
    return "not a unitary Clifford gate, a reset or measurement of one qubit, noise or an annotation"


def _our_gates(position: int, instruction: stim.CircuitInstruction) -> list[Gate]:
    """The instruction as our gates: one per target for our seven, else stim's decomposition of each
    target group, its one-qubit runs folded."""
    targets = instruction.targets_copy()
    for target in targets:
        if target.is_measurement_record_target or target.is_sweep_bit_target:
            raise _refusal(position, instruction, "classically controlled gates (feedback, sweep bits) are not read")
    groups = instruction.target_groups()
    name = _OUR_NAME.get(instruction.name)
    if name is not None:
        return [(name, tuple(target.value for target in group)) for group in groups]
    gates: list[Gate] = []
    for group in groups:
        qubits = list(dict.fromkeys(target.value for target in group))
        local = _local_instruction(instruction.name, group, qubits, instruction.gate_args_copy())
        try:
            decomposed = _decomposed(str(local))
        except ValueError as error:
            raise _refusal(position, instruction, str(error)) from None
        gates += [(gate, tuple(qubits[i] for i in operands)) for gate, operands in decomposed]
    return gates


def _local_instruction(name: str, group: list[stim.GateTarget], qubits: list[int],
                       args: list[float]) -> stim.CircuitInstruction:
    """One target group of an instruction on the qubits 0, 1, ... in order of appearance, so equal
    groups on other qubits share one decomposition."""
    local = {qubit: index for index, qubit in enumerate(qubits)}
    targets: list[stim.GateTarget] = []
    for target in group:
        if target.pauli_type != "I":
            if targets:  # the terms of a Pauli product are joined by combiners
                targets.append(stim.target_combiner())
            inverted = target.is_inverted_result_target
            targets.append(stim.target_pauli(local[target.value], target.pauli_type, invert=inverted))
        else:
            targets.append(stim.GateTarget(local[target.value]))
    return stim.CircuitInstruction(name, targets, args)


@functools.lru_cache(maxsize=4096)
def _decomposed(local: str) -> tuple[tuple[str, tuple[int, ...]], ...]:
    """A one-group instruction on local qubits as our gates, through stim's decomposition, its
    one-qubit runs folded into shortest words."""
    gates: list[Gate] = []
    for piece in flat_instructions(stim.Circuit(local).decomposed()):
        name = _OUR_NAME.get(piece.name)
        if name is None:
            raise ValueError(f"stim decomposes it into `{piece}`, which has no counterpart here")
        gates += [(name, tuple(target.value for target in group)) for group in piece.target_groups()]
    return tuple(folded(gates))


def _noise_warning(dropped_noise: collections.Counter[str], noisy_measurements: int) -> str:
    parts = []
    if dropped_noise:
        count = sum(dropped_noise.values())
        parts.append(f"{count} noise instruction{'s' * (count > 1)} ({', '.join(sorted(dropped_noise))})")
    if noisy_measurements:
        parts.append(f"the flip probability of {noisy_measurements} measurement{'s' * (noisy_measurements > 1)}")
    return f"from_stim dropped {' and '.join(parts)}: pass the noise to protect() instead"


def to_stim(circuit: Circuit | Sequence[AnyGate], measured: Iterable[int] | None = None) -> stim.Circuit:
    """Write a circuit as a stim circuit.

    The qubit coordinates of a `Circuit` come first (``QUBIT_COORDS``), then the gates with
    their stim names (``CX``, ``CZ``, ``H``, ``S``, ``S_DAG``, ``SQRT_X``, ``SQRT_X_DAG``), then
    one ``M`` on the measured qubits in order. stim may join consecutive gates of one kind into
    one instruction, which applies them in the same order. The circuit is written as text and
    parsed once: stim appends instruction by instruction far more slowly.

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
        a qubit measured twice, or a rotation, which stim cannot hold.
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
        gates = normalized_gates(circuit)
        measured = () if measured is None else normalized_measured(measured)
        used = [qubit for gate in gates for qubit in gate[1]] + list(measured)
        circuit = Circuit(gates, 1 + max(used, default=-1), measured)
    elif measured is not None:
        circuit = dataclasses.replace(circuit, measured=tuple(measured))
    refuse_rotations(circuit.gates, _NO_ROTATIONS, _ROTATION_ADVICE)
    lines = [coords_line(qubit, xy) for qubit, xy in circuit.coords.items()]
    lines += map(gate_line, circuit.gates)
    if circuit.measured:
        lines.append(f"M {' '.join(map(str, circuit.measured))}")
    return stim.Circuit("\n".join(lines))


def gate_line(gate: AnyGate) -> str:
    """One of our Clifford gates as a line of stim's text; a rotation is refused."""
    if len(gate) == 3:
        raise ValueError(f"{_NO_ROTATIONS} the rotation {rotation_text(gate)}; {_ROTATION_ADVICE}")
    return f"{STIM_GATE_NAMES[gate[0]]} {' '.join(map(str, gate[1]))}"


def coords_line(qubit: int, coordinates: Sequence[float]) -> str:
    return f"QUBIT_COORDS({', '.join(map(repr, coordinates))}) {qubit}"


def gate_circuit(gates: Sequence[AnyGate]) -> stim.Circuit:
    """The gates alone, as a stim circuit; one with rotations is refused."""
    refuse_rotations(gates, _NO_ROTATIONS, _ROTATION_ADVICE)
    return stim.Circuit("\n".join(map(gate_line, gates)))


#: What the package accepts wherever it asks for a circuit.
CircuitLike = stim.Circuit | Circuit | Sequence[AnyGate]


def is_qiskit_circuit(circuit: object) -> bool:
    """Whether `circuit` is a `qiskit.QuantumCircuit`, told without importing Qiskit."""
    kind = type(circuit)
    return any(base.__name__ == "QuantumCircuit" and base.__module__.startswith("qiskit") for base in kind.__mro__)


def as_circuit(circuit: CircuitLike) -> Circuit:
    """A `Circuit` from any of the accepted forms: a stim circuit (`from_stim`), a Qiskit circuit
    (`from_qiskit`), a `Circuit`, or the list form, rotations among them (its qubit count one more
    than the largest qubit, nothing measured)."""
    if isinstance(circuit, stim.Circuit):
        return from_stim(circuit)
    if is_qiskit_circuit(circuit):
        from checkpicker.circuits._qiskit import from_qiskit

        return from_qiskit(circuit)
    if isinstance(circuit, Circuit):
        return circuit
    if isinstance(circuit, (str, bytes)) or not isinstance(circuit, Sequence):
        raise TypeError(f"circuit must be a stim.Circuit, a Qiskit circuit, a checkpicker.Circuit or a list of "
                        f"(name, qubits), "
                        f"got {type(circuit).__name__}")
    gates = normalized_gates(circuit)
    return Circuit(gates, 1 + max((q for gate in gates for q in gate[1]), default=-1))
