"""A device's whole calibration written into a stim circuit, judged by qiskit-aer under its own model
of the same calibration, with the device's waits relaxed on Qiskit's own schedule; and a search on
the device keeping a check only where stim finds it pays under that calibration."""

import numpy as np
import pytest

pytest.importorskip("qiskit_aer")
import stim  # noqa: E402
from aer_device import device_noise_model, with_waits_relaxed  # noqa: E402
from chains import laid_out_chain  # noqa: E402
from qiskit import transpile  # noqa: E402
from qiskit.providers.fake_provider import GenericBackendV2  # noqa: E402
from qiskit.transpiler import CouplingMap, InstructionProperties  # noqa: E402
from qiskit_aer.primitives import SamplerV2  # noqa: E402

from checkpicker import Circuit, Device, Noise, protect  # noqa: E402
from checkpicker.devices import Edge, QubitCalibration  # noqa: E402


def one_way_backend():
    """A 19-qubit heavy-hex device with its CX in one direction per pair."""
    return GenericBackendV2(num_qubits=19, coupling_map=CouplingMap.from_heavy_hex(3, bidirectional=False), seed=5)


@pytest.fixture(scope="module")
def slow_backend():
    """`one_way_backend` with its gates slowed tenfold and its one-qubit gates erring 50 times more,
    so that relaxation in the waits and the one-qubit gates around a reversed CX weigh as much as the
    two-qubit gates' own errors."""
    backend = one_way_backend()
    target = backend.target
    for name in ("cx", "sx", "x"):
        for qubits, properties in target[name].items():
            error = properties.error * (50 if name != "cx" else 1)
            target.update_instruction_properties(name, qubits, InstructionProperties(10 * properties.duration, error))
    return backend


def aer_rates(protection, checks, backend, data, shots):
    """aer's post-selection rate and logical error rate (a kept shot whose GHZ outcomes differ)."""
    ancillas = [check.ancilla for check in protection.checks[:checks]]
    physical = transpile(protection.to_qiskit(checks), target=backend.target, optimization_level=0,
                         initial_layout=list(range(backend.num_qubits)), routing_method="none")
    sampler = SamplerV2(seed=11, options={"backend_options": {
        "method": "stabilizer", "noise_model": device_noise_model(backend, [*data, *ancillas])}})
    result = sampler.run([with_waits_relaxed(physical, backend.target)], shots=shots).result()
    kept = protection.postselect(result, checks=checks)
    bits = result[0].data["meas"].to_bool_array(order="little")[kept.kept_shots]
    flipped = bits.any(axis=1) & ~bits.all(axis=1)
    return kept.post_selection_rate, float(np.mean(flipped)), len(bits)


def test_stim_under_the_device_noise_agrees_with_aer(slow_backend):
    circuit = laid_out_chain(slow_backend, 6)
    device = Device.from_target(slow_backend)
    protection = protect(circuit, device.noise(), checks=2, target=slow_backend, seed=4, strategy="plain")
    assert len(protection.checks) == 2, protection.stop_reason
    directions = {edge.qubits for edge in device.edges}
    assert any(tuple(q) not in directions for name, q in circuit.gates if name == "CNOT"), "no reversed CX"
    shots = 40_000
    estimate = protection.estimate(shots, seed=3, device=device)
    for checks, stim_rates in ((0, estimate.unprotected), (2, estimate.protected)):
        psr, ler, kept = aer_rates(protection, checks, slow_backend, circuit.measured, shots)
        psr_sigma = np.hypot(stim_rates.post_selection_error, np.sqrt(psr * (1 - psr) / shots))
        ler_sigma = np.hypot(stim_rates.logical_error_error, np.sqrt(ler * (1 - ler) / kept))
        assert abs(stim_rates.post_selection_rate - psr) <= 5 * psr_sigma + 1e-12, (checks, stim_rates, psr)
        assert abs(stim_rates.logical_error_rate - ler) <= 5 * ler_sigma, (checks, stim_rates, ler)
    # The slowed device's waits and one-qubit gates matter: the engine's noise, which leaves the
    # latter out and times the former its own way, is far from both.
    assert abs(estimate.ours_unprotected.logical_error_rate - estimate.unprotected.logical_error_rate) > 0.02


def test_every_check_kept_on_a_calibrated_device_lowers_stims_logical_error_rate():
    backend = one_way_backend()
    device = Device.from_target(backend)
    protection = protect(laid_out_chain(backend, 6), checks=3, target=backend, seed=4, strategy="plain")
    assert protection.checks
    rates = [device.noisy_circuit(protection.noisy_circuit(k).without_noise()).compile_detector_sampler(seed=k)
             .sample(1_000_000, separate_observables=True) for k in range(len(protection.checks) + 1)]
    errors = [np.mean(observables.any(axis=1)[~detectors.any(axis=1)]) for detectors, observables in rates]
    assert all(after < before for before, after in zip(errors, errors[1:], strict=False)), errors


