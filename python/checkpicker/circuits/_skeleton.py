"""The Clifford skeleton of a circuit with rotations, and the rotations written back into a gate list.

The engine protects Clifford circuits. A rotation R(angle) = exp(-i angle/2 P) about an axis P is
split into its Clifford part C = R(k pi/2), written as our gates, and a residual R(angle - k pi/2)
that acts right before them (both are rotations about P, so they commute and the order is free).
The skeleton is the circuit with every rotation replaced by its Clifford part: its shape and its
two-qubit gates are those of the circuit, so checks found on it fit the circuit.

One-qubit rotations take k nearest to angle/(pi/2), so that |residual| <= pi/4, and C may be no
gate at all. Two-qubit rotations take the nearest odd k, so that C always holds exactly one
two-qubit gate, the place where a device's noise on the rotation strikes, and |residual| <= pi/2.
A rotation within `ANGLE_TOLERANCE` of a multiple of pi/2 is a Clifford gate, and leaves no residual.
"""

from __future__ import annotations

import dataclasses
import functools
import itertools
import math
from collections.abc import Sequence

import stim

from checkpicker.circuits._circuit import ROTATION_AXES, STIM_GATE_NAMES, Circuit, Gate, NormalizedGate
from checkpicker.circuits._words import every_word, shortest_word

__all__ = ["ANGLE_TOLERANCE", "Rotation", "Skeleton", "as_gates", "clifford_turns", "skeleton", "with_rotations"]

#: Angles within this many radians of a multiple of pi/2 are read as that multiple: writers print
#: angles to a few digits (``rz(1.5708)``, or ``1.571`` at four significant digits, off by 2e-4),
#: while the nearest angle anyone means as a rotation of its own, pi/4, is 0.785 away.
ANGLE_TOLERANCE = 5e-4
#: The letter code of each Pauli letter, as the engine numbers them.
LETTER_CODES = {"X": 1, "Y": 2, "Z": 3}

# One of our Clifford gates, as the skeleton writes it.
_Clifford = tuple[str, tuple[int, ...]]


@dataclasses.dataclass(frozen=True)
class Rotation:
    """A rotation of a circuit, as its skeleton holds it: a residual before its Clifford part."""

    #: The index of the rotation in the input circuit's gates.
    gate: int
    #: Its name, ``RZ``, ``RZZ``, ...
    name: str
    qubits: tuple[int, ...]
    #: Its angle, as given.
    angle: float
    #: The angle less its Clifford part's angle.
    residual: float
    #: The skeleton gate the residual precedes (the skeleton's length when it comes at the end).
    before: int
    #: How many skeleton gates from `before` on are its Clifford part.
    clifford: int
    #: Its axis: (qubit, letter code: 1 X, 2 Y, 3 Z) on each of its qubits.
    axis: tuple[tuple[int, int], ...]


@dataclasses.dataclass(frozen=True)
class Skeleton:
    """A circuit's Clifford skeleton and the rotations it leaves out."""

    #: The Clifford gates, with the circuit's qubit count, measured qubits and coordinates.
    circuit: Circuit
    rotations: tuple[Rotation, ...]


def skeleton(circuit: Circuit) -> Skeleton:
    """The circuit's Clifford skeleton: each rotation replaced by the gates of its Clifford part.

    A rotation at a Clifford angle becomes its gates and no `Rotation`; a circuit without rotations is
    its own skeleton.
    """
    gates: list[NormalizedGate] = []
    rotations: list[Rotation] = []
    for index, gate in enumerate(circuit.gates):
        if len(gate) == 2:
            gates.append((gate[0], tuple(gate[1])))
            continue
        name, qubits, angle = gate[0], tuple(gate[1]), float(gate[2])
        turns = clifford_turns(name, angle)
        clifford = _clifford_part(name, qubits, turns)
        residual = angle - turns * math.pi / 2
        if abs(residual) > ANGLE_TOLERANCE:
            axis = tuple(zip(qubits, (LETTER_CODES[letter] for letter in ROTATION_AXES[name]), strict=True))
            rotations.append(Rotation(index, name, qubits, angle, residual, len(gates), len(clifford), axis))
        gates += clifford
    return Skeleton(dataclasses.replace(circuit, gates=gates), tuple(rotations))


