"""Engine functions for the checkpicker package."""

from collections.abc import Sequence
from typing import SupportsIndex

from _internal_r import CheckPicker, NoiseModel

_Entries = list[tuple[tuple[int, int], int]]
# (before_gate, axis), the axis as (qubit, letter code) pairs.
_Rotations = Sequence[tuple[SupportsIndex, Sequence[tuple[SupportsIndex, SupportsIndex]]]]

def error_generators(
    picker: CheckPicker, noise_models: Sequence[NoiseModel], data_readout: bool | None = True
) -> list[tuple[_Entries, float]]: ...
def sample_post_selection(
    picker: CheckPicker,
    noise_models: Sequence[NoiseModel],
    nshots: SupportsIndex,
    seed: SupportsIndex | None = None,
    data_readout: bool | None = True,
    parities: Sequence[Sequence[SupportsIndex]] | None = None,
    observables: Sequence[Sequence[SupportsIndex]] | None = None,
) -> tuple[int, int, int]: ...
def is_readout(noise_models: Sequence[NoiseModel]) -> list[bool]: ...
def candidate_checks(
    picker: CheckPicker, rotations: _Rotations | None = None
) -> list[tuple[CheckPicker, float, _Entries]]: ...
def commit_product(picker: CheckPicker, checks: Sequence[_Entries]) -> tuple[CheckPicker, float]: ...
def rotation_safe(picker: CheckPicker, check: Sequence[tuple[tuple[int, int], int]], rotations: _Rotations) -> bool: ...
