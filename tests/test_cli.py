"""The `checkpicker` command: what it writes, and what it says to bad command lines and files."""

import pathlib
import re
import shutil
import subprocess
import sys

import pytest
import stim
from command_line import run
from stim_oracle import random_outcome_count

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
GHZ = EXAMPLES / "ghz_scrambled.stim"
NOISE = "depolarizing=2e-3,readout=1e-2"


def test_protect_writes_a_protected_circuit_whose_checks_read_zero(capsys, tmp_path):
    out = tmp_path / "p.stim"
    status, printed, _ = run(capsys, "protect", str(GHZ), "--checks", "3", "--noise", NOISE, "--seed", "1",
                             "--strategy", "plain", "--out", str(out), "--quiet")
    assert status == 0
    assert "3 of 3 checks" in printed
    circuit = stim.Circuit(out.read_text())
    # Some of the six outcomes are random: the observables are the parities the noiseless circuit fixes.
    assert circuit.num_detectors == 3
    assert circuit.num_observables == 6 - random_outcome_count(stim.Circuit.from_file(GHZ)) < 6
    circuit.detector_error_model()
    assert not circuit.compile_detector_sampler(seed=1).sample(100).any()
    # The file says what its detectors and observables are, in comments stim skips.
    header = [line for line in out.read_text().splitlines() if line.startswith("#")]
    assert any(line.startswith("# Detectors:") for line in header)
    assert any(line.startswith("# Observables:") for line in header)


def test_estimate_samples_what_protect_wrote(capsys, tmp_path):
    out = tmp_path / "p.stim"
    run(capsys, "protect", str(GHZ), "--checks", "2", "--noise", NOISE, "--seed", "2", "--strategy", "plain",
        "--out", str(out), "--quiet")
    status, printed, _ = run(capsys, "estimate", str(out), "--noise", NOISE, "--shots", "20000", "--seed", "3")
    assert status == 0
    rates = {line.split(":")[0]: float(line.split(":")[1].split("±")[0]) for line in printed.splitlines()[1:]}
    assert 0.8 < rates["post-selection rate"] < 1
    assert 0 < rates["post-selected logical error rate"] < 0.07


@pytest.mark.parametrize("options, expected", [
    ((), "of at most 4 (auto) checks (measured mode"),
    (("--checks", "auto", "--strategy", "plain"), "of at most 4 (auto) checks"),
    (("--checks", "2", "--strategy", "plain", "--output-parities"), "2 of 2 checks (measured mode, 6 measured qubits, "
                                                                     "3 output parities"),
])
def test_protect_takes_the_budget_the_strategy_and_output_parities(capsys, options, expected):
    status, printed, _ = run(capsys, "protect", str(GHZ), "--noise", NOISE, "--seed", "1", "--quiet", *options)
    assert status == 0
    assert expected in printed


@pytest.mark.parametrize("options, expected", [
    ((), "stabilizer mode, 3 stabilizers, handed on, read without readout noise"),
    (("--state-readout",), "stabilizer mode, 3 stabilizers, read with readout noise"),
])
def test_a_circuit_without_measurements_is_a_state_handed_on(capsys, tmp_path, options, expected):
    path = write(tmp_path, "state.stim", "H 0\nCX 0 1 1 2\n")
    status, printed, _ = run(capsys, "protect", str(path), "--noise", NOISE, "--checks", "1", "--strategy", "plain",
                             "--seed", "1", "--quiet", *options)
    assert status == 0
    assert expected in printed


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


