"""Pushing many Pauli operators through a long random Clifford circuit: our PauliSet next to stim.

Our figures come from the perf binary's `pauli_set_conjugation` case (timed in C++ around the gate
loop); build it first:

    cmake -S . -B build/perf -DCMAKE_BUILD_TYPE=Release -DCHECKPICKER_PERF=ON && cmake --build build/perf --target perf
    python3 benchmarks/bench_pauli_propagation.py --perf build/perf/perf

Every row does the same job at the sizes of that case: m random Paulis on n qubits, each conjugated
by every gate of a G-gate circuit drawn uniformly over CX, CZ, H, S, S_DAG, SQRT_X, SQRT_X_DAG.
Throughput is m * G / seconds.
- PauliSet: our bit-packed set, all operators per gate in word-wide operations, signs tracked.
- stim FlipSimulator: stim's bit-packed Pauli frames, all operators per gate as well, but signs
  are not tracked (less work than ours); timed around `do(circuit)`.
- stim Tableau: the circuit's tableau, then the tableau applied to every operator (signs
  tracked); timed from building the tableau to the last operator.
Each stim row reports the best of --repeats runs.
"""

import argparse
import random
import re
import subprocess
import time

import numpy as np
import stim

STIM_NAMES = ("CX", "CZ", "H", "S", "S_DAG", "SQRT_X", "SQRT_X_DAG")
# A line of the perf case: "  n=100 m=1000 G=1000      123.456 us    8.1e+09 operator-gates/s".
PERF_LINE = re.compile(r"n=(\d+) m=(\d+) G=(\d+)\s+[\d.]+ us\s+([\d.e+]+) operator-gates/s")


def our_rates(perf_binary):
    """{(n, m, G): operator-gates per second} as the perf binary measures them."""
    output = subprocess.run([perf_binary, "pauli_set_conjugation"], check=True, capture_output=True, text=True).stdout
    rates = {tuple(map(int, match.groups()[:3])): float(match.group(4)) for match in PERF_LINE.finditer(output)}
    if not rates:
        raise SystemExit(f"no pauli_set_conjugation figures in the output of {perf_binary}:\n{output}")
    return rates


def random_stim_circuit(rng, nqubits, ngates):
    lines = [f"I {nqubits - 1}"]  # every qubit is in the circuit, even one no gate drew
    for _ in range(ngates):
        name = rng.choice(STIM_NAMES)
        qubits = rng.sample(range(nqubits), 2 if name in ("CX", "CZ") else 1)
        lines.append(f"{name} {' '.join(map(str, qubits))}")
    return stim.Circuit("\n".join(lines))


def timed(job, repeats):
    """The best wall-clock time of `repeats` runs."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        job()
        best = min(best, time.perf_counter() - start)
    return best


def flip_simulator_seconds(circuit, nqubits, noperators, rng, repeats):
    simulator = stim.FlipSimulator(batch_size=noperators, num_qubits=nqubits, disable_stabilizer_randomization=True)
    for letter in "XZ":
        simulator.broadcast_pauli_errors(pauli=letter, mask=rng.random((nqubits, noperators)) < 0.5)
    return timed(lambda: simulator.do(circuit), repeats)


def tableau_seconds(circuit, nqubits, noperators, repeats):
    operators = [stim.PauliString.random(nqubits, allow_imaginary=False) for _ in range(noperators)]

    def job():
        tableau = stim.Tableau.from_circuit(circuit)
        for operator in operators:
            tableau(operator)

    return timed(job, repeats)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--perf", default="build/perf/perf", help="the perf binary")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    print(f"operator-gates per second; stim {stim.__version__}")
    print(f"{'n':>5}{'m':>7}{'G':>7}{'PauliSet (ours)':>17}{'FlipSimulator':>15}{'Tableau':>11}"
          f"{'ours / best stim':>18}")
    for (nqubits, noperators, ngates), ours in sorted(our_rates(args.perf).items()):
        circuit = random_stim_circuit(rng, nqubits, ngates)
        work = noperators * ngates
        frames = work / flip_simulator_seconds(circuit, nqubits, noperators, np.random.default_rng(args.seed),
                                               args.repeats)
        tableau = work / tableau_seconds(circuit, nqubits, noperators, args.repeats)
        print(f"{nqubits:>5}{noperators:>7}{ngates:>7}{ours:>17.3e}{frames:>15.3e}{tableau:>11.3e}"
              f"{ours / max(frames, tableau):>18.2f}")


if __name__ == "__main__":
    main()
