"""The observables protect() writes are fixed in the noiseless circuit, so that stim's detector error
model and sinter take every circuit it writes; where some measured outcome is random they are the
fixed parities of measured outcomes that no detector checks, the file's header says so, and our
sampler counts the logical errors sinter counts."""

import math
import pathlib
import random

import numpy as np
import pytest
import stim
from stim_oracle import f2_rank, inverse, random_circuit, random_outcome_count

import checkpicker
from checkpicker import Noise, protect
from checkpicker.protection._checked import with_noise

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
NOISE = Noise(depolarizing=2e-3, readout=1e-2)
GHZ = stim.Circuit("H 0\nCX 0 1 1 2 2 3 3 4 4 5\nM 0 1 2 3 4 5")


def bell_pairs():
    pytest.importorskip("qiskit")
    return checkpicker.to_stim(checkpicker.from_qasm((EXAMPLES / "bell_pairs.qasm").read_text()))


def deterministic_outcomes():
    """U then U-dagger on five qubits, measured: every outcome is fixed (0)."""
    half = random_circuit(random.Random(3), 5, 20)
    return checkpicker.to_stim(half + inverse(half), measured=range(5))


def some_measured():
    rng = random.Random(8)
    return checkpicker.to_stim([("H", [q]) for q in range(5)] + random_circuit(rng, 5, 25), measured=[0, 2, 3])


def records(circuit, name):
    """The absolute measurement records of each instruction `name` (DETECTOR, OBSERVABLE_INCLUDE), as
    sets, in order (observables by index)."""
    found, measured = {}, 0
    for instruction in circuit.flattened():
        if instruction.name in ("M", "MPP"):
            measured += sum(not target.is_combiner for target in instruction.targets_copy())
        elif instruction.name == name:
            key = int(instruction.gate_args_copy()[0]) if name == "OBSERVABLE_INCLUDE" else len(found)
            found[key] = found.get(key, set()) ^ {measured + target.value for target in instruction.targets_copy()}
    return [found[key] for key in sorted(found)]



CASES = {
    "bell pairs": (bell_pairs, {}),
    "bell pairs, output parities": (bell_pairs, {"output_parities": True}),
    "ghz": (lambda: GHZ, {}),
    "deterministic outcomes": (deterministic_outcomes, {}),
    "some qubits measured": (some_measured, {}),
}


@pytest.mark.parametrize("name", CASES)
def test_the_observables_are_a_basis_of_the_fixed_parities_no_detector_checks(name):
    make, options = CASES[name]
    circuit = make()
    protection = protect(circuit, NOISE, checks=2, seed=1, strategy="plain", **options)
    written = protection.circuit
    # stim refuses a random detector or observable; sinter needs this model.
    written.detector_error_model()
    protection.noisy_circuit().detector_error_model()
    protection.noisy_circuit(0).detector_error_model()

    measured = checkpicker.from_stim(circuit).measured
    read = len(protection.measured_qubits)
    data_record = {qubit: written.num_measurements - read + index
                   for index, qubit in enumerate(protection.measured_qubits)}
    observables = records(written, "OBSERVABLE_INCLUDE")
    parity_detectors = records(written, "DETECTOR")[len(protection.checks):]
    assert all(row <= {data_record[q] for q in measured} for row in observables + parity_detectors)
    fixed = len(measured) - random_outcome_count(circuit)
    if fixed == len(measured):
        # Every outcome is fixed: one observable per measured qubit, in order, as always.
        assert protection.observable_parities is None
        assert observables == [{data_record[q]} for q in measured]
    else:
        # Each observable is fixed (stim built the model), and with the parity detectors they span
        # every fixed parity, none twice.
        assert len(observables) + len(parity_detectors) == fixed
        assert f2_rank(observables + parity_detectors) == fixed
        assert observables == [{data_record[q] for q in parity} for parity in protection.observable_parities]
    assert bool(parity_detectors) == options.get("output_parities", False)