def bad_command_lines(tmp_path):
    """(argv, exit status, pattern of the one line on standard error)."""
    protected = write(tmp_path, "protected.stim", "H 1\nCX 1 0\nM 0 1\nDETECTOR rec[-1] rec[-2]\n")
    return [
        ([], 2, r"the following arguments are required: COMMAND"),
        (["protect"], 2, r"the following arguments are required: IN \(see --help\)"),
        (["protect", str(GHZ), "--noise", "loud=1"], 2, r"expected kind=value with kind among depolarizing"),
        (["protect", str(GHZ), "--noise", "depolarizing=x"], 2, r"depolarizing must be a number, got 'x'"),
        (["protect", str(GHZ), "--noise", "depolarizing=2"], 2, r"depolarizing must be a probability in \[0, 1\)"),
        (["protect", str(GHZ), "--noise", NOISE, "--checks", "-1"], 2, r"expected a whole number >= 0, got -1"),
        (["protect", str(GHZ), "--noise", NOISE, "--colour"], 2, r"unrecognized arguments: --colour"),
        (["estimate", str(GHZ), "--noise", NOISE], 2, r"the following arguments are required: --shots"),
        (["protect", str(tmp_path / "missing.stim"), "--noise", NOISE], 1,
         r"missing.stim: cannot read the file: No such file or directory"),
        (["protect", write(tmp_path, "c.txt", "H 0\n"), "--noise", NOISE], 1,
         r"c.txt: unknown circuit format '.txt': expected .stim or .qasm"),
        (["protect", write(tmp_path, "syntax.stim", "H 0\nCX 0 1\nFOO 2\nM 0\n"), "--noise", NOISE], 1,
         r"syntax.stim:3: Gate not found: 'FOO'"),
        (["protect", write(tmp_path, "mid.stim", "H 0\nM 0\n\nCX 0 1\n"), "--noise", NOISE], 1,
         r"mid.stim:4: instruction 2 `CX 0 1`: gate on qubit 0 after its measurement"),
        (["protect", write(tmp_path, "repeat.stim", "REPEAT 2 {\n  H 0\n}\nMR 0\n"), "--noise", NOISE], 1,
         r"repeat.stim:4: .*measure-and-reset"),
        (["protect", write(tmp_path, "checked.stim", "H 0\nM 0\nDETECTOR rec[-1]\n"), "--noise", NOISE], 1,
         r"checked.stim:3: .*already has checks"),
        (["protect", str(GHZ), "--noise", NOISE, "--strategy", "plain", "--quiet",
          "--out", str(tmp_path / "p.json")], 1,
         r"p.json: unknown output format '.json': expected .stim or .qasm"),
        (["estimate", write(tmp_path, "gate_after.stim", "H 0\nM 0\nH 0\n"), "--noise", NOISE, "--shots", "10"], 1,
         r"gate_after.stim: instruction 2 `H 0`: only measurements, detectors and observables may follow"),
        (["estimate", protected, "--noise", NOISE, "--shots", "10"], 0, r"^$"),
        (["estimate", write(tmp_path, "random.stim", "H 1\nCX 1 0\nM 0 1\nOBSERVABLE_INCLUDE(0) rec[-1]\n"),
          "--noise", NOISE, "--shots", "10"], 1, r"random.stim: a detector or observable of the circuit is random"),
        (["protect", write(tmp_path, "inf.qasm", "// an angle past any float\nOPENQASM 2.0;\ninclude \"qelib1.inc\";\n"
                                                "qreg q[2];\nh q[0];\nrz(1e400) q[1];\n"), "--noise", NOISE], 1,
         r"inf.qasm:6: instruction 1 `rz\(inf\) 1`: the angle inf is not a finite number"),
        (["protect", write(tmp_path, "syntax.qasm", "// c\nOPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\n"
                                                   "h q[0;\n"), "--noise", NOISE], 1,
         r"syntax.qasm:5: needed a closing bracket"),
    ]


def test_bad_command_lines_and_files(capsys, tmp_path):
    for argv, status, message in bad_command_lines(tmp_path):
        got, _, err = run(capsys, *argv)
        assert got == status, (argv, err)
        assert len(err.strip().splitlines()) <= 1, (argv, err)
        assert re.search(message, err.strip()), (argv, err)


def test_help_explains_every_option_with_an_example(capsys):
    for command in ("protect", "estimate"):
        status, printed, _ = run(capsys, command, "--help")
        assert status == 0
        for option in ("--noise", "--shots", "--seed"):
            assert option in printed
        assert "examples:" in printed and "depolarizing=1e-3" in printed


