"""A device's calibration records: one per directed pair of its two-qubit gate, one per qubit.

They hold what the device reported, None where it reported nothing; a `Device` checks them when it is
made. Errors are probabilities, times are in seconds.
"""

from __future__ import annotations

import dataclasses


@dataclasses.dataclass(frozen=True)
class Edge:
    """A directed pair of the device's native two-qubit gate, in operand order (control first for cx).

    ``error`` is the gate's reported error, read as its average gate infidelity; ``duration`` how long
    the gate takes, in seconds.
    """

    qubits: tuple[int, int]
    error: float | None
    duration: float | None


@dataclasses.dataclass(frozen=True)
class QubitCalibration:
    """What a device reports for one qubit.

    ``readout_error``: the probability that its measurement reads the wrong outcome;
    ``one_qubit_error``: the error of its sx gate (of x where the device has no sx); ``t1`` and ``t2``:
    its relaxation and dephasing times; ``one_qubit_duration`` and ``measure_duration``: how long
    that one-qubit gate and its measurement take. Times in seconds.
    """

    readout_error: float | None
    one_qubit_error: float | None = None
    t1: float | None = None
    t2: float | None = None
    one_qubit_duration: float | None = None
    measure_duration: float | None = None