@pytest.mark.parametrize("name", ["bell pairs", "deterministic outcomes", "bell pairs, output parities"])
def test_the_written_text_reads_back_as_the_circuit_after_a_header_naming_its_observables(name):
    make, options = CASES[name]
    circuit = make()
    protection = protect(circuit, NOISE, checks=2, seed=1, strategy="plain", **options)
    measured = checkpicker.from_stim(circuit).measured
    for noisy, circuit in ((False, protection.circuit), (True, protection.noisy_circuit())):
        text = protection.circuit_text(noisy=noisy)
        assert stim.Circuit(text) == circuit
        header = [line for line in text.splitlines() if line.startswith("#")]
        assert text.splitlines()[:len(header)] == header
        assert any(line.startswith("# Observables:") for line in header)
        named = [line.split(" = ")[1] for line in header if line.startswith("# L")]
        if protection.observable_parities is None:
            assert named == []
            assert header[-1].endswith(", ".join(f"L{index} = qubit {qubit}" for index, qubit
                                                 in enumerate(measured)) + ".")
        else:
            assert named == [f"parity of qubits {' '.join(map(str, parity))}"
                             for parity in protection.observable_parities]
            assert ("every fixed parity has a detector" in text) == (not protection.observable_parities)


def within(a, a_error, b, b_error, sigmas=5):
    return abs(a - b) <= sigmas * math.hypot(a_error, b_error) + 1e-12


def test_sinter_collects_the_protected_bell_pairs_read_back_from_their_files(tmp_path):
    """The files `--out` and `--noisy-out` write, read back: stim builds their models, the estimate
    command's noise on the first gives the second, and sinter, post-selecting on every detector with
    a decoder that predicts no flip, counts the rates our `Estimate` gives."""
    sinter = pytest.importorskip("sinter")
    noise = Noise(depolarizing=5e-3, readout=2e-2)
    protection = protect(bell_pairs(), noise, checks=2, seed=1, strategy="plain")
    assert protection.observable_parities  # the pairs' outcomes are random
    out, noisy_out = tmp_path / "p.stim", tmp_path / "noisy.stim"
    out.write_text(protection.circuit_text() + "\n", encoding="utf-8")
    noisy_out.write_text(protection.circuit_text(noisy=True) + "\n", encoding="utf-8")
    read = stim.Circuit.from_file(out)
    read.detector_error_model()
    noisy = stim.Circuit.from_file(noisy_out)
    assert noisy == with_noise(read, protection.noise_models)

    shots = 200_000
    estimate = protection.estimate(shots, seed=3)
    unprotected = protection.noisy_circuit(0)
    tasks = [sinter.Task(circuit=circuit, json_metadata={"checks": checks},
                         postselection_mask=np.packbits(np.ones(circuit.num_detectors, dtype=bool), bitorder="little"))
             for circuit, checks in ((noisy, len(protection.checks)), (unprotected, 0))]
    stats = {stat.json_metadata["checks"]: stat
             for stat in sinter.collect(num_workers=1, tasks=tasks, max_shots=shots, decoders=["vacuous"])}
    for checks, ours, stims in ((len(protection.checks), estimate.ours_protected, estimate.protected),
                                (0, estimate.ours_unprotected, estimate.unprotected)):
        stat = stats[checks]
        assert stat.shots == shots and stat.errors > 0
        kept = stat.shots - stat.discards
        rates = checkpicker.Rates(stat.shots, kept, stat.errors)
        for other in (ours, stims):
            assert within(rates.post_selection_rate, rates.post_selection_error, other.post_selection_rate,
                          other.post_selection_error)
            assert within(rates.logical_error_rate, rates.logical_error_error, other.logical_error_rate,
                          other.logical_error_error)
    assert stats[0].discards == 0 < stats[len(protection.checks)].discards


def test_a_circuit_with_a_random_observable_is_refused():
    noisy = stim.Circuit("H 0\nCX 0 1\nX_ERROR(0.1) 0 1\nM 0 1\nOBSERVABLE_INCLUDE(0) rec[-2]")
    with pytest.raises(ValueError, match="random in the noiseless circuit"):
        checkpicker.protection._sampling.sample(noisy, 100, seed=1)
    fixed = noisy.copy()
    fixed.append("OBSERVABLE_INCLUDE", [stim.target_rec(-1)], 0)
    assert checkpicker.protection._sampling.sample(fixed, 10_000, seed=1).logical_errors > 0
