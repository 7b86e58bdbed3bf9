"""The `checkpicker` command: protect a circuit file, or estimate one that already has checks."""

from __future__ import annotations

import argparse
import concurrent.futures
import contextlib
import glob
import importlib.metadata
import pathlib
import sys
import warnings
from collections.abc import Callable, Iterator, Sequence
from typing import TYPE_CHECKING, NoReturn

from checkpicker._noise import Noise
from checkpicker._output_paths import check_output_path, write_file
from checkpicker._version import VERSION
from checkpicker.circuits._circuit import Circuit
from checkpicker.circuits._files import CircuitFileError, read_circuit, read_stim_text
from checkpicker.devices import Device
from checkpicker.protection._protection import Protection
from checkpicker.search._protect import protect
from checkpicker.search._strategies import STRATEGIES
from checkpicker.sweeps._tasks import Checks, SweepTask

if TYPE_CHECKING:
    import stim

EXAMPLES = """\
examples:
  checkpicker protect circuit.stim --checks 3 --noise depolarizing=1e-3,readout=1e-2 --out protected.stim
  checkpicker protect circuit.qasm --checks 3 --noise depolarizing=2e-3 --report report.html --shots 100000
  checkpicker estimate protected.stim --noise depolarizing=1e-3,readout=1e-2 --shots 1000000
  checkpicker estimate protected.stim --device device.json --shots 1000000
"""

SWEEP_EXAMPLES = """\
examples:
  checkpicker sweep --circuits circuits/ --noise depolarizing=1e-3,readout=1e-2 --checks 0,2,4,6 --shots 100000 \\
      --out stats.csv --seed 1
  checkpicker sweep --circuits 'circuits/**/*.stim' --noise depolarizing=1e-3 --noise depolarizing=2e-3 \\
      --checks 0,1,2 --shots 100000 --out stats.csv --scheduler tcp://10.0.0.1:8786
  checkpicker plot stats.csv --out stats.png
"""

NOISE_HELP = ("the noise, as kind=value pairs separated by commas; kinds: depolarizing (two-qubit depolarizing "
              "probability after every CNOT and CZ, in [0, 1)), readout (final readout flip probability, in "
              "[0, 0.5)), idling (decay time of idle qubits in gate durations, > 0). "
              "Example: --noise depolarizing=1e-3,readout=1e-2")


class _Parser(argparse.ArgumentParser):
    """Usage errors in one line, exit status 2."""

    def error(self, message: str) -> NoReturn:
        self.exit(2, f"{self.prog}: error: {message} (see --help)\n")


#: The circuit formats `protect --out` writes.
CIRCUIT_OUTPUTS = (".stim", ".qasm", ".qasm2")


def _noise(text: str) -> Noise:
    if not any(part.strip() for part in text.split(",")):
        raise argparse.ArgumentTypeError(f"no noise given in {text!r}: expected kind=value pairs, e.g. "
                                         "depolarizing=1e-3 (depolarizing=0 for none)")
    try:
        return Noise.from_text(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


def _whole(minimum: int) -> Callable[[str], int]:
    def parse(text: str) -> int:
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"expected a whole number, got {text!r}") from None
        if value < minimum:
            raise argparse.ArgumentTypeError(f"expected a whole number >= {minimum}, got {value}")
        return value

    return parse


def _check_count(text: str) -> Checks:
    """A number of checks, or "auto"."""
    return "auto" if text.strip() == "auto" else _whole(0)(text)


def _check_counts(text: str) -> list[Checks]:
    """Numbers of checks, as in "0,2,4,auto"."""
    counts = [_check_count(item) for item in text.split(",")]
    if len(set(counts)) != len(counts):
        raise argparse.ArgumentTypeError(f"a count is listed twice in {text!r}")
    return counts


def _command(commands: argparse._SubParsersAction[_Parser], name: str, summary: str, examples: str,
             description: str, *, shows_progress: bool = False) -> _Parser:
    """A command's parser: its one-line summary, its description and its examples as written, and
    --quiet where it shows progress bars."""
    command = commands.add_parser(name, help=summary, epilog=examples, description=description,
                                  formatter_class=argparse.RawDescriptionHelpFormatter)
    if shows_progress:
        command.add_argument("--quiet", action="store_true", help="no progress bars")
    return command


