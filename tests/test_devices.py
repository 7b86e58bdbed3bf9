"""Devices: a Qiskit target's coupling map and calibration, its JSON, the engine noise made of it (judged
by Qiskit's channel algebra and qiskit-aer's thermal relaxation), and the circuits that fit it."""

import copy
import json
import random
import statistics

import numpy as np
import pytest
import stim
from _internal_r import CheckPicker
from qiskit.circuit.library import CXGate, CZGate, Measure, SXGate
from qiskit.providers.fake_provider import GenericBackendV2
from qiskit.quantum_info import PTM, Kraus, Pauli, SuperOp, average_gate_fidelity, process_fidelity
from qiskit.transpiler import CouplingMap, InstructionProperties, Target
from qiskit.transpiler.passes import CheckMap
from qiskit_aer.noise import thermal_relaxation_error

from checkpicker import Circuit, Device, Noise, to_qiskit
from checkpicker._core import error_generators
from checkpicker.devices import write_device

HEAVY_HEX = CouplingMap.from_heavy_hex(3)  # 19 qubits, the gate in both directions on every edge
ONE_WAY_LINE = [[0, 1], [1, 2], [2, 3], [3, 4]]  # the gate in one direction only
UNIFORM = Noise(depolarizing=2e-3, readout=1e-2, idling=3e4)


@pytest.fixture(scope="module", params=["heavy hex", "one-way line"])
def backend(request):
    if request.param == "heavy hex":
        return GenericBackendV2(num_qubits=HEAVY_HEX.size(), coupling_map=HEAVY_HEX, seed=11)
    return GenericBackendV2(num_qubits=5, coupling_map=ONE_WAY_LINE, seed=5)


@pytest.mark.parametrize("given", ["backend", "target"])
def test_a_device_holds_the_targets_own_numbers(backend, given):
    target = backend.target
    device = Device.from_target(backend if given == "backend" else target)
    assert (device.num_qubits, device.two_qubit_gate) == (target.num_qubits, "cx")
    assert sorted(device.coupling_map) == sorted(target["cx"])
    for edge in device.edges:
        reported = target["cx"][edge.qubits]
        assert (edge.error, edge.duration) == (reported.error, reported.duration)
    for qubit, calibration in enumerate(device.qubits):
        measure, sx, properties = target["measure"][(qubit,)], target["sx"][(qubit,)], target.qubit_properties[qubit]
        assert (calibration.readout_error, calibration.measure_duration) == (measure.error, measure.duration)
        assert (calibration.one_qubit_error, calibration.one_qubit_duration) == (sx.error, sx.duration)
        assert (calibration.t1, calibration.t2) == (properties.t1, properties.t2)


def test_neighbours_and_edges_are_qiskits_undirected_coupling_map(backend):
    device = Device.from_target(backend)
    undirected = backend.target.build_coupling_map()
    undirected.make_symmetric()
    pairs = set(undirected.get_edges())
    for qubit in range(device.num_qubits):
        assert device.neighbours(qubit) == tuple(sorted(undirected.neighbors(qubit)))
        for other in range(device.num_qubits):
            assert device.is_edge(qubit, other) == ((qubit, other) in pairs)
    with pytest.raises(ValueError, match=f"qubit {device.num_qubits} is not on the device"):
        device.neighbours(device.num_qubits)


@pytest.mark.parametrize("uniform", [None, UNIFORM], ids=["calibrated", "uniform"])
def test_json_gives_the_same_device_back(backend, uniform, tmp_path):
    device = Device.from_target(backend, uniform=uniform)
    assert Device.from_json(json.loads(json.dumps(device.to_json()))) == device
    path = tmp_path / "device.json"
    assert write_device(backend, path, uniform=uniform) == device
    assert Device.from_json(path) == device == Device.from_json(str(path))
    assert json.loads(path.read_text())["format"] == "checkpicker-device/1"
    changed = device.to_json()
    changed["edges"][-1]["duration"] *= 2
    assert Device.from_json(changed) != device


def engine_generators(circuit, nqubits, noise):
    """The engine's error generators of the noise on the circuit, grouped by the gate they follow:
    {gate: [({operand position: letter code}, rate), ...]}."""
    picker = CheckPicker(circuit, nqubits, list(range(nqubits)), None, None, None)
    by_gate = {}
    for entries, rate in error_generators(picker, noise.models()):
        gates = {gate for (gate, _), _ in entries}
        assert len(gates) == 1, "a generator acts at one point in time"
        by_gate.setdefault(gates.pop(), []).append(({position: letter for (_, position), letter in entries}, rate))
    return by_gate


