"""Sampling a protected circuit with rotations on qiskit-aer, the judge of what the engine's scores
claim for such circuits.

The circuit is simulated exactly, rotations included, under the engine's own noise: each error
generator becomes a Pauli error with its probability, right after the gate its wires follow (parts
on earlier wires carried forward through the Clifford gates in between, as in the stim export). The
kept shots' outcomes are compared with the noiseless circuit's output distribution by the Hellinger
fidelity.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence
from typing import TYPE_CHECKING

from checkpicker.circuits._circuit import AnyGate, Circuit, Gate
from checkpicker.circuits._qiskit import QISKIT_GATE_NAMES, to_qiskit
from checkpicker.circuits._skeleton import Rotation
from checkpicker.protection._postselect import PostSelected, ReadLayout
from checkpicker.protection._qiskit_export import protected_qiskit
from checkpicker.protection._stim_export import Generator, placed_errors

if TYPE_CHECKING:
    import qiskit

NEEDS_AER = "sampling a circuit with rotations needs qiskit-aer: pip install 'checkpicker[aer]'"


@dataclasses.dataclass(frozen=True)
class Judged:
    """A circuit's kept outcomes as qiskit-aer samples them, and their Hellinger fidelity to the
    noiseless circuit's output distribution."""

    post_selected: PostSelected
    fidelity: float


def aer_simulator(seed: int | None) -> object:
    try:
        from qiskit_aer import AerSimulator
    except ImportError:
        raise ImportError(NEEDS_AER) from None
    # aer's seeds are signed; ours span 64 bits.
    return AerSimulator(method="statevector", seed_simulator=None if seed is None else seed % 2**31)


def ideal_distribution(gates: Sequence[AnyGate], nqubits: int, measured: Sequence[int]) -> dict[str, float]:
    """The noiseless output distribution of the measured qubits (the first one's bit rightmost)."""
    from qiskit.quantum_info import Statevector

    state = Statevector(to_qiskit(Circuit(gates, nqubits)))
    return {outcome: float(p) for outcome, p in state.probabilities_dict(qargs=list(measured)).items() if p > 1e-15}


def judged(gates: Sequence[Gate], nqubits: int, places: Sequence[int], rotations: Sequence[Rotation],
           generators: Sequence[Generator], layout: ReadLayout, reading_one: set[int],
           ideal: dict[str, float], shots: int, seed: int | None) -> Judged:
    """Samples the engine's gates `gates` with the `rotations` at their `places` and the noise of
    `generators`, post-selects, and compares the kept outcomes with `ideal`."""
    from qiskit import transpile
    from qiskit.quantum_info import hellinger_fidelity

    simulator = aer_simulator(seed)
    circuit = _noisy(gates, nqubits, places, rotations, generators, layout, reading_one)
    result = simulator.run(transpile(circuit, simulator, optimization_level=0), shots=shots).result()  # type: ignore[attr-defined]
    kept = layout.from_counts(result.get_counts())
    fidelity = hellinger_fidelity(kept.counts, ideal) if kept.kept else float("nan")
    return Judged(kept, fidelity)


def _noisy(gates: Sequence[Gate], nqubits: int, places: Sequence[int], rotations: Sequence[Rotation],
           generators: Sequence[Generator], layout: ReadLayout, reading_one: set[int]) -> qiskit.QuantumCircuit:
    from qiskit_aer.noise import pauli_error

    errors = placed_errors(gates, nqubits, generators)
    at: dict[int, list[Rotation]] = {}
    for place, rotation in zip(places, rotations, strict=True):
        at.setdefault(place, []).append(rotation)
    body = protected_qiskit([], nqubits, dataclasses.replace(layout, read=(), measured=0, checks=()), ())

    def add_errors(after: int) -> None:
        for probability, paulis in errors.get(after, []):
            qubits = sorted(paulis)
            label = "".join(paulis[q] for q in reversed(qubits))  # Qiskit's labels are little-endian
            body.append(pauli_error([(label, probability), ("I" * len(qubits), 1 - probability)]), qubits)

    add_errors(-1)
    for index in range(len(gates) + 1):
        for rotation in at.get(index, []):
            getattr(body, rotation.name.lower())(rotation.residual, *rotation.qubits)
        if index < len(gates):
            name, qubits = gates[index]
            getattr(body, QISKIT_GATE_NAMES[name])(*qubits)
            add_errors(index)
    measured = protected_qiskit([], nqubits, layout, reading_one)
    return body.compose(measured)
