"""Sweeps: many tasks protected and sampled on every core here, or on a Dask cluster, recorded in
sinter's CSV format as they finish."""

from __future__ import annotations

import concurrent.futures
import dataclasses
import json
import os
import pathlib
import time
from collections.abc import Iterable, Iterator
from concurrent.futures.process import BrokenProcessPool
from typing import Any

from checkpicker._errors import typed_line
from checkpicker._progress import progress_bar
from checkpicker._seeds import check_seed
from checkpicker.sweeps._csv import Row, StatsFile, append_line, open_stats
from checkpicker.sweeps._tasks import DECODER, PreparedTask, SweepTask, prepare
from checkpicker.sweeps._worker import run_task, start_pool_worker


@dataclasses.dataclass(frozen=True)
class TaskResult:
    """What a sweep did for one task.

    ``shots``, ``errors`` (kept shots with a logical error), ``discards`` (shots a detector
    rejected) and ``seconds`` count this sweep's sampling only: 0 when the output file already held
    ``shots_before`` shots, as many as asked, or when the task failed (``error`` says why).
    ``checks_found`` may be below the checks asked: ``stop_reason`` then says why.
    """

    task: SweepTask
    strong_id: str
    shots_before: int
    shots: int = 0
    errors: int = 0
    discards: int = 0
    seconds: float = 0.0
    checks_found: int | None = None
    stop_reason: str | None = None
    error: str | None = None


def sweep(tasks: Iterable[SweepTask], *, shots: int, executor: concurrent.futures.Executor | None = None,
          out: str | os.PathLike[str] | None = None, seed: int | None = None,
          progress: bool = False) -> list[TaskResult]:
    """Protects and samples every task, on every core or on the executor given.

    Each task's circuit is protected once (`protect()` with the task's checks, strategy and seed)
    and its `Protection.noisy_circuit()` sampled by stim, `shots` shots; the shots a detector
    fires in are discarded, and the kept shots with a flipped observable are errors.

    Parameters
    ----------
    tasks : iterable of SweepTask
        Checked before any work starts: a bad task raises ValueError or TypeError, and so do two
        tasks with the same circuit, noise, checks and strategy.
    shots : int
        The shots each task should have in the end.
    executor : concurrent.futures.Executor, optional
        Where the tasks run. Workers receive and return plain data (circuits in list form), so any
        executor can carry them: a Dask cluster's ``distributed.Client(address).get_executor()``
        (see ``examples/sweep_on_dask.py``) with checkpicker installed on its workers. By default a
        process pool over the cores this process may use, whose workers set
        ``CHECKPICKER_NUM_THREADS=1``, since the engine would otherwise start a thread per core in
        every process; start Dask workers with that variable too (one thread each).
    out : path, optional
        A CSV file in sinter's format (``sinter.read_stats_from_csv_files`` and ``sinter plot``
        read it). Each task's row is appended and synced to disk as it finishes: columns shots,
        errors, discards, seconds (protection and sampling), decoder
        (``"checkpicker-postselection"``), strong_id (SHA-256 of the circuit, noise, checks and
        strategy) and json_metadata (the task's metadata with ``circuit``, its name; ``noise``;
        ``checks``; ``strategy``). A ``checks="auto"`` task records how many checks it found: with a
        seed (its own or the sweep's), which makes that number the same on every run, as
        ``checks_found`` in json_metadata; without one in custom_counts, the shots sampled with N
        checks under the key ``checks_found=N``. Running again with the same file resumes: a task with as many
        shots on file (summed over its rows) is skipped, one with fewer gets a row of the missing
        shots, sampled with a seed the shots on file pick (sinter adds rows of one strong id up).
        A failed task writes no row: its error goes to ``<out>.errors.jsonl`` (one JSON object a
        line) and to its result, and a rerun tries it again. The file is locked while the sweep runs.
    seed : int, optional
        Gives each task without a seed of its own one derived from this seed and the task's strong
        id (not from its place in `tasks`).
    progress : bool
        Shows a progress bar over the tasks.

    Returns
    -------
    list of TaskResult
        One per task: first those skipped, then the others as they finished. `iter_sweep` yields
        them one by one instead.

    Notes
    -----
    Ctrl-C (KeyboardInterrupt) stops the sweep: queued tasks are cancelled, the running ones of the
    default process pool stopped (their rows are not written; a rerun samples them), and every row
    written so far is whole. Without a seed, a top-up protects the circuit afresh and may find other
    checks than the rows on file.
    """
    return list(iter_sweep(tasks, shots=shots, executor=executor, out=out, seed=seed, progress=progress))


def iter_sweep(tasks: Iterable[SweepTask], *, shots: int, executor: concurrent.futures.Executor | None = None,
               out: str | os.PathLike[str] | None = None, seed: int | None = None,
               progress: bool = False) -> Iterator[TaskResult]:
    """`sweep()`, yielding each task's result as it finishes (rows are written as results are taken)."""
    if isinstance(shots, bool) or not isinstance(shots, int) or shots < 1:
        raise ValueError(f"shots must be a whole number >= 1, got {shots!r}")
    check_seed(seed)
    prepared = _prepare_all(tasks, seed)
    if out is None:
        yield from _run([(task, 0, None) for task in prepared], shots, executor, None, progress)
        return
    with open_stats(out) as stats:
        output = _Output(stats)
        to_run = []
        for task in prepared:
            on_file = stats.recorded.get(task.strong_id)
            before = on_file.shots if on_file else 0
            if on_file and not task.has_metadata(on_file.json_metadata):
                yield output.failure(TaskResult(task.task, task.strong_id, before, error=(
                    f"{out} holds this task (same circuit, noise, checks and strategy) with other metadata, "
                    f"{json.dumps(on_file.json_metadata, sort_keys=True)}; sinter cannot add up such rows: give "
                    "the same metadata or another output file")), task)
            elif before >= shots:
                yield TaskResult(task.task, task.strong_id, before)
            else:
                to_run.append((task, before, on_file.json_metadata if on_file else None))
        yield from _run(to_run, shots, executor, output, progress)