def channel(generators, nqubits):
    """Qiskit's channel of independent Pauli errors, each with probability (1 - exp(-2 rate)) / 2."""
    result = SuperOp(np.eye(4**nqubits))
    for letters, rate in generators:
        probability = -np.expm1(-2 * rate) / 2
        label = "".join("IXYZ"[letters.get(position, 0)] for position in reversed(range(nqubits)))
        error = Kraus([np.sqrt(1 - probability) * np.eye(2**nqubits), np.sqrt(probability) * Pauli(label).to_matrix()])
        result = result.compose(error)
    return result


def test_each_gate_gets_the_depolarizing_channel_of_its_pairs_reported_error(backend):
    """Qiskit composes the engine's errors after each two-qubit gate into one channel: its average gate
    infidelity is the pair's reported error e, its total error 5e/4, spread evenly over the 15 Paulis."""
    target, device = backend.target, Device.from_target(backend)
    circuit = []
    for first, second in device.coupling_map[:6]:
        circuit += [("H", [first]), ("CNOT", [first, second]), ("CZ", [second, first])]
    by_gate = engine_generators(circuit, device.num_qubits, Noise(gate_wise=device.noise().gate_wise))
    assert sorted(by_gate) == [index for index, (name, _) in enumerate(circuit) if name != "H"]
    for index, generators in by_gate.items():
        first, second = circuit[index][1]
        # A gate on a pair the device has only the other way round is the same interaction.
        error = (target["cx"].get((first, second)) or target["cx"][(second, first)]).error
        gate_channel = channel(generators, 2)
        assert average_gate_fidelity(gate_channel) == pytest.approx(1 - error, abs=1e-12)
        assert 1 - process_fidelity(gate_channel) == pytest.approx(5 * error / 4, rel=1e-9)
        transfer = np.diag(PTM(gate_channel).data)[1:]
        assert transfer == pytest.approx(np.full(15, 1 - 16 / 15 * 5 * error / 4), abs=1e-12)


def test_a_qubit_idle_through_one_gate_relaxes_as_its_median_t1_and_t2_say(backend):
    """Over one two-qubit gate of the median duration, a waiting qubit's error in the engine is the total
    Pauli error of qiskit-aer's thermal relaxation with the median T1 and T2."""
    target, device = backend.target, Device.from_target(backend)
    first = device.neighbours(0)[0]
    second = next(qubit for qubit in device.neighbours(first) if qubit != 0)
    # Qubit 0 waits while the second gate runs.
    circuit = [("CNOT", [0, first]), ("CNOT", [first, second])]
    by_gate = engine_generators(circuit, device.num_qubits, Noise(idling=device.noise().idling))
    assert list(by_gate) == [0] and all(letters.keys() == {0} for letters, _ in by_gate[0])
    relaxation = thermal_relaxation_error(statistics.median(p.t1 for p in target.qubit_properties),
                                          statistics.median(p.t2 for p in target.qubit_properties),
                                          statistics.median(p.duration for p in target["cx"].values()))
    expected = 1 - process_fidelity(relaxation.to_quantumchannel())
    assert 1 - process_fidelity(channel(by_gate[0], 1)) == pytest.approx(expected, rel=1e-9)


def test_readout_is_the_median_of_the_qubits_and_one_qubit_errors_are_left_out(backend):
    noise = Device.from_target(backend).noise()
    assert noise.readout == statistics.median(backend.target["measure"][(q,)].error for q in range(backend.num_qubits))
    assert noise.depolarizing == 0 and noise.layered is None


def hand_built_target(cx_errors=(0.01, 0.02), readout_errors=(0.01, 0.02, 0.03), *, cx_properties=True):
    """A 3-qubit line 0 -> 1 -> 2 whose numbers are what the caller gives, None where it gives none."""
    target = Target(num_qubits=3)
    target.add_instruction(CXGate(), {
        pair: InstructionProperties(error=error, duration=3e-7) if cx_properties else None
        for pair, error in zip([(0, 1), (1, 2)], cx_errors, strict=True)})
    target.add_instruction(SXGate(), {(q,): InstructionProperties(error=1e-4, duration=4e-8) for q in range(3)})
    if readout_errors is not None:
        target.add_instruction(Measure(), {(q,): InstructionProperties(error=error)
                                           for q, error in enumerate(readout_errors)})
    return target


