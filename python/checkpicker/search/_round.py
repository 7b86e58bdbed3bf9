"""What a search strategy sees in a round and what it returns, and the engine's own pick.

A round starts from the picker that holds the circuit with the checks so far. The engine's search
(`find_good_checks`) proposes up to nine light candidates on a support and commits the one with the
lowest gamma; `plain` is that search on the round's support. In a circuit with rotations the
candidates come from `_core.candidate_checks`, held to commute with the rotations they pass, and the
one of lowest energy is committed, as the engine's search would.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Callable, Sequence
from typing import Protocol

from _internal_r import CheckPicker, NoiseModel, PyMetric

from checkpicker._core import candidate_checks
from checkpicker.protection._rotations import EngineRotation, Rotations
from checkpicker.protection._scoring import Scoring
from checkpicker.search._supports import SupportStrategy, Wire, letter_codes

#: A check as (wire, letter code) pairs, letter codes 1 (X), 2 (Y), 3 (Z).
CheckEntries = tuple[tuple[Wire, int], ...]


@dataclasses.dataclass(frozen=True)
class Candidate:
    picker: CheckPicker
    energy: float
    # The committed check, where the search that found it knows it (the engine's own pick does not).
    check: CheckEntries | None = None


@dataclasses.dataclass(frozen=True)
class Round:
    """What a strategy knows when it picks the next check."""

    number: int
    ancilla: int
    data_qubits: tuple[int, ...]
    scoring: Scoring
    metric: Callable[[], PyMetric]
    support: SupportStrategy
    seed: int | None
    # The energy of the circuit so far: a committed check must lower it.
    energy: float
    # What the plain strategy reaches after this round from the same start, which a strategy may hold
    # its rounds to (None once plain finds no check, and when the strategy is plain itself).
    reference: Candidate | None = None
    # Whether the reference is plain's pick from this very circuit (every round so far followed
    # plain), so that a strategy need not search for it again.
    reference_is_engine_pick: bool = False
    # In a circuit with rotations, the rotations its checks must commute with, and the ancillas of
    # the checks committed before this round (which tell their gadgets from the skeleton's gates).
    rotations: Rotations | None = None
    committed: tuple[int, ...] = ()

    @property
    def noise_models(self) -> list[NoiseModel]:
        """The noise models the engine's metric scores under."""
        return self.scoring.engine_models

    def engine_rotations(self, picker: CheckPicker) -> list[EngineRotation] | None:
        """The rotations on the picker's circuit, as `_core.candidate_checks` takes them (None: none)."""
        if self.rotations is None:
            return None
        return self.rotations.engine_form(picker.get_circuit(), self.committed)


class Strategy(Protocol):
    def __call__(self, picker: CheckPicker, round_: Round) -> Candidate | None:
        """The picker with the next check committed, or None when no candidate lowers the energy."""


def search(picker: CheckPicker, round_: Round, wires: Sequence[Wire], letters: str,
           seed: int | None) -> Candidate | None:
    """One engine search on a support: its best candidate by the metric, committed."""
    if round_.rotations is not None:
        return min(candidates(picker, round_, wires, letters, seed), key=lambda c: c.energy, default=None)
    _prepare(picker, round_, wires, letters, seed)
    found = picker.find_good_checks()
    if found is None:
        return None
    return Candidate(*found)


def candidates(picker: CheckPicker, round_: Round, wires: Sequence[Wire], letters: str,
               seed: int | None) -> list[Candidate]:
    """Every candidate of one engine search on a support, committed, in the decoder's order."""
    rotations = round_.engine_rotations(picker)
    _prepare(picker, round_, wires, letters, seed)
    return [Candidate(committed, energy, tuple(((wire[0], wire[1]), code) for wire, code in check))
            for committed, energy, check in candidate_checks(picker, rotations)]


def _prepare(picker: CheckPicker, round_: Round, wires: Sequence[Wire], letters: str, seed: int | None) -> None:
    picker.set_support(wires, letter_codes(letters), seed=seed)
    picker.set_evaluation_data(round_.noise_models, round_.metric(), round_.ancilla)


def plain(picker: CheckPicker, round_: Round) -> Candidate | None:
    """The engine's own choice on the support."""
    wires, letters = round_.support(picker, round_.data_qubits)
    candidate = search(picker, round_, wires, letters, round_.seed)
    return candidate if candidate and candidate.energy < round_.energy else None