def build_parser() -> argparse.ArgumentParser:
    parser = _Parser(prog="checkpicker", description="Find, insert and score Pauli checks that protect Clifford "
                     "circuits against noise.", epilog=EXAMPLES, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--version", action="version", version=f"%(prog)s {VERSION}")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND", parser_class=_Parser)

    run = _command(
        commands, "protect", "protect a circuit with checks", EXAMPLES,
        "Reads a unitary circuit (.stim, or OpenQASM 2/3 .qasm with the qiskit extra; rotations at any angle "
        "from .qasm), "
        "finds checks against the noise, prints them, and writes the protected circuit and a report "
        "when asked. Measured qubits carry the result; a circuit without measurements prepares a "
        "state handed on to a later computation and is judged on the stabilizers of |0...0>.", shows_progress=True)
    run.add_argument("input", metavar="IN", help="the circuit file: .stim or .qasm (e.g. examples/bell_pairs.qasm)")
    run.add_argument("--checks", metavar="auto|K", type=_check_count, default="auto",
                     help="the number of checks, or auto (default): add checks while each is worth its shots, up to "
                          "a tenth of the data qubits (at least 4)")
    run.add_argument("--strategy", choices=sorted(STRATEGIES), default="rerank",
                     help="how each check is picked (default rerank; plain, the engine's own pick, is the fast one)")
    run.add_argument("--state-readout", action="store_true",
                     help="for a circuit without measurements: read its output stabilizers with the readout noise, as "
                          "if measured here (by default the state is handed on and only the ancillas are read)")
    run.add_argument("--output-parities", action="store_true",
                     help="for a measured circuit: add a detector for every parity of the measured outcomes that is "
                          "fixed in the noiseless circuit, and value checks for what they catch beyond them")
    run.add_argument("--noise", type=_noise, help=NOISE_HELP + " (needed unless --device gives it)")
    run.add_argument("--device", metavar="JSON", type=pathlib.Path,
                     help="a device (checkpicker-device/1 JSON, see the README's Devices): the circuit is laid out on "
                          "its coupling map, each check sits on a free qubit coupled to the data it checks, and the "
                          "noise comes from its calibration unless --noise is given (then each check must also pay "
                          "under stim's sample of the whole calibration, and --shots samples that too)")
    run.add_argument("--seed", metavar="S", type=_whole(0), help="makes the result reproducible, e.g. --seed 1")
    run.add_argument("--out", metavar="OUT", type=pathlib.Path,
                     help="write the protected circuit: .stim (with detectors and observables, noiseless) or "
                          ".qasm (OpenQASM 2: gates and final measurements; OpenQASM 3 with a register per check for a "
                          "circuit with rotations), e.g. --out protected.stim")
    run.add_argument("--noisy-out", metavar="OUT", type=pathlib.Path,
                     help="write the protected circuit with the noise as stim instructions (.stim)")
    run.add_argument("--report", metavar="REPORT", type=pathlib.Path,
                     help="write an HTML report (and its plot as a PNG beside it), e.g. --report report.html")
    run.add_argument("--shots", metavar="N", type=_whole(1),
                     help="sample N shots with stim (and the engine) and print the rates; the report samples "
                          "each number of checks with N shots (default 100000 there)")

    estimate = _command(
        commands, "estimate", "sample a circuit that already has checks", EXAMPLES,
        "Samples a .stim circuit that already carries checks (a unitary Clifford part, then "
        "measurements, DETECTORs and OBSERVABLE_INCLUDEs, as `protect --out` writes it) under the "
        "noise, and prints its post-selection rate and post-selected logical error rate.")
    estimate.add_argument("input", metavar="IN", help="the circuit file (.stim)")
    noises = estimate.add_mutually_exclusive_group(required=True)
    noises.add_argument("--noise", type=_noise, help=NOISE_HELP)
    noises.add_argument("--device", metavar="JSON", type=pathlib.Path,
                        help="a device (checkpicker-device/1 JSON) the circuit is laid out on: its whole calibration "
                             "as the noise (each qubit's readout, one-qubit gate and relaxation errors, timed by its "
                             "durations; see Device.noisy_circuit)")
    estimate.add_argument("--shots", metavar="N", type=_whole(1), required=True, help="the number of shots")
    estimate.add_argument("--seed", metavar="S", type=_whole(0), help="makes the sample reproducible")

    sweep = _command(
        commands, "sweep", "protect and sample many circuits, recorded in sinter's CSV format", SWEEP_EXAMPLES,
        "Protects every circuit file with each number of checks under each noise, samples each "
        "protected circuit with stim, and appends a row per task to a CSV file in sinter's format as "
        "it finishes: on every core here, or on a Dask cluster. Run it again with the same --out to "
        "resume: tasks with all their shots on file are skipped, the others topped up.", shows_progress=True)
    sweep.add_argument("--circuits", metavar="DIR_OR_GLOB", required=True,
                       help="a directory (its .stim and .qasm files) or a quoted glob pattern, e.g. 'circuits/*.stim'")
    sweep.add_argument("--noise", type=_noise, action="append", required=True,
                       help=NOISE_HELP + ". Repeat it to sweep several noises")
    sweep.add_argument("--checks", metavar="K,...", type=_check_counts, required=True,
                       help="the numbers of checks, e.g. --checks 0,2,4,6 ('auto': protect decides)")
    sweep.add_argument("--strategy", choices=sorted(STRATEGIES), default=SweepTask.strategy,
                       help=f"how each check is picked (default {SweepTask.strategy}; plain, the engine's own pick, "
                            "is the fast one)")
    sweep.add_argument("--shots", metavar="N", type=_whole(1), required=True, help="the shots of each task")
    sweep.add_argument("--out", metavar="OUT", type=pathlib.Path, required=True,
                       help="the CSV file to append to, e.g. --out stats.csv; failed tasks go to OUT.errors.jsonl")
    sweep.add_argument("--scheduler", metavar="ADDRESS",
                       help="run on the Dask cluster of this scheduler, e.g. tcp://10.0.0.1:8786 (needs the cluster "
                            "extra here, checkpicker on the workers, and best CHECKPICKER_NUM_THREADS=1 there)")
    sweep.add_argument("--seed", metavar="S", type=_whole(0),
                       help="makes the checks and samples reproducible: each task's seed derives from S and the task")

    plot = _command(
        commands, "plot", "plot a sweep's statistics", SWEEP_EXAMPLES,
        "Plots the rows of sweep CSV files with sinter: the post-selected logical "
        "error rate and the post-selection rate against the number of checks, one curve per circuit. "
        "`sinter plot --in stats.csv --x_func m.checks --group_func m.circuit` plots the error rates too.")
    plot.add_argument("stats", metavar="STATS", nargs="+", type=pathlib.Path, help="sweep CSV files")
    plot.add_argument("--out", metavar="OUT", type=pathlib.Path, required=True,
                      help="the image file, e.g. --out stats.png (or .svg, .pdf)")
    return parser