def clifford_turns(name: str, angle: float) -> int:
    """The k of a rotation's Clifford part R(k pi/2): the multiple of pi/2 within `ANGLE_TOLERANCE` of
    the angle if there is one, else the nearest multiple, an odd one for a two-qubit rotation."""
    turns = angle / (math.pi / 2)
    nearest = round(turns)
    if abs(angle - nearest * math.pi / 2) <= ANGLE_TOLERANCE or len(ROTATION_AXES[name]) == 1:
        return nearest
    return 2 * math.floor(turns / 2) + 1


def as_gates(name: str, qubits: Sequence[int], angle: float) -> list[NormalizedGate]:
    """A rotation as a circuit holds it: our gates at a Clifford angle (none for an identity), else
    the rotation itself."""
    turns = clifford_turns(name, angle)
    if abs(angle - turns * math.pi / 2) <= ANGLE_TOLERANCE:
        return list(_clifford_part(name, tuple(qubits), turns))
    return [(name, tuple(qubits), angle)]


def with_rotations(gates: Sequence[Gate], is_skeleton: Sequence[bool], anchors: Sequence[int],
                   rotations: Sequence[Rotation]) -> list[NormalizedGate]:
    """The rotations written back into a Clifford gate list that holds a skeleton's gates.

    `gates` holds the skeleton's gates in order (those where `is_skeleton` is true) among gates
    inserted into it; each rotation's residual goes right before ``gates[anchors[i]]`` (at the end
    for ``len(gates)``), after the residuals of earlier rotations anchored there. Where nothing is
    inserted between a residual and its Clifford part, the rotation itself (its name, qubits and
    angle) is written in place of both, so the skeleton with its rotations at their own places
    gives back the circuit it came from.

    Raises `ValueError` for lists of mismatched lengths, an anchor out of range or a Clifford part
    past the skeleton's gates.
    """
    if len(is_skeleton) != len(gates) or len(anchors) != len(rotations):
        raise ValueError(f"{len(gates)} gates, {len(is_skeleton)} skeleton flags, {len(anchors)} anchors and "
                         f"{len(rotations)} rotations: the gates need one flag each and the rotations one anchor each")
    positions = [index for index, flag in enumerate(is_skeleton) if flag]
    anchored: dict[int, list[int]] = {}  # position -> the rotations whose residuals go right before it
    for number, (rotation, anchor) in enumerate(zip(rotations, anchors, strict=True)):
        if not 0 <= anchor <= len(gates):
            raise ValueError(f"rotation {number} ({rotation.name}, gate {rotation.gate}): anchor {anchor} is "
                             f"outside the {len(gates)} gates")
        if rotation.before + rotation.clifford > len(positions):
            raise ValueError(f"rotation {number} ({rotation.name}, gate {rotation.gate}): its Clifford part ends past "
                             f"the {len(positions)} skeleton gates")
        anchored.setdefault(anchor, []).append(number)
    at: dict[int, list[NormalizedGate]] = {}  # position -> the rotations written right before it
    replaced: set[int] = set()  # the positions of Clifford parts written as their rotation
    for number, (rotation, anchor) in enumerate(zip(rotations, anchors, strict=True)):
        stop = anchor + rotation.clifford
        span = positions[rotation.before:rotation.before + rotation.clifford]
        # Nothing between: the part right after the residual, and no other residual after it up to the part's end.
        whole = span == list(range(anchor, stop)) and (rotation.clifford == 0 or (
            anchored[anchor][-1] == number and not any(position in anchored for position in range(anchor + 1, stop))))
        angle = rotation.angle if whole else rotation.residual
        at.setdefault(anchor, []).append((rotation.name, rotation.qubits, angle))
        if whole:
            replaced.update(span)
    written: list[NormalizedGate] = []
    for position, gate in enumerate(gates):
        written += at.get(position, [])
        if position not in replaced:
            written.append((gate[0], tuple(gate[1])))
    return written + at.get(len(gates), [])


