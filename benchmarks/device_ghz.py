"""GHZ states on a 127-qubit heavy-hex device, protected with checks that respect its coupling map.

A seeded `GenericBackendV2` on IBM Eagle's heavy-hex coupling map gives the calibration. GHZ-n is
prepared by a tree of CNOTs along the coupling map, breadth first from a central qubit (the depth is
the tree's height, the least any preparation on this map can have). `protect(..., target=backend)`
places at most n/10 checks, each on a free qubit coupled to the data qubits it checks; the protected
circuit is transpiled onto the device with routing forbidden, which fails on any gate off the map.

The judge is qiskit-aer's stabilizer simulator under `NoiseModel.from_backend` (aer's own model of the
same calibration: depolarizing gate errors, and readout errors on the checks' ancillas; the GHZ state
is handed on, so its own qubits are read without readout error). T1/T2 relaxation, which no
stabilizer simulation takes, is left out of both: the checks are chosen under the device's noise
without its idling (`--idling` keeps it, and then no check pays on these states, as each lengthens
the circuit that every qubit waits through). The GHZ fidelity is exact: after the noisy circuit the
preparation is undone by gates the noise model has no error for, and the fidelity is the share of
kept shots that read all zeros. Beside it, stim's
sampling of the engine's own noise model (`Protection.estimate`: 1 - its logical error rate, the
probability that no stabilizer of the state is flipped).

Then a 50-qubit random Clifford circuit in the heavy-hex brickwork pattern (about 2,400 two-qubit
gates on the coupling map's edges, three matchings per round, random one-qubit Cliffords between),
its state handed on: stim's rates under the engine's device noise with 0, 5 and 10 checks, and the
search time.

    python benchmarks/device_ghz.py [--sizes 20,50,100] [--shots 20000] [--seed 1] [--no-random]
"""

from __future__ import annotations

import argparse
import collections
import dataclasses
import os
import random
import sys
import time

import numpy as np
from qiskit import ClassicalRegister, QuantumCircuit, transpile
from qiskit.providers.fake_provider import GenericBackendV2
from qiskit_aer.noise import NoiseModel, ReadoutError
from qiskit_aer.primitives import SamplerV2

import checkpicker
from checkpicker import Circuit, Device, Noise, protect

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from heavy_hex import heavy_hex_127  # noqa: E402


def ghz_tree(edges: list[tuple[int, int]], size: int) -> Circuit:
    """GHZ on the `size` qubits nearest the most central qubit: H on it, then CNOTs from parent to
    child breadth first (each qubit at its distance from the centre: the least depth there is)."""
    graph = collections.defaultdict(list)
    for a, b in edges:
        graph[a].append(b)
        graph[b].append(a)

    def breadth_first(root: int) -> dict[int, int]:
        """Each qubit's parent on a breadth-first tree from `root`, in the order they are reached."""
        parents = {root: root}
        queue = collections.deque([root])
        while queue:
            node = queue.popleft()
            for other in sorted(graph[node]):
                if other not in parents:
                    parents[other] = node
                    queue.append(other)
        return parents

    root = min(graph, key=lambda node: (len(breadth_first(node)), _height(breadth_first(node))))
    tree = list(breadth_first(root).items())[:size]
    gates: list = [("H", [root])] + [("CNOT", [parent, child]) for child, parent in tree[1:]]
    return Circuit(gates, 1 + max(graph))


def _height(parents: dict[int, int]) -> int:
    depth = {}
    for child, parent in parents.items():  # parents come before their children
        depth[child] = 0 if child == parent else depth[parent] + 1
    return max(depth.values())


def on_device(circuit: QuantumCircuit, backend: GenericBackendV2) -> QuantumCircuit:
    """The circuit in the device's gates, on its qubits as numbered; routing is forbidden, so a gate
    off the coupling map fails here (and the noise model, keyed by the device's gates, sees every gate)."""
    return transpile(circuit, target=backend.target, initial_layout=list(range(circuit.num_qubits)),
                     routing_method="none", optimization_level=0)


def aer_judge(backend: GenericBackendV2, ancillas: list[int]) -> NoiseModel:
    """aer's model of the calibration: gate errors, and readout errors on the ancillas alone."""
    model = NoiseModel.from_backend(backend, thermal_relaxation=False, readout_error=False)
    for qubit in ancillas:
        error = backend.target["measure"][(qubit,)].error
        model.add_readout_error(ReadoutError([[1 - error, error], [error, 1 - error]]), [qubit])
    return model


