"""Protecting circuits with rotations, judged by Qiskit's statevector and qiskit-aer."""

import math
import random
from collections import Counter

import numpy as np
import pytest
import stim

qiskit = pytest.importorskip("qiskit")
from qiskit.quantum_info import Pauli, Statevector  # noqa: E402

import checkpicker  # noqa: E402
from checkpicker import Circuit, Noise, protect  # noqa: E402

CLIFFORD_NAMES = ["H", "S", "Sd", "SqrtX", "SqrtXd"]
ROTATION_NAMES = ["RX", "RY", "RZ", "RXX", "RYY", "RZZ", "RZX"]
NOISE = Noise(depolarizing=5e-3, readout=5e-3)


def random_circuit(rng: random.Random, nqubits: int, ngates: int, measured: bool) -> Circuit:
    gates: list = []
    for _ in range(ngates):
        kind = rng.random()
        if kind < 0.3:
            a, b = rng.sample(range(nqubits), 2)
            gates.append((rng.choice(["CNOT", "CZ"]), [a, b]))
        elif kind < 0.55:
            gates.append((rng.choice(CLIFFORD_NAMES), [rng.randrange(nqubits)]))
        else:
            name = rng.choice(ROTATION_NAMES)
            qubits = rng.sample(range(nqubits), len(name) - 1)
            gates.append((name, qubits, rng.uniform(-math.pi, math.pi)))
    return Circuit(gates, nqubits, measured=list(range(nqubits)) if measured else None)


def unitary_part(circuit: qiskit.QuantumCircuit) -> qiskit.QuantumCircuit:
    return circuit.remove_final_measurements(inplace=False)


def check_parity(protection: checkpicker.Protection, check: checkpicker.Check) -> Pauli:
    """Z on the check's ancilla and on each of its virtual Zs, as a Qiskit Pauli."""
    letters = ["I"] * protection.nqubits
    for qubit in {check.ancilla, *check.virtual_zs}:
        letters[qubit] = "Z"
    return Pauli("".join(reversed(letters)))


CASES = [(seed, nqubits, measured) for seed, nqubits in [(1, 3), (2, 5), (3, 8), (4, 12)] for measured in (True, False)]


@pytest.mark.parametrize(("seed", "nqubits", "measured"), CASES)
def test_noiseless_checks_read_zero_and_leave_the_output_alone(seed, nqubits, measured):
    """Every check reads 0 with certainty in the real circuit, rotations and all, and the data
    qubits come out as they would without the checks."""
    rng = random.Random(seed)
    circuit = random_circuit(rng, nqubits, 6 * nqubits, measured)
    assert circuit.has_rotations
    protection = protect(circuit, NOISE, checks=3, seed=seed, strategy="plain")
    assert protection.checks, protection.stop_reason
    protected = Statevector(unitary_part(protection.to_qiskit()))
    for check in protection.checks:
        assert protected.expectation_value(check_parity(protection, check)).real == pytest.approx(1, abs=1e-9)
    data = list(range(nqubits))
    unprotected = Statevector(unitary_part(protection.to_qiskit(checks=0)))
    expected = unprotected.probabilities_dict(qargs=data)
    got = protected.probabilities_dict(qargs=data)
    distance = sum(abs(got.get(key, 0) - expected.get(key, 0)) for key in set(got) | set(expected)) / 2
    assert distance < 1e-9
    if not measured:  # a state handed on comes out whole, the ancillas back in |0> apart from it
        assert abs(protected.inner(unprotected)) == pytest.approx(1, abs=1e-9)


def test_the_default_strategy_keeps_checks_rotation_safe():
    rng = random.Random(11)
    circuit = random_circuit(rng, 5, 30, measured=True)
    protection = protect(circuit, NOISE, checks=2, seed=3, starts=1)
    protected = Statevector(unitary_part(protection.to_qiskit()))
    for check in protection.checks:
        assert protected.expectation_value(check_parity(protection, check)).real == pytest.approx(1, abs=1e-9)


