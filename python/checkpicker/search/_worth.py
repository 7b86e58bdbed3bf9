"""What a check is worth: the logical errors it removes against what discarding shots at random would."""

from __future__ import annotations

from checkpicker.protection._sampling import Rates


def removed(before: Rates, after: Rates) -> float:
    """The accepted logical errors a check removes, as a fraction of all shots."""
    return before.logical_errors / before.shots - after.logical_errors / after.shots


def worth(before: Rates, after: Rates, shot_price: float) -> float:
    """What a check is worth, as a fraction of all shots: the accepted logical errors it removes,
    less `shot_price` times those that discarding the shots it discards at random would remove.

    Discarding a share d of the shots at random removes d p of the accepted logical errors. A check
    worth more than 0 catches logical errors `shot_price` times better than chance.
    """
    discarded = before.post_selection_rate - after.post_selection_rate
    return removed(before, after) - shot_price * before.logical_error_rate * discarded
