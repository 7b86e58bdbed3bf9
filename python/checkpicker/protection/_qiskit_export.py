"""The protected circuit as a Qiskit circuit and as OpenQASM 3: its gates (rotations included), then
the measured data qubits into the register ``meas`` and each check's ancilla into a register of its
own, ``check0``, ``check1``, ... An ancilla whose check has the noiseless parity 1 is flipped
before it is read, so that without errors every check reads 0."""

from __future__ import annotations

import dataclasses
from collections.abc import Collection, Sequence
from typing import TYPE_CHECKING

from checkpicker.circuits._circuit import AnyGate, Circuit
from checkpicker.circuits._qiskit import to_qiskit
from checkpicker.protection._postselect import MEASURED_REGISTER, ReadLayout, check_register

if TYPE_CHECKING:
    import qiskit


@dataclasses.dataclass(frozen=True)
class CheckReadout:
    """How one check is read at the end: its ancilla into the one-bit classical register `register`,
    after an X when `flipped` (its noiseless parity is 1), so that without errors it reads 0."""

    register: str
    ancilla: int
    flipped: bool


def check_readouts(layout: ReadLayout, reading_one: Collection[int]) -> list[CheckReadout]:
    """Each check's readout, in the order of the checks; `reading_one`: the ancillas to flip."""
    return [CheckReadout(check_register(number), ancilla, ancilla in reading_one)
            for number, ancilla in enumerate(layout.read[layout.measured:])]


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
    for readout in check_readouts(layout, reading_one):
        register = ClassicalRegister(1, readout.register)
        circuit.add_register(register)
        if readout.flipped:
            circuit.x(readout.ancilla)
        circuit.measure(readout.ancilla, register[0])
    return circuit
