"""Checks on a device: placed on free qubits coupled to the data they check, so that the protected
circuit needs no SWAP; judged by Qiskit's transpiler and stim."""

import pytest

qiskit = pytest.importorskip("qiskit")
from chains import laid_out_chain  # noqa: E402
from qiskit import QuantumCircuit, transpile  # noqa: E402
from qiskit.providers.fake_provider import GenericBackendV2  # noqa: E402
from qiskit.transpiler import CouplingMap  # noqa: E402

from checkpicker import Circuit, Device, Noise, protect  # noqa: E402

# Gate noise alone: on this device's calibration, idling makes every check that lengthens the circuit
# a loss, and these tests are about where checks go, not whether they pay.
NOISE = Noise(depolarizing=1e-2, readout=1e-2)


@pytest.fixture(scope="module")
def backend():
    coupling = CouplingMap.from_heavy_hex(3)
    return GenericBackendV2(num_qubits=coupling.size(), coupling_map=coupling, seed=3)


def hexagon_chain(backend):
    """A GHZ chain around one hexagon of the map but one qubit, which is left free beside both ends."""
    import rustworkx

    cycle = min(rustworkx.cycle_basis(backend.coupling_map.graph.to_undirected(multigraph=False)), key=len)
    start = cycle.index(min(cycle))
    path = cycle[start + 1:] + cycle[:start]  # the cycle, read on from the free qubit
    gates = [("H", [path[0]])] + [("CNOT", [a, b]) for a, b in zip(path, path[1:], strict=False)]
    return Circuit(gates, backend.num_qubits)


@pytest.mark.parametrize("measured", [True, False])
def test_checks_sit_next_to_their_ancillas_and_need_no_swap(backend, measured):
    circuit = laid_out_chain(backend, 7) if measured else hexagon_chain(backend)
    protection = protect(circuit, NOISE, checks=3, target=backend, seed=2, strategy="plain")
    assert protection.checks, protection.stop_reason
    device = Device.from_target(backend)
    data = {q for _, qubits in circuit.gates for q in qubits}
    for check in protection.checks:
        assert check.ancilla not in data
        assert all(device.is_edge(check.ancilla, letter.qubit) for letter in check.letters)
    physical = transpile(protection.to_qiskit(), target=backend.target, optimization_level=0,
                         initial_layout=list(range(backend.num_qubits)), routing_method="none")
    assert "swap" not in physical.count_ops()
    # Noiseless, every check reads 0 (stim's detectors are relative to the noiseless reference, so
    # sample the circuit without noise and read the detectors as stim defines them).
    assert not protection.circuit.compile_detector_sampler(seed=1).sample(200).any()


def test_a_circuit_off_the_map_is_laid_out_by_the_transpiler(backend):
    logical = QuantumCircuit(5)
    logical.h(0)
    for target in range(1, 5):
        logical.cx(0, target)  # a star: no qubit of heavy-hex has four neighbours
    logical.measure_all()
    protection = protect(logical, NOISE, checks=2, target=backend, seed=1, strategy="plain")
    device = Device.from_target(backend)
    assert device.fits([gate for gate in protection.gates if len(gate) == 2])


def test_the_device_gives_the_noise_when_none_is_given(backend):
    protection = protect(laid_out_chain(backend, 4), checks=1, target=backend, seed=1, strategy="plain")
    assert "gate_wise" in str(protection)


@pytest.mark.parametrize(("call", "error", "message"), [
    (lambda backend: protect(Circuit([("CNOT", [0, 30])], 31), NOISE, target=backend), ValueError,
     "more than the device's"),
    (lambda backend: protect(Circuit([("H", [0])], 1), checks=1), TypeError, "needs the noise, or a target"),
])
def test_bad_device_inputs_are_refused_in_one_line(backend, call, error, message):
    with pytest.raises(error, match=message) as caught:
        call(backend)
    assert "\n" not in str(caught.value)


def test_no_free_qubit_next_to_the_data_is_a_stop_reason(backend):
    line = CouplingMap.from_line(3)
    small = GenericBackendV2(num_qubits=3, coupling_map=line, seed=1)
    circuit = Circuit([("H", [0]), ("CNOT", [0, 1]), ("CNOT", [1, 2])], 3, measured=[0, 1, 2])
    protection = protect(circuit, NOISE, checks=2, target=small, seed=1, strategy="plain")
    assert protection.checks == ()
    assert protection.stop_reason == "no free qubit of the device is coupled to a data qubit"


def test_the_command_line_reads_the_device_from_its_json(backend, capsys, tmp_path):
    from command_line import run

    from checkpicker.circuits import to_stim
    from checkpicker.devices import write_device

    device_file = tmp_path / "device.json"
    write_device(backend, device_file)
    source = tmp_path / "chain.stim"
    source.write_text(str(to_stim(laid_out_chain(backend, 7))))
    out = tmp_path / "p.stim"
    status, printed, error = run(capsys, "protect", str(source), "--device", str(device_file), "--noise",
                                 "depolarizing=1e-2,readout=1e-2", "--checks", "2", "--strategy", "plain",
                                 "--seed", "2", "--out", str(out), "--quiet")
    assert status == 0, error
    direct = protect(laid_out_chain(backend, 7), NOISE, checks=2, target=Device.from_json(device_file), seed=2,
                     strategy="plain")
    assert str(direct).splitlines()[1:] == printed.splitlines()[1:len(str(direct).splitlines())]
    status, _, error = run(capsys, "protect", str(source), "--checks", "1", "--quiet")
    assert status == 1 and "needs --noise, or a --device" in error
