"""GHZ states on a 127-qubit heavy-hex device, protected with checks that respect its coupling map.

A seeded `GenericBackendV2` on IBM Eagle's heavy-hex coupling map gives the calibration. GHZ-n is
prepared by a tree of CNOTs along the coupling map, breadth first from a central qubit (the depth is
the tree's height, the least any preparation on this map can have). `protect(..., target=backend)`
places at most n/10 checks, each on a free qubit coupled to the data qubits it checks, under the
noise of the calibration; each is kept only where stim under the whole calibration finds that it
lowers the logical error rate. The protected circuit is transpiled onto the device with routing
forbidden, which fails on any gate off the map.

GHZ-n is taken twice: on the n qubits nearest the centre, and with n/10 more taken and then left free
inside (`ghz_tree(..., holes)`): leaves of the tree that close a cycle of the map between two data
qubits, the nearest the centre first, so that a check there fits in the wait of qubits that finish
early instead of lengthening the circuit.

The judge is qiskit-aer's stabilizer simulator under `NoiseModel.from_backend` (aer's own model of the
same calibration: each gate's reported error as depolarizing noise, and readout errors on the checks'
ancillas; the GHZ state is handed on, so its own qubits are read without readout error). With
`--idling`, the calibration's T1/T2 counts on both sides: the engine's idling model in the search,
and in aer every wait of Qiskit's as-late-as-possible schedule on the device's durations relaxes
(`tests/aer_device.py`: aer's relaxation, Pauli twirled by Qiskit, as a stabilizer simulation runs
Pauli channels only). The GHZ fidelity is exact: after the noisy circuit the preparation is undone by
gates the noise model has no error for, and the fidelity is the share of kept shots that read all
zeros. Beside it, stim under the device's whole calibration (`Protection.estimate(device=...)`, that
is `Device.noisy_circuit`: 1 - its logical error rate, the probability that no stabilizer of the
state is flipped), and the engine's own sampler under the engine's noise, which the search goes by.

Then a 50-qubit random Clifford circuit in the heavy-hex brickwork pattern (about 2,400 two-qubit
gates on the coupling map's edges, three matchings per round, random one-qubit Cliffords between),
its state handed on: stim's rates under the device's calibration with 5 and 10 checks asked, those
kept, and the search time.

    python benchmarks/device_ghz.py [--sizes 20,50,100] [--shots 20000] [--seed 1] [--idling] [--no-random]
"""

from __future__ import annotations

import argparse
import collections
import dataclasses
import os
import random
import sys
import time
from collections.abc import Container

import numpy as np
from qiskit import ClassicalRegister, QuantumCircuit, transpile
from qiskit.providers.fake_provider import GenericBackendV2
from qiskit_aer.primitives import SamplerV2

import checkpicker
from checkpicker import Circuit, Device, protect

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from aer_device import device_noise_model, with_waits_relaxed  # noqa: E402
from heavy_hex import heavy_hex_127  # noqa: E402


def ghz_tree(edges: list[tuple[int, int]], size: int, holes: int = 0) -> Circuit:
    """GHZ on the `size` qubits nearest the most central qubit: H on it, then CNOTs from parent to
    child breadth first (each qubit at its distance from the centre: the least depth there is).

    With `holes`, that many more qubits are taken and then left free: the leaves of the tree with two
    neighbours in it, the nearest the centre first. Each closes a cycle of the map between two data
    qubits that finish their CNOTs early and wait for the rest, so a check there fits in their wait."""
    graph = collections.defaultdict(list)
    for a, b in edges:
        graph[a].append(b)
        graph[b].append(a)

    def breadth_first(root: int, allowed: Container[int] | None = None) -> dict[int, int]:
        """Each qubit's parent on a breadth-first tree from `root` (over the `allowed` qubits, where
        given), in the order they are reached."""
        parents = {root: root}
        queue = collections.deque([root])
        while queue:
            node = queue.popleft()
            for other in sorted(graph[node]):
                if (allowed is None or other in allowed) and other not in parents:
                    parents[other] = node
                    queue.append(other)
        return parents

    root = min(graph, key=lambda node: (len(breadth_first(node)), _height(breadth_first(node))))
    tree = breadth_first(root)
    taken = set(list(tree)[:size + holes])
    depth = _depths(tree)
    inner = {tree[child] for child in taken if child != root}
    leaves = [q for q in taken if q not in inner and sum(n in taken for n in graph[q]) >= 2]
    taken -= set(sorted(leaves, key=lambda q: (depth[q], q))[:holes])
    kept = list(breadth_first(root, taken).items())[:size]
    gates: list = [("H", [root])] + [("CNOT", [parent, child]) for child, parent in kept[1:]]
    return Circuit(gates, 1 + max(graph))


def _depths(parents: dict[int, int]) -> dict[int, int]:
    depth = {}
    for child, parent in parents.items():  # parents come before their children
        depth[child] = 0 if child == parent else depth[parent] + 1
    return depth


def _height(parents: dict[int, int]) -> int:
    return max(_depths(parents).values())


