"""The protected circuit as a Qiskit circuit and as OpenQASM 3: its gates (rotations included), then
the measured data qubits into the register ``meas`` and each check's ancilla into a register of its
own, ``check0``, ``check1``, ... An ancilla whose check has the noiseless parity 1 is flipped
before it is read, so that without errors every check reads 0."""

from __future__ import annotations

from collections.abc import Collection, Sequence
from typing import TYPE_CHECKING

from checkpicker.circuits._circuit import AnyGate, Circuit
from checkpicker.circuits._qiskit import to_qiskit
from checkpicker.protection._postselect import MEASURED_REGISTER, ReadLayout, check_register

if TYPE_CHECKING:
    import qiskit


def protected_qiskit(gates: Sequence[AnyGate], nqubits: int, layout: ReadLayout,
                     reading_one: Collection[int]) -> qiskit.QuantumCircuit:
    """The circuit of `gates` on `nqubits` qubits, read as `layout` says; `reading_one`: the
    ancillas to flip before they are read."""
    from qiskit import ClassicalRegister

    circuit = to_qiskit(Circuit(gates, nqubits))
    measured = layout.read[:layout.measured]
    if measured:
        register = ClassicalRegister(len(measured), MEASURED_REGISTER)
        circuit.add_register(register)
        circuit.measure(list(measured), register)
    for number, ancilla in enumerate(layout.read[layout.measured:]):
        register = ClassicalRegister(1, check_register(number))
        circuit.add_register(register)
        if ancilla in reading_one:
            circuit.x(ancilla)
        circuit.measure(ancilla, register[0])
    return circuit
