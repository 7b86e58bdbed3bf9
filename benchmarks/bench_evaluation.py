"""Scoring check candidates: our evaluator next to stim and to a minimal-work reference.

Run against a build (only `_internal_r` is needed), on one thread and on two:

    CHECKPICKER_NUM_THREADS=1 PYTHONPATH=build/<dir> python3 benchmarks/bench_evaluation.py
    CHECKPICKER_NUM_THREADS=2 PYTHONPATH=build/<dir> python3 benchmarks/bench_evaluation.py

Each row is a mirror circuit U U† (random Cliffords over the seven gate kinds) with every data qubit
measured, uniform depolarizing noise after every CNOT and CZ, one check candidate of a support on
the wires of two qubits, and one idle ancilla for it.
- gamma: `evaluate(vec)` with `PyMetric.gamma()` (trial circuit, cumulants, noise expansion, flip
  masks, sum) next to stim's `detector_error_model()` of the same trial circuit with the same noise
  written as stim errors, and next to gamma_reference.cc (one single-thread backward sweep over the
  trial circuit with the observables as bit columns, built here with the system's C++ compiler): all
  three give gamma (checked to agree).
- sampling: `evaluate(vec)` with `PyMetric.logical_error_rate(nshots)` next to stim's detector
  sampler of that circuit, its compilation timed apart from `sample(nshots)`.
- search: one `find_good_checks()` with `PyMetric.gamma()` (up to nine candidates scored).
Times are the best of --repeats runs (one run of sampling and search for rows above 5,000 gates);
ratios are ours / theirs, so below 1 means we are faster.

With --memory, the memory of the same jobs on a 100,000-gate row instead: each job runs in a
process of its own after the same setup (picker, trial circuit, stim circuit), whose peak resident
size is then reset (Linux's clear_refs), so that what the job adds to the resident size at its peak
shows apart from the setup's.
"""

import argparse
import ctypes
import gc
import math
import os
import random
import subprocess
import sys
import tempfile
import time

import stim

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import stim_oracle as oracle  # noqa: E402
from _internal_r import CheckPicker, NoiseModel, PyMetric  # noqa: E402

ROWS = [(20, 200), (50, 2_000), (100, 5_000), (200, 20_000)]
MEMORY_ROW = (200, 100_000)


def timed(job, repeats):
    """(best wall-clock seconds, result of the last run)."""
    best, result = float("inf"), None
    for _ in range(repeats):
        start = time.perf_counter()
        result = job()
        best = min(best, time.perf_counter() - start)
    return best, result


KINDS = {"CNOT": 0, "CZ": 1, "H": 2, "S": 3, "Sd": 4, "SqrtX": 5, "SqrtXd": 6}


def load_reference(directory):
    """gamma_reference.cc, compiled for this machine."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gamma_reference.cc")
    library = os.path.join(directory, "gamma_reference.so")
    subprocess.run(["c++", "-O3", "-march=native", "-std=c++20", "-shared", "-fPIC", source, "-o", library],
                   check=True)
    function = ctypes.CDLL(library).reference_log_gamma
    function.restype = ctypes.c_double
    return function


def reference_job(function, circuit, nqubits, checks, logicals, proba):
    """A call of the reference on the circuit with Z-type observables (qubit lists), checks first."""
    def array(kind, values):
        return (kind * max(1, len(values)))(*values)

    observables = list(checks) + list(logicals)
    offsets = [0]
    for qubits in observables:
        offsets.append(offsets[-1] + len(qubits))
    args = (ctypes.c_int64(nqubits), ctypes.c_int64(len(circuit)),
            array(ctypes.c_int32, [KINDS[name] for name, _ in circuit]),
            array(ctypes.c_int64, [qubits[0] for _, qubits in circuit]),
            array(ctypes.c_int64, [qubits[-1] for _, qubits in circuit]),
            ctypes.c_int64(len(observables)), ctypes.c_int64(len(checks)), array(ctypes.c_int64, offsets),
            array(ctypes.c_int64, [q for qubits in observables for q in qubits]),
            ctypes.c_double(-0.25 * math.log(1 - proba / 3)))
    return lambda: function(*args)


def row_setup(rng, ndata, ngates):
    """A picker on a mirror circuit with its support set, and the coordinates of one generator."""
    half = oracle.random_circuit(rng, ndata, ngates // 2)
    circuit = half + oracle.inverse(half)
    picker = CheckPicker(circuit, ndata + 1, list(range(ndata)), None, None, None)
    while True:
        wires = [wire for q in rng.sample(range(ndata), 2) for wire in picker.get_wires(q)]
        picker.set_support(wires, [1, 2, 3], seed=1)
        if picker.get_dimension():
            return circuit, picker, [True] + [False] * (picker.get_dimension() - 1)


def trial_setup(rng, ndata, ngates, proba):
    """A row's picker and generator, its trial circuit and that circuit with its noise as a stim circuit."""
    circuit, picker, vec = row_setup(rng, ndata, ngates)
    nqubits, ancilla = ndata + 1, ndata
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(proba)], PyMetric.gamma(), ancilla)
    trial = picker.commit_check_bv(vec)
    trial_circuit = trial.get_circuit()
    errors = oracle.uniform_depolarizing_errors(trial_circuit, proba)
    noisy = oracle.noisy_circuit(trial_circuit, nqubits, errors, [(ancilla, trial.get_virtual_zs()[-1])],
                                 measured=list(range(ndata)))
    return circuit, picker, vec, trial, trial_circuit, errors, noisy


MEMORY_JOBS = {
    "gamma": lambda picker, vec, noisy, args: picker.evaluate(vec),
    "stim DEM": lambda picker, vec, noisy, args: noisy.detector_error_model(),
    "ler eval": lambda picker, vec, noisy, args: picker.evaluate(vec),
    "stim sampler": lambda picker, vec, noisy, args: noisy.compile_detector_sampler().sample(
        args.nshots, separate_observables=True),
}


