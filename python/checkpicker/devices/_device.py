"""`Device`: a device's coupling map and calibration, read from a Qiskit target or a JSON file, and the
noise the engine's models make of it."""

from __future__ import annotations

import dataclasses
import json
import math
import operator
import os
from collections.abc import Sequence
from typing import Any

import stim

from checkpicker._noise import Noise
from checkpicker.circuits import CircuitLike, as_circuit
from checkpicker.circuits._circuit import AnyGate, rotation_text
from checkpicker.devices._calibrated_noise import calibrated_noise
from checkpicker.devices._calibration import Edge, QubitCalibration
from checkpicker.devices._json import from_document, read_document, to_document
from checkpicker.devices._stim_noise import device_noisy_circuit
from checkpicker.devices._target import read_target

# A two-qubit depolarizing channel's average gate infidelity is at most 3/4 (total probability 15/16).
_MAX_GATE_ERROR = 0.75
_WAY_OUT = ("give the noise yourself with protect(..., noise=...), or take the coupling map alone with "
            "Device.from_target(target, uniform=Noise(...))")


@dataclasses.dataclass(frozen=True, repr=False)
class Device:
    """A device: its qubits, the directed pairs of its native two-qubit gate and their calibration.

    Parameters
    ----------
    num_qubits : int
        The number of qubits, numbered 0 to num_qubits - 1.
    two_qubit_gate : str
        The name of the native two-qubit gate, as the target names it ("cx", "ecr", "cz", ...).
    edges : sequence of `Edge`
        The pairs the gate acts on, in operand order, with its error and duration on each; stored as a
        tuple sorted by qubits.
    qubits : sequence of `QubitCalibration`
        One record per qubit: readout error, one-qubit gate error, T1, T2 and the durations of its
        one-qubit gate and of its measurement; stored as a tuple.
    uniform : Noise or None
        The noise `noise()` gives instead of the calibration's (see `from_target`); only its
        depolarizing, readout and idling kinds.

    Errors are probabilities, times are in seconds; None where the device reported nothing. Every value
    is checked when a Device is made: a one-line `ValueError` names the edge or qubit at fault, and a
    missing two-qubit gate error or readout error is refused unless `uniform` gives the noise.
    """

    num_qubits: int
    two_qubit_gate: str
    edges: Sequence[Edge]
    qubits: Sequence[QubitCalibration]
    uniform: Noise | None = None
    # Per qubit, the qubits it shares an edge with in either direction, ascending.
    _neighbours: tuple[tuple[int, ...], ...] = dataclasses.field(init=False, compare=False)

    def __post_init__(self) -> None:
        num_qubits = self.num_qubits
        if not isinstance(num_qubits, int) or isinstance(num_qubits, bool) or num_qubits < 0:
            raise ValueError(f"num_qubits must be a whole number >= 0, got {num_qubits!r}")
        if not isinstance(self.two_qubit_gate, str) or not self.two_qubit_gate:
            raise ValueError(f"two_qubit_gate must be a gate name such as 'cx', got {self.two_qubit_gate!r}")
        edges = tuple(sorted((_checked_edge(edge, index, num_qubits) for index, edge in enumerate(self.edges)),
                             key=lambda edge: edge.qubits))
        if not edges:
            raise ValueError(f"the device has no pair of qubits that its {self.two_qubit_gate} acts on")
        for before, after in zip(edges, edges[1:], strict=False):
            if before.qubits == after.qubits:
                raise ValueError(f"edge {before.qubits} is given twice")
        qubits = tuple(_checked_qubit(qubit, index) for index, qubit in enumerate(self.qubits))
        if len(qubits) != num_qubits:
            raise ValueError(f"the device has {num_qubits} qubits but {len(qubits)} qubit records")
        _check_uniform(self.uniform)
        if self.uniform is None:
            _check_calibrated(self.two_qubit_gate, edges, qubits)
        neighbours: list[set[int]] = [set() for _ in range(num_qubits)]
        for edge in edges:
            first, second = edge.qubits
            neighbours[first].add(second)
            neighbours[second].add(first)
        object.__setattr__(self, "edges", edges)
        object.__setattr__(self, "qubits", qubits)
        object.__setattr__(self, "_neighbours", tuple(tuple(sorted(linked)) for linked in neighbours))

    @classmethod
    def from_target(cls, target_or_backend: Any, *, uniform: Noise | None = None) -> Device:
        """The device of a `qiskit.transpiler.Target`, or of a BackendV2's ``.target``.

        The target must have exactly one two-qubit operation (its native gate), listed on the pairs
        of qubits it acts on; anything else is refused with a one-line `ValueError`. Every directed
        pair must have an error and every qubit a readout error, unless `uniform` is given: then the
        coupling map (and whatever calibration the target has) is taken, and `noise()` is `uniform`,
        whatever the calibration says. Raises `TypeError` for anything but a Target or a backend.
        """
        calibration = read_target(target_or_backend)
        return cls(calibration.num_qubits, calibration.two_qubit_gate, calibration.edges, calibration.qubits,
                   uniform)

    @classmethod
    def from_json(cls, source: Any) -> Device:
        """The device of a JSON document: a dict, or the path of a file (the format is in the
        `checkpicker.devices` docstring). A bad document is a one-line `ValueError` naming the key or
        the entry at fault."""
        document, where = read_document(source)
        parts = from_document(document, where)
        try:
            return cls(**parts)
        except ValueError as error:
            raise ValueError(f"{where}: {error}") from None

    def to_json(self) -> dict[str, Any]:
        """The device as a JSON document of plain dicts, lists and numbers (``json.dump`` writes it)."""
        return to_document(self.num_qubits, self.two_qubit_gate, self.edges, self.qubits, self.uniform)

    @property
    def coupling_map(self) -> tuple[tuple[int, int], ...]:
        """The directed pairs of the two-qubit gate, in operand order."""
        return tuple(edge.qubits for edge in self.edges)

    def neighbours(self, qubit: int) -> tuple[int, ...]:
        """The qubits that share an edge with `qubit`, in either direction, ascending."""
        index = operator.index(qubit)
        if not 0 <= index < self.num_qubits:
            raise ValueError(f"qubit {index} is not on the device's {self.num_qubits} qubits")
        return self._neighbours[index]

    def is_edge(self, first: int, second: int) -> bool:
        """Whether the two-qubit gate acts on the two qubits, in either order."""
        return 0 <= first < self.num_qubits and second in self._neighbours[first]

    def noise(self) -> Noise:
        """The calibration as the engine's noise models can hold it (or `uniform`, where given).

        - Each directed pair's error e becomes gate-wise noise on that pair, in both operand orders:
          the two-qubit depolarizing channel whose average gate infidelity is e, of total error
          probability 5e/4 spread evenly over the 15 non-identity Paulis.
        - Readout: the median readout error over the qubits. The engine's readout model takes one
          probability for every qubit; the median stands for the typical qubit, where a mean would
          be dragged up by a few broken ones.
        - Idling: one decay time for every qubit, as the engine's idling model takes, from the median
          T1, T2 and two-qubit gate duration (medians for the same reason): a qubit that waits one
          two-qubit gate gets the total Pauli error of T1/T2 relaxation over that time. Left out
          where T1, T2 or the gate durations are missing.
        - One-qubit gate errors are left out: the engine has no model kind for them.

        See ``checkpicker.devices._calibrated_noise`` for the derivations.
        """
        return self.uniform if self.uniform is not None else calibrated_noise(self.edges, self.qubits)

    def noisy_circuit(self, circuit: stim.Circuit) -> stim.Circuit:
        """A stim circuit laid out on the device's qubits, with the device's whole calibration written
        in, each number where it belongs (the engine's noise models hold only some of them):

        - after each two-qubit gate, its pair's depolarizing channel, as `noise()` has it; a CX
          against the device's direction, or a CZ on a cx or ecr device, also carries the one-qubit
          gates a transpiler puts around the native gate (their time and errors);
        - after each one-qubit gate that drives the qubit, that qubit's depolarizing channel of
          average gate infidelity ``one_qubit_error`` (S, S_DAG, Z and I only change the frame: no
          time, no error);
        - each single-qubit measurement flipped with its qubit's readout error; MPP, which reads the
          stabilizers of a state handed on, stays noiseless;
        - each wait after a qubit's first gate, in the as-late-as-possible schedule of the device's own
          durations (every qubit ending together, measurements taking no time), followed by the Pauli
          twirl of T1/T2 relaxation over it.

        Numbers the device did not report add nothing. REPEAT blocks come back flattened. A qubit the
        device lacks, or a two-qubit gate off its coupling map, is a one-line ValueError; so is a
        device made with ``uniform`` noise, which has no calibration to write (`Protection.noisy_circuit`
        writes that noise). ``protection.estimate(shots, device=device)`` samples a protected circuit
        with it.
        """
        if not isinstance(circuit, stim.Circuit):
            raise TypeError(f"noisy_circuit takes a stim.Circuit, got {type(circuit).__name__}")
        if self.uniform is not None:
            raise ValueError("the device was made with uniform noise, which leaves no calibration to write: "
                             "Protection.noisy_circuit() writes the uniform noise")
        return device_noisy_circuit(circuit, self.two_qubit_gate, self.num_qubits, self.edges, self.qubits)

    def check_circuit(self, circuit: CircuitLike) -> None:
        """Raises a one-line `ValueError` unless the circuit, laid out on the device's qubits as
        numbered, fits: no more qubits than the device has, every two-qubit gate and rotation on an
        edge (in either direction). Rotations are allowed."""
        circuit = as_circuit(circuit)
        if circuit.nqubits > self.num_qubits:
            raise ValueError(f"the circuit has {circuit.nqubits} qubits, more than the device's {self.num_qubits}")
        for index, gate in enumerate(circuit.gates):
            qubits = gate[1]
            if len(qubits) == 2 and not self.is_edge(*qubits):
                raise ValueError(f"gate {index} ({_gate_text(gate)}) is off the device's coupling map: qubits "
                                 f"{qubits[0]} and {qubits[1]} share no {self.two_qubit_gate}")

    def fits(self, circuit: CircuitLike) -> bool:
        """Whether `check_circuit` accepts the circuit."""
        try:
            self.check_circuit(circuit)
        except ValueError:
            return False
        return True

    def __repr__(self) -> str:
        noise = "calibrated noise" if self.uniform is None else f"uniform noise {self.uniform}"
        return f"Device({self.num_qubits} qubits, {self.two_qubit_gate} on {len(self.edges)} pairs, {noise})"


