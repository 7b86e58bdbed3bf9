"""A sweep of many small tasks: the default process pool against one process.

Run against an installed package (`pip install .`):

    python3 benchmarks/bench_sweep.py [--tasks 200] [--checks 2] [--shots 2000] [--strategy plain]

Each task is a random measured circuit of 6 to 10 qubits (5 gates per qubit) under 1e-3 depolarizing
and 1e-2 readout noise, protected with the checks and sampled by stim. The sweep runs twice, writing
no file: on the default process pool (one worker per usable core, one engine thread each), and in
this one process (an executor that runs each task as it is submitted, the engine free to use its
threads). Reported: wall time and tasks per second of each, the speed-up, the processor time spent
(by this process and its finished children: the pool's workers), whose ratio to the wall time is
the parallelism reached, and the load average before and after, since other work on the machine
shares its cores.
"""

import argparse
import concurrent.futures
import os
import random
import resource
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from stim_oracle import random_circuit  # noqa: E402

import checkpicker  # noqa: E402


class InThisProcess(concurrent.futures.Executor):
    """Runs each task at once, in the calling process."""

    def submit(self, fn, /, *args, **kwargs):
        future = concurrent.futures.Future()
        future.set_result(fn(*args, **kwargs))
        return future


def tasks(count, checks, strategy, seed):
    rng = random.Random(seed)
    noise = checkpicker.Noise(depolarizing=1e-3, readout=1e-2)
    result = []
    for index in range(count):
        nqubits = rng.randint(6, 10)
        circuit = checkpicker.Circuit(random_circuit(rng, nqubits, 5 * nqubits), nqubits,
                                      measured=list(range(nqubits)))
        result.append(checkpicker.SweepTask(circuit, noise, checks, strategy=strategy, seed=index, name=f"c{index}"))
    return result


def processor_seconds():
    return sum(usage.ru_utime + usage.ru_stime for usage in (resource.getrusage(resource.RUSAGE_SELF),
                                                             resource.getrusage(resource.RUSAGE_CHILDREN)))


def timed_sweep(work, shots, executor):
    """(wall seconds, processor seconds) of a sweep."""
    start, processor = time.perf_counter(), processor_seconds()
    results = checkpicker.sweep(work, shots=shots, executor=executor)
    seconds = time.perf_counter() - start
    failed = [result.error for result in results if result.error]
    if failed:
        raise SystemExit(f"{len(failed)} tasks failed, e.g. {failed[0]}")
    return seconds, processor_seconds() - processor


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tasks", type=int, default=200)
    parser.add_argument("--checks", type=int, default=2)
    parser.add_argument("--shots", type=int, default=2000)
    parser.add_argument("--strategy", default="plain")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    work = tasks(args.tasks, args.checks, args.strategy, args.seed)
    load_before = os.getloadavg()
    pool = timed_sweep(work, args.shots, None)
    one = timed_sweep(work, args.shots, InThisProcess())
    load_after = os.getloadavg()

    print(f"{args.tasks} tasks: 6-10 qubits, {args.checks} checks ({args.strategy}), {args.shots} shots; "
          f"{len(os.sched_getaffinity(0))} usable cores")
    print(f"{'run':<14} {'seconds':>9} {'tasks/s':>9} {'cpu seconds':>12}")
    for name, (seconds, processor) in (("process pool", pool), ("one process", one)):
        print(f"{name:<14} {seconds:>9.2f} {args.tasks / seconds:>9.1f} {processor:>12.2f}")
    print(f"speed-up: {one[0] / pool[0]:.2f}x")
    print(f"load average (1, 5, 15 min): before {', '.join(f'{x:.2f}' for x in load_before)}; "
          f"after {', '.join(f'{x:.2f}' for x in load_after)}")


if __name__ == "__main__":
    main()