def resident_kib(field):
    """VmRSS or VmHWM (the peak) of this process, in KiB."""
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field + ":"))


def run_memory_job(args):
    """One job of --memory, in this process: prints the resident size before it and at its peak, in KiB."""
    ndata, ngates = MEMORY_ROW
    _, picker, vec, _, _, _, noisy = trial_setup(random.Random(args.seed), ndata, ngates, args.proba)
    if args.memory_job == "ler eval":
        picker.set_evaluation_data([NoiseModel.uniform_depolarizing(args.proba)],
                                   PyMetric.logical_error_rate(args.nshots), ndata)
    gc.collect()
    with open("/proc/self/clear_refs", "w") as clear_refs:
        clear_refs.write("5")  # the peak restarts from the current resident size
    before = resident_kib("VmRSS")
    MEMORY_JOBS[args.memory_job](picker, vec, noisy, args)
    print(before, resident_kib("VmHWM"))


def memory_table(args):
    ndata, ngates = MEMORY_ROW
    print(f"resident memory, {ndata + 1} qubits, {ngates} gates, uniform depolarizing {args.proba}, "
          f"{args.nshots} shots, threads: {os.environ.get('CHECKPICKER_NUM_THREADS', 'all')}")
    for job in MEMORY_JOBS:
        command = [sys.executable, os.path.abspath(__file__), "--memory-job", job, "--seed", str(args.seed),
                   "--proba", str(args.proba), "--nshots", str(args.nshots)]
        output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        before, peak = (int(value) / 1024 for value in output.split()[-2:])
        print(f"{job:>14}: {peak - before:8.1f} MiB added at the peak ({before:.1f} MiB after the setup)", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--proba", type=float, default=0.001)
    parser.add_argument("--nshots", type=int, default=100_000)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-gates", type=int, default=max(g for _, g in ROWS))
    parser.add_argument("--memory", action="store_true", help="the memory of each job instead of its time")
    parser.add_argument("--memory-job", choices=list(MEMORY_JOBS), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.memory_job:
        return run_memory_job(args)
    if args.memory:
        return memory_table(args)
    threads = os.environ.get("CHECKPICKER_NUM_THREADS", "all")
    print(f"uniform depolarizing {args.proba}, {args.nshots} shots, stim {stim.__version__}, "
          f"{os.cpu_count()} processors, threads: {threads}")
    header = (f"{'qubits':>6}{'gates':>7}{'errors':>8} | {'gamma':>8}{'stim DEM':>9}{'ratio':>7}"
              f"{'reference':>10}{'ratio':>7} | "
              f"{'ler eval':>9}{'compile':>8}{'sample':>8}{'ratio':>7}{'ours sh/s':>10}{'stim sh/s':>10} | "
              f"{'search':>7}{'us/gate':>8}")
    print(header)
    print("-" * len(header))
    rng = random.Random(args.seed)
    scratch = tempfile.TemporaryDirectory()
    reference = load_reference(scratch.name)
    for ndata, ngates in ROWS:
        if ngates > args.max_gates:
            continue
        repeats = args.repeats if ngates <= 5_000 else 1
        circuit, picker, vec, trial, trial_circuit, errors, noisy = trial_setup(rng, ndata, ngates, args.proba)
        nqubits, ancilla = ndata + 1, ndata
        noise = [NoiseModel.uniform_depolarizing(args.proba)]

        ours_gamma_s, ours_gamma = timed(lambda: picker.evaluate(vec), args.repeats)
        stim_dem_s, _ = timed(noisy.detector_error_model, args.repeats)
        stim_gamma = oracle.gamma(noisy)
        checks = [[ancilla] + list(trial.get_virtual_zs()[-1])]
        reference_call = reference_job(reference, trial_circuit, nqubits, checks, [[q] for q in range(ndata)],
                                       args.proba)
        reference_s, reference_log_gamma = timed(reference_call, args.repeats)
        for name, value in (("stim", stim_gamma), ("the reference", math.exp(reference_log_gamma))):
            if abs(ours_gamma / value - 1) > 1e-9:
                raise SystemExit(f"gamma disagrees with {name} on {ndata} qubits, {ngates} gates: "
                                 f"{ours_gamma} vs {value}")

        picker.set_evaluation_data(noise, PyMetric.logical_error_rate(args.nshots), ancilla)
        ours_ler_s, _ = timed(lambda: picker.evaluate(vec), repeats)
        compile_s, sampler = timed(noisy.compile_detector_sampler, repeats)
        sample_s, _ = timed(lambda: sampler.sample(args.nshots, separate_observables=True), repeats)

        picker.set_evaluation_data(noise, PyMetric.gamma(), ancilla)
        search_s, found = timed(picker.find_good_checks, repeats)
        if found is None:
            raise SystemExit("the search committed nothing")

        print(f"{nqubits:>6}{len(trial_circuit):>7}{len(errors):>8} | "
              f"{ours_gamma_s:>8.4f}{stim_dem_s:>9.4f}{ours_gamma_s / stim_dem_s:>7.2f}"
              f"{reference_s:>10.5f}{ours_gamma_s / reference_s:>7.1f} | "
              f"{ours_ler_s:>9.4f}{compile_s:>8.4f}{sample_s:>8.4f}{ours_ler_s / sample_s:>7.2f}"
              f"{args.nshots / ours_ler_s:>10.3g}{args.nshots / sample_s:>10.3g} | "
              f"{search_s:>7.3f}{1e6 * search_s / len(circuit):>8.1f}", flush=True)


if __name__ == "__main__":
    main()
