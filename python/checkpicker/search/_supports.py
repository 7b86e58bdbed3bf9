"""Support strategies: where the next check may act.

A strategy is a callable ``strategy(picker, data_qubits) -> (wires, letters)``: given the
`_internal_r.CheckPicker` that holds the circuit so far (committed checks included) and the data
qubits, it returns the wires the check may use (``(gate, position)`` pairs, ``(-1, q)`` for the input
wire of qubit q) and the Pauli letters allowed on every one of them (a text over X, Y, Z).
"""

from __future__ import annotations

from collections.abc import Callable, Sequence

from _internal_r import CheckPicker

from checkpicker._paulis import CODES

Wire = tuple[int, int]
SupportStrategy = Callable[[CheckPicker, Sequence[int]], tuple[list[Wire], str]]

def every_wire(picker: CheckPicker, data_qubits: Sequence[int]) -> tuple[list[Wire], str]:
    """Every wire of every data qubit, with the letters X, Y and Z: the widest support."""
    return [wire for qubit in data_qubits for wire in picker.get_wires(qubit)], "XYZ"


def letter_codes(letters: str) -> bytes:
    """The engine's letter codes (1 = X, 2 = Y, 3 = Z) of a text such as ``"XZ"``."""
    if not letters or not set(letters) <= set("XYZ"):
        raise ValueError(f"support letters must be a non-empty text over X, Y, Z, got {letters!r}")
    return bytes(CODES[letter] for letter in dict.fromkeys(letters))


def time_windows(wires: Sequence[Wire], count: int) -> list[list[Wire]]:
    """The support cut into `count` overlapping windows in time (by the gate that starts each wire);
    none when the support is too short to cut."""
    ordered = sorted(wires, key=lambda wire: wire[0])
    if count < 2 or len(ordered) < 4 * count:
        return []
    return [ordered[part] for part in overlapping_parts(len(ordered), count)]


def end_wires(picker: CheckPicker, data_qubits: Sequence[int], wires: Sequence[Wire]) -> list[list[Wire]]:
    """The ends of the support: each data qubit's first wire in it, its last, and both (a check there
    sees everything the circuit does to the qubit in between, and its readout through virtual Zs)."""
    support = set(wires)
    on_qubits = [[wire for wire in picker.get_wires(qubit) if wire in support] for qubit in data_qubits]
    on_qubits = [qubit_wires for qubit_wires in on_qubits if qubit_wires]
    if not on_qubits:
        return []
    first = [qubit_wires[0] for qubit_wires in on_qubits]
    last = [qubit_wires[-1] for qubit_wires in on_qubits if len(qubit_wires) > 1]
    return [first, last, first + last] if last else [first]


def qubit_blocks(picker: CheckPicker, data_qubits: Sequence[int], count: int) -> list[list[Wire]]:
    """Every wire of `count` overlapping blocks of neighbouring data qubits (by index)."""
    qubits = list(data_qubits)
    if count < 2 or len(qubits) < 2 * count:
        return []
    return [[wire for qubit in qubits[part] for wire in picker.get_wires(qubit)]
            for part in overlapping_parts(len(qubits), count)]


def overlapping_parts(length: int, count: int) -> list[slice]:
    """`count` slices of [0, length), each half as long again as an even cut, spread from the first
    item to the last."""
    size = min(length, length * 3 // (2 * count))
    return [slice(start, start + size) for start in
            (round(index * (length - size) / (count - 1)) for index in range(count))]
