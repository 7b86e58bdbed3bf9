"""Sweeps: many protect-and-sample tasks, run in parallel and recorded in sinter's CSV format."""

from checkpicker.sweeps._sweep import TaskResult, iter_sweep, sweep
from checkpicker.sweeps._tasks import SweepTask

__all__ = ["SweepTask", "TaskResult", "iter_sweep", "sweep"]
