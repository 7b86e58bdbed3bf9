"""Reading a committed check back from the circuit that carries its measurement gadget.

`with_check` records the check just committed in the input circuit's terms, and moves the earlier
checks' letters to the new gate numbers.

The gadget's gates are told from the circuit's by `checkpicker.protection._gadget_gates`.
"""

from __future__ import annotations

import dataclasses
import itertools
from collections.abc import Sequence

import stim

from checkpicker._paulis import LETTERS
from checkpicker.circuits._circuit import STIM_GATE_NAMES, Gate
from checkpicker.protection._gadget_gates import InsertedLetter, gadget_gates, gadget_letters
from checkpicker.protection._protection import Check, CheckLetter, Stage


@dataclasses.dataclass(frozen=True)
class Insertion:
    letters: tuple[InsertedLetter, ...]
    # For every gate of the circuit before the commit, its index after it.
    moved_to: tuple[int, ...]


def read_insertion(before: Sequence[Gate], after: Sequence[Gate], ancilla: int) -> Insertion:
    """The letters of the check committed on `ancilla` between `before` and `after`."""
    letters = gadget_letters(after, ancilla)
    moved_to = tuple(index for index, new in enumerate(gadget_gates(after, ancilla)) if not new)
    if len(moved_to) != len(before) or any(list(after[i][1]) != list(gate[1]) or after[i][0] != gate[0]
                                           for i, gate in zip(moved_to, before, strict=True)):
        raise RuntimeError(f"the circuit after committing the check on ancilla {ancilla} does not hold the "
                           "circuit before it plus one measurement gadget")
    return Insertion(tuple(letters), moved_to)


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
