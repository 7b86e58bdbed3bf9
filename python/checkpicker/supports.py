"""Support strategies: where the next check may act.

A strategy is a callable ``strategy(picker, data_qubits) -> (wires, letters)``: given the
`_internal_r.CheckPicker` that holds the circuit so far (committed checks included) and the data
qubits, it returns the wires the check may use (``(gate, position)`` pairs, ``(-1, q)`` for the input
wire of qubit q) and the Pauli letters allowed on every one of them (a text over X, Y, Z).
"""

from __future__ import annotations

from collections.abc import Sequence
from typing import Callable

from _internal_r import CheckPicker

Wire = tuple[int, int]
SupportStrategy = Callable[[CheckPicker, Sequence[int]], tuple[list[Wire], str]]

_LETTER_CODES = {"X": 1, "Y": 2, "Z": 3}


def every_wire(picker: CheckPicker, data_qubits: Sequence[int]) -> tuple[list[Wire], str]:
    """Every wire of every data qubit, with the letters X, Y and Z: the widest support."""
    return [wire for qubit in data_qubits for wire in picker.get_wires(qubit)], "XYZ"


def letter_codes(letters: str) -> bytes:
    """The engine's letter codes (1 = X, 2 = Y, 3 = Z) of a text such as ``"XZ"``."""
    unknown = sorted(set(letters) - set(_LETTER_CODES))
    if unknown or not letters:
        raise ValueError(f"support letters must be a non-empty text over X, Y, Z, got {letters!r}")
    return bytes(_LETTER_CODES[letter] for letter in dict.fromkeys(letters))
