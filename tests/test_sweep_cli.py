"""`checkpicker sweep` and `checkpicker plot`: a sweep stopped by a signal and run again ends with
every task once and whole rows; the plot; bad command lines."""

import os
import pathlib
import random
import signal
import subprocess
import sys
import time

import pytest
from command_line import run
from stim_oracle import random_circuit

from checkpicker import Circuit, to_stim

NOISE = "depolarizing=1e-3,readout=1e-2"
CHECKS = (0, 2)
# Enough shots that a task takes a good part of a second, so that a signal lands mid-sweep.
SLOW_SHOTS = 2_000_000
# Runs the command line with Ctrl-C raising KeyboardInterrupt, even where the test runner was
# started with SIGINT ignored (as a shell does for background jobs) and so would pass that on.
COMMAND = [sys.executable, "-c", "import signal, sys; signal.signal(signal.SIGINT, signal.default_int_handler); "
           "from checkpicker._cli import main; sys.exit(main(sys.argv[1:]))"]


@pytest.fixture
def circuits(tmp_path):
    """A directory of eight random measured 8-qubit circuits as .stim files."""
    directory = tmp_path / "circuits"
    directory.mkdir()
    rng = random.Random(3)
    for index in range(8):
        circuit = Circuit(random_circuit(rng, 8, 40), 8, measured=list(range(8)))
        (directory / f"c{index}.stim").write_text(str(to_stim(circuit, measured=circuit.measured)))
    return directory


def sweep_args(circuits, out, shots):
    return ["sweep", "--circuits", str(circuits), "--noise", NOISE, "--checks", ",".join(map(str, CHECKS)),
            "--shots", str(shots), "--out", str(out), "--strategy", "plain", "--seed", "1", "--quiet"]


def data_lines(out):
    return out.read_text().splitlines()[1:] if out.exists() else []


def children(pid):
    """The processes whose parent is `pid`."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[1]) == pid:
            found.append(int(entry.name))
    return found


def gone(pid):
    """Whether the process has exited (a zombie waiting for its new parent counts as exited)."""
    try:
        return (pathlib.Path("/proc") / str(pid) / "stat").read_text().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


@pytest.mark.parametrize("stop", ["SIGINT to the process group (Ctrl-C)", "SIGKILL to the sweep"])
def test_a_sweep_stopped_midway_and_run_again_has_every_task_once_with_its_shots(circuits, tmp_path, stop):
    sinter = pytest.importorskip("sinter")
    out = tmp_path / "stats.csv"
    process = subprocess.Popen(COMMAND + sweep_args(circuits, out, SLOW_SHOTS), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    deadline = time.monotonic() + 60
    while len(data_lines(out)) < 2 and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.02)
    workers = children(process.pid)
    if stop.startswith("SIGINT"):
        os.killpg(process.pid, signal.SIGINT)
    else:
        os.kill(process.pid, signal.SIGKILL)
    _, stderr = process.communicate(timeout=60)
    if stop.startswith("SIGINT"):
        assert process.returncode == 130 and "interrupted" in stderr
    else:
        assert process.returncode == -signal.SIGKILL
    stopped = out.read_text()
    assert 2 <= len(data_lines(out)) < 16, "the signal should land midway"
    assert stopped.endswith("\n")
    deadline = time.monotonic() + 10
    while not all(map(gone, workers)) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert workers and all(map(gone, workers)), "the sweep's workers outlived it"

    finished = subprocess.run(COMMAND + sweep_args(circuits, out, SLOW_SHOTS), capture_output=True, text=True,
                              timeout=120)
    assert finished.returncode == 0, finished.stderr
    assert out.read_text().startswith(stopped)
    ids = [line.split(",")[5] for line in data_lines(out)]
    assert len(ids) == len(set(ids)) == 16
    stats = sinter.read_stats_from_csv_files(out)
    assert len(stats) == 16 and {stat.shots for stat in stats} == {SLOW_SHOTS}
    assert {(stat.json_metadata["circuit"], stat.json_metadata["checks"]) for stat in stats} == {
        (f"c{index}.stim", checks) for index in range(8) for checks in CHECKS}


def test_a_sweep_then_its_plot(capsys, circuits, tmp_path):
    pytest.importorskip("sinter")
    out = tmp_path / "stats.csv"
    status, printed, _ = run(capsys, *sweep_args(circuits, out, 2000))
    assert status == 0
    assert "16 tasks: 16 sampled, 0 already had 2000 shots, 0 failed" in printed
    status, printed, _ = run(capsys, *sweep_args(circuits, out, 2000))
    assert "16 tasks: 0 sampled, 16 already had 2000 shots, 0 failed" in printed

    figure = tmp_path / "stats.png"
    status, _, errors = run(capsys, "plot", str(out), "--out", str(figure))
    assert status == 0, errors
    assert figure.read_bytes().startswith(b"\x89PNG")


def test_failed_tasks_end_the_command_with_a_pointer_to_their_errors(capsys, tmp_path):
    directory = tmp_path / "circuits"
    directory.mkdir()
    (directory / "idle.stim").write_text("H 0\nCX 0 1\nCX 1 2\nH 3\nCX 2 3\nM 0 1 2 3\n")
    out = tmp_path / "stats.csv"
    status, printed, errors = run(capsys, "sweep", "--circuits", str(directory), "--noise", "idling=0.3",
                                  "--checks", "0,1", "--shots", "100", "--strategy", "plain", "--out", str(out),
                                  "--quiet")
    assert status == 1
    assert "2 tasks: 0 sampled, 0 already had 100 shots, 2 failed" in printed
    assert errors == f"checkpicker: error: 2 of 2 tasks failed; their errors are in {out}.errors.jsonl\n"


def test_bad_command_lines(capsys, tmp_path):
    (tmp_path / "empty").mkdir()
    (tmp_path / "not_stats.csv").write_text("a,b\n1,2\n")
    (tmp_path / "blank.csv").write_text("")
    cases = [
        (["sweep", "--circuits", "x", "--noise", NOISE, "--checks", "1,1", "--shots", "5", "--out", "o.csv"], 2,
         "a count is listed twice"),
        (["sweep", "--circuits", "x", "--noise", NOISE, "--checks", "1,-2", "--shots", "5", "--out", "o.csv"], 2,
         "expected a whole number >= 0"),
        (["sweep", "--circuits", str(tmp_path / "empty"), "--noise", NOISE, "--checks", "1", "--shots", "5",
          "--out", str(tmp_path / "o.csv")], 1, "no circuit files in"),
        (["plot", str(tmp_path / "not_stats.csv"), "--out", str(tmp_path / "f.png")], 1, "not a sinter CSV file"),
        (["plot", str(tmp_path / "blank.csv"), "--out", str(tmp_path / "f.png")], 1,
         "blank.csv: not a sinter CSV file (it has no header line)"),
    ]
    for argv, expected_status, pattern in cases:
        status, _, errors = run(capsys, *argv)
        assert status == expected_status, argv
        assert pattern in errors and errors.count("\n") == 1, errors