def test_stim_forms_are_refused_for_rotations():
    circuit = Circuit([("H", [0]), ("RZ", [0], 0.3), ("CNOT", [0, 1])], 2, measured=[0, 1])
    protection = protect(circuit, NOISE, checks=1, seed=1, strategy="plain")
    for method in (lambda: protection.circuit, protection.circuit_text, protection.noisy_circuit):
        with pytest.raises(ValueError, match="stim cannot hold the rotations"):
            method()
    assert any(gate[0] == "RZ" for gate in protection.gates)


def test_postselect_of_stim_records_keeps_what_stim_detectors_keep():
    circuit = stim.Circuit("H 0\nCX 0 1 1 2 2 3\nS 3\nCZ 3 0\nM 0 1 2 3")
    protection = protect(circuit, Noise(depolarizing=2e-2, readout=2e-2), checks=2, seed=5, strategy="plain")
    noisy = protection.noisy_circuit()
    record = noisy.compile_sampler(seed=9).sample(20_000)
    detectors, _ = noisy.compile_m2d_converter().convert(measurements=record, separate_observables=True)
    kept_rows = ~detectors.any(axis=1)
    result = protection.postselect(record)
    assert (result.shots, result.kept) == (20_000, int(kept_rows.sum()))
    # stim reads the measured data qubits first, in order, then the ancillas
    first = noisy.num_measurements - 4 - len(protection.checks)
    expected = Counter("".join(str(int(bit)) for bit in row[::-1]) for row in record[kept_rows][:, first:first + 4])
    assert result.counts == dict(expected)


def test_postselect_takes_qiskit_counts_and_sampler_results_alike():
    from qiskit_aer.primitives import SamplerV2

    rng = random.Random(21)
    circuit = random_circuit(rng, 4, 20, measured=True)
    protection = protect(circuit, NOISE, checks=2, seed=2, strategy="plain")
    protected = protection.to_qiskit()
    result = SamplerV2(seed=4).run([protected], shots=4000).result()
    from_sampler = protection.postselect(result)
    joined = Counter()
    data = result[0].data
    names = [register.name for register in protected.cregs]
    arrays = [getattr(data, name).to_bool_array(order="little") for name in names]
    for shot in range(4000):
        joined[" ".join("".join(str(int(b)) for b in array[shot][::-1]) for array in reversed(arrays))] += 1
    from_counts = protection.postselect(dict(joined))
    assert from_sampler == from_counts
    # Noiseless, every shot is kept and the outcomes follow the circuit's own distribution.
    assert from_sampler.kept == 4000
    ideal = Statevector(unitary_part(protection.to_qiskit(checks=0))).probabilities_dict(qargs=[0, 1, 2, 3])
    fidelity = qiskit.quantum_info.hellinger_fidelity(from_sampler.counts, ideal)
    assert fidelity > 0.99


@pytest.mark.parametrize("bad", [{"0 1": 5}, {"01x10": 1}, {"0 0 0000": -1}, np.zeros((3, 2)), "0101"])
def test_postselect_refuses_what_is_no_result_of_the_circuit(bad):
    circuit = Circuit([("H", [0]), ("RZ", [0], 0.3), ("CNOT", [0, 1]), ("RZZ", [1, 2], 0.4), ("CNOT", [2, 3])], 4,
                      measured=[0, 1, 2, 3])
    protection = protect(circuit, NOISE, checks=2, seed=1, strategy="plain")
    with pytest.raises((ValueError, TypeError)):
        protection.postselect(bad)