def _clifford_part(name: str, qubits: tuple[int, ...], turns: int) -> tuple[_Clifford, ...]:
    """The gates of R(turns pi/2) about the rotation's axis, on its qubits."""
    local = _local_clifford(ROTATION_AXES[name], turns % 4)
    return tuple((gate, tuple(qubits[i] for i in operands)) for gate, operands in local)


@functools.cache
def _local_clifford(letters: str, quarter_turns: int) -> tuple[tuple[str, tuple[int, ...]], ...]:
    """R(quarter_turns pi/2) about the letters' axis as our gates on the local qubits 0 (and 1).

    One letter: its shortest word. Two: a shortest word on each qubit when the product is local (an
    even number of quarter turns), else the fewest gates around one two-qubit gate, and among those
    the fewest after it, so that the one-qubit gates that commute past it come first.
    """
    product = "*".join(f"{letter}{qubit}" for qubit, letter in enumerate(letters))
    target = stim.Circuit(f"SPP {product}").to_tableau() ** quarter_turns
    if len(letters) == 1:
        return tuple((gate, (0,)) for gate in shortest_word(target))
    pairs = _local_pairs()
    local = pairs.get(_key(target))
    if local is not None:
        return _on_qubits(local[1], ())
    best: tuple[tuple[int, int], tuple[_Clifford, ...]] | None = None
    for name, operands in (("CZ", (0, 1)), ("CNOT", (0, 1)), ("CNOT", (1, 0))):
        two_qubit = stim.Circuit(f"{STIM_GATE_NAMES[name]} {operands[0]} {operands[1]}").to_tableau()
        for before, before_words in pairs.values():
            after = pairs.get(_key(before.then(two_qubit).inverse().then(target)))
            if after is not None:
                cost = (sum(map(len, before_words + after[1])) + 1, sum(map(len, after[1])))
                if best is None or cost < best[0]:
                    best = (cost, _on_qubits(before_words, ((name, operands),)) + _on_qubits(after[1], ()))
    if best is None:
        raise AssertionError(f"R{letters}({quarter_turns} pi/2) is not one two-qubit gate between one-qubit ones")
    return best[1]


def _on_qubits(words: Sequence[tuple[str, ...]], then: tuple[_Clifford, ...]) -> tuple[_Clifford, ...]:
    """The word of each qubit in turn, then the given gates."""
    return tuple((gate, (qubit,)) for qubit, word in enumerate(words) for gate in word) + then


def _key(tableau: stim.Tableau) -> tuple[str, ...]:
    """A tableau as a hashable key: the images of every X and Z."""
    return tuple(str(tableau.x_output(q)) for q in range(len(tableau))) + tuple(
        str(tableau.z_output(q)) for q in range(len(tableau)))


@functools.cache
def _local_pairs() -> dict[tuple[str, ...], tuple[stim.Tableau, tuple[tuple[str, ...], tuple[str, ...]]]]:
    """The 576 products of a one-qubit Clifford on qubit 0 and one on qubit 1, by key: the tableau
    and the shortest word on each qubit."""
    pairs = {}
    for words in itertools.product(every_word(), repeat=2):
        circuit = stim.Circuit("I 0 1")
        for qubit, word in enumerate(words):
            for gate in word:
                circuit.append(STIM_GATE_NAMES[gate], [qubit])
        tableau = circuit.to_tableau()
        pairs[_key(tableau)] = (tableau, (words[0], words[1]))
    return pairs
