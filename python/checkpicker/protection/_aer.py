"""qiskit-aer's judgement of a protected circuit with rotations, the check on what the engine's scores
claim for such circuits.

The circuit is simulated exactly, rotations included, under the engine's own noise: each error
generator becomes a Pauli error with its probability, right after the gate its wires follow (parts
on earlier wires carried forward through the Clifford gates in between, as in the stim export).
Each shot is one draw of the errors (a trajectory), and aer averages the probabilities of every
outcome over the trajectories, so the kept distribution comes out whole rather than as counts: a
Hellinger fidelity taken from counts over 2^n outcomes would be biased low by the counts' own
spread. The kept distribution is compared with the noiseless circuit's output distribution.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence
from typing import TYPE_CHECKING

import numpy as np

from checkpicker.circuits._circuit import AnyGate, Circuit, Gate
from checkpicker.circuits._qiskit import append_gate, to_qiskit
from checkpicker.circuits._skeleton import Rotation
from checkpicker.protection._postselect import ReadLayout
from checkpicker.protection._stim_export import Generator, placed_errors

if TYPE_CHECKING:
    import qiskit

NEEDS_AER = "sampling a circuit with rotations needs qiskit-aer: pip install 'checkpicker[aer]'"


@dataclasses.dataclass(frozen=True)
class Judged:
    """A circuit as qiskit-aer judges it: the share of the probability every check keeps, the kept
    outcomes' distribution, and its Hellinger fidelity to the noiseless circuit's."""

    post_selection_rate: float
    distribution: dict[str, float]
    fidelity: float
    trajectories: int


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
           ideal: dict[str, float], trajectories: int, seed: int | None) -> Judged:
    """The engine's gates `gates` with the `rotations` at their `places` and the noise of
    `generators`, judged by aer against `ideal`."""
    from qiskit import transpile
    from qiskit.quantum_info import hellinger_fidelity

    circuit = _noisy(gates, nqubits, places, rotations, generators, reading_one)
    circuit.save_probabilities(label="probabilities")
    simulator = aer_simulator(seed)
    result = simulator.run(transpile(circuit, simulator, optimization_level=0),  # type: ignore[attr-defined]
                           shots=trajectories).result()
    # Each shot draws the errors anew; aer averages the probabilities over the shots.
    rate, distribution = layout.kept_distribution(np.asarray(result.data()["probabilities"], dtype=float))
    fidelity = hellinger_fidelity(distribution, ideal) if rate else float("nan")
    return Judged(rate, distribution, fidelity, trajectories)


def _noisy(gates: Sequence[Gate], nqubits: int, places: Sequence[int], rotations: Sequence[Rotation],
           generators: Sequence[Generator], reading_one: set[int]) -> qiskit.QuantumCircuit:
    """The circuit with its errors as aer's Pauli errors, and the ancillas that read one flipped."""
    from qiskit import QuantumCircuit
    from qiskit_aer.noise import pauli_error

    errors = placed_errors(gates, nqubits, generators)
    at: dict[int, list[Rotation]] = {}
    for place, rotation in zip(places, rotations, strict=True):
        at.setdefault(place, []).append(rotation)
    circuit = QuantumCircuit(nqubits)

    def add_errors(after: int) -> None:
        for probability, paulis in errors.get(after, []):
            qubits = sorted(paulis)
            label = "".join(paulis[q] for q in reversed(qubits))  # Qiskit's labels are little-endian
            circuit.append(pauli_error([(label, probability), ("I" * len(qubits), 1 - probability)]), qubits)

    add_errors(-1)
    for index in range(len(gates) + 1):
        for rotation in at.get(index, []):
            append_gate(circuit, (rotation.name, rotation.qubits, rotation.residual))
        if index < len(gates):
            append_gate(circuit, gates[index])
            add_errors(index)
    for ancilla in sorted(reading_one):
        circuit.x(ancilla)
    return circuit
