"""A device's calibration as the engine's noise models can hold it.

- Two-qubit gates: each directed pair's reported error e, read as the average gate infidelity of a
  two-qubit depolarizing channel, becomes gate-wise noise on that pair. Such a channel with total
  error probability p on d = 4 levels has infidelity p d / (d + 1), so p = 5e/4, spread evenly over
  the 15 non-identity two-qubit Paulis. The engine draws each of the 15 independently at a generator
  rate r (probability (1 - exp(-2r)) / 2); each non-identity Pauli anticommutes with 8 of them, so
  together they shrink it by exp(-16 r), and the depolarizing channel of total probability p shrinks
  it by 1 - 16p/15: r = -ln(1 - 4e/3) / 16 makes the two the same channel, not only to first order.
  The reverse operand order gets the same channel where the device has no gate of its own there (a
  reversed gate is the same two-qubit interaction).
- Readout: the median of the qubits' readout errors, as the engine's readout model takes one
  probability for every qubit; the median, unlike the mean, is not dragged by a few broken qubits.
- Idling: the engine's idling model takes one decay time for every qubit, in the time units of its
  own schedule, where a CNOT or CZ lasts `ENGINE_TWO_QUBIT_DURATION`. From the median T1, median T2
  and median two-qubit gate duration d, the decay time is the one at which a qubit that waits one
  two-qubit gate gets the total Pauli error probability of T1/T2 relaxation over d,
  P = (3 - 2 exp(-d/T2) - exp(-d/T1)) / 4 (the depolarizing part, that is the Pauli twirl's error,
  which has the same process fidelity). For waits much shorter than T1 and T2 that is a physical
  decay time of 4 T1 T2 / (2 T1 + T2). Where T1, T2 or the durations are missing, idling is left out.
- One-qubit gate errors have no model kind in the engine and are left out.
"""

from __future__ import annotations

import math
import statistics
from collections.abc import Sequence

from checkpicker._noise import Noise
from checkpicker.devices._calibration import Edge, QubitCalibration

#: How long the engine's schedule takes a CNOT or CZ to last (src/checkpicker/circuit/scheduling.cc),
#: the time unit of idling decay times being that schedule's.
ENGINE_TWO_QUBIT_DURATION = 60.0
# The 15 non-identity two-qubit Paulis as letter codes (0 is the identity).
_NON_IDENTITY_PAIRS = [(a, b) for a in range(4) for b in range(4) if (a, b) != (0, 0)]


def calibrated_noise(edges: Sequence[Edge], qubits: Sequence[QubitCalibration]) -> Noise:
    """The noise of a device whose every edge has its error and every qubit its readout error."""
    channels: dict[tuple[int, int], list[tuple[tuple[int, int], float]]] = {}
    for edge in edges:
        assert edge.error is not None, "a Device refuses missing errors without uniform noise"
        channels[edge.qubits] = depolarizing_terms(edge.error)
    for edge in edges:
        channels.setdefault((edge.qubits[1], edge.qubits[0]), channels[edge.qubits])
    readouts = [qubit.readout_error for qubit in qubits if qubit.readout_error is not None]
    return Noise(gate_wise=channels, readout=statistics.median(readouts), idling=idling_decay_time(edges, qubits))


def depolarizing_terms(error: float) -> list[tuple[tuple[int, int], float]]:
    """The gate-wise terms of the two-qubit depolarizing channel of average gate infidelity `error`."""
    rate = -math.log1p(-4 * error / 3) / 16
    return [(letters, rate) for letters in _NON_IDENTITY_PAIRS]


def idling_decay_time(edges: Sequence[Edge], qubits: Sequence[QubitCalibration]) -> float | None:
    """The engine's idling decay time from the median T1, T2 and two-qubit gate duration; None where
    one of them is missing on every qubit or edge, or the gates take no time."""
    t1s = [qubit.t1 for qubit in qubits if qubit.t1 is not None]
    t2s = [qubit.t2 for qubit in qubits if qubit.t2 is not None]
    durations = [edge.duration for edge in edges if edge.duration is not None]
    if not (t1s and t2s and durations) or statistics.median(durations) <= 0:
        return None
    wait = statistics.median(durations)
    error = -(2 * math.expm1(-wait / statistics.median(t2s)) + math.expm1(-wait / statistics.median(t1s))) / 4
    # The engine's wire waiting one two-qubit gate errs with probability 1 - exp(-60 / decay time).
    return -ENGINE_TWO_QUBIT_DURATION / math.log1p(-error)
