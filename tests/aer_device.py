"""qiskit-aer as the judge of a circuit on a device: aer's own noise model of the calibration, and the
device's waits relaxed, on Qiskit's own schedule.

A stabilizer simulation runs Pauli channels only, so the relaxation of each wait is twirled: each
Pauli P with the probability chi_PP of the channel's chi matrix, as Qiskit's quantum_info computes it
(the twirl keeps the process fidelity). Measurements are left out of the schedule and put at its end,
where every qubit ends together.
"""

from __future__ import annotations

import numpy as np
from qiskit import QuantumCircuit
from qiskit.quantum_info import Chi, pauli_basis
from qiskit.transpiler import PassManager
from qiskit.transpiler.passes import ALAPScheduleAnalysis, PadDelay
from qiskit_aer.noise import NoiseModel, QuantumError, ReadoutError, pauli_error, thermal_relaxation_error


def twirled(error: QuantumError) -> QuantumError:
    """The Pauli twirl of a channel."""
    weights = np.real(np.diag(Chi(error.to_quantumchannel()).data))
    labels = pauli_basis(error.num_qubits).to_labels()
    return pauli_error([(label, w / weights.sum()) for label, w in zip(labels, weights, strict=True) if w > 1e-15])


def device_noise_model(backend, read_qubits) -> NoiseModel:
    """aer's model of the backend's calibration: each gate's reported error as a depolarizing channel,
    and each qubit of `read_qubits` read with its own readout error."""
    model = NoiseModel.from_backend(backend, thermal_relaxation=False, readout_error=False)
    for qubit in read_qubits:
        error = backend.target["measure"][(qubit,)].error
        model.add_readout_error(ReadoutError([[1 - error, error], [error, 1 - error]]), [qubit])
    return model


def with_waits_relaxed(circuit: QuantumCircuit, target) -> QuantumCircuit:
    """The circuit's gates scheduled as late as possible on the target's durations, every qubit ending
    at the same moment, each wait after a qubit's first gate followed by the twirl of aer's T1/T2
    relaxation over it (a qubit still in |0> does not relax, while the twirl would flip it); then its
    measurements."""
    gates, measurements = circuit.copy_empty_like(), []
    for instruction in circuit.data:
        if instruction.operation.name == "measure":
            measurements.append(instruction)
        elif instruction.operation.name != "barrier":
            gates.append(instruction)
    scheduled = PassManager([ALAPScheduleAnalysis(target=target), PadDelay(target=target)]).run(gates)
    relaxed = scheduled.copy_empty_like()
    started = set()
    for instruction in scheduled.data:
        operation, qubits = instruction.operation, instruction.qubits
        if operation.name != "delay":
            relaxed.append(instruction)
            started.update(qubits)
        elif qubits[0] in started:
            qubit = target.qubit_properties[scheduled.find_bit(qubits[0]).index]
            relaxation = thermal_relaxation_error(qubit.t1, min(qubit.t2, 2 * qubit.t1), operation.duration * target.dt)
            relaxed.append(twirled(relaxation), qubits)
    for measurement in measurements:
        relaxed.append(measurement)
    return relaxed