def ghz_fidelity(protection: checkpicker.Protection, checks: int, circuit: Circuit, backend: GenericBackendV2,
                 shots: int, seed: int) -> tuple[float, float]:
    """aer's post-selection rate and GHZ fidelity of the circuit with its first `checks` checks: the
    state is prepared under the noise, then unprepared without noise (by gates the noise model has no
    error for) and read; the fidelity is the share of kept shots that read all zeros."""
    ancillas = [check.ancilla for check in protection.checks[:checks]]
    sampler = SamplerV2(seed=seed, options={"backend_options": {
        "method": "stabilizer", "noise_model": aer_judge(backend, ancillas)}})
    protected = on_device(protection.to_qiskit(checks), backend)
    data = sorted({q for _, qubits in circuit.gates for q in qubits})
    protected.add_register(ClassicalRegister(len(data), "ghz"))
    for name, qubits in reversed(circuit.gates):  # h and cz: no error of the device's noise model
        if name == "H":
            protected.h(qubits[0])
        else:
            protected.h(qubits[1])
            protected.cz(*qubits)
            protected.h(qubits[1])
    protected.measure(data, protected.cregs[-1])
    result = sampler.run([protected], shots=shots).result()
    kept = protection.postselect(result, checks=checks)
    assert kept.kept_shots is not None
    bits = result[0].data["ghz"].to_bool_array(order="little")[kept.kept_shots]
    return kept.post_selection_rate, float(np.mean(~bits.any(axis=1)))


def brickwork(edges: list[tuple[int, int]], qubits: list[int], two_qubit_gates: int, seed: int) -> Circuit:
    """A random Clifford circuit on `qubits`: rounds of the three matchings of their edges (CZ on each
    edge, random one-qubit Cliffords before), until about `two_qubit_gates` CZs; its state handed on
    (a random state's measured outcomes fix almost no parity, so they would show no logical error)."""
    rng = random.Random(seed)
    inside = [(a, b) for a, b in edges if a in qubits and b in qubits]
    matchings: list[list[tuple[int, int]]] = [[], [], []]
    for a, b in inside:  # greedy edge colouring; heavy-hex has degree <= 3
        for matching in matchings:
            if all(a not in edge and b not in edge for edge in matching):
                matching.append((a, b))
                break
        else:
            matchings.append([(a, b)])
    gates: list = []
    count = 0
    while count < two_qubit_gates:
        for matching in matchings:
            for a, b in matching:
                gates += [(rng.choice(["H", "S", "SqrtX", "Sd"]), [q]) for q in (a, b)]
                gates.append(("CZ", [a, b]))
                count += 1
    return Circuit(gates, 1 + max(max(edge) for edge in edges))


def random_circuit_rates(edges: list[tuple[int, int]], backend: GenericBackendV2, noise: Noise, shots: int,
                         seed: int) -> None:
    ghz = ghz_tree(edges, 50)
    qubits = sorted({q for _, gate_qubits in ghz.gates for q in gate_qubits})
    circuit = brickwork(edges, qubits, 2400, seed)
    twos = sum(1 for name, _ in circuit.gates if name == "CZ")
    print(f"\n50 qubits, {twos} two-qubit gates in the brickwork pattern (stim, the engine's device noise)\n")
    print("| checks | search s | stim PSR | stim LER |")
    print("|---|---|---|---|")
    for checks in (5, 10):
        started = time.perf_counter()
        protection = protect(circuit, noise, checks=checks, target=backend, seed=seed, strategy="plain")
        search = time.perf_counter() - started
        estimate = protection.estimate(shots, seed=seed)
        if checks == 5:
            print(f"| 0 | | {estimate.unprotected.post_selection_rate:.3f} | "
                  f"{estimate.unprotected.logical_error_rate:.4f} |")
        print(f"| {len(protection.checks)} | {search:.1f} | {estimate.protected.post_selection_rate:.3f} | "
              f"{estimate.protected.logical_error_rate:.4f} |")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="20,50,100")
    parser.add_argument("--shots", type=int, default=20_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--no-random", action="store_true", help="the GHZ states only")
    parser.add_argument("--no-ghz", action="store_true", help="the random circuit only")
    parser.add_argument("--idling", action="store_true", help="keep the calibration's idling in the noise")
    args = parser.parse_args()
    edges = heavy_hex_127()
    backend = GenericBackendV2(num_qubits=127, coupling_map=edges, seed=args.seed)
    calibrated = Device.from_target(backend).noise()
    noise = calibrated if args.idling else dataclasses.replace(calibrated, idling=None)
    print(f"noise: {noise}\n")
    print("| GHZ | checks (extra qubits) | search s | aer PSR | aer fidelity | stim PSR | stim fidelity |")
    print("|---|---|---|---|---|---|---|")
    for size in [] if args.no_ghz else map(int, args.sizes.split(",")):
        circuit = ghz_tree(edges, size)
        started = time.perf_counter()
        protection = protect(circuit, noise, checks=max(1, size // 10), target=backend, seed=args.seed)
        search = time.perf_counter() - started
        assert "swap" not in on_device(protection.to_qiskit(), backend).count_ops()
        estimate = protection.estimate(args.shots, seed=args.seed)
        for checks in sorted({0, len(protection.checks)}):
            rate, fidelity = ghz_fidelity(protection, checks, circuit, backend, args.shots, args.seed)
            stim_rates = estimate.unprotected if checks == 0 else estimate.protected
            print(f"| {size} | {checks} ({checks / size:.0%}) | {search if checks else 0:.1f} | {rate:.3f} | "
                  f"{fidelity:.3f} | {stim_rates.post_selection_rate:.3f} | "
                  f"{1 - stim_rates.logical_error_rate:.3f} |")
        print(f"<!-- {protection.stop_reason or 'all checks found'} -->")
    if not args.no_random:
        random_circuit_rates(edges, backend, noise, args.shots, args.seed)


if __name__ == "__main__":
    main()
