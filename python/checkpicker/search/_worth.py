"""What a check is worth: the logical errors it removes against what discarding shots at random would."""

from __future__ import annotations

from checkpicker.protection._scoring import SampledRates


def removed(before: SampledRates, after: SampledRates) -> float:
    """The accepted logical errors a check removes, as a fraction of all shots: with post-selection
    rates A and post-selected logical error rates p, the accepted logical errors are A p."""
    (accepted_before, rate_before), (accepted_after, rate_after) = before, after
    return accepted_before * rate_before - accepted_after * rate_after


def worth(before: SampledRates, after: SampledRates, shot_price: float) -> float:
    """What a check is worth, as a fraction of all shots: the accepted logical errors it removes,
    less `shot_price` times those that discarding the shots it discards at random would remove.

    Discarding a share d of the shots at random removes d p of the accepted logical errors. A check
    worth more than 0 catches logical errors `shot_price` times better than chance.
    """
    (accepted_before, rate_before), (accepted_after, _) = before, after
    return removed(before, after) - shot_price * rate_before * (accepted_before - accepted_after)
