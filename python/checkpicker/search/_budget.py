"""How many checks `protect()` inserts: a number asked for, or as many as the default budget finds
worth their shots."""

from __future__ import annotations

import math

from _internal_r import CheckPicker

from checkpicker.circuits._circuit import Circuit
from checkpicker.protection._scoring import Scoring
from checkpicker.search._worth import worth


def check_count(name: str, value: object) -> int:
    """`value` as a number of checks; ValueError unless it is a whole number >= 0."""
    if isinstance(value, bool) or not isinstance(value, int) or value < 0:
        alternative = " or 'auto'" if name == "checks" else ""
        raise ValueError(f"{name} must be a whole number >= 0{alternative}, got {value!r}")
    return value


def budget(max_checks: object, circuit: Circuit) -> int:
    """The most checks the default budget inserts: `max_checks`, or a tenth of the data qubits (at
    least 4)."""
    if max_checks is None:
        return max(4, math.ceil(circuit.nqubits / 10))
    return check_count("max_checks", max_checks)


def most_checks(circuit: Circuit, data_qubits: int) -> int:
    """The most independent checks the circuit holds: a check combines (wire, letter) labels, three
    letters on each wire of a data qubit (its input wire and one after each of its two-qubit gates;
    a one-qubit gate starts no wire), and no more checks than labels are independent. Ancillas use
    no gate of the circuit, so every gate's qubit is a data qubit."""
    wires = data_qubits + sum(len(qubits) for _, qubits in circuit.clifford_gates if len(qubits) == 2)
    return 3 * wires


# Enough shots that a check removing a few percent of a large state's logical errors can pass.
AUTO_SHOTS = 200_000


def worth_its_shots(before: CheckPicker, after: CheckPicker, scoring: Scoring, shot_price: float,
                     seed: int | None) -> bool:
    """The rule of the default budget, on the engine's sampler with one seed for both circuits."""
    old = scoring.rates(before, AUTO_SHOTS, seed)
    new = scoring.rates(after, AUTO_SHOTS, seed)
    error = math.hypot(old.logical_error_error, new.logical_error_error)
    significant = new.logical_error_rate < old.logical_error_rate - 2 * error
    return significant and worth(old, new, shot_price) > 0
