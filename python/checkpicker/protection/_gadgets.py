"""Reading a committed check back from the circuit that carries its measurement gadget.

`with_check` records the check just committed in the input circuit's terms, and moves the earlier
checks' letters to the new gate numbers.

Committing a check on ancilla a inserts gates into the circuit and nothing else: an H on a first
(and up to two phase gates on a right after it), an H on a last, and for every letter of the check on
a wire of qubit q, right after the gate that starts the wire, one of

    X: H(q) CZ(a, q) H(q)      Y: SqrtX(q) CZ(a, q) SqrtXd(q)      Z: CZ(a, q)

A gadget's CZ follows a two-qubit gate on q, or for an input wire the gates on a and other qubits'
gadgets, so the gate in front of it is an H or SqrtX on q exactly when the letter is X or Y.
"""

from __future__ import annotations

import dataclasses
import itertools
from collections.abc import Sequence

import stim

from checkpicker._paulis import LETTERS
from checkpicker.circuits._circuit import STIM_GATE_NAMES, Gate
from checkpicker.protection._protection import Check, CheckLetter, Stage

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


def _letters(gates: Sequence[Gate], ancilla: int) -> list[InsertedLetter]:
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


def _gadget_gates(gates: Sequence[Gate], ancilla: int) -> list[bool]:
    """Which gates belong to the measurement gadget of the last check committed, on `ancilla`: every
    gate on the ancilla, and the basis changes around an X or Y letter's CZ. (An earlier check's
    gadget may have a later one's inside it, so only the last one can be told this way.)"""
    inserted = [ancilla in qubits for _, qubits in gates]
    for letter in _letters(gates, ancilla):
        if letter.letter != "Z":
            inserted[letter.gate - 1] = inserted[letter.gate + 1] = True
    return inserted


def read_insertion(before: Sequence[Gate], after: Sequence[Gate], ancilla: int) -> Insertion:
    """The letters of the check committed on `ancilla` between `before` and `after`."""
    letters = _letters(after, ancilla)
    moved_to = tuple(index for index, new in enumerate(_gadget_gates(after, ancilla)) if not new)
    if len(moved_to) != len(before) or any(list(after[i][1]) != list(gate[1]) or after[i][0] != gate[0]
                                           for i, gate in zip(moved_to, before, strict=True)):
        raise RuntimeError(f"the circuit after committing the check on ancilla {ancilla} does not hold the "
                           "circuit before it plus one measurement gadget")
    return Insertion(tuple(letters), moved_to)


def input_positions(gates: Sequence[Gate], ancillas: Sequence[int]) -> list[int]:
    """The positions in `gates` of the input circuit's gates, `gates` being the input circuit with
    the checks on `ancillas` committed in that order."""
    positions = list(range(len(gates)))
    for ancilla in reversed(ancillas):
        inside = _gadget_gates([gates[position] for position in positions], ancilla)
        positions = [position for position, gadget in zip(positions, inside, strict=True) if not gadget]
    return positions


def with_check(checks: list[Check], is_input: list[bool], before: Stage, after: Stage, ancilla: int,
                energy: float) -> tuple[list[Check], list[bool]]:
    """The checks so far with their letters moved to the new circuit's gate numbers, plus the new
    check; and which gates of the new circuit are input gates."""
    insertion = read_insertion(before.gates, after.gates, ancilla)
    moved = [dataclasses.replace(check, letters=tuple(
        dataclasses.replace(letter, protected_gate=insertion.moved_to[letter.protected_gate])
        for letter in check.letters)) for check in checks]
    after_is_input = [False] * len(after.gates)
    for old, new in enumerate(insertion.moved_to):
        after_is_input[new] = is_input[old]
    input_gates_before = list(itertools.accumulate(after_is_input, initial=0))
    letters = tuple(CheckLetter(letter.qubit, _input_frame_letter(after.gates, after_is_input, letter),
                                input_gates_before[letter.gate] - 1, letter.gate)
                    for letter in insertion.letters)
    vzs = tuple(after.picker.get_virtual_zs()[-1])
    return moved + [Check(ancilla, letters, vzs, energy)], after_is_input


def _input_frame_letter(gates: Sequence[Gate], is_input: Sequence[bool],
                        letter: InsertedLetter) -> str:
    """The letter as it acts in the input circuit, after the input gate that precedes it.

    Between that gate and the letter there are only gadgets of checks, whose controlled gates leave
    the letter on the data qubit alone but whose basis changes (the H or SqrtX opening an X or Y
    gadget) do not: a letter on a wire inside another check's X gadget is that letter seen through H.
    """
    pauli = stim.PauliString(letter.letter)
    index = letter.gate - (1 if letter.letter != "Z" else 0) - 1
    while index >= 0 and not is_input[index]:
        name, qubits = gates[index]
        if list(qubits) == [letter.qubit]:
            pauli = pauli.before(stim.Circuit(f"{STIM_GATE_NAMES[name]} 0"))
        index -= 1
    return LETTERS[pauli[0]]