def write_device(target_or_backend: Any, path: str | os.PathLike[str], *, uniform: Noise | None = None) -> Device:
    """Writes the JSON of `Device.from_target(target_or_backend, uniform=uniform)` to `path`; returns
    the device."""
    device = Device.from_target(target_or_backend, uniform=uniform)
    with open(path, "w", encoding="utf-8") as file:
        json.dump(device.to_json(), file, indent=1)
        file.write("\n")
    return device


def _gate_text(gate: AnyGate) -> str:
    """A gate as a user reads it: ``CNOT on qubits 0, 2`` or ``RZZ(0.3) on qubits 1, 2``."""
    if len(gate) == 3:
        return rotation_text(gate)
    return f"{gate[0]} on qubits {', '.join(map(str, gate[1]))}"


def _checked_edge(edge: object, index: int, num_qubits: int) -> Edge:
    if not isinstance(edge, Edge):
        raise TypeError(f"edges[{index}] is a {type(edge).__name__}, not an Edge")
    qubits = tuple(edge.qubits)
    if not (len(qubits) == 2 and all(isinstance(q, int) and not isinstance(q, bool) for q in qubits)):
        raise ValueError(f"edges[{index}]: qubits must be two qubit indices, got {edge.qubits!r}")
    first, second = qubits
    name = f"edge ({first}, {second})"
    if not (0 <= first < num_qubits and 0 <= second < num_qubits) or first == second:
        raise ValueError(f"{name}: needs two different qubits of the device's {num_qubits}")
    return Edge((first, second), _probability(edge.error, f"{name}: error", _MAX_GATE_ERROR),
                _time(edge.duration, f"{name}: duration", allow_zero=True))


