"""Circuits: the `Circuit` type, its readers and writers for stim, Qiskit and OpenQASM, and the Clifford
skeleton of a circuit with rotations."""

from checkpicker.circuits._circuit import Circuit
from checkpicker.circuits._qiskit import from_qasm, from_qiskit, to_qasm, to_qiskit
from checkpicker.circuits._skeleton import Rotation, Skeleton, skeleton, with_rotations
from checkpicker.circuits._stim import CircuitLike, as_circuit, from_stim, to_stim

__all__ = ["Circuit", "CircuitLike", "Rotation", "Skeleton", "as_circuit", "from_qasm", "from_qiskit", "from_stim",
           "skeleton", "to_qasm", "to_qiskit", "to_stim", "with_rotations"]
