"""How large a support the check space handles within a second.

For random Clifford circuits with every data qubit measured, times `set_support` (propagation,
quotients and null space) plus one decoder search, run through `find_good_checks` without noise
models so that scoring the candidates costs next to nothing. The support is every wire of every
data qubit with the letters X, Y, Z; reports the labels (wires × letters) of the largest support
that stays under one second.

    python benchmarks/bench_check_space.py
"""

import random
import time

from _internal_r import CheckPicker, NoiseModel, PyMetric

GATES_1Q = ["H", "S", "Sd", "SqrtX", "SqrtXd"]


def random_circuit(nqubits, ngates, rng):
    circuit = []
    for _ in range(ngates):
        if rng.random() < 0.5:
            a, b = rng.sample(range(nqubits), 2)
            circuit.append((rng.choice(["CNOT", "CZ"]), [a, b]))
        else:
            circuit.append((rng.choice(GATES_1Q), [rng.randrange(nqubits)]))
    return circuit


def time_support(nqubits, ngates, rng):
    circuit = random_circuit(nqubits, ngates, rng)
    picker = CheckPicker(circuit, nqubits + 1, list(range(nqubits)), None, None, None)
    wires = [wire for q in range(nqubits) for wire in picker.get_wires(q)]
    # No noise: the evaluation of each candidate is trivial, so the time is the check space's.
    picker.set_evaluation_data([], PyMetric.balanced_gamma(), nqubits)
    start = time.perf_counter()
    picker.set_support(wires, [1, 2, 3], 1)
    built = time.perf_counter()
    picker.find_good_checks()
    searched = time.perf_counter()
    return 3 * len(wires), picker.get_dimension(), built - start, searched - built


def main():
    rng = random.Random(2026)
    print(f"{'qubits':>6} {'gates':>6} {'labels':>7} {'dimension':>9} {'set_support s':>13} {'search s':>9} {'total s':>8}")
    largest = 0
    for nqubits, ngates in [(10, 100), (20, 200), (30, 400), (40, 600), (50, 800), (60, 1000), (80, 1400),
                            (100, 1800), (120, 2200), (140, 2600), (160, 3000), (180, 3400)]:
        labels, dimension, build, search = time_support(nqubits, ngates, rng)
        total = build + search
        print(f"{nqubits:>6} {ngates:>6} {labels:>7} {dimension:>9} {build:>13.3f} {search:>9.3f} {total:>8.3f}")
        if total < 1.0:
            largest = max(largest, labels)
        else:
            break
    print(f"largest support under one second: {largest} labels")


if __name__ == "__main__":
    main()
