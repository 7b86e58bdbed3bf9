"""CheckInsertion, the transpiler pass that protects a circuit with checks: judged by qiskit-aer's
noiseless runs against Qiskit's statevector, by the instructions it keeps, and by protect() called
directly on the same circuit.
"""

import math
import subprocess
import sys

import pytest

qiskit = pytest.importorskip("qiskit")
pytest.importorskip("qiskit_aer")

from qiskit import QuantumCircuit, transpile  # noqa: E402
from qiskit.circuit import ClassicalRegister, QuantumRegister  # noqa: E402
from qiskit.providers.fake_provider import GenericBackendV2  # noqa: E402
from qiskit.quantum_info import Statevector  # noqa: E402
from qiskit.transpiler import CouplingMap, PassManager, generate_preset_pass_manager  # noqa: E402
from qiskit_aer import AerSimulator  # noqa: E402

from checkpicker import Device, Noise, Protection, from_qiskit, protect  # noqa: E402
from checkpicker.qiskit import CheckInsertion  # noqa: E402

NOISE = Noise(depolarizing=1e-2)
SHOTS = 4000


def scrambled_ghz():
    """A GHZ state scrambled by instructions of several of our gates each: ecr, swap, cy, x."""
    circuit = QuantumCircuit(5)
    circuit.h(0)
    for qubit in range(4):
        circuit.cx(qubit, qubit + 1)
    circuit.ecr(4, 2)
    circuit.swap(0, 3)
    circuit.cx(1, 0)
    circuit.cz(2, 3)
    circuit.x(1)
    circuit.cy(3, 4)
    circuit.h(2)
    circuit.cx(2, 1)
    circuit.s(0)
    circuit.cx(0, 4)
    circuit.measure_all()
    return circuit


def resets_barriers_and_own_bits():
    """Resets first, a barrier, two registers of the user's, measured into bits out of qubit order."""
    data, bits, more = QuantumRegister(4, "data"), ClassicalRegister(3, "result"), ClassicalRegister(1, "flag")
    circuit = QuantumCircuit(data, bits, more)
    circuit.reset(data)
    circuit.h(data[0])
    circuit.cx(data[0], data[1])
    circuit.barrier()
    circuit.cx(data[1], data[2])
    circuit.swap(data[2], data[3])
    circuit.cx(data[0], data[3])
    circuit.sdg(data[1])
    circuit.h(data[1])
    circuit.measure([data[3], data[0], data[2]], bits)
    circuit.measure(data[1], more[0])
    return circuit


def with_rotations():
    """Rotations that are not Clifford, among Clifford gates."""
    circuit = QuantumCircuit(4)
    circuit.h([0, 1])
    circuit.cx(0, 2)
    circuit.rzz(0.4, 1, 2)
    circuit.t(2)
    circuit.cx(2, 3)
    circuit.rx(0.3, 0)
    circuit.cx(1, 3)
    circuit.measure_all()
    return circuit


CIRCUITS = {"scrambled GHZ": scrambled_ghz, "resets, barrier, own bits": resets_barriers_and_own_bits,
            "rotations": with_rotations}


def measured_in_bit_order(circuit):
    """The measured qubits, in the order of the classical bits they are measured into."""
    by_bit = {circuit.find_bit(instruction.clbits[0]).index: circuit.find_bit(instruction.qubits[0]).index
              for instruction in circuit.data if instruction.operation.name == "measure"}
    return [by_bit[bit] for bit in sorted(by_bit)]


def exact_distribution(circuit):
    """Qiskit's statevector of the circuit's gates: the probability of each outcome of its bits."""
    gates = circuit.copy_empty_like()
    for instruction in circuit.data:
        if instruction.operation.name not in ("measure", "reset", "barrier"):
            gates.append(instruction)
    return Statevector(gates).probabilities_dict(qargs=measured_in_bit_order(circuit))


def assert_sampled_from(counts, probabilities, shots):
    """Every outcome within five standard errors of its probability; none that has none."""
    for outcome in set(counts) | set(probabilities):
        p = probabilities.get(outcome, 0.0)
        frequency = counts.get(outcome, 0) / shots
        assert abs(frequency - p) <= 5 * math.sqrt(p * (1 - p) / shots) + 1e-9, (outcome, frequency, p)