def _checked_qubit(qubit: object, index: int) -> QubitCalibration:
    if not isinstance(qubit, QubitCalibration):
        raise TypeError(f"qubits[{index}] is a {type(qubit).__name__}, not a QubitCalibration")
    name = f"qubit {index}"
    return QubitCalibration(
        readout_error=_probability(qubit.readout_error, f"{name}: readout_error", 0.5),
        one_qubit_error=_probability(qubit.one_qubit_error, f"{name}: one_qubit_error", 1.0),
        t1=_time(qubit.t1, f"{name}: t1", allow_zero=False),
        t2=_time(qubit.t2, f"{name}: t2", allow_zero=False),
        one_qubit_duration=_time(qubit.one_qubit_duration, f"{name}: one_qubit_duration", allow_zero=True),
        measure_duration=_time(qubit.measure_duration, f"{name}: measure_duration", allow_zero=True),
    )


def _probability(value: object, where: str, bound: float) -> float | None:
    if value is None:
        return None
    if not (isinstance(value, (int, float)) and not isinstance(value, bool) and 0 <= value < bound):
        raise ValueError(f"{where} must be a probability in [0, {bound:g}) or None, got {value!r}")
    return float(value)


def _time(value: object, where: str, *, allow_zero: bool) -> float | None:
    if value is None:
        return None
    if not (isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)
            and (value > 0 or (allow_zero and value == 0))):
        above = ">= 0" if allow_zero else "> 0"
        raise ValueError(f"{where} must be a finite time in seconds {above} or None, got {value!r}")
    return float(value)


def _check_uniform(uniform: object) -> None:
    if uniform is None:
        return
    if not isinstance(uniform, Noise):
        raise TypeError(f"uniform must be a checkpicker.Noise, got {type(uniform).__name__}")
    if uniform.gate_wise or uniform.layered:
        raise ValueError("uniform noise takes depolarizing, readout and idling alone: per-pair noise is what a "
                         "device's calibration gives")


def _check_calibrated(gate: str, edges: Sequence[Edge], qubits: Sequence[QubitCalibration]) -> None:
    """Refuses a calibration without the numbers `noise()` needs, naming the first one missing."""
    missing = [f"error for {gate} on {edge.qubits}" for edge in edges if edge.error is None]
    missing += [f"readout error for qubit {index}" for index, qubit in enumerate(qubits)
                if qubit.readout_error is None]
    if missing:
        more = f" (and {len(missing) - 1} more numbers are missing)" if len(missing) > 1 else ""
        raise ValueError(f"the calibration gives no {missing[0]}{more}: {_WAY_OUT}")
