"""A circuit read as blocks of our gates, one block per instruction of a Qiskit circuit.

A device runs its instructions whole: a check's gadget can go between two of them, not inside one
(a ``swap`` is three of our ``CNOT``, an ``ecr`` a ``CNOT`` among one-qubit gates). In the Clifford
skeleton the engine searches, a wire lies between instructions when it is a qubit's input wire or
begins at a gate after which its instruction has no two-qubit gate and no rotation on that qubit.
`Blocks.support` narrows a support strategy to those wires. `Blocks.gadgets` reads a protection's
gadgets back as the gates to put after each instruction: each letter becomes a Pauli controlled by
its ancilla, carried through the one-qubit gates its instruction still has on its qubit (exact: they
are Clifford, and the rest of the instruction acts on other qubits).
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence

import stim
from _internal_r import CheckPicker

from checkpicker.circuits._circuit import STIM_GATE_NAMES, Circuit, Gate, NormalizedGate
from checkpicker.circuits._skeleton import skeleton
from checkpicker.protection._gadget_gates import input_positions
from checkpicker.search._supports import SupportStrategy, Wire

#: The gate, on (ancilla, qubit), that applies each Pauli letter controlled by the ancilla; ``Z`` on an
#: ancilla makes a controlled Pauli's sign -1.
CONTROLLED = {"X": "CNOT", "Y": "CY", "Z": "CZ"}

@dataclasses.dataclass(frozen=True)
class Blocks:
    """The gates of each instruction, in order, and where the instructions meet in the skeleton."""

    #: The circuit the engine protects: every block's gates in turn.
    circuit: Circuit
    #: The first skeleton gate of each block, then the skeleton's length.
    starts: tuple[int, ...]
    #: For each (skeleton gate, qubit) whose wire lies between two instructions, the one-qubit gates
    #: its instruction has on the qubit after that gate.
    boundaries: dict[tuple[int, int], tuple[str, ...]]
    #: The skeleton's gates.
    skeleton: tuple[tuple[str, tuple[int, ...]], ...]

    def support(self, inner: SupportStrategy) -> SupportStrategy:
        """`inner` narrowed to the wires between instructions."""

        def between_instructions(picker: CheckPicker, data_qubits: Sequence[int]) -> tuple[list[Wire], str]:
            wires, letters = inner(picker, data_qubits)
            gates = picker.get_circuit()
            owners = self._skeleton_wires(gates, data_qubits)
            return [wire for wire in wires
                    if wire[0] == -1 or owners[wire[0]] == -1 or (owners[wire[0]], gates[wire[0]][1][wire[1]])
                    in self.boundaries], letters

        return between_instructions

    def _skeleton_wires(self, gates: Sequence[tuple[str, Sequence[int]]], data_qubits: Sequence[int]) -> list[int]:
        """For each gate of a circuit that carries checks, the skeleton gate whose wires its own lie
        on: itself for a skeleton gate, else the last skeleton gate before it on its data qubit (-1:
        the input wire)."""
        data = set(data_qubits)
        # The engine appends each check's last gate, an H on its ancilla, at the circuit's end: the
        # ancillas' last gates come in the order the checks were committed.
        last_gate = {q: index for index, (_, qubits) in enumerate(gates) for q in qubits if q not in data}
        positions = self._skeleton_positions(gates, sorted(last_gate, key=last_gate.__getitem__))
        owners, on_qubit = [], dict.fromkeys(data, -1)
        skeleton_at = {position: number for number, position in enumerate(positions)}
        for index, (_, qubits) in enumerate(gates):
            if index in skeleton_at:
                on_qubit.update(dict.fromkeys(qubits, skeleton_at[index]))
            owners.append(skeleton_at.get(index, max((on_qubit.get(q, -1) for q in qubits), default=-1)))
        return owners

    def _skeleton_positions(self, gates: Sequence[tuple[str, Sequence[int]]], ancillas: Sequence[int]) -> list[int]:
        positions = input_positions(gates, ancillas)
        if [(gates[p][0], tuple(gates[p][1])) for p in positions] != list(self.skeleton):
            raise RuntimeError("the circuit with checks does not hold the skeleton of the instructions it was built on")
        return positions

    def gadgets(self, gates: Sequence[Gate], ancillas: Sequence[int]) -> list[list[Gate]]:
        """The gadgets of `gates`, the skeleton with the checks on `ancillas` committed in that
        order, as the gates to put before the first instruction (item 0) and after each instruction
        (item k + 1): the ancillas' own gates as they are, and each letter as a Pauli controlled by
        its ancilla (`CONTROLLED`), in their order in `gates`."""
        positions = self._skeleton_positions(gates, ancillas)
        block_of = [block for block in range(len(self.starts) - 1)
                    for _ in range(self.starts[block], self.starts[block + 1])]
        placed: list[list[Gate]] = [[] for _ in self.starts]
        edges = [-1, *positions, len(gates)]
        for after in range(-1, len(positions)):
            segment = gates[edges[after + 1] + 1:edges[after + 2]]
            if segment:
                placed[0 if after == -1 else block_of[after] + 1] += self._controlled(segment, after, set(ancillas))
        return placed

    def _controlled(self, segment: Sequence[Gate], after: int, ancillas: set[int]) -> list[Gate]:
        """The gadget gates that follow skeleton gate `after` (-1: the input) as the ancillas' gates and
        controlled Paulis, carried to the end of that gate's instruction."""
        frames: dict[int, list[str]] = {}  # the basis changes on each data qubit so far
        written: list[Gate] = []
        for name, qubits in segment:
            on = list(qubits)
            if not set(on) - ancillas:
                written.append((name, on))
            elif len(on) == 1:
                frames.setdefault(on[0], []).append(name)
            elif name == "CZ" and len(set(on) & ancillas) == 1:
                ancilla, qubit = on if on[0] in ancillas else on[::-1]
                tail = () if after == -1 else self.boundaries.get((after, qubit))
                if tail is None:
                    raise RuntimeError(f"a check's letter on qubit {qubit} sits inside the instruction of skeleton "
                                       f"gate {after}")
                # The letter seen through the basis changes before its CZ, then carried through the tail.
                letter = _one_qubit(tail)(_one_qubit(frames.get(qubit, [])).inverse()(stim.PauliString("Z")))
                if letter.sign == -1:
                    written.append(("Z", [ancilla]))
                written.append((CONTROLLED["_XYZ"[letter[0]]], [ancilla, qubit]))
            else:
                raise RuntimeError(f"{name} on qubits {on} is no gate of a check's gadget")
        if any(_one_qubit(frame) != stim.Tableau(1) for frame in frames.values()):
            raise RuntimeError(f"the gadgets after skeleton gate {after} leave a basis change on a data qubit")
        return written


