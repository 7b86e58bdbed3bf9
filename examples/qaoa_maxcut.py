"""Protect a QAOA MaxCut circuit with checks and run it on qiskit-aer with noise, post-selected.

Needs the aer extra: pip install 'checkpicker[aer]'.   Usage: python examples/qaoa_maxcut.py
"""

from qiskit import QuantumCircuit, transpile
from qiskit.quantum_info import Statevector, hellinger_fidelity
from qiskit_aer import AerSimulator
from qiskit_aer.noise import NoiseModel, ReadoutError, depolarizing_error

import checkpicker

# A ring of six nodes with two chords, one QAOA layer.
EDGES = [(0, 1), (1, 2), (2, 3), (3, 4), (4, 5), (5, 0), (0, 3), (1, 4)]
GAMMA, BETA = 0.4, 0.3
DEPOLARIZING, READOUT = 1e-2, 1e-2


def maxcut_qaoa() -> QuantumCircuit:
    circuit = QuantumCircuit(6)
    circuit.h(range(6))
    for a, b in EDGES:
        circuit.rzz(2 * GAMMA, a, b)
    circuit.rx(2 * BETA, range(6))
    circuit.measure_all()
    return circuit


def device_noise() -> NoiseModel:
    """Two-qubit depolarizing noise on every two-qubit gate and readout errors, as aer models them."""
    model = NoiseModel()
    model.add_all_qubit_quantum_error(depolarizing_error(4 * DEPOLARIZING / 3, 2), ["cx", "cz", "rzz"])
    model.add_all_qubit_readout_error(ReadoutError([[1 - READOUT, READOUT], [READOUT, 1 - READOUT]]))
    return model


def main() -> None:
    source = maxcut_qaoa()
    ideal = Statevector(source.remove_final_measurements(inplace=False)).probabilities_dict()
    noise = checkpicker.Noise(depolarizing=DEPOLARIZING, readout=READOUT)
    protection = checkpicker.protect(checkpicker.from_qiskit(source), noise, checks=3, seed=1)
    print(protection)
    print()
    simulator = AerSimulator(noise_model=device_noise(), seed_simulator=1)
    for checks in (0, len(protection.checks)):
        circuit = transpile(protection.to_qiskit(checks), simulator, optimization_level=0)
        kept = protection.postselect(simulator.run(circuit, shots=20_000).result().get_counts(), checks=checks)
        print(f"{checks} checks: post-selection rate {kept.post_selection_rate:.3f}, "
              f"Hellinger fidelity to the ideal output {hellinger_fidelity(kept.counts, ideal):.4f}")


if __name__ == "__main__":
    main()
