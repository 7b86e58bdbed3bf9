"""The rotations of a circuit that carries checks.

The engine works on a circuit's Clifford skeleton (`checkpicker.circuits._skeleton`): each rotation's
Clifford part stays, and its residual rotation, about a Pauli axis, is left out. Each residual acts
right before a gate of the skeleton. Committing a check inserts gadget gates right after the gates
its wires follow, so a residual stays right before the same skeleton gate, after every gadget gate
inserted in front of that gate. Checks must commute with the residuals they pass, which the engine's
candidates are held to (`_core.candidate_checks`), and the protected circuit is written with the
residuals back in their places.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence

from checkpicker.circuits._circuit import Gate, NormalizedGate
from checkpicker.circuits._skeleton import Rotation, with_rotations
from checkpicker.protection._gadget_gates import input_positions

#: A rotation as the engine's candidate search takes it: the gate it acts right before, and its
#: axis as (qubit, letter code) pairs.
EngineRotation = tuple[int, list[tuple[int, int]]]


@dataclasses.dataclass(frozen=True)
class Rotations:
    """A circuit's residual rotations and the length of its Clifford skeleton."""

    rotations: tuple[Rotation, ...]
    skeleton_gates: int

    def places(self, gates: Sequence[Gate], ancillas: Sequence[int]) -> list[int]:
        """For each rotation, the gate of `gates` (the skeleton with the checks on `ancillas`
        committed in that order) it acts right before; ``len(gates)`` for one at the end."""
        positions = [*self._skeleton_positions(gates, ancillas), len(gates)]
        return [positions[rotation.before] for rotation in self.rotations]

    def _skeleton_positions(self, gates: Sequence[Gate], ancillas: Sequence[int]) -> list[int]:
        positions = input_positions(gates, ancillas)
        if len(positions) != self.skeleton_gates:
            raise RuntimeError("the circuit with checks does not hold the Clifford skeleton it was built on")
        return positions

    def engine_form(self, gates: Sequence[Gate], ancillas: Sequence[int]) -> list[EngineRotation]:
        """The rotations as `_core.candidate_checks` takes them, on `gates` (see `places`)."""
        return [(place, list(rotation.axis)) for place, rotation in zip(self.places(gates, ancillas),
                                                                         self.rotations, strict=True)]

    def written(self, gates: Sequence[Gate], ancillas: Sequence[int]) -> list[NormalizedGate]:
        """`gates` (see `places`) with every rotation written back in its place."""
        is_skeleton = [False] * len(gates)
        for position in self._skeleton_positions(gates, ancillas):
            is_skeleton[position] = True
        return with_rotations(gates, is_skeleton, self.places(gates, ancillas), self.rotations)
