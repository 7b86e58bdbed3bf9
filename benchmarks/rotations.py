"""Checks on circuits with rotations, judged by qiskit-aer.

For QAOA MaxCut (p = 1, 2 on random 3-regular graphs) and an Ising Trotter circuit, protects each
circuit with up to four checks and runs it with 0, 2 and 4 of them on qiskit-aer under aer's own
noise model (two-qubit depolarizing on every two-qubit gate, rotations included), then readout
errors on every bit: the same noise the engine scores under. Prints, per circuit and number of checks, aer's
post-selection rate and the Hellinger fidelity of the kept outcomes to the ideal distribution,
beside the engine's predicted rates. Then the scoring approximation: aer's exact simulation under the
engine's own error generators against the engine's sampler on the Clifford skeleton.

    python benchmarks/rotations.py [--shots 20000] [--seed 1] [--quick]
"""

from __future__ import annotations

import argparse
import random
import time

import numpy as np
from qiskit import QuantumCircuit, transpile
from qiskit.quantum_info import Statevector, hellinger_fidelity
from qiskit_aer import AerSimulator
from qiskit_aer.noise import NoiseModel, depolarizing_error

import checkpicker
from checkpicker import Noise, from_qiskit, protect

TWO_QUBIT = 1e-2
READOUT = 1e-2
TWO_QUBIT_GATES = ["cx", "cz", "rzz", "rxx", "ryy", "rzx"]


def random_regular_edges(nodes: int, degree: int, seed: int) -> list[tuple[int, int]]:
    """A random `degree`-regular simple graph's edges, by pairing stubs until no loop or double edge."""
    rng = random.Random(seed)
    while True:
        stubs = [node for node in range(nodes) for _ in range(degree)]
        rng.shuffle(stubs)
        edges = {(min(a, b), max(a, b)) for a, b in zip(stubs[::2], stubs[1::2], strict=True) if a != b}
        if len(edges) == len(stubs) // 2:
            return sorted(edges)


def qaoa(nodes: int, angles: list[tuple[float, float]], seed: int) -> QuantumCircuit:
    circuit = QuantumCircuit(nodes)
    circuit.h(range(nodes))
    for gamma, beta in angles:
        for a, b in random_regular_edges(nodes, 3, seed):
            circuit.rzz(2 * gamma, a, b)
        circuit.rx(2 * beta, range(nodes))
    circuit.measure_all()
    return circuit


def ising(nodes: int, steps: int, coupling: float = 1.0, field: float = 1.0, dt: float = 0.25) -> QuantumCircuit:
    circuit = QuantumCircuit(nodes)
    for _ in range(steps):
        for a in range(nodes - 1):
            circuit.rzz(2 * coupling * dt, a, a + 1)
        circuit.rx(2 * field * dt, range(nodes))
    circuit.measure_all()
    return circuit


def aer_noise() -> NoiseModel:
    """aer's model of the engine's `Noise(depolarizing=TWO_QUBIT)`: a two-qubit depolarizing channel
    whose single-qubit marginal flips with the same probability, on every two-qubit gate."""
    model = NoiseModel()
    model.add_all_qubit_quantum_error(depolarizing_error(4 * TWO_QUBIT / 3, 2), TWO_QUBIT_GATES)
    return model


#: Circuits up to this many qubits (ancillas included) are run on aer's density matrix, which takes the
#: noise exactly; larger ones average the outcome probabilities over draws of the errors.
DENSITY_MATRIX_QUBITS = 14


