"""Sweep a circuit over numbers of checks and noises on a Dask cluster, in sinter's CSV format.

Usage: python examples/sweep_on_dask.py [--scheduler ADDRESS] [--out sweep_stats.csv]

Without --scheduler, the example starts a local cluster of two worker processes; with it, it runs on
that cluster's workers (each needs checkpicker installed, and best CHECKPICKER_NUM_THREADS=1 in its
environment so that the engine does not start a thread per core in every worker). Run it again to
see the finished tasks skipped; `checkpicker plot sweep_stats.csv --out sweep.png` plots the result.
Needs the cluster extra: pip install 'checkpicker[cluster]'.
"""

import argparse
import contextlib
import pathlib
from collections.abc import Iterator

import distributed
import stim

import checkpicker

CIRCUIT = pathlib.Path(__file__).with_name("ghz_scrambled.stim")


@contextlib.contextmanager
def dask_client(scheduler: str | None) -> Iterator[distributed.Client]:
    """A client of the given scheduler, or of a local cluster started for this run."""
    if scheduler is not None:
        with distributed.Client(scheduler) as client:  # type: ignore[no-untyped-call]
            yield client
        return
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,  # type: ignore[no-untyped-call]
                                  dashboard_address=None, env={"CHECKPICKER_NUM_THREADS": "1"}) as cluster:
        with distributed.Client(cluster) as client:  # type: ignore[no-untyped-call]
            yield client


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scheduler", help="a Dask scheduler's address, e.g. tcp://10.0.0.1:8786")
    parser.add_argument("--out", default="sweep_stats.csv", help="the CSV file (default sweep_stats.csv)")
    args = parser.parse_args()

    circuit = stim.Circuit(CIRCUIT.read_text())
    tasks = [checkpicker.SweepTask(circuit, checkpicker.Noise(depolarizing=depolarizing, readout=1e-2), checks,
                                   strategy="plain", name=CIRCUIT.name)
             for depolarizing in (1e-3, 3e-3) for checks in range(4)]
    with dask_client(args.scheduler) as client:
        executor = client.get_executor()  # type: ignore[no-untyped-call]
        for result in checkpicker.iter_sweep(tasks, shots=100_000, executor=executor, out=args.out, seed=1):
            task = result.task
            if result.error:
                print(f"{task.noise}, {task.checks} checks: failed: {result.error}")
            elif not result.shots:
                print(f"{task.noise}, {task.checks} checks: already has {result.shots_before} shots in {args.out}")
            else:
                kept = result.shots - result.discards
                print(f"{task.noise}, {task.checks} checks: {kept / result.shots:.4f} kept, "
                      f"logical error rate {result.errors / kept:.2e} ({result.seconds:.2f} s)")
    print(f"statistics in {args.out}")


if __name__ == "__main__":
    main()
