"""A sweep's statistics plotted by sinter: against the number of checks, one curve per circuit (and
noise, when the file holds several), the post-selected logical error rate beside the
post-selection rate. A ``checks="auto"`` task's rows stand at the number of checks it found."""

from __future__ import annotations

import os
from collections.abc import Sequence
from typing import Any

import sinter  # type: ignore[import-untyped]
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure
from matplotlib.ticker import MaxNLocator

from checkpicker._errors import one_line
from checkpicker.sweeps._tasks import CHECKS_FOUND_COUNT, DECODER

# Above this many curves a legend hides the plot.
_MAX_LEGEND_ENTRIES = 12
# Error bars: the hypotheses at most this many times less likely than the best one (sinter's default).
_LIKELIHOOD_FACTOR = 1000.0


def plot_stats(paths: Sequence[str | os.PathLike[str]], out: str | os.PathLike[str]) -> None:
    """Reads sweep statistics (sinter CSV files) and writes their plot to `out` (PNG, SVG, PDF, ...).
    Rows of tasks with ``checks="auto"`` stand at the checks found (`checks_of`).

    Raises ValueError when the files hold no row to plot."""
    stats_figure(paths).savefig(out, dpi=110)


def stats_figure(paths: Sequence[str | os.PathLike[str]]) -> Figure:
    """The figure `plot_stats` writes: the logical error rate's axes, then the post-selection rate's."""
    stats = [stat for path in paths for stat in _read_stats(path)
             if stat.decoder == DECODER and checks_of(stat) is not None]
    if not stats:
        raise ValueError(f"no sweep rows with a number of checks in {', '.join(map(str, paths))}")
    several_noises = len({_noise_label(stat.json_metadata) for stat in stats}) > 1

    def group(stat: Any) -> str:
        metadata = stat.json_metadata
        return f"{metadata['circuit']}, {_noise_label(metadata)}" if several_noises else str(metadata["circuit"])

    def checks(stat: Any) -> Any:
        return checks_of(stat)

    def post_selection(stat: Any) -> Any:
        return sinter.fit_binomial(num_shots=stat.shots, num_hits=stat.shots - stat.discards,
                                   max_likelihood_factor=_LIKELIHOOD_FACTOR)

    figure = Figure(figsize=(11, 4.2), layout="constrained")
    FigureCanvasAgg(figure)
    errors_axes, kept_axes = figure.subplots(1, 2)
    sinter.plot_error_rate(ax=errors_axes, stats=stats, x_func=checks, group_func=group,
                           highlight_max_likelihood_factor=_LIKELIHOOD_FACTOR)
    sinter.plot_custom(ax=kept_axes, stats=stats, x_func=checks, y_func=post_selection, group_func=group)
    errors_axes.set(yscale="log", xlabel="checks", ylabel="logical error rate (post-selected)")
    kept_axes.set(xlabel="checks", ylabel="post-selection rate (shots kept)")
    for axes in (errors_axes, kept_axes):
        axes.grid(alpha=0.3)
        axes.xaxis.set_major_locator(MaxNLocator(integer=True))
    if len({group(stat) for stat in stats}) <= _MAX_LEGEND_ENTRIES:
        errors_axes.legend(fontsize="small")
    return figure


def _read_stats(path: str | os.PathLike[str]) -> list[Any]:
    """The rows of one file; ValueError naming it when sinter cannot read it (an empty file, say)."""
    try:
        return list(sinter.read_stats_from_csv_files(path))
    except TypeError:  # sinter's reader on a file without a header line
        raise ValueError(f"{path}: not a sinter CSV file (it has no header line)") from None
    except (ValueError, KeyError) as error:
        raise ValueError(f"{path}: not a sinter CSV file ({one_line(error)})") from None


def checks_of(stat: Any) -> float | None:
    """Where a sweep's row stands on the axis of checks: the checks asked; for a ``checks="auto"``
    task the checks found, recorded in the metadata, or, without a seed, the mean over its shots of
    the checks found (runs may differ); None for a row that is no sweep's."""
    metadata = stat.json_metadata
    if not isinstance(metadata, dict):
        return None
    checks = metadata.get("checks")
    if checks != "auto":
        return checks if isinstance(checks, int) and not isinstance(checks, bool) else None
    found = metadata.get("checks_found")
    if isinstance(found, int) and not isinstance(found, bool):
        return found
    prefix = CHECKS_FOUND_COUNT.format("")
    shots_by_count = {int(key[len(prefix):]): shots for key, shots in stat.custom_counts.items()
                      if key.startswith(prefix) and key[len(prefix):].isdigit()}
    total = sum(shots_by_count.values())
    return sum(count * shots for count, shots in shots_by_count.items()) / total if total else None


def _noise_label(metadata: dict[str, Any]) -> str:
    noise = metadata.get("noise") or {}
    parts = (f"{name}={value:g}" if isinstance(value, float) else name for name, value in sorted(noise.items()))
    return ",".join(parts) or "noiseless"