def run(protection: checkpicker.Protection, checks: int, trajectories: int,
        seed: int) -> tuple[float, dict[str, float]]:
    """The post-selection rate and kept distribution of the circuit with `checks` checks under aer's
    noise model, then readout errors on every bit. Counts over 2^n outcomes would bias the fidelity
    low, so aer gives the outcome probabilities: exactly on its density matrix, or averaged over
    `trajectories` draws of the gate errors."""
    circuit = protection.to_qiskit(checks).remove_final_measurements(inplace=False)
    circuit.save_probabilities(label="probabilities")
    exact = circuit.num_qubits <= DENSITY_MATRIX_QUBITS
    simulator = AerSimulator(method="density_matrix" if exact else "statevector", noise_model=aer_noise(),
                             seed_simulator=seed)
    result = simulator.run(transpile(circuit, simulator, optimization_level=0),
                           shots=1 if exact else trajectories).result()
    probabilities = np.asarray(result.data()["probabilities"]).reshape([2] * circuit.num_qubits)
    for axis in range(circuit.num_qubits):  # readout: each qubit's bit flips with probability READOUT
        probabilities = (1 - READOUT) * probabilities + READOUT * np.flip(probabilities, axis=axis)
    return protection.postselect_distribution(probabilities.reshape(-1), checks=checks)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shots", type=int, default=20_000,
                        help="aer's trajectories (draws of the errors) per run past the density matrix's reach")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--quick", action="store_true", help="the two smallest circuits only")
    args = parser.parse_args()
    circuits = {
        "QAOA p=1, 8 nodes": qaoa(8, [(0.4, 0.3)], args.seed),
        "QAOA p=1, 12 nodes": qaoa(12, [(0.4, 0.3)], args.seed),
        "QAOA p=2, 8 nodes": qaoa(8, [(0.3, 0.5), (0.6, 0.25)], args.seed),
        "QAOA p=2, 10 nodes": qaoa(10, [(0.3, 0.5), (0.6, 0.25)], args.seed),
        "Ising Trotter, 10 qubits": ising(10, 3),
    }
    if args.quick:
        circuits = dict(list(circuits.items())[:2])
    noise = Noise(depolarizing=TWO_QUBIT, readout=READOUT)
    print(f"noise: two-qubit depolarizing {TWO_QUBIT}, readout {READOUT}; exact up to {DENSITY_MATRIX_QUBITS} "
          f"qubits, else {args.shots} trajectories per run\n")
    print("| circuit | checks | aer PSR | aer fidelity | infidelity removed | ours PSR | ours LER | search s |")
    print("|---|---|---|---|---|---|---|---|")
    approximations = []
    for name, source in circuits.items():
        circuit = from_qiskit(source)
        measured = list(circuit.measured or ())
        started = time.perf_counter()
        protection = protect(circuit, noise, checks=4, seed=args.seed)
        search = time.perf_counter() - started
        ideal = Statevector(source.remove_final_measurements(inplace=False)).probabilities_dict(qargs=measured)
        base = None
        for checks in (0, 2, 4):
            if checks > len(protection.checks):
                continue
            rate, kept = run(protection, checks, args.shots, args.seed + checks)
            fidelity = hellinger_fidelity(kept, ideal)
            base = fidelity if base is None else base
            removed = "" if checks == 0 else f"{(fidelity - base) / (1 - base):.0%}"
            ours = protection.our_rates(200_000, checks, seed=args.seed)
            print(f"| {name} | {checks} | {rate:.3f} | {fidelity:.4f} | {removed} | "
                  f"{ours.post_selection_rate:.3f} | {ours.logical_error_rate:.4f} | "
                  f"{search if checks == 0 else 0:.1f} |")
        estimate = protection.estimate(args.shots, seed=args.seed)
        approximations.append((name, estimate))
    print("\nThe scoring approximation: aer, exact, under the engine's own error generators, against the engine's")
    print("sampler on the Clifford skeleton (an error passing a rotation taken as passing its Clifford part).\n")
    print("| circuit | checks | aer PSR | ours PSR | aer 1 - fidelity | ours LER |")
    print("|---|---|---|---|---|---|")
    for name, estimate in approximations:
        for label, judged, ours in (("0", estimate.unprotected, estimate.ours_unprotected),
                                    ("all", estimate.protected, estimate.ours_protected)):
            print(f"| {name} | {label} | {judged.post_selection_rate:.4f} | "
                  f"{ours.post_selection_rate:.4f} | {1 - judged.fidelity:.4f} | {ours.logical_error_rate:.4f} |")


if __name__ == "__main__":
    main()