def run_noiseless(circuit, shots=SHOTS):
    simulator = AerSimulator(method="statevector", seed_simulator=11)
    return simulator.run(transpile(circuit, simulator, optimization_level=0), shots=shots).result().get_counts()


def wires_off(circuit, qubits):
    """For each wire of the circuit, the instructions on it that touch none of `qubits`, in order, as
    (name, params, qubits, clbits): the circuit up to the order of instructions on different wires."""
    wires = {}
    for instruction in circuit.data:
        on = tuple(circuit.find_bit(q).index for q in instruction.qubits)
        bits = tuple(circuit.find_bit(c).index for c in instruction.clbits)
        if set(on) & set(qubits):
            continue
        read = (instruction.operation.name, tuple(map(float, instruction.operation.params)), on, bits)
        for wire in [("qubit", q) for q in on] + [("bit", c) for c in bits]:
            wires.setdefault(wire, []).append(read)
    return wires


@pytest.mark.parametrize("seed", [3, 7])
@pytest.mark.parametrize("name", CIRCUITS)
def test_noiseless_checks_read_zero_and_the_output_distribution_is_unchanged(name, seed):
    circuit = CIRCUITS[name]()
    manager = PassManager([CheckInsertion(None, checks=3, noise=NOISE, seed=seed, strategy="plain")])
    protected = manager.run(circuit)
    protection = manager.property_set["checkpicker_protection"]
    assert isinstance(protection, Protection)
    assert manager.property_set["checkpicker_checks"] == protection.checks and protection.checks
    kept = protection.postselect(run_noiseless(protected))
    assert kept.kept == kept.shots == SHOTS
    assert_sampled_from(kept.counts, exact_distribution(circuit), SHOTS)


@pytest.mark.parametrize("name", CIRCUITS)
def test_every_instruction_and_register_of_the_input_is_kept_and_the_gadgets_touch_ancillas(name):
    circuit = CIRCUITS[name]()
    manager = PassManager([CheckInsertion(None, checks=3, noise=NOISE, seed=7, strategy="plain")])
    protected = manager.run(circuit)
    checks = manager.property_set["checkpicker_checks"]
    assert checks
    ancillas = [check.ancilla for check in checks]
    assert wires_off(protected, ancillas) == wires_off(circuit, ancillas)
    assert [(register.name, register.size) for register in protected.cregs] == \
        [(register.name, register.size) for register in circuit.cregs] + [(f"check{n}", 1) for n in range(len(checks))]
    assert protected.qregs[:len(circuit.qregs)] == circuit.qregs


def ecr_chain():
    """ecr gates in a chain: each reads as S and SqrtX, a CNOT, then SqrtX twice on its first qubit."""
    circuit = QuantumCircuit(4)
    circuit.h(0)
    for first, second in [(0, 1), (1, 2), (2, 3), (3, 0), (1, 3)]:
        circuit.ecr(first, second)
    circuit.measure_all()
    return circuit


def after_cnot_controls(picker, data_qubits):
    """The wires that begin at a CNOT's control."""
    return [(gate, 0) for gate, (name, _) in enumerate(picker.get_circuit()) if name == "CNOT"], "XYZ"


def test_letters_carried_through_the_rest_of_their_instruction_keep_the_checks():
    """A letter right after an ecr's CNOT on its first qubit is put after the ecr, carried through the
    two SqrtX the ecr still has there (which flip Y and Z)."""
    circuit = ecr_chain()
    manager = PassManager([CheckInsertion(None, checks=2, noise=NOISE, seed=4, support=after_cnot_controls)])
    protected = manager.run(circuit)
    protection = manager.property_set["checkpicker_protection"]
    assert any(letter.letter in "YZ" for check in protection.checks for letter in check.letters)
    kept = protection.postselect(run_noiseless(protected))
    assert kept.kept == kept.shots == SHOTS
    assert_sampled_from(kept.counts, exact_distribution(circuit), SHOTS)


def test_no_letter_sits_inside_an_instruction():
    """Of the swap's three CNOTs (gates 2 to 4), only the last starts wires between instructions;
    protect() on the same gates may use the others."""
    circuit = QuantumCircuit(3)
    circuit.h(0)
    circuit.cx(0, 1)
    circuit.swap(1, 2)
    circuit.cx(2, 0)
    circuit.cx(1, 2)
    circuit.measure_all()
    inside = {2, 3}
    passed, direct = [], []
    for seed in range(1, 5):
        manager = PassManager([CheckInsertion(None, checks=3, noise=NOISE, seed=seed)])
        manager.run(circuit)
        checks = protect(from_qiskit(circuit), NOISE, checks=3, seed=seed).checks
        passed += [letter.input_gate for check in manager.property_set["checkpicker_checks"]
                   for letter in check.letters]
        direct += [letter.input_gate for check in checks for letter in check.letters]
    assert inside & set(direct) and passed
    assert not inside & set(passed)


