"""Pushing many Pauli operators through a long random Clifford circuit: our PauliSet next to stim.

Run against a test build (it needs the testing module):

    CHECKPICKER_TESTING_MODULE_DIR=build/tests/testing_module python3 benchmarks/bench_pauli_propagation.py

Every row does the same job: m random Paulis on n qubits, each conjugated by every gate of a
G-gate circuit over CX, CZ, H, S, S_DAG, SQRT_X, SQRT_X_DAG. Throughput is m * G / seconds.
- PauliSet: our bit-packed set, all operators per gate in word-wide operations, signs tracked;
  timed inside C++ around the gate loop.
- stim FlipSimulator: stim's bit-packed Pauli frames, all operators per gate as well, but signs
  are not tracked (less work than ours); timed around `do(circuit)`.
- stim Tableau: the circuit's tableau, then the tableau applied to every operator (signs
  tracked); timed from building the tableau to the last operator.
- stim PauliString.after: one call per operator over the whole circuit (signs tracked); run once,
  the other rows report the best of --repeats runs.
"""

import argparse
import os
import random
import sys
import time

import numpy as np
import stim

if "CHECKPICKER_TESTING_MODULE_DIR" not in os.environ:
    raise SystemExit("set CHECKPICKER_TESTING_MODULE_DIR to the testing_module directory of a test build")
sys.path.insert(0, os.environ["CHECKPICKER_TESTING_MODULE_DIR"])
import _internal_testing  # noqa: E402

STIM_NAMES = {"CNOT": "CX", "CZ": "CZ", "H": "H", "S": "S", "Sd": "S_DAG", "SqrtX": "SQRT_X", "SqrtXd": "SQRT_X_DAG"}


def random_circuit(rng, nqubits, ngates):
    circuit = []
    for _ in range(ngates):
        name = rng.choice(list(STIM_NAMES))
        circuit.append((name, rng.sample(range(nqubits), 2 if name in ("CNOT", "CZ") else 1)))
    return circuit


def to_stim(circuit):
    return stim.Circuit("\n".join(f"{STIM_NAMES[name]} {' '.join(map(str, qubits))}" for name, qubits in circuit))


def timed(job, repeats=1):
    """The best wall-clock time of `repeats` runs."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        job()
        best = min(best, time.perf_counter() - start)
    return best


def pauli_set_seconds(circuit, nqubits, noperators, seed, repeats):
    return min(_internal_testing.time_circuit_conjugation(circuit, nqubits, noperators, seed) for _ in range(repeats))


def flip_simulator_seconds(stim_circuit, nqubits, noperators, rng, repeats):
    simulator = stim.FlipSimulator(batch_size=noperators, num_qubits=nqubits, disable_stabilizer_randomization=True)
    for letter in "XZ":
        simulator.broadcast_pauli_errors(pauli=letter, mask=rng.random((nqubits, noperators)) < 0.5)
    return timed(lambda: simulator.do(stim_circuit), repeats)


def tableau_seconds(stim_circuit, operators, repeats):
    def job():
        tableau = stim.Tableau.from_circuit(stim_circuit)
        for operator in operators:
            tableau(operator)

    return timed(job, repeats)


def after_seconds(stim_circuit, operators):
    return timed(lambda: [operator.after(stim_circuit) for operator in operators])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qubits", type=int, default=100)
    parser.add_argument("--operators", type=int, default=10_000)
    parser.add_argument("--gates", type=int, default=10_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    circuit = random_circuit(rng, args.qubits, args.gates)
    stim_circuit = to_stim(circuit)

    # The timed runs use different random operators; first make sure both sides agree on some.
    sample = [stim.PauliString.random(args.qubits, allow_imaginary=False) for _ in range(20)]
    ours = _internal_testing.conjugate(circuit, args.qubits, [str(p) for p in sample], False)
    if ours != [str(p.after(stim_circuit)) for p in sample]:
        raise SystemExit("PauliSet and stim disagree; not timing a wrong answer")

    operators = [stim.PauliString.random(args.qubits, allow_imaginary=False) for _ in range(args.operators)]
    rows = [
        ("PauliSet (ours)", pauli_set_seconds(circuit, args.qubits, args.operators, args.seed, args.repeats)),
        (
            "stim FlipSimulator (no signs)",
            flip_simulator_seconds(
                stim_circuit, args.qubits, args.operators, np.random.default_rng(args.seed), args.repeats
            ),
        ),
        ("stim Tableau", tableau_seconds(stim_circuit, operators, args.repeats)),
        ("stim PauliString.after", after_seconds(stim_circuit, operators)),
    ]

    work = args.operators * args.gates
    print(f"{args.operators} operators x {args.gates} gates on {args.qubits} qubits (stim {stim.__version__})")
    print(f"{'approach':<32}{'seconds':>10}{'op*gates/s':>14}{'ours is x faster':>18}")
    for name, seconds in rows:
        print(f"{name:<32}{seconds:>10.4f}{work / seconds:>14.3e}{seconds / rows[0][1]:>18.2f}")


if __name__ == "__main__":
    main()
