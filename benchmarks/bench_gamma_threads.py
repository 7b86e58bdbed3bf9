"""Gamma per candidate on one thread and on two: what the gate sweep's second worker gains.

Run against a build (only `_internal_r` is needed):

    PYTHONPATH=build/<dir> python3 benchmarks/bench_gamma_threads.py [--rounds 5] [--calls 40]

The rows are bench_evaluation.py's (a mirror circuit, every data qubit measured, uniform depolarizing
noise, one check candidate). A round runs one process per thread count, one thread then two, since
the pool's size is fixed when it starts; each process times --calls calls of `evaluate(vec)` with
`PyMetric.gamma()` per row and reports the best and the median. Printed per row: the range over the
rounds of each thread count's best and median, and of the speed-up (one thread's best over two
threads' best in the same round) and its median, with the load average before the first round and after the last,
since other work on the machine shares its cores. Both thread counts must give the same gamma.
The perf binary's `check_evaluator_threads` measures the same gain with the two thread counts
alternated call by call in one process (see the README).
"""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_evaluation as rows  # noqa: E402
from _internal_r import NoiseModel, PyMetric  # noqa: E402


def time_rows(args):
    """In this process: (gates, best seconds, median seconds, gamma) per row."""
    rng = random.Random(args.seed)
    results = []
    for ndata, ngates in rows.ROWS:
        if ngates > args.max_gates:
            continue
        _, picker, vec = rows.row_setup(rng, ndata, ngates)
        picker.set_evaluation_data([NoiseModel.uniform_depolarizing(args.proba)], PyMetric.gamma(), ndata)
        times, gamma = [], None
        for _ in range(args.calls):
            start = time.perf_counter()
            gamma = picker.evaluate(vec)
            times.append(time.perf_counter() - start)
        results.append((ngates, min(times), statistics.median(times), gamma))
    return results


def run_child(args, threads):
    command = [sys.executable, os.path.abspath(__file__), "--child", "--calls", str(args.calls), "--seed",
               str(args.seed), "--proba", str(args.proba), "--max-gates", str(args.max_gates)]
    env = dict(os.environ, CHECKPICKER_NUM_THREADS=str(threads))
    return json.loads(subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout)


def span(values, scale=1.0, digits=3):
    low, high = min(values) * scale, max(values) * scale
    return f"{low:.{digits}f}" if f"{low:.{digits}f}" == f"{high:.{digits}f}" else f"{low:.{digits}f}-{high:.{digits}f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--calls", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--proba", type=float, default=0.001)
    parser.add_argument("--max-gates", type=int, default=max(g for _, g in rows.ROWS))
    parser.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        print(json.dumps(time_rows(args)))
        return
    load_before = os.getloadavg()[0]
    rounds = [{threads: run_child(args, threads) for threads in (1, 2)} for _ in range(args.rounds)]
    load_after = os.getloadavg()[0]
    print(f"gamma per candidate, {args.rounds} rounds of {args.calls} calls, {os.cpu_count()} processors, "
          f"load average {load_before:.2f} before, {load_after:.2f} after; times in ms")
    print(f"{'gates':>7} | {'1 thread best':>14}{'median':>14} | {'2 threads best':>15}{'median':>14} | "
          f"{'speed-up':>10}{'median':>8}")
    for i, (ngates, _, _, gamma) in enumerate(rounds[0][1]):
        for each in rounds:
            if each[1][i][3] != gamma or each[2][i][3] != gamma:
                raise SystemExit(f"gamma differs between calls on {ngates} gates: {each[1][i][3]}, {each[2][i][3]}")
        one = [each[1][i] for each in rounds]
        two = [each[2][i] for each in rounds]
        speedups = [a[1] / b[1] for a, b in zip(one, two, strict=True)]
        print(f"{ngates:>7} | {span([r[1] for r in one], 1e3):>14}{span([r[2] for r in one], 1e3):>14} | "
              f"{span([r[1] for r in two], 1e3):>15}{span([r[2] for r in two], 1e3):>14} | "
              f"{span(speedups, digits=2):>10}{statistics.median(speedups):>8.2f}")


if __name__ == "__main__":
    main()
