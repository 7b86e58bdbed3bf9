"""An eight-qubit GHZ state on a small heavy-hex device, protected by checks inside Qiskit's transpiler,
run on qiskit-aer with the device's noise and post-selected.

The device is a seeded `GenericBackendV2` on `CouplingMap.from_heavy_hex(3)` (19 qubits); the GHZ
state is prepared on 8 of its physical qubits by CNOTs along a tree of the coupling map, so it needs
no SWAP. `CheckInsertion` runs right after routing in Qiskit's preset pass manager, then translation
and optimization; each check sits on a free qubit coupled to the data qubits it checks, so no SWAP is
added. The checks are chosen under the device's calibrated gate and readout noise.

The fidelity to (|0...0> + |1...1>)/sqrt(2) is estimated from two circuits: the state measured in Z
gives the populations P0 = P(0...0) and P1 = P(1...1), and measured in X (H on every qubit first)
the parity <X...X>; then F = (P0 + P1)/2 + <X...X>/2. This is exact for the GHZ state itself, where
<X...X> = 2 Re rho(0...0, 1...1) is the coherence the fidelity needs. In general <X...X> is the sum
of rho(x, x̄) over every pair of complementary strings, so for a noisy state it is an estimate:
a bit flip of the GHZ state leaves a coherence between other complementary strings that counts
here and is no part of the fidelity (measuring the parity at several phases would single out the
coherence of 0...0 with 1...1).

Needs the aer extra: pip install 'checkpicker[aer]'.   Usage: python examples/device_ghz.py
"""

import dataclasses

from qiskit import QuantumCircuit, transpile
from qiskit.providers.fake_provider import GenericBackendV2
from qiskit.transpiler import CouplingMap, PassManager, StagedPassManager, generate_preset_pass_manager
from qiskit_aer import AerSimulator
from qiskit_aer.noise import NoiseModel

import checkpicker
from checkpicker.qiskit import CheckInsertion

SEED = 7
GHZ_QUBITS = 8
CHECKS = 3
SHOTS = 2000


def ghz_tree(backend: GenericBackendV2, x_basis: bool) -> QuantumCircuit:
    """The GHZ state on `GHZ_QUBITS` physical qubits, from the best connected one along a tree of
    the coupling map, measured into the register ``meas`` (in X when `x_basis`)."""
    coupling = backend.coupling_map
    root = max(range(backend.num_qubits), key=lambda qubit: len(coupling.neighbors(qubit)))
    order, parent = [root], {root: root}
    for qubit in order:  # breadth first: `order` grows while it is walked
        for neighbour in sorted(coupling.neighbors(qubit)):
            if neighbour not in parent and len(order) < GHZ_QUBITS:
                parent[neighbour] = qubit
                order.append(neighbour)
    circuit = QuantumCircuit(backend.num_qubits)
    circuit.h(root)
    for qubit in order[1:]:
        circuit.cx(parent[qubit], qubit)
    if x_basis:
        circuit.h(order)
    circuit.measure_active()
    return circuit


def gate_noise(backend: GenericBackendV2) -> checkpicker.Noise:
    """The device's calibrated noise without its idling, as aer's model of the device has none: every
    check lengthens the circuit that all qubits wait through, which the idling would charge it for."""
    return dataclasses.replace(checkpicker.Device.from_target(backend).noise(), idling=None)


def protected_on(backend: GenericBackendV2, circuit: QuantumCircuit) -> tuple[QuantumCircuit, checkpicker.Protection]:
    """The circuit transpiled for the device with checks inserted right after routing, and its
    protection."""
    manager: StagedPassManager = generate_preset_pass_manager(
        optimization_level=1, backend=backend, initial_layout=list(range(backend.num_qubits)),
        seed_transpiler=SEED)
    manager.post_routing = PassManager([CheckInsertion(backend.target, checks=CHECKS, noise=gate_noise(backend),
                                                       seed=SEED)])
    protected = manager.run(circuit)
    protection: checkpicker.Protection = manager.property_set["checkpicker_protection"]
    return protected, protection


def ghz_fidelity(z_counts: dict[str, int], x_counts: dict[str, int]) -> float:
    """(P(0...0) + P(1...1))/2 + <X...X>/2 from the counts in Z and in X."""
    z_shots, x_shots = sum(z_counts.values()), sum(x_counts.values())
    populations = (z_counts.get("0" * GHZ_QUBITS, 0) + z_counts.get("1" * GHZ_QUBITS, 0)) / z_shots
    parity = sum(count if outcome.count("1") % 2 == 0 else -count for outcome, count in x_counts.items()) / x_shots
    return populations / 2 + parity / 2


def main() -> None:
    backend = GenericBackendV2(19, coupling_map=CouplingMap.from_heavy_hex(3), seed=SEED)
    # Aer leaves out the qubits no instruction touches: the bare circuits are simulated on their 8.
    simulator = AerSimulator(noise_model=NoiseModel.from_backend(backend), seed_simulator=SEED)

    def run(circuit: QuantumCircuit) -> dict[str, int]:
        counts: dict[str, int] = simulator.run(circuit, shots=SHOTS).result().get_counts()
        return counts

    bare, kept, rates = {}, {}, {}
    for basis, x_basis in (("Z", False), ("X", True)):
        circuit = ghz_tree(backend, x_basis)
        bare[basis] = run(transpile(circuit, backend, initial_layout=list(range(backend.num_qubits)),
                                    optimization_level=1, seed_transpiler=SEED))
        protected, protection = protected_on(backend, circuit)
        print(f"GHZ measured in {basis}: {protection}\n")
        selected = protection.postselect(run(protected))
        kept[basis], rates[basis] = selected.counts, selected.post_selection_rate
    print(f"GHZ fidelity without checks: {ghz_fidelity(bare['Z'], bare['X']):.4f}")
    print(f"GHZ fidelity with checks:    {ghz_fidelity(kept['Z'], kept['X']):.4f} "
          f"(post-selection rate {rates['Z']:.3f} in Z, {rates['X']:.3f} in X)")


if __name__ == "__main__":
    main()
