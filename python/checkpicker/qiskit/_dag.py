"""A Qiskit DAG read as blocks of our gates, one per instruction, in an order fit for checks.

The circuit is read by `checkpicker.from_qiskit`, which refuses what it cannot protect in one line
naming the instruction; each instruction is then read alone into its block. The instructions are
ordered with resets first and measurements last wherever the DAG allows, so that gadgets put
before the first gate of the circuit follow every reset and gadgets put after the last gate on a
qubit precede its measurement. The measured qubits are taken in the order of their classical bits,
so that results read back bit by bit (`checkpicker.Protection.postselect`) are the circuit's own.
"""

from __future__ import annotations

import dataclasses
from typing import TYPE_CHECKING, Any

from checkpicker.circuits._circuit import NormalizedGate
from checkpicker.circuits._qiskit import from_qiskit, placed
from checkpicker.qiskit._blocks import Blocks, read_blocks

if TYPE_CHECKING:
    from qiskit.dagcircuit import DAGCircuit

# The order in which instructions that the DAG leaves free come: resets, then gates, then measurements.
_RANK = {"reset": "0", "measure": "2"}


@dataclasses.dataclass(frozen=True)
class DagReading:
    """The DAG's instructions in order, and their blocks."""

    nodes: tuple[Any, ...]
    blocks: Blocks


def read_dag(dag: DAGCircuit) -> DagReading:
    """The instructions of `dag` and the blocks of our gates they make."""
    from qiskit import QuantumCircuit
    from qiskit.converters import dag_to_circuit

    circuit = from_qiskit(dag_to_circuit(dag))  # refuses what cannot be protected, naming the instruction
    nodes = tuple(dag.topological_op_nodes(key=_order))
    blocks: list[tuple[NormalizedGate, ...]] = []
    measured_by_bit: dict[int, int] = {}
    for node in nodes:
        qubits = [dag.find_bit(qubit).index for qubit in node.qargs]
        if node.op.name == "measure":
            bit = dag.find_bit(node.cargs[0]).index
            if bit in measured_by_bit:
                raise ValueError(f"classical bit {bit} holds two measurements; post-selection reads each classical "
                                 "bit as one measured qubit")
            measured_by_bit[bit] = qubits[0]
            blocks.append(())
            continue
        alone = QuantumCircuit(len(qubits))
        alone.append(node.op, range(len(qubits)))
        blocks.append(tuple(placed(gate, qubits) for gate in from_qiskit(alone).gates))
    unread = sorted(set(range(dag.num_clbits())) - set(measured_by_bit))
    if unread:
        raise ValueError(f"classical bit {unread[0]} holds no measurement; post-selection reads each classical bit as "
                         "one measured qubit: remove the bits that are not measured")
    measured = [measured_by_bit[bit] for bit in sorted(measured_by_bit)] or None
    return DagReading(nodes, read_blocks(blocks, circuit.nqubits, measured))


def _order(node: Any) -> str:
    """The key that breaks ties in the DAG's order: the rank of the instruction, then its node's id."""
    return _RANK.get(getattr(node, "name", ""), "1") + f"{node._node_id:012d}"
