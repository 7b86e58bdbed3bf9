"""What a sweep's worker runs: plain data in (a task as `PreparedTask.work` writes it), plain data out,
so that any executor can carry it, a process pool or a Dask cluster."""

from __future__ import annotations

import os
import signal
import threading
import time
from collections.abc import Mapping
from typing import Any

from checkpicker._errors import fatal_error_type, typed_line
from checkpicker.protection._sampling import sample
from checkpicker.search._protect import protect
from checkpicker.sweeps._noise_data import noise_from_data
from checkpicker.sweeps._tasks import circuit_from_data

_PARENT_POLL_SECONDS = 1.0


def run_task(work: Mapping[str, Any]) -> dict[str, Any]:
    """Protects the task's circuit once and samples its noisy circuit with stim.

    Returns the counts (``shots``, ``errors``: kept shots with a logical error, ``discards``: shots
    a detector rejected, ``seconds``: protection and sampling), the number of checks found and why
    the search stopped early; or, when the task fails, ``{"error": "Type: message"}``.
    """
    start = time.perf_counter()
    try:
        protection = protect(circuit_from_data(work["circuit"]), noise_from_data(work["noise"]), checks=work["checks"],
                             strategy=work["strategy"], seed=work["protect_seed"])
        rates = sample(protection.noisy_circuit(), work["shots"], work["sampling_seed"])
    except (Exception, fatal_error_type()) as error:
        return {"error": typed_line(error)}
    return {"shots": rates.shots, "errors": rates.logical_errors, "discards": rates.discards,
            "seconds": time.perf_counter() - start, "checks_found": len(protection.checks),
            "stop_reason": protection.stop_reason}


def start_pool_worker() -> None:
    """Initializer of the sweep's own process pool.

    One engine thread per process (the pool already has a process per core); Ctrl-C is left to
    the parent, which cancels what is queued and lets running tasks finish; and the process exits
    when its parent is gone (killed), instead of waiting for work that never comes."""
    os.environ["CHECKPICKER_NUM_THREADS"] = "1"
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    threading.Thread(target=_exit_without_parent, args=(os.getppid(),), daemon=True, name="parent-watch").start()


def _exit_without_parent(parent: int) -> None:
    while os.getppid() == parent:
        time.sleep(_PARENT_POLL_SECONDS)
    os._exit(1)
