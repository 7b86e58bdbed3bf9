"""Engine functions for the checkpicker package."""

from collections.abc import Sequence
from typing import SupportsIndex

from _internal_r import CheckPicker, NoiseModel

def error_generators(
    picker: CheckPicker, noise_models: Sequence[NoiseModel]
) -> list[tuple[list[tuple[tuple[int, int], int]], float]]: ...
def sample_post_selection(
    picker: CheckPicker, noise_models: Sequence[NoiseModel], nshots: SupportsIndex, seed: SupportsIndex | None = None
) -> tuple[float, float]: ...
def candidate_checks(picker: CheckPicker) -> list[tuple[CheckPicker, float]]: ...
