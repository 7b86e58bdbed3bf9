"""A device's whole calibration written into a stim circuit laid out on its qubits.

The engine's noise models take one readout error and one idling time for every qubit, and no
one-qubit gate error (see `_calibrated_noise`). Here every number counts where it belongs:

- after each two-qubit gate, the two-qubit depolarizing channel of its pair's error (average gate
  infidelity e, total probability 5e/4), as `Device.noise()` has it. A CX against the device's
  direction, or a CZ on a cx or ecr device, also carries the one-qubit gates a transpiler puts around
  the native gate (`_DRESSING`): their time and errors count, before the gate and after it;
- after each one-qubit gate that drives the qubit, the one-qubit depolarizing channel of that qubit's
  error (infidelity e, total probability 3e/2). A gate that keeps Z as it is (S, S_DAG, Z, I) is a
  change of frame that devices apply in software: no time, no error;
- each single-qubit measurement flips its outcome with that qubit's readout error. MPP, which reads
  the stabilizers of a state handed on, stays noiseless as it is no measurement of the device;
- every wait, in the as-late-as-possible schedule of the device's own durations with every qubit
  ending at the same moment, gets the Pauli twirl of T1/T2 relaxation over it: X and Y each with
  probability (1 - exp(-t/T1)) / 4, Z with (1 - exp(-t/T2)) / 2 minus that, T2 taken at most 2 T1
  (as qiskit-aer takes it). A qubit waiting before its first gate is still in |0>, which does not
  relax, while the twirl would flip it: that wait is left out.

Measurements take no time: they end the schedule together. Numbers the device did not report add
nothing (no duration is no time).
"""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Sequence

import stim

from checkpicker.circuits._stim import flat_instructions
from checkpicker.devices._calibration import Edge, QubitCalibration

# stim's limits on the total probability of its depolarizing channels.
_MAX_DEPOLARIZE1, _MAX_DEPOLARIZE2 = 3 / 4, 15 / 16
# Per native gate and stim gate (CX along the device's direction or against it), the qubits that
# Qiskit's transpiler drives with sx or x before the native gate and after it, as "c" and "t", the
# native gate's own control and target ("t" is the CX's target on a cz device). Frame changes (rz)
# are left out; other gates take the native gate alone.
_DRESSING = {
    ("cx", "CX", True): ("", ""), ("cx", "CX", False): ("ct", "ct"), ("cx", "CZ", True): ("t", "t"),
    ("ecr", "CX", True): ("t", "c"), ("ecr", "CX", False): ("ct", "ct"), ("ecr", "CZ", True): ("t", "ct"),
    ("cz", "CX", True): ("t", "t"), ("cz", "CX", False): ("t", "t"),
}


@dataclasses.dataclass
class _Operation:
    """One gate or measurement of an instruction (an MPP product being one): its targets as the
    instruction gives them, its qubits, how long it takes, and when it starts and ends in the schedule
    (seconds before the common end, so at most 0)."""

    targets: list[stim.GateTarget]
    qubits: tuple[int, ...]
    duration: float
    # The qubits a one-qubit gate drives before the native two-qubit gate, and after it.
    before: tuple[int, ...] = ()
    after: tuple[int, ...] = ()
    start: float = 0.0
    end: float = 0.0


@dataclasses.dataclass(frozen=True)
class _Device:
    """What the noise is written from: the native gate, the directed pairs, and per qubit its record."""

    native: str
    num_qubits: int
    pairs: dict[frozenset[int], Edge]
    directed: frozenset[tuple[int, int]]
    qubits: Sequence[QubitCalibration]

    def dressing(self, name: str, first: int, second: int) -> tuple[tuple[int, ...], tuple[int, ...]]:
        """The qubits driven before and after the native gate that makes `name` on (first, second)."""
        along = (first, second) in self.directed
        control, target = (first, second) if along or self.native == "cz" else (second, first)
        before, after = _DRESSING.get((self.native, name, along or name == "CZ"), ("", ""))
        role = {"c": control, "t": target}
        return tuple(role[letter] for letter in before), tuple(role[letter] for letter in after)

    def pulse_time(self, qubits: tuple[int, ...]) -> float:
        """How long one-qubit gates driven at once on `qubits` take: the slowest of them."""
        return max((self.qubits[qubit].one_qubit_duration or 0.0 for qubit in qubits), default=0.0)


def device_noisy_circuit(circuit: stim.Circuit, native: str, num_qubits: int, edges: Sequence[Edge],
                         qubits: Sequence[QubitCalibration]) -> stim.Circuit:
    """The circuit (its REPEAT blocks flattened) with the noise of the device (its native two-qubit
    gate, edges and qubit records) written in; a one-line ValueError for a qubit the device lacks or
    a two-qubit gate off its coupling map."""
    device = _Device(native, num_qubits, {frozenset(edge.qubits): edge for edge in reversed(edges)},
                     frozenset(edge.qubits for edge in edges), qubits)
    flat = flat_instructions(circuit)
    operations = [_operations(instruction, index, device) for index, instruction in enumerate(flat)]
    _schedule_as_late_as_possible([operation for group in operations for operation in group])
    noisy = stim.Circuit()
    free_since: dict[int, float] = {}  # per qubit that has had its first gate, when it was last busy
    for instruction, group in zip(flat, operations, strict=True):
        if not group:
            noisy.append(instruction)
        drives = _drives(instruction)
        for operation in group:
            for qubit in operation.qubits:
                if qubit in free_since:
                    _append_relaxation(noisy, qubits[qubit], operation.start - free_since[qubit], qubit)
                if qubit in free_since or drives:
                    free_since[qubit] = operation.end
            _append_with_error(noisy, instruction, operation, device)
    for qubit, since in sorted(free_since.items()):
        _append_relaxation(noisy, qubits[qubit], -since, qubit)
    return noisy