def main(argv: Sequence[str] | None = None) -> int:
    args = build_parser().parse_args(argv)
    try:
        if args.command == "protect":
            _protect(args)
        elif args.command == "sweep":
            _sweep(args)
        elif args.command == "plot":
            from checkpicker.sweeps._plot import plot_stats

            check_output_path(args.out, _image_formats(), what="image",
                              expected="an image format matplotlib writes, e.g. .png, .svg or .pdf")
            plot_stats(args.stats, args.out)
        else:
            _estimate(args)
    except (CircuitFileError, ImportError, OSError, RuntimeError, ValueError) as error:
        print(f"checkpicker: error: {' '.join(_message(error).split())}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("checkpicker: interrupted", file=sys.stderr)
        return 130
    return 0


def _message(error: BaseException) -> str:
    """The error's message, led by the file it is about where the error names one."""
    if isinstance(error, OSError) and error.filename is not None and error.strerror:
        return f"{error.filename}: {error.strerror}"
    return str(error)


def _protect(args: argparse.Namespace) -> None:
    # Every output is checked before the search, which can take minutes.
    if args.out:
        check_output_path(args.out, CIRCUIT_OUTPUTS, what="circuit file", expected=".stim or .qasm")
        if args.out.suffix.lower() != ".stim" and not _installed("qiskit"):
            raise ImportError(f"{args.out}: writing OpenQASM needs Qiskit: pip install 'checkpicker[qiskit]'")
    if args.noisy_out:
        check_output_path(args.noisy_out, (".stim",), what="noisy circuit file")
    if args.report:
        from checkpicker._report import report_paths

        report_paths(args.report)
    circuit = _read_circuit_file(args.input)
    if circuit.has_rotations:
        for option, path in (("--out", args.out), ("--noisy-out", args.noisy_out)):
            if path and path.suffix.lower() == ".stim":
                raise ValueError(f"{path}: stim cannot hold the rotations of {args.input}; write {option} as .qasm "
                                 "(OpenQASM 3)")
        if args.report:
            raise ValueError(f"--report: the report judges the checks with stim, which cannot hold the rotations of "
                             f"{args.input}; use --shots for qiskit-aer's judgement")
    device = None if args.device is None else Device.from_json(args.device)
    if args.noise is None and device is None:
        raise ValueError("protect needs --noise, or a --device whose calibration gives it")
    protection = protect(circuit, args.noise, checks=args.checks, seed=args.seed, progress=not args.quiet,
                         strategy=args.strategy, handed_on=not args.state_readout,
                         output_parities=args.output_parities, target=device)
    print(protection)
    if args.out:
        _write_circuit(protection, args.out)
    if args.noisy_out:
        write_file(args.noisy_out, protection.circuit_text(noisy=True) + "\n", what="noisy circuit file")
    if args.shots:
        # Where the calibration gave the noise, stim samples the whole of it.
        calibrated = device is not None and args.noise is None and device.uniform is None
        print()
        print(protection.estimate(args.shots, seed=args.seed,
                                  device=device if calibrated and not protection.has_rotations else None))
    if args.report:
        from checkpicker._report import write_report

        files = write_report(protection, args.report, shots=args.shots or 100_000, seed=args.seed,
                             title=f"checkpicker: {pathlib.Path(args.input).name}", progress=not args.quiet)
        print(f"report: {files.html} (plot: {files.png})")


def _installed(distribution: str) -> bool:
    try:
        importlib.metadata.version(distribution)
    except importlib.metadata.PackageNotFoundError:
        return False
    return True


def _read_circuit_file(path: str | pathlib.Path) -> Circuit:
    """The circuit of a file `protect` and `sweep` read; one without a gate or a measurement is refused."""
    circuit = read_circuit(path)
    if not circuit.gates and not circuit.measured:
        raise CircuitFileError(path, None, "the circuit has no gate and no measurement: nothing to protect")
    return circuit


def _write_circuit(protection: Protection, path: pathlib.Path) -> None:
    if path.suffix.lower() == ".stim":
        text = protection.circuit_text() + "\n"
    elif protection.has_rotations:
        text = protection.to_qasm()
    else:
        from checkpicker.circuits._qiskit import to_qasm

        text = to_qasm(Circuit(protection.gates, protection.nqubits, measured=protection.measured_qubits))
    write_file(path, text, what="circuit file")


def _estimate(args: argparse.Namespace) -> None:
    from checkpicker.protection._checked import with_noise
    from checkpicker.protection._sampling import sample

    suffix = pathlib.Path(args.input).suffix.lower()
    if suffix != ".stim":
        raise CircuitFileError(args.input, None, f"estimate reads .stim circuits, got {suffix or 'no extension'!r}: "
                                                 "it needs the DETECTORs and OBSERVABLE_INCLUDEs that "
                                                 "`protect --out protected.stim` writes")
    device = None if args.device is None else Device.from_json(args.device)
    circuit = read_stim_text(args.input)
    try:
        noisy = with_noise(circuit, args.noise.models()) if device is None else device.noisy_circuit(
            _without_noise(circuit, args.input))
    except ValueError as error:
        raise CircuitFileError(args.input, None, str(error)) from None
    if noisy.num_detectors == 0 and noisy.num_observables == 0:
        raise CircuitFileError(args.input, None, "the circuit has no DETECTOR and no OBSERVABLE_INCLUDE: nothing to "
                                                 "estimate (`protect --out protected.stim` writes them)")
    rates = sample(noisy, args.shots, args.seed)
    print(f"{args.input}: {noisy.num_detectors} detectors, {noisy.num_observables} observables, {args.shots} shots")
    print(f"post-selection rate:              {rates.post_selection_rate:.6f} ± {rates.post_selection_error:.1e}")
    print(f"post-selected logical error rate: {rates.logical_error_rate:.6e} ± {rates.logical_error_error:.1e}")


def _without_noise(circuit: stim.Circuit, path: str) -> stim.Circuit:
    """The circuit without its noise, which the device's calibration replaces; a warning if it had some."""
    noiseless = circuit.without_noise()
    if noiseless != circuit:
        warnings.warn(f"{path}: its noise is dropped; the device's calibration is the noise", stacklevel=2)
    return noiseless


def _sweep(args: argparse.Namespace) -> None:
    from checkpicker.sweeps._sweep import errors_file, iter_sweep

    check_output_path(args.out, what="statistics file")
    circuits = [(name, _read_circuit_file(path)) for name, path in _circuit_files(args.circuits)]
    tasks = [SweepTask(circuit, noise, checks, strategy=args.strategy, name=name)
             for name, circuit in circuits for noise in args.noise for checks in args.checks]
    with _executor(args.scheduler) as executor:
        results = list(iter_sweep(tasks, shots=args.shots, executor=executor, out=args.out, seed=args.seed,
                                  progress=not args.quiet))
    failed = sum(result.error is not None for result in results)
    sampled = sum(result.shots > 0 for result in results)
    fewer = sum(result.checks_found is not None and isinstance(result.task.checks, int)
                and result.checks_found < result.task.checks for result in results)
    print(f"{len(results)} tasks: {sampled} sampled, {len(results) - sampled - failed} already had {args.shots} "
          f"shots, {failed} failed; statistics in {args.out}")
    if fewer:
        print(f"{fewer} of the sampled tasks found fewer checks than asked (no candidate lowered the energy)")
    if failed:
        raise ValueError(f"{failed} of {len(results)} tasks failed; their errors are in {errors_file(args.out)}")


def _image_formats() -> list[str]:
    from matplotlib.backend_bases import FigureCanvasBase

    return [f".{kind}" for kind in FigureCanvasBase.get_supported_filetypes()]


def _circuit_files(pattern: str) -> list[tuple[str, pathlib.Path]]:
    """(name, path) of each circuit file: a directory's .stim and .qasm files, named by file name, or
    the files a glob pattern matches, named by path."""
    directory = pathlib.Path(pattern)
    if directory.is_dir():
        found = [(path.name, path) for path in sorted(directory.iterdir())
                 if path.suffix.lower() in (".stim", ".qasm") and path.is_file()]
    else:
        found = [(name, pathlib.Path(name)) for name in sorted(glob.glob(pattern, recursive=True))]
    if not found:
        raise ValueError(f"no circuit files in {pattern!r}")
    return found


@contextlib.contextmanager
def _executor(scheduler: str | None) -> Iterator[concurrent.futures.Executor | None]:
    """The Dask cluster's executor when a scheduler is given; None (the sweep's process pool) otherwise."""
    if scheduler is None:
        yield None
        return
    try:
        import distributed
    except ImportError:
        raise ImportError("--scheduler needs Dask: pip install 'checkpicker[cluster]'") from None
    with distributed.Client(scheduler) as client:  # type: ignore[no-untyped-call]
        yield client.get_executor()


if __name__ == "__main__":
    sys.exit(main())