def single_gate_circuit():
    """A circuit whose every instruction is one of our gates, so that every wire lies between two."""
    circuit = QuantumCircuit(5)
    circuit.h(0)
    for control, target in [(0, 1), (1, 2), (2, 3), (3, 4), (4, 0), (1, 3)]:
        circuit.cx(control, target)
    circuit.s(2)
    circuit.cz(2, 4)
    circuit.sx(1)
    circuit.cx(1, 2)
    circuit.measure_all()
    return circuit


def reads_as_single_gates(circuit):
    return all(len(from_qiskit(alone).gates) <= 1 for alone in
               (QuantumCircuit.from_instructions([instruction]) for instruction in circuit.data
                if instruction.operation.name != "measure"))


@pytest.mark.parametrize("seed, strategy", [(2, "plain"), (5, "rerank")])
def test_the_pass_finds_the_checks_protect_finds_on_the_same_circuit(seed, strategy):
    circuit = single_gate_circuit()
    assert reads_as_single_gates(circuit)
    manager = PassManager([CheckInsertion(None, checks=3, noise=NOISE, seed=seed, strategy=strategy)])
    manager.run(circuit)
    direct = protect(from_qiskit(circuit), NOISE, checks=3, seed=seed, strategy=strategy)
    assert manager.property_set["checkpicker_checks"] == direct.checks and direct.checks


def test_after_routing_in_a_preset_pass_manager_translation_and_optimization_keep_the_checks():
    """No target for the pass: the ancillas are the device's idle qubits, all coupled to each other."""
    backend = GenericBackendV2(8, coupling_map=CouplingMap.from_full(8), seed=3)
    manager = generate_preset_pass_manager(optimization_level=1, target=backend.target, seed_transpiler=1)
    manager.post_routing = PassManager([CheckInsertion(None, checks=3, noise=NOISE, seed=2, strategy="plain")])
    circuit = scrambled_ghz()
    protected = manager.run(circuit)
    protection = manager.property_set["checkpicker_protection"]
    assert protection.checks and protected.num_qubits == backend.num_qubits
    assert set(protected.count_ops()) <= set(backend.target.operation_names) | {"barrier"}
    counts = AerSimulator(seed_simulator=5).run(protected, shots=SHOTS).result().get_counts()
    kept = protection.postselect(counts)
    assert kept.kept == kept.shots == SHOTS
    assert_sampled_from(kept.counts, exact_distribution(circuit), SHOTS)


def heavy_hex_ghz(backend, size):
    """A GHZ state on `size` physical qubits, by CNOTs along a tree of the coupling map."""
    coupling = backend.coupling_map
    order, parent = [0], {0: None}
    for qubit in order:
        for neighbour in sorted(coupling.neighbors(qubit)):
            if neighbour not in parent and len(order) < size:
                parent[neighbour] = qubit
                order.append(neighbour)
    circuit = QuantumCircuit(backend.num_qubits, size)
    circuit.h(order[0])
    for qubit in order[1:]:
        circuit.cx(parent[qubit], qubit)
    circuit.measure(order, range(size))
    return circuit


# Gate and readout noise without the device's idling: idling charges every check for the time it adds.
DEVICE_NOISE = Noise(depolarizing=1e-2, readout=1e-2)


@pytest.fixture(scope="module")
def heavy_hex():
    return GenericBackendV2(19, coupling_map=CouplingMap.from_heavy_hex(3), seed=1)