def _operations(instruction: stim.CircuitInstruction, index: int, device: _Device) -> list[_Operation]:
    """The gates and measurements of one instruction, each with its duration; none for noise and
    annotations."""
    data = stim.gate_data(instruction.name)
    if not (data.is_unitary or data.produces_measurements) or data.is_noisy_gate and not data.produces_measurements:
        return []
    groups = instruction.target_groups()
    group_qubits = [tuple(target.value for target in group) for group in groups]
    for qubit in (qubit for group in group_qubits for qubit in group):
        if qubit >= device.num_qubits:
            raise ValueError(f"instruction {index} ({instruction}) acts on qubit {qubit}, which the device's "
                             f"{device.num_qubits} qubits do not have")
    if data.produces_measurements:  # stim gives an MPP's products without the combiners that join them
        joined = [[target for i, factor in enumerate(group)
                   for target in ([stim.target_combiner()] if i else []) + [factor]] for group in groups]
        return [_Operation(group, on, 0.0) for group, on in zip(joined, group_qubits, strict=True)]
    if data.is_two_qubit_gate:
        operations = []
        for group, (first, second) in zip(groups, group_qubits, strict=True):
            edge = device.pairs.get(frozenset((first, second)))
            if edge is None:
                raise ValueError(f"instruction {index} ({instruction}) acts on qubits {first} and {second}, which "
                                 "share no edge of the device")
            before, after = device.dressing(data.name, first, second)
            duration = (edge.duration or 0.0) + device.pulse_time(before) + device.pulse_time(after)
            operations.append(_Operation(group, (first, second), duration, before, after))
        return operations
    driven = _drives(instruction)
    return [_Operation(group, on, device.pulse_time(on) if driven else 0.0)
            for group, on in zip(groups, group_qubits, strict=True)]


def _drives(instruction: stim.CircuitInstruction) -> bool:
    """Whether a unitary gate drives its qubits: a one-qubit gate that keeps Z is a frame change."""
    data = stim.gate_data(instruction.name)
    if not data.is_unitary or data.tableau is None:
        return False
    return data.is_two_qubit_gate or data.tableau.z_output(0) != stim.PauliString("+Z")


def _schedule_as_late_as_possible(operations: Sequence[_Operation]) -> None:
    """Sets every operation's start and end: each as late as the ones after it on its qubits allow,
    every qubit ending at 0."""
    next_start: dict[int, float] = {}
    for operation in reversed(operations):
        operation.end = min((next_start.get(qubit, 0.0) for qubit in operation.qubits), default=0.0)
        operation.start = operation.end - operation.duration
        for qubit in operation.qubits:
            next_start[qubit] = operation.start


def _append_with_error(noisy: stim.Circuit, instruction: stim.CircuitInstruction, operation: _Operation,
                       device: _Device) -> None:
    """One operation of the instruction with its errors: a gate's after it (and its dressing's
    around it), a single-qubit measurement's flip by its qubit's readout error."""
    data = stim.gate_data(instruction.name)
    arguments = instruction.gate_args_copy()
    if data.produces_measurements and data.is_single_qubit_gate and not arguments:
        readout = device.qubits[operation.qubits[0]].readout_error or 0.0
        noisy.append(instruction.name, operation.targets, [readout] if readout > 0 else [])
        return
    if not _drives(instruction):
        noisy.append(instruction.name, operation.targets, arguments)
        return
    _append_one_qubit_errors(noisy, device, operation.before)
    noisy.append(instruction.name, operation.targets, arguments)
    if data.is_two_qubit_gate:
        error = device.pairs[frozenset(operation.qubits)].error or 0.0
        if error > 0:
            noisy.append("DEPOLARIZE2", operation.qubits, min(5 * error / 4, _MAX_DEPOLARIZE2))
        _append_one_qubit_errors(noisy, device, operation.after)
    else:
        _append_one_qubit_errors(noisy, device, operation.qubits)


def _append_one_qubit_errors(noisy: stim.Circuit, device: _Device, driven: Sequence[int]) -> None:
    """The depolarizing channel of each driven qubit's one-qubit gate error. The channel commutes
    with every Clifford gate on its qubit, so it may stand on either side of the frame changes."""
    for qubit in driven:
        error = device.qubits[qubit].one_qubit_error or 0.0
        if error > 0:
            noisy.append("DEPOLARIZE1", [qubit], min(3 * error / 2, _MAX_DEPOLARIZE1))


def _append_relaxation(noisy: stim.Circuit, qubit: QubitCalibration, wait: float, index: int) -> None:
    """The Pauli twirl of T1/T2 relaxation over `wait` seconds, where the qubit's T1 and T2 are known."""
    if wait <= 0 or qubit.t1 is None or qubit.t2 is None:
        return
    flip = -math.expm1(-wait / qubit.t1) / 4
    dephase = -math.expm1(-wait / min(qubit.t2, 2 * qubit.t1)) / 2 - flip
    noisy.append("PAULI_CHANNEL_1", [index], [flip, flip, max(dephase, 0.0)])
