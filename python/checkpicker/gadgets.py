"""Reading a committed check back from the circuit that carries its measurement gadget.

Committing a check on ancilla a inserts gates into the circuit and nothing else: an H on a first
(and up to two phase gates on a right after it), an H on a last, and for every letter of the check on
a wire of qubit q, right after the gate that starts the wire, one of

    X: H(q) CZ(a, q) H(q)      Y: SqrtX(q) CZ(a, q) SqrtXd(q)      Z: CZ(a, q)

A gadget's CZ follows a two-qubit gate on q, or for an input wire the gates on a and other qubits'
gadgets, so the gate in front of it is an H or SqrtX on q exactly when the letter is X or Y.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence

from .stim_circuits import Gate


_OPENERS = {("H", "H"): "X", ("SqrtX", "SqrtXd"): "Y"}


@dataclasses.dataclass(frozen=True)
class InsertedLetter:
    qubit: int
    letter: str
    # Index of the letter's CZ in the circuit after the commit.
    gate: int


@dataclasses.dataclass(frozen=True)
class Insertion:
    letters: tuple[InsertedLetter, ...]
    # For every gate of the circuit before the commit, its index after it.
    moved_to: tuple[int, ...]


def read_insertion(before: Sequence[Gate], after: Sequence[Gate], ancilla: int) -> Insertion:
    """The letters of the check committed on `ancilla` between `before` and `after`."""
    inserted = [ancilla in qubits for _, qubits in after]
    letters = []
    for index, (name, qubits) in enumerate(after):
        if name != "CZ" or list(qubits)[0] != ancilla:
            continue
        qubit = qubits[1]
        letter = "Z"
        if 0 < index < len(after) - 1:
            opener, closer = after[index - 1], after[index + 1]
            kind = _OPENERS.get((opener[0], closer[0]))
            if kind and list(opener[1]) == [qubit] and list(closer[1]) == [qubit]:
                letter = kind
                inserted[index - 1] = inserted[index + 1] = True
        letters.append(InsertedLetter(qubit, letter, index))
    moved_to = tuple(index for index, new in enumerate(inserted) if not new)
    if len(moved_to) != len(before) or any(list(after[i][1]) != list(gate[1]) or after[i][0] != gate[0]
                                           for i, gate in zip(moved_to, before)):
        raise RuntimeError(f"the circuit after committing the check on ancilla {ancilla} does not hold the "
                           "circuit before it plus one measurement gadget")
    return Insertion(tuple(letters), moved_to)