@pytest.mark.skipif(shutil.which("checkpicker") is None, reason="the console script is not installed")
def test_the_console_script_protects_the_bundled_qasm_circuit(tmp_path):
    pytest.importorskip("qiskit")
    result = subprocess.run(
        ["checkpicker", "protect", str(EXAMPLES / "bell_pairs.qasm"), "--checks", "3", "--noise", NOISE,
         "--seed", "1", "--strategy", "plain", "--out", "p.stim", "--report", "r.html", "--shots", "2000"],
        cwd=tmp_path, capture_output=True, text=True, check=False)
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "p.stim").exists() and (tmp_path / "r.html").exists() and (tmp_path / "r.png").exists()
    assert "checks" in result.stdout and result.stderr == ""  # no bar: not a terminal


def test_python_dash_m_runs_the_command():
    result = subprocess.run([sys.executable, "-m", "checkpicker", "--help"], capture_output=True, text=True,
                            check=False)
    assert result.returncode == 0 and "protect" in result.stdout


@pytest.fixture
def no_work(monkeypatch):
    """Fails the test if the command gets as far as searching, sampling or plotting."""
    def work(*args, **kwargs):
        raise AssertionError("the command started its work before refusing")

    monkeypatch.setattr("checkpicker._cli.protect", work)
    monkeypatch.setattr("checkpicker.protection._sampling.sample", work)
    monkeypatch.setattr("checkpicker.sweeps._sweep.iter_sweep", work)
    monkeypatch.setattr("checkpicker.sweeps._plot.plot_stats", work)


def refused_before_any_work(tmp_path):
    """(argv, exit status, pattern of the one line on standard error): bad output paths and inputs."""
    (tmp_path / "folder.stim").mkdir()
    (tmp_path / "plot_taken.png").mkdir()
    a_file = write(tmp_path, "a_file", "")
    protect = ["protect", str(GHZ), "--noise", NOISE, "--quiet"]
    return [
        (protect + ["--out", str(tmp_path / "missing" / "p.stim")], 1,
         r"missing/p.stim: cannot write the circuit file: the directory '.*missing' does not exist"),
        (protect + ["--out", str(tmp_path / "p.json")], 1, r"p.json: unknown output format '.json': expected .stim or "
                                                           r"\.qasm"),
        (protect + ["--out", str(tmp_path / "folder.stim")], 1, r"folder.stim: cannot write the circuit file: it is a "
                                                                r"directory"),
        (protect + ["--out", a_file + "/p.stim"], 1, r"a_file/p.stim: cannot write the circuit file: '.*a_file' is "
                                                     r"not a directory"),
        (protect + ["--noisy-out", str(tmp_path / "n.qasm")], 1, r"n.qasm: unknown output format '.qasm': expected "
                                                                 r"\.stim$"),
        (protect + ["--report", str(tmp_path / "r.png")], 1, r"r.png: unknown output format '.png': expected .html or "
                                                             r"\.htm$"),
        (protect + ["--report", str(tmp_path / "missing" / "r.html")], 1,
         r"missing/r.html: cannot write the report: the directory '.*missing' does not exist"),
        (protect + ["--report", str(tmp_path / "plot_taken.html")], 1,
         r"plot_taken.png: cannot write the report's plot: it is a directory"),
        (["sweep", "--circuits", str(GHZ), "--noise", NOISE, "--checks", "0", "--shots", "10", "--quiet",
          "--out", str(tmp_path / "missing" / "s.csv")], 1,
         r"missing/s.csv: cannot write the statistics file: the directory '.*missing' does not exist"),
        (["plot", str(tmp_path / "stats.csv"), "--out", str(tmp_path / "p.xyz")], 1,
         r"p.xyz: unknown output format '.xyz': expected an image format matplotlib writes"),
        (["protect", write(tmp_path, "empty.stim", ""), "--noise", NOISE], 1,
         r"empty.stim: the circuit has no gate and no measurement: nothing to protect"),
        (["protect", write(tmp_path, "comments.stim", "# nothing\nTICK\n"), "--noise", NOISE], 1,
         r"comments.stim: the circuit has no gate and no measurement"),
        (["sweep", "--circuits", str(tmp_path / "empty.stim"), "--noise", NOISE, "--checks", "0", "--shots", "10",
          "--out", str(tmp_path / "s.csv")], 1, r"empty.stim: the circuit has no gate and no measurement"),
        (["estimate", str(tmp_path / "empty.stim"), "--noise", NOISE, "--shots", "10"], 1,
         r"empty.stim: the circuit has no DETECTOR and no OBSERVABLE_INCLUDE: nothing to estimate"),
        (["estimate", write(tmp_path, "bare.stim", "H 0\nCX 0 1\nM 0 1\n"), "--noise", NOISE, "--shots", "10"], 1,
         r"bare.stim: the circuit has no DETECTOR and no OBSERVABLE_INCLUDE"),
        (["estimate", str(EXAMPLES / "bell_pairs.qasm"), "--noise", NOISE, "--shots", "10"], 1,
         r"bell_pairs.qasm: estimate reads .stim circuits, got '.qasm'"),
        (protect[:2] + ["--noise", ""], 2, r"argument --noise: no noise given in ''"),
        (protect[:2] + ["--noise", " , "], 2, r"argument --noise: no noise given in ' , '"),
    ]