def on_device(circuit: QuantumCircuit, backend: GenericBackendV2) -> QuantumCircuit:
    """The circuit in the device's gates, on its qubits as numbered; routing is forbidden, so a gate
    off the coupling map fails here (and the noise model, keyed by the device's gates, sees every gate)."""
    return transpile(circuit, target=backend.target, initial_layout=list(range(circuit.num_qubits)),
                     routing_method="none", optimization_level=0)


def ghz_fidelity(protection: checkpicker.Protection, checks: int, circuit: Circuit, backend: GenericBackendV2,
                 shots: int, seed: int, idling: bool) -> tuple[float, float]:
    """aer's post-selection rate and GHZ fidelity of the circuit with its first `checks` checks: the
    state is prepared under the noise, then unprepared without noise (by gates the noise model has no
    error for) and read; the fidelity is the share of kept shots that read all zeros. With `idling`,
    the preparation's waits relax; the ancillas are read once it ends, as the state is handed on then."""
    ancillas = [check.ancilla for check in protection.checks[:checks]]
    sampler = SamplerV2(seed=seed, options={"backend_options": {
        "method": "stabilizer", "noise_model": device_noise_model(backend, ancillas)}})
    protected = on_device(protection.to_qiskit(checks), backend)
    if idling:
        protected = with_waits_relaxed(protected, backend.target)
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


def random_circuit_rates(edges: list[tuple[int, int]], device: Device, shots: int, seed: int) -> None:
    ghz = ghz_tree(edges, 50)
    qubits = sorted({q for _, gate_qubits in ghz.gates for q in gate_qubits})
    circuit = brickwork(edges, qubits, 2400, seed)
    twos = sum(1 for name, _ in circuit.gates if name == "CZ")
    print(f"\n50 qubits, {twos} two-qubit gates in the brickwork pattern (stim, the device's calibration)\n")
    print("| checks asked | checks kept | search s | stim PSR | stim LER |")
    print("|---|---|---|---|---|")
    for checks in (5, 10):
        started = time.perf_counter()
        protection = protect(circuit, checks=checks, target=device, seed=seed, strategy="plain")
        search = time.perf_counter() - started
        estimate = protection.estimate(shots, seed=seed, device=device)
        if checks == 5:
            print(f"| 0 | 0 | | {estimate.unprotected.post_selection_rate:.3f} | "
                  f"{estimate.unprotected.logical_error_rate:.4f} |")
        print(f"| {checks} | {len(protection.checks)} | {search:.1f} | {estimate.protected.post_selection_rate:.3f} | "
              f"{estimate.protected.logical_error_rate:.4f} |")
        print(f"<!-- {protection.stop_reason or 'all checks found'} -->")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="20,50,100")
    parser.add_argument("--shots", type=int, default=20_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--no-random", action="store_true", help="the GHZ states only")
    parser.add_argument("--no-ghz", action="store_true", help="the random circuit only")
    parser.add_argument("--idling", action="store_true",
                        help="keep the calibration's idling: in the search's noise, and as T1/T2 relaxation in aer's")
    args = parser.parse_args()
    edges = heavy_hex_127()
    backend = GenericBackendV2(num_qubits=127, coupling_map=edges, seed=args.seed)
    device = Device.from_target(backend)
    if not args.idling:
        device = dataclasses.replace(device, qubits=[dataclasses.replace(q, t1=None, t2=None) for q in device.qubits])
    print(f"noise: {device.noise()}\n")
    print("| GHZ | holes asked | free qubits next to two data | checks (extra qubits) | search s | aer PSR | "
          "aer fidelity | stim PSR | stim fidelity | ours fidelity |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for size in [] if args.no_ghz else map(int, args.sizes.split(",")):
        for holes in (0, size // 10):
            circuit = ghz_tree(edges, size, holes)
            data = {q for _, qubits in circuit.gates for q in qubits}
            beside_two = sum(1 for q in range(device.num_qubits)
                             if q not in data and len(set(device.neighbours(q)) & data) >= 2)
            started = time.perf_counter()
            protection = protect(circuit, checks=max(1, size // 10), target=device, seed=args.seed)
            search = time.perf_counter() - started
            assert "swap" not in on_device(protection.to_qiskit(), backend).count_ops()
            estimate = protection.estimate(args.shots, seed=args.seed, device=device)
            for checks in sorted({0, len(protection.checks)}):
                rate, fidelity = ghz_fidelity(protection, checks, circuit, backend, args.shots, args.seed, args.idling)
                stim_rates, ours = ((estimate.unprotected, estimate.ours_unprotected) if checks == 0 else
                                    (estimate.protected, estimate.ours_protected))
                print(f"| {size} | {holes} | {beside_two} | {checks} ({checks / size:.0%}) | "
                      f"{search if checks else 0:.1f} | {rate:.3f} | {fidelity:.3f} | "
                      f"{stim_rates.post_selection_rate:.3f} | {1 - stim_rates.logical_error_rate:.3f} | "
                      f"{1 - ours.logical_error_rate:.3f} |", flush=True)
            print(f"<!-- {protection.stop_reason or 'all checks found'} -->")
    if not args.no_random:
        random_circuit_rates(edges, device, args.shots, args.seed)


if __name__ == "__main__":
    main()
