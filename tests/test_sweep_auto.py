"""Sweeps of tasks with checks="auto": each row records the checks found (a seeded task in its
metadata, an unseeded one in its custom counts), top-ups add up in sinter, and both plots, ours and
sinter's command line as the README gives it, place the rows at the checks found."""

import pathlib
import re
import shlex
import shutil
import subprocess

import pytest
import stim

from checkpicker import Noise, SweepTask, sweep
from checkpicker.search._protect import protect
from checkpicker.sweeps._plot import plot_stats, stats_figure
from checkpicker.sweeps._tasks import prepare

sinter = pytest.importorskip("sinter")

README = pathlib.Path(__file__).resolve().parent.parent / "README.md"
GHZ = stim.Circuit("H 0\nCX 0 1 1 2 2 3 3 4 4 5\nM 0 1 2 3 4 5")
SEEDED_NOISE = Noise(depolarizing=5e-3, readout=1e-2)
UNSEEDED_NOISE = Noise(depolarizing=4e-3, readout=1e-2)


def tasks():
    return [SweepTask(GHZ, SEEDED_NOISE, "auto", strategy="plain", seed=4, name="seeded"),
            SweepTask(GHZ, SEEDED_NOISE, 0, strategy="plain", seed=4, name="seeded"),
            SweepTask(GHZ, UNSEEDED_NOISE, "auto", strategy="plain", name="unseeded")]


def stats_by_name(path):
    return {(stat.json_metadata["circuit"], stat.json_metadata["checks"]): stat
            for stat in sinter.read_stats_from_csv_files(path)}


def test_auto_rows_carry_the_checks_found_add_up_on_top_ups_and_are_plotted_there(tmp_path):
    out = tmp_path / "stats.csv"
    first = {(result.task.name, result.task.checks): result for result in sweep(tasks(), shots=1000, out=out)}
    seeded = first["seeded", "auto"]
    # The worker protected with the seed the task derives; protect() from it finds as many checks.
    work = prepare(seeded.task).work(1000, 0)
    again = protect(GHZ, SEEDED_NOISE, checks="auto", strategy="plain", seed=work["protect_seed"])
    assert seeded.checks_found == len(again.checks) > 0

    stats = stats_by_name(out)
    assert stats["seeded", "auto"].json_metadata["checks_found"] == seeded.checks_found
    assert not stats["seeded", "auto"].custom_counts
    assert "checks_found" not in stats["seeded", 0].json_metadata and not stats["seeded", 0].custom_counts
    unseeded = stats["unseeded", "auto"]
    assert "checks_found" not in unseeded.json_metadata
    assert dict(unseeded.custom_counts) == {f"checks_found={first['unseeded', 'auto'].checks_found}": 1000}

    # Top-ups: the seeded task's rows share one metadata, which sinter needs to add them up.
    topped = sweep(tasks(), shots=2500, out=out)
    assert all(result.error is None for result in topped)
    stats = stats_by_name(out)
    assert {key: stat.shots for key, stat in stats.items()} == dict.fromkeys(stats, 2500)
    assert stats["seeded", "auto"].json_metadata["checks_found"] == seeded.checks_found
    counts = stats["unseeded", "auto"].custom_counts
    assert sum(counts.values()) == 2500 and all(key.startswith("checks_found=") for key in counts)
    mean_found = sum(int(key.split("=")[1]) * shots for key, shots in counts.items()) / 2500

    errors_axes, kept_axes = stats_figure([out]).axes
    for axes in (errors_axes, kept_axes):
        # Curves are named by circuit and, as the file holds two noises, noise.
        xs = {line.get_label().split(",")[0]: sorted(line.get_xdata()) for line in axes.get_lines()
              if not line.get_label().startswith("_")}
        assert xs == {"seeded": [0, seeded.checks_found], "unseeded": [mean_found]}
    plot_stats([out], tmp_path / "stats.png")
    assert (tmp_path / "stats.png").read_bytes().startswith(b"\x89PNG")


def test_a_seeded_auto_top_up_that_finds_other_checks_writes_no_row(tmp_path):
    out = tmp_path / "stats.csv"
    task = tasks()[0]
    [first] = sweep([task], shots=500, out=out)
    text = out.read_text()
    forged = f'""checks_found"":{first.checks_found + 1}'
    out.write_text(text.replace(f'""checks_found"":{first.checks_found}', forged))
    [topped] = sweep([task], shots=1000, out=out)
    assert f"found {first.checks_found} checks where the rows on file" in topped.error
    [stat] = sinter.read_stats_from_csv_files(out)
    assert stat.shots == 500 and stat.json_metadata["checks_found"] == first.checks_found + 1


def readme_sinter_plot():
    """The README's `sinter plot` command, its continuation lines joined."""
    text = README.read_text(encoding="utf-8").replace("\\\n", " ")
    [line] = re.findall(r"^sinter plot .*$", text, flags=re.MULTILINE)
    return shlex.split(line)


class _Metadata:
    """sinter's `m` in its command line's expressions: `m.key` is the metadata's value or None."""

    def __init__(self, metadata):
        self._metadata = metadata

    def __getattr__(self, key):
        return self._metadata.get(key)


def test_the_readme_sinter_plot_line_draws_every_task(tmp_path):
    executable = shutil.which("sinter")
    if executable is None:
        pytest.skip("sinter's command line is not installed")
    out = tmp_path / "stats.csv"
    results = sweep(tasks(), shots=500, out=out, seed=2)  # every task seeded: each auto row has its checks found
    args = readme_sinter_plot()
    args[args.index("--in") + 1] = str(out)
    args[args.index("--out") + 1] = str(tmp_path / "sinter.png")
    # A linear axis (sinter's default is logarithmic, where 0 checks has no place) ...
    assert not args[args.index("--xaxis") + 1].startswith("[")
    # ... and every row kept, at its checks: the ones asked, or those an auto task found.
    x_func, filter_func = (args[args.index(option) + 1] for option in ("--x_func", "--filter_func"))
    found = {result.strong_id: result.checks_found for result in results}
    for stat in sinter.read_stats_from_csv_files(out):
        m = _Metadata(stat.json_metadata)
        assert eval(filter_func, {"m": m})  # noqa: S307 - the README's own expression
        assert float(eval(x_func, {"m": m})) == found[stat.strong_id]  # noqa: S307
    completed = subprocess.run([executable, *args[1:]], capture_output=True, text=True, timeout=300, check=False)
    assert completed.returncode == 0, completed.stderr
    assert (tmp_path / "sinter.png").read_bytes().startswith(b"\x89PNG")