def test_bad_inputs_and_output_paths_are_refused_before_any_work(capsys, tmp_path, no_work):
    for argv, status, message in refused_before_any_work(tmp_path):
        got, printed, err = run(capsys, *argv)
        assert got == status, (argv, err)
        assert len(err.strip().splitlines()) == 1, (argv, err)
        assert re.search(message, err.strip()), (argv, err)
        assert not list(tmp_path.glob("*.csv")), argv  # nothing written


@pytest.mark.parametrize("option, name, file", [
    ("--out", "p.stim", "circuit file"),
    ("--noisy-out", "n.stim", "noisy circuit file"),
    ("--report", "r.html", "report"),
    ("--report", "r.png", "report's plot"),
])
def test_a_failure_while_writing_names_the_file(capsys, tmp_path, option, name, file):
    """A path that passes every check but cannot take the data (/dev/full) is named in the error."""
    (tmp_path / name).symlink_to("/dev/full")
    path = tmp_path / (name if option != "--report" else "r.html")
    status, _, err = run(capsys, "protect", str(GHZ), "--noise", NOISE, "--checks", "1", "--strategy", "plain",
                         "--seed", "1", "--quiet", "--shots", "500", option, str(path))
    assert status == 1
    assert err.strip() == f"checkpicker: error: {tmp_path / name}: cannot write the {file}: No space left on device"


def test_the_rates_are_printed_with_a_report_as_without(capsys, tmp_path):
    common = ["protect", str(GHZ), "--noise", NOISE, "--checks", "2", "--strategy", "plain", "--seed", "4",
              "--quiet", "--shots", "3000"]
    _, alone, _ = run(capsys, *common)
    status, with_report, _ = run(capsys, *common, "--report", str(tmp_path / "r.html"))
    assert status == 0
    assert "stim, protected" in alone
    assert with_report.startswith(alone)
    assert with_report[len(alone):].startswith(f"report: {tmp_path / 'r.html'}")


def test_version(capsys):
    import importlib.metadata

    status, printed, _ = run(capsys, "--version")
    assert status == 0
    assert printed.strip() == f"checkpicker {importlib.metadata.version('checkpicker')}"


def test_a_noise_of_zero_is_still_a_noise(capsys):
    status, printed, _ = run(capsys, "protect", str(GHZ), "--noise", "depolarizing=0", "--checks", "1",
                             "--strategy", "plain", "--quiet")
    assert status == 0
    assert "noise: noiseless" in printed
