"""Which gates of a circuit belong to the measurement gadgets of its checks.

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

from checkpicker.circuits._circuit import Gate

_OPENERS = {("H", "H"): "X", ("SqrtX", "SqrtXd"): "Y"}


@dataclasses.dataclass(frozen=True)
class InsertedLetter:
    qubit: int
    letter: str
    # Index of the letter's CZ in the circuit after the commit.
    gate: int


def gadget_letters(gates: Sequence[Gate], ancilla: int) -> list[InsertedLetter]:
    """Every letter of the gadget of the check on `ancilla`, the last check committed."""
    letters = []
    for index, (name, qubits) in enumerate(gates):
        if name != "CZ" or list(qubits)[0] != ancilla:
            continue
        qubit = qubits[1]
        letter = "Z"
        if 0 < index < len(gates) - 1:
            opener, closer = gates[index - 1], gates[index + 1]
            kind = _OPENERS.get((opener[0], closer[0]))
            if kind and list(opener[1]) == [qubit] and list(closer[1]) == [qubit]:
                letter = kind
        letters.append(InsertedLetter(qubit, letter, index))
    return letters


def gadget_gates(gates: Sequence[Gate], ancilla: int) -> list[bool]:
    """Which gates belong to the measurement gadget of the last check committed, on `ancilla`: every
    gate on the ancilla, and the basis changes around an X or Y letter's CZ. (An earlier check's
    gadget may have a later one's inside it, so only the last one can be told this way.)"""
    inserted = [ancilla in qubits for _, qubits in gates]
    for letter in gadget_letters(gates, ancilla):
        if letter.letter != "Z":
            inserted[letter.gate - 1] = inserted[letter.gate + 1] = True
    return inserted


def input_positions(gates: Sequence[Gate], ancillas: Sequence[int]) -> list[int]:
    """The positions in `gates` of the input circuit's gates, `gates` being the input circuit with
    the checks on `ancillas` committed in that order."""
    positions = list(range(len(gates)))
    for ancilla in reversed(ancillas):
        inside = gadget_gates([gates[position] for position in positions], ancilla)
        positions = [position for position, gadget in zip(positions, inside, strict=True) if not gadget]
    return positions