def test_on_a_device_the_checks_need_no_swap_and_read_zero_without_noise(heavy_hex):
    manager = generate_preset_pass_manager(optimization_level=1, target=heavy_hex.target, seed_transpiler=1)
    manager.post_routing = PassManager([CheckInsertion(heavy_hex.target, checks=2, seed=3, noise=DEVICE_NOISE)])
    circuit = heavy_hex_ghz(heavy_hex, 6)
    protected = manager.run(circuit)
    protection = manager.property_set["checkpicker_protection"]
    assert protection.checks and protected.num_qubits == heavy_hex.num_qubits
    for instruction in protected.data:
        qubits = tuple(protected.find_bit(qubit).index for qubit in instruction.qubits)
        name = instruction.operation.name
        assert name == "barrier" or heavy_hex.target.instruction_supported(name, qubits), (name, qubits)
    kept = protection.postselect(AerSimulator(seed_simulator=5).run(protected, shots=SHOTS).result().get_counts())
    assert kept.kept == kept.shots == SHOTS
    assert_sampled_from(kept.counts, exact_distribution(circuit), SHOTS)


@pytest.mark.parametrize("calibrated", ["given", "taken by the pass"])
def test_on_a_device_the_pass_takes_the_noise_of_its_calibration(heavy_hex, calibrated):
    # A Noise with per-pair channels (dicts) must hash: Qiskit hashes a pass's arguments.
    noise = Device.from_target(heavy_hex).noise() if calibrated == "given" else None
    manager = PassManager([CheckInsertion(heavy_hex.target, checks=2, seed=3, noise=noise)])
    transpiled = generate_preset_pass_manager(optimization_level=1, target=heavy_hex.target,
                                              seed_transpiler=1).run(heavy_hex_ghz(heavy_hex, 6))
    manager.run(transpiled)
    protection = manager.property_set["checkpicker_protection"]
    assert protection is not None and (protection.checks or protection.stop_reason)


def test_on_a_device_the_pass_finds_the_checks_protect_finds_on_the_transpiled_circuit(heavy_hex):
    transpiled = generate_preset_pass_manager(optimization_level=1, target=heavy_hex.target,
                                              seed_transpiler=1).run(heavy_hex_ghz(heavy_hex, 6))
    assert reads_as_single_gates(transpiled)
    manager = PassManager([CheckInsertion(heavy_hex.target, checks=2, seed=3, noise=DEVICE_NOISE)])
    manager.run(transpiled)
    direct = protect(from_qiskit(transpiled), DEVICE_NOISE, checks=2, seed=3, target=heavy_hex.target)
    assert manager.property_set["checkpicker_checks"] == direct.checks and direct.checks


def unmeasured_bit():
    circuit = QuantumCircuit(2, 2)
    circuit.h(0)
    circuit.cx(0, 1)
    circuit.measure(0, 0)
    return circuit


def two_measurements_in_one_bit():
    circuit = QuantumCircuit(2, 1)
    circuit.cx(0, 1)
    circuit.measure(0, 0)
    circuit.measure(1, 0)
    return circuit


def register_named_as_a_check():
    circuit = QuantumCircuit(QuantumRegister(2), ClassicalRegister(2, "check0"))
    circuit.cx(0, 1)
    circuit.measure([0, 1], [0, 1])
    return circuit


def gate_after_measurement():
    circuit = QuantumCircuit(2, 2)
    circuit.measure(0, 0)
    circuit.cx(0, 1)
    circuit.measure(1, 1)
    return circuit


@pytest.mark.parametrize("circuit, message", [
    (unmeasured_bit, r"^classical bit 1 holds no measurement"),
    (two_measurements_in_one_bit, r"^classical bit 0 holds two measurements"),
    (register_named_as_a_check, r"^the circuit has a classical register 'check0'"),
    (gate_after_measurement, r"gate on qubit 0 after its measurement"),
])
def test_circuits_that_cannot_be_post_selected_are_refused_in_one_line(circuit, message):
    manager = PassManager([CheckInsertion(None, checks=1, noise=NOISE, seed=1)])
    with pytest.raises(ValueError, match=message) as raised:
        manager.run(circuit())
    assert "\n" not in str(raised.value)


def test_a_pass_without_noise_or_target_is_refused():
    with pytest.raises(ValueError, match=r"^CheckInsertion needs noise= when it has no target"):
        CheckInsertion(None)


def test_the_package_imports_without_qiskit_and_the_pass_names_the_extra():
    script = """
import sys
for name in ("qiskit", "qiskit_aer"):
    sys.modules[name] = None
import checkpicker, checkpicker.qiskit
try:
    checkpicker.qiskit.CheckInsertion
except ImportError as error:
    print(error)
"""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
    assert "pip install checkpicker[qiskit]" in result.stdout