@pytest.mark.parametrize("target, missing", [
    (hand_built_target(cx_errors=(None, 0.02)), "no error for cx on (0, 1):"),
    (hand_built_target(readout_errors=(0.01, 0.02, None)), "no readout error for qubit 2:"),
    (hand_built_target(cx_properties=False), "no error for cx on (0, 1) (and 1 more numbers are missing)"),
    (hand_built_target(readout_errors=None), "no readout error for qubit 0 (and 2 more numbers are missing)"),
], ids=["cx error", "readout error", "cx properties", "measurement"])
def test_a_target_without_calibration_needs_explicit_or_uniform_noise(target, missing):
    with pytest.raises(ValueError) as refused:
        Device.from_target(target)
    message = str(refused.value)
    assert missing in message and "\n" not in message
    assert "protect(..., noise=...)" in message and "Device.from_target(target, uniform=Noise(...))" in message
    device = Device.from_target(target, uniform=UNIFORM)
    assert device.coupling_map == ((0, 1), (1, 2)) and device.noise() == UNIFORM


def test_uniform_noise_keeps_what_calibration_there_is():
    device = Device.from_target(hand_built_target(cx_errors=(None, 0.02)), uniform=UNIFORM)
    assert [edge.error for edge in device.edges] == [None, 0.02]
    assert [qubit.readout_error for qubit in device.qubits] == [0.01, 0.02, 0.03]


def target_with(*gates):
    target = Target(num_qubits=2)
    for gate in gates:
        target.add_instruction(gate, {(0, 1): InstructionProperties(error=0.01)} if gate.num_qubits == 2 else
                               {(q,): InstructionProperties(error=0.01) for q in range(2)})
    return target


def global_cx_target():
    target = Target(num_qubits=2)
    target.add_instruction(CXGate())
    return target


@pytest.mark.parametrize("make, error, message", [
    (lambda: target_with(CXGate(), CZGate(), Measure()), ValueError, "the target has two-qubit gates cx, cz:"),
    (lambda: target_with(SXGate(), Measure()), ValueError, "the target has no two-qubit gate:"),
    (global_cx_target, ValueError, "the target's cx acts on any pair of qubits"),
    (lambda: to_qiskit(Circuit([("H", [0])], 1)), TypeError, "expected a qiskit.transpiler.Target or a BackendV2"),
], ids=["two gate kinds", "no two-qubit gate", "no coupling map", "not a target"])
def test_targets_that_are_no_device_are_refused_in_one_line(make, error, message):
    with pytest.raises(error) as refused:
        Device.from_target(make())
    assert message in str(refused.value) and "\n" not in str(refused.value)


def test_uniform_noise_is_one_number_per_kind():
    with pytest.raises(ValueError, match="uniform noise takes depolarizing, readout and idling alone"):
        Device.from_target(hand_built_target(), uniform=Noise(gate_wise={(0, 1): [("XX", 0.01)]}))


def small_document():
    return {
        "format": "checkpicker-device/1", "num_qubits": 3, "two_qubit_gate": "cx",
        "edges": [{"qubits": [0, 1], "error": 0.01, "duration": 3e-7}, {"qubits": [2, 1], "error": 0.02,
                                                                         "duration": 4e-7}],
        "qubits": [{"readout_error": 0.01, "one_qubit_error": 1e-4, "t1": 1e-4, "t2": 9e-5, "one_qubit_duration": 4e-8,
                    "measure_duration": 1e-6} for _ in range(3)],
        "uniform_noise": None,
    }


def test_the_small_document_is_a_device():
    device = Device.from_json(small_document())
    assert device.coupling_map == ((0, 1), (2, 1)) and device.neighbours(1) == (0, 2)


BAD_DOCUMENTS = {
    "key missing": (lambda d: d.pop("edges"), "device JSON: key 'edges' is missing"),
    "format": (lambda d: d.update(format="checkpicker-device/9"), "format is \"checkpicker-device/9\""),
    "unknown key": (lambda d: d.update(colour="red"), "unknown key \"colour\""),
    "edges not a list": (lambda d: d.update(edges={}), "edges: expected a list, got {}"),
    "error not a number": (lambda d: d["edges"][1].update(error="high"), "edges[1]: error: expected a number or null"),
    "one qubit in a pair": (lambda d: d["edges"][0].update(qubits=[0]), "edges[0]: qubits must be a pair"),
    "qubit off the device": (lambda d: d["edges"][0].update(qubits=[0, 7]), "edge (0, 7): needs two different qubits"),
    "pair on one qubit": (lambda d: d["edges"][0].update(qubits=[1, 1]), "edge (1, 1): needs two different qubits"),
    "edge twice": (lambda d: d["edges"].append(dict(d["edges"][0])), "edge (0, 1) is given twice"),
    "error too high": (lambda d: d["edges"][0].update(error=0.8),
                       "edge (0, 1): error must be a probability in [0, 0.75)"),
    "no edges": (lambda d: d.update(edges=[]), "the device has no pair of qubits that its cx acts on"),
    "negative t1": (lambda d: d["qubits"][2].update(t1=-1e-4), "qubit 2: t1 must be a finite time"),
    "qubit key missing": (lambda d: d["qubits"][1].pop("t2"), "qubits[1]: key 't2' is missing"),
    "readout too high": (lambda d: d["qubits"][0].update(readout_error=0.5),
                         "qubit 0: readout_error must be a probability in [0, 0.5)"),
    "readout missing": (lambda d: d["qubits"][0].update(readout_error=None), "no readout error for qubit 0:"),
    "a qubit too few": (lambda d: d["qubits"].pop(), "the device has 3 qubits but 2 qubit records"),
    "count not a number": (lambda d: d.update(num_qubits=True), "num_qubits: expected an integer, got true"),
    "bad uniform noise": (lambda d: d.update(uniform_noise={"depolarizing": 2, "readout": 0, "idling": None}),
                          "uniform_noise: depolarizing must be a probability"),
    "not an object": (lambda d: d.update(qubits=[1, 2, 3]), "qubits[0]: expected an object with keys readout_error"),
}