def test_a_check_the_engine_keeps_is_dropped_where_the_device_says_it_does_not_pay():
    # Every gate onto a free qubit a hundred times slower: the engine's idling, timed by the median
    # gate, misses that the whole state waits through each check's gadget.
    backend = one_way_backend()
    circuit = laid_out_chain(backend, 6)
    for qubits, properties in backend.target["cx"].items():
        if not set(qubits) <= set(circuit.measured):
            backend.target.update_instruction_properties("cx", qubits, InstructionProperties(
                100 * properties.duration, properties.error))
    calibrated = protect(circuit, checks=2, target=backend, seed=4, strategy="plain")
    assert not calibrated.checks
    assert "does not lower the logical error rate under the device's calibration" in calibrated.stop_reason
    engine_only = protect(circuit, Device.from_target(backend).noise(), checks=2, target=backend, seed=4,
                          strategy="plain")
    assert engine_only.checks


CALIBRATION = [QubitCalibration(r, 2e-3, 5e-5, 4e-5, 5e-8, 1e-6) for r in (0.01, 0.03, 0.02)]
SMALL_DEVICE = Device(3, "cx", [Edge((0, 1), 0.01, 5e-7), Edge((2, 1), 0.02, 6e-7)], CALIBRATION)


@pytest.mark.parametrize("text", [
    "H 0\nS 1\nCX 0 1 1 2\nCZ 2 1\nMPP X0*X1*X2 Z0*Z1\nM 0 1 2\nDETECTOR rec[-1] rec[-2]\n"
    "OBSERVABLE_INCLUDE(0) rec[-4]",
    "R 0 1 2\nREPEAT 3 {\n  H 0\n  CX 0 1\n  TICK\n}\nM(0.1) 0\nMX 1 2",
])
def test_the_noise_leaves_the_circuit_as_it_was(text):
    circuit = stim.Circuit(text)
    noisy = SMALL_DEVICE.noisy_circuit(circuit)
    assert noisy.without_noise() == circuit.flattened().without_noise()
    assert noisy.num_measurements == circuit.num_measurements
    assert noisy != noisy.without_noise()


def test_each_qubit_reads_with_its_own_readout_error():
    circuit = stim.Circuit("M 0 1 2")
    flips = SMALL_DEVICE.noisy_circuit(circuit).compile_sampler(seed=1).sample(200_000).mean(axis=0)
    np.testing.assert_allclose(flips, [q.readout_error for q in CALIBRATION], atol=0.002)


@pytest.mark.parametrize(("device", "circuit", "error", "message"), [
    (SMALL_DEVICE, stim.Circuit("CX 0 2"), ValueError, "acts on qubits 0 and 2, which share no edge of the device"),
    (SMALL_DEVICE, stim.Circuit("H 3"), ValueError, "acts on qubit 3, which the device's 3 qubits do not have"),
    (SMALL_DEVICE, "H 0", TypeError, "noisy_circuit takes a stim.Circuit, got str"),
    (Device(2, "cx", [Edge((0, 1), None, None)], [QubitCalibration(None)] * 2, uniform=Noise(depolarizing=1e-3)),
     stim.Circuit("CX 0 1"), ValueError, "the device was made with uniform noise"),
])
def test_bad_inputs_are_refused_in_one_line(device, circuit, error, message):
    with pytest.raises(error, match=message) as raised:
        device.noisy_circuit(circuit)
    assert "\n" not in str(raised.value)


def test_an_estimate_on_a_device_refuses_rotations():
    protection = protect(Circuit([("H", [0]), ("CNOT", [0, 1]), ("RZ", [1], 0.3)], 3, measured=[0, 1]),
                         Noise(depolarizing=1e-2), checks=1, seed=1)
    with pytest.raises(ValueError, match="stim cannot hold the rotations"):
        protection.estimate(100, device=SMALL_DEVICE)


def test_the_command_line_samples_a_circuit_under_the_devices_calibration(capsys, tmp_path):
    from command_line import run

    from checkpicker.circuits import to_stim
    from checkpicker.devices import write_device
    from checkpicker.protection._sampling import sample

    backend = one_way_backend()
    device_file, source, out = tmp_path / "device.json", tmp_path / "ghz.stim", tmp_path / "p.stim"
    device = write_device(backend, device_file)
    source.write_text(str(to_stim(laid_out_chain(backend, 6))))
    status, printed, error = run(capsys, "protect", str(source), "--device", str(device_file), "--checks", "2",
                                 "--strategy", "plain", "--seed", "4", "--out", str(out), "--shots", "1000", "--quiet")
    assert status == 0 and "stim under the device's calibration" in printed, error
    status, printed, error = run(capsys, "estimate", str(out), "--device", str(device_file), "--shots", "200000",
                                 "--seed", "1")
    assert status == 0, error
    expected = sample(device.noisy_circuit(stim.Circuit.from_file(out)), 200_000, seed=2)
    rate = float(printed.split("post-selected logical error rate:")[1].split()[0])
    assert abs(rate - expected.logical_error_rate) < 5 * np.sqrt(2) * expected.logical_error_error
    for both_or_neither in (["--device", str(device_file), "--noise", "depolarizing=1e-3"], []):
        status, _, error = run(capsys, "estimate", str(out), "--shots", "10", *both_or_neither)
        assert status == 2 and ("not allowed with" in error or "one of the arguments" in error), error