def test_aer_judges_the_post_selection_rate_the_engine_predicts():
    """Checks see an error the same whichever branch of a twirled rotation it takes, so qiskit-aer's
    exact post-selection rate, under the engine's own noise, matches the engine's sampler."""
    pytest.importorskip("qiskit_aer")
    rng = random.Random(5)
    circuit = random_circuit(rng, 5, 30, measured=True)
    protection = protect(circuit, Noise(depolarizing=2e-2, readout=1e-2), checks=2, seed=1, strategy="plain")
    estimate = protection.estimate(4000, seed=3)
    assert isinstance(estimate, checkpicker.AerEstimate)
    for judged, ours in ((estimate.unprotected, estimate.ours_unprotected),
                         (estimate.protected, estimate.ours_protected)):
        error = math.hypot(ours.post_selection_error,
                           math.sqrt(ours.post_selection_rate * (1 - ours.post_selection_rate) / 4000))
        assert abs(judged.post_selection_rate - ours.post_selection_rate) < 5 * error + 1e-9
        assert 0 < judged.fidelity <= 1
    assert estimate.unprotected.post_selection_rate == pytest.approx(1)
    assert "Hellinger" in str(estimate)


def test_estimate_without_aer_names_the_extra(monkeypatch):
    import builtins

    real_import = builtins.__import__

    def no_aer(name, *args, **kwargs):
        if name.startswith("qiskit_aer"):
            raise ImportError(name)
        return real_import(name, *args, **kwargs)

    circuit = Circuit([("H", [0]), ("RZ", [0], 0.3), ("CNOT", [0, 1])], 2, measured=[0, 1])
    protection = protect(circuit, NOISE, checks=1, seed=1, strategy="plain")
    monkeypatch.setattr(builtins, "__import__", no_aer)
    with pytest.raises(ImportError, match=r"checkpicker\[aer\]"):
        protection.estimate(100)


ROTATED_QASM = """OPENQASM 2.0;
include "qelib1.inc";
qreg q[4];
creg c[4];
h q[0];
cx q[0],q[1]; cx q[1],q[2]; cx q[2],q[3];
rz(0.3) q[3]; t q[1];
cx q[2],q[3]; cx q[1],q[2]; cx q[0],q[1];
ry(0.7) q[0]; rzz(0.4) q[2],q[3];
cx q[0],q[1]; cx q[1],q[2];
measure q -> c;
"""

def test_the_command_line_protects_a_qasm_circuit_with_rotations(capsys, tmp_path):
    """The written OpenQASM 3, read back by Qiskit and run noiselessly, keeps every shot and gives
    the source's output distribution."""
    from command_line import run
    from qiskit.qasm3 import loads
    from qiskit_aer.primitives import SamplerV2

    source = tmp_path / "rotated.qasm"
    source.write_text(ROTATED_QASM)
    out = tmp_path / "p.qasm"
    status, printed, _ = run(capsys, "protect", str(source), "--checks", "2", "--noise", "depolarizing=1e-2",
                             "--seed", "1", "--strategy", "plain", "--out", str(out), "--quiet")
    assert status == 0, printed
    written = loads(out.read_text())
    assert [register.name for register in written.cregs] == ["meas", "check0", "check1"]
    protection = protect(checkpicker.from_qasm(ROTATED_QASM), Noise(depolarizing=1e-2), checks=2, seed=1,
                         strategy="plain")
    kept = protection.postselect(SamplerV2(seed=1).run([written], shots=4000).result())
    assert kept.kept == 4000
    ideal = Statevector(unitary_part(qiskit.QuantumCircuit.from_qasm_str(ROTATED_QASM))).probabilities_dict()
    assert qiskit.quantum_info.hellinger_fidelity(kept.counts, ideal) > 0.99


@pytest.mark.parametrize("option", ["--out", "--noisy-out"])
def test_the_command_line_refuses_stim_output_for_rotations_before_the_search(capsys, tmp_path, option):
    from command_line import run

    source = tmp_path / "rotated.qasm"
    source.write_text(ROTATED_QASM)
    status, _, error = run(capsys, "protect", str(source), "--noise", "depolarizing=1e-2", option,
                           str(tmp_path / "p.stim"), "--quiet")
    assert status == 1
    assert "stim cannot hold the rotations" in error and len(error.strip().splitlines()) == 1
    assert not (tmp_path / "p.stim").exists()