@pytest.mark.parametrize("name", BAD_DOCUMENTS)
def test_a_bad_document_is_one_line_naming_the_key_or_entry(name):
    spoil, message = BAD_DOCUMENTS[name]
    document = copy.deepcopy(small_document())
    spoil(document)
    with pytest.raises(ValueError) as refused:
        Device.from_json(document)
    assert message in str(refused.value) and "\n" not in str(refused.value)
    assert str(refused.value).startswith("device JSON: ")


@pytest.mark.parametrize("content, message", [
    (None, "cannot read the device file: No such file or directory"),
    ("{\"format\": ", "not JSON: Expecting value at line 1, column 12"),
    ("[1, 2]", "expected an object with keys format"),
], ids=["missing", "not JSON", "a list"])
def test_a_bad_file_is_one_line_naming_the_file(tmp_path, content, message):
    path = tmp_path / "device.json"
    if content is not None:
        path.write_text(content)
    with pytest.raises(ValueError) as refused:
        Device.from_json(path)
    assert str(refused.value).startswith(f"{path}: ") and message in str(refused.value)


LINE = Device.from_json(small_document())  # 3 qubits, cx on (0, 1) and (2, 1)


@pytest.mark.parametrize("circuit, message", [
    ([("CNOT", [0, 1]), ("CZ", [1, 2]), ("CNOT", [1, 0])], None),
    ([("H", [2]), ("RZZ", [2, 1], 0.3), ("RX", [0], 0.1)], None),
    (Circuit([("H", [0])], 3, measured=[0, 1, 2]), None),
    ([("CNOT", [0, 2])], "gate 0 (CNOT on qubits 0, 2) is off the device's coupling map: qubits 0 and 2 share no cx"),
    ([("H", [0]), ("RZX", [2, 0], 0.25)], "gate 1 (RZX(0.25) on qubits 2, 0) is off the device's coupling map"),
    (stim.Circuit("CX 0 1\nCZ 2 0"), "gate 1 (CZ on qubits 2, 0) is off"),
    (Circuit([("H", [0])], 4), "the circuit has 4 qubits, more than the device's 3"),
    ([("CNOT", [1, 3])], "the circuit has 4 qubits, more than the device's 3"),
], ids=["edges both ways", "rotations", "one-qubit gates", "off the map", "rotation off the map", "stim",
        "too wide", "qubit past the last"])
def test_check_circuit_names_the_first_gate_off_the_map_or_the_width(circuit, message):
    assert LINE.fits(circuit) is (message is None)
    if message is None:
        LINE.check_circuit(circuit)
        return
    with pytest.raises(ValueError) as refused:
        LINE.check_circuit(circuit)
    assert str(refused.value).startswith(message) and "\n" not in str(refused.value)


def test_fits_agrees_with_qiskits_check_map():
    """On random circuits of a few gates, most on edges, `fits` is Qiskit's CheckMap, which ignores the
    gate's direction as `fits` does; the one-way line makes direction matter."""
    device = Device.from_target(GenericBackendV2(num_qubits=5, coupling_map=ONE_WAY_LINE, seed=5))
    rng = random.Random(7)
    seen = set()
    for _ in range(60):
        gates = []
        for _ in range(4):
            pair = list(rng.choice(ONE_WAY_LINE)) if rng.random() < 0.85 else rng.sample(range(5), 2)
            gates.append((rng.choice(["CNOT", "CZ"]), pair[::rng.choice([1, -1])]))
        circuit = Circuit(gates, 5)
        check = CheckMap(CouplingMap(ONE_WAY_LINE))
        check(to_qiskit(circuit))
        assert device.fits(circuit) == check.property_set["is_swap_mapped"], gates
        seen.add(device.fits(circuit))
    assert seen == {True, False}