def _one_qubit(names: Sequence[str]) -> stim.Tableau:
    """The tableau of our one-qubit gates, in order, on one qubit."""
    return stim.Circuit("\n".join(f"{STIM_GATE_NAMES[name]} 0" for name in names)).to_tableau() if names else \
        stim.Tableau(1)


def read_blocks(blocks: Sequence[Sequence[NormalizedGate]], nqubits: int,
                measured: Sequence[int] | None) -> Blocks:
    """The blocks of a circuit on `nqubits` qubits that measures `measured` at the end."""
    starts, boundaries, gates = [0], {}, []
    for block in blocks:
        shape = skeleton(Circuit(block, nqubits))
        local = [(name, tuple(qubits)) for name, qubits, *_ in shape.circuit.gates]
        for index, (_, qubits) in enumerate(local):
            later = local[index + 1:]
            # Two-qubit gates and rotations on a qubit after this gate keep its wire inside the instruction.
            inside = {q for _, others in later if len(others) == 2 for q in others}
            inside |= {q for rotation in shape.rotations if rotation.before > index for q in rotation.qubits}
            boundaries.update({(starts[-1] + index, q): tuple(name for name, others in later if others == (q,))
                               for q in qubits if q not in inside})
        gates += local
        starts.append(len(gates))
    circuit = Circuit([gate for block in blocks for gate in block], nqubits, measured)
    return Blocks(circuit, tuple(starts), boundaries, tuple(gates))
