"""How large a support the check space handles within a second, and what the largest supports cost.

For random Clifford circuits with every data qubit measured, times `set_support` (propagation,
quotients and null space) plus one decoder search, run through `find_good_checks` without noise
models so that scoring the candidates costs next to nothing. The support is every wire of every
data qubit with the letters X, Y, Z; reports the labels (wires × letters) of the largest support
that stays under one second.

    python benchmarks/bench_check_space.py

With --big, the support is every wire of a 500-qubit circuit of 12 500 to 100 000 gates (and, with
--past, 160 000), drawn uniformly over the seven gate kinds as the perf binary's circuits are, every
qubit measured. Each size runs in fresh processes (--repeats of them; the fastest counts), which
report the time of `set_support` and the peak resident memory (`getrusage`) before and after the
call, and after a second `set_support` on the same picker (the first group is alive while the
second is built). Time and memory are then
fitted against the number of labels L: memory should be linear (the null space holds L × rank bits,
and the rank is at most 2n = 1000); time has an L² term from the propagation, which applies every
gate to every label's operator while the circuit grows with L.

    python benchmarks/bench_check_space.py --big
"""

import argparse
import json
import random
import resource
import subprocess
import sys
import time

import numpy as np
from _internal_r import CheckPicker, PyMetric

GATES_1Q = ["H", "S", "Sd", "SqrtX", "SqrtXd"]
GATE_KINDS = ["CNOT", "CZ"] + GATES_1Q
BIG_QUBITS = 500
BIG_GATES = [12_500, 25_000, 50_000, 100_000]
PAST_GATES = [160_000]


def random_circuit(nqubits, ngates, rng):
    circuit = []
    for _ in range(ngates):
        if rng.random() < 0.5:
            a, b = rng.sample(range(nqubits), 2)
            circuit.append((rng.choice(["CNOT", "CZ"]), [a, b]))
        else:
            circuit.append((rng.choice(GATES_1Q), [rng.randrange(nqubits)]))
    return circuit


def uniform_circuit(nqubits, ngates, rng):
    """Every gate drawn uniformly over the seven kinds, its qubits uniformly and distinct."""
    circuit = []
    for _ in range(ngates):
        kind = rng.choice(GATE_KINDS)
        circuit.append((kind, rng.sample(range(nqubits), 2 if kind in ("CNOT", "CZ") else 1)))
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


def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024  # kilobytes on Linux


def measure_big_support(ngates, seed):
    """One size, in this process: what the child of --big prints, as a dict."""
    rng = random.Random(seed)
    circuit = uniform_circuit(BIG_QUBITS, ngates, rng)
    picker = CheckPicker(circuit, BIG_QUBITS, list(range(BIG_QUBITS)), None, None, None)
    wires = [wire for q in range(BIG_QUBITS) for wire in picker.get_wires(q)]
    before = peak_mb()
    start = time.perf_counter()
    picker.set_support(wires, [1, 2, 3], 1)
    seconds = time.perf_counter() - start
    after = peak_mb()
    picker.set_support(wires, [1, 2, 3], 2)
    return {"gates": ngates, "labels": 3 * len(wires), "dimension": picker.get_dimension(), "seconds": seconds,
            "peak_before_mb": before, "peak_mb": after, "peak_second_mb": peak_mb()}


def fit(labels, values, degree):
    """value ≈ c0 + c1·L + ... by least squares; returns ([c0, c1, ...], largest relative residual)."""
    coefficients = np.polyfit(labels, values, degree)[::-1]
    predicted = np.polyval(coefficients[::-1], labels)
    return coefficients, float(np.max(np.abs(predicted - values) / np.asarray(values)))


def big_main(gate_counts, seed, repeats):
    print(f"set_support on every wire of a {BIG_QUBITS}-qubit circuit, letters X Y Z, every qubit measured")
    print(f"{'gates':>7} {'labels':>7} {'dimension':>9} {'seconds':>8} {'peak before MB':>14} {'peak MB':>8}"
          f" {'after a 2nd MB':>14}")
    rows = []
    for ngates in gate_counts:
        runs = [json.loads(subprocess.run([sys.executable, __file__, "--one", str(ngates), "--seed", str(seed)],
                                          check=True, capture_output=True, text=True).stdout) for _ in range(repeats)]
        # On a shared machine the fastest run is the one least disturbed; memory does not vary.
        row = min(runs, key=lambda run: run["seconds"])
        rows.append(row)
        print(f"{row['gates']:>7} {row['labels']:>7} {row['dimension']:>9} {row['seconds']:>8.2f}"
              f" {row['peak_before_mb']:>14.0f} {row['peak_mb']:>8.0f} {row['peak_second_mb']:>14.0f}", flush=True)
    labels = [row["labels"] for row in rows]
    # The L² term is the propagation: every gate of the circuit is applied to all L operators, and the
    # circuits grow with L here.
    (a, b, c), worst = fit(labels, [row["seconds"] for row in rows], 2)
    print(f"time   ≈ {a:.2f} s + {b * 1e6:.2f} µs · L + {c * 1e12:.1f} ps · L²   (largest residual {worst:.0%})")
    (a, b), worst = fit(labels, [row["peak_mb"] - row["peak_before_mb"] for row in rows], 1)
    print(f"memory ≈ {a:.0f} MB + {b * 1e3:.3f} kB · L above the peak before the call   (largest residual {worst:.0%})")
    (a, b), worst = fit(labels, [row["peak_mb"] for row in rows], 1)
    print(f"peak   ≈ {a:.0f} MB + {b * 1e3:.3f} kB · L for the whole process   (largest residual {worst:.0%})")


def small_main():
    rng = random.Random(2026)
    print(f"{'qubits':>6} {'gates':>6} {'labels':>7} {'dimension':>9} {'set_support s':>13} {'search s':>9} "
          f"{'total s':>8}")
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--big", action="store_true", help="every wire of 500-qubit circuits, in fresh processes")
    parser.add_argument("--past", action="store_true", help="with --big, also a circuit of 160 000 gates")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--repeats", type=int, default=3, help="with --big, runs per size (the fastest counts)")
    parser.add_argument("--one", type=int, metavar="GATES", help=argparse.SUPPRESS)  # the child of --big
    args = parser.parse_args()
    if args.one is not None:
        print(json.dumps(measure_big_support(args.one, args.seed)))
    elif args.big:
        big_main(BIG_GATES + (PAST_GATES if args.past else []), args.seed, args.repeats)
    else:
        small_main()


if __name__ == "__main__":
    main()