def _prepare_all(tasks: Iterable[SweepTask], seed: int | None) -> list[PreparedTask]:
    prepared: list[PreparedTask] = []
    first_of: dict[str, int] = {}
    for index, task in enumerate(tasks):
        try:
            prepared.append(prepare(task, seed))
        except (TypeError, ValueError) as error:
            raise type(error)(f"task {index}: {error}") from None
        first = first_of.setdefault(prepared[-1].strong_id, index)
        if first != index:
            raise ValueError(f"tasks {first} and {index} are the same task (same circuit, noise, checks and strategy)")
    return prepared


def errors_file(out: str | os.PathLike[str]) -> pathlib.Path:
    """Where a sweep writing `out` lists its failed tasks."""
    path = pathlib.Path(out)
    return path.with_name(path.name + ".errors.jsonl")


class _Output:
    """The output file and its errors file beside it."""

    def __init__(self, stats: StatsFile):
        self.stats = stats
        self.errors_path = errors_file(stats.path)

    def row(self, result: TaskResult, task: PreparedTask) -> TaskResult:
        assert result.checks_found is not None
        self.stats.append(Row(
            shots=result.shots, errors=result.errors, discards=result.discards, seconds=result.seconds,
            decoder=DECODER, strong_id=result.strong_id, json_metadata=task.row_metadata(result.checks_found),
            custom_counts=task.row_custom_counts(result.checks_found, result.shots)).to_csv_line())
        return result

    def failure(self, result: TaskResult, task: PreparedTask) -> TaskResult:
        append_line(self.errors_path, json.dumps({
            "strong_id": result.strong_id, "json_metadata": task.json_metadata, "error": result.error,
            "time": time.strftime("%Y-%m-%dT%H:%M:%S%z")}, sort_keys=True))
        return result


#: A task to run: the task, the shots on file and the metadata of its rows there (None: no row).
_ToRun = tuple[PreparedTask, int, Any]


def _run(to_run: list[_ToRun], shots: int, executor: concurrent.futures.Executor | None,
         output: _Output | None, progress: bool) -> Iterator[TaskResult]:
    if not to_run:
        return
    pool = None
    if executor is None:
        executor = pool = concurrent.futures.ProcessPoolExecutor(max_workers=min(_usable_cores(), len(to_run)),
                                                                 initializer=start_pool_worker)
    futures = {executor.submit(run_task, task.work(shots - before, before)): (task, before, on_file)
               for task, before, on_file in to_run}
    waiting = set(futures)
    completed = False
    try:
        for future in progress_bar(concurrent.futures.as_completed(futures), enabled=progress, total=len(futures),
                                   desc="tasks", unit="task"):
            waiting.discard(future)
            yield _record(future, *futures[future], output)
        completed = True
    finally:
        if not completed:
            for future in waiting:
                future.cancel()
            for future in waiting:  # finished but not taken yet: their rows are kept
                if future.done() and not future.cancelled() and future.exception() is None and output:
                    _record(future, *futures[future], output)
        if pool is not None and completed:
            pool.shutdown()
        elif pool is not None:
            _stop(pool)


def _record(future: concurrent.futures.Future[dict[str, Any]], task: PreparedTask, before: int, on_file: Any,
            output: _Output | None) -> TaskResult:
    """The result of a finished task, written to the output. A row whose metadata differs from that
    of the task's rows on file (a seeded auto task that found another number of checks) is a
    failure: sinter cannot add such rows up."""
    try:
        counts = future.result()
    except BrokenProcessPool:
        raise RuntimeError("a worker process of the sweep died (killed, or out of memory?); the rows written so far "
                           "are kept: run the sweep again to go on") from None
    except Exception as error:  # noqa: BLE001 - the executor's failure is the task's failure
        counts = {"error": typed_line(error)}
    if "error" not in counts and on_file is not None and task.row_metadata(counts["checks_found"]) != on_file:
        counts = {"error": f"ValueError: found {counts['checks_found']} checks where the rows on file, of the same "
                           f"seed, have {json.dumps(on_file, sort_keys=True)}; sinter cannot add up such rows: "
                           "give another output file"}
    if "error" in counts:
        result = TaskResult(task.task, task.strong_id, before, error=counts["error"])
        return output.failure(result, task) if output else result
    result = TaskResult(task.task, task.strong_id, before, **counts)
    return output.row(result, task) if output else result


def _stop(pool: concurrent.futures.ProcessPoolExecutor) -> None:
    """Shuts the pool down at once: queued tasks are cancelled and the workers of running ones ended."""
    terminate = getattr(pool, "terminate_workers", None)  # Python 3.14 and later
    if terminate is not None:
        terminate()
        return
    for process in list((pool._processes or {}).values()):
        process.terminate()
    pool.shutdown(wait=True, cancel_futures=True)


def _usable_cores() -> int:
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1
