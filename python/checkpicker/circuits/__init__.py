"""Circuits: the `Circuit` type, and its readers and writers for stim, Qiskit and OpenQASM."""

from checkpicker.circuits._circuit import Circuit
from checkpicker.circuits._qiskit import from_qasm, from_qiskit, to_qasm, to_qiskit
from checkpicker.circuits._stim import CircuitLike, as_circuit, from_stim, to_stim

__all__ = ["Circuit", "CircuitLike", "as_circuit", "from_qasm", "from_qiskit", "from_stim", "to_qasm", "to_qiskit",
           "to_stim"]
