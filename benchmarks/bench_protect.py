"""protect() end to end on a large circuit: search, export and estimate, beside stim.

Run against an installed package (`pip install .`):

    python3 benchmarks/bench_protect.py [--qubits 100] [--gates 5000] [--checks 4|auto] [--shots 100000]
        [--strategy rerank|plain]

The circuit is random over the seven gate kinds, unmeasured (stabilizer mode, so that stim's
detector error model builds), under 1e-3 depolarizing and 1e-2 readout noise. Reported:
- search: `protect()` itself with --strategy (supports, candidates scored, commits);
- export: `Protection.circuit` and `Protection.noisy_circuit()` (every error generator written out);
- estimate: `Protection.estimate(shots)`: stim's sampling of both noisy circuits, the engine's own
  sampler and gamma;
- stim DEM: stim's `detector_error_model()` of the protected noisy circuit, for scale.
"""

import argparse
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import stim_oracle as oracle  # noqa: E402

import checkpicker  # noqa: E402


def timed(job):
    start = time.perf_counter()
    result = job()
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qubits", type=int, default=100)
    parser.add_argument("--gates", type=int, default=5_000)
    parser.add_argument("--checks", default="4", help="a number of checks, or auto for protect()'s default budget")
    parser.add_argument("--shots", type=int, default=100_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--strategy", default="rerank", help="the search strategy (plain, rerank)")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    circuit = [(name, qubits) for name, qubits in oracle.random_circuit(rng, args.qubits, args.gates)]
    noise = checkpicker.Noise(depolarizing=1e-3, readout=1e-2)
    checks = None if args.checks == "auto" else int(args.checks)
    search, protection = timed(lambda: checkpicker.protect(circuit, noise, checks=checks, seed=args.seed,
                                                                   strategy=args.strategy))
    export, (_, noisy) = timed(lambda: (protection.circuit, protection.noisy_circuit()))
    estimate, result = timed(lambda: protection.estimate(args.shots, seed=args.seed))
    dem, _ = timed(noisy.detector_error_model)

    print(f"{args.qubits} qubits, {args.gates} gates, strategy {args.strategy}, {len(protection.checks)} checks, "
          f"{noisy.num_detectors} detectors, {noisy.num_observables} observables")
    print(f"{'stage':<10} {'seconds':>9}")
    for name, seconds in (("search", search), ("export", export), (f"estimate ({args.shots} shots)", estimate),
                          ("stim DEM", dem)):
        print(f"{name:<10} {seconds:>9.3f}")
    print()
    print(result)


if __name__ == "__main__":
    main()
