"""The search strategies by name, and the check of a strategy given to `protect()`."""

from __future__ import annotations

from checkpicker.search._rerank import Rerank
from checkpicker.search._round import Strategy, plain

STRATEGIES: dict[str, Strategy] = {"plain": plain, "rerank": Rerank()}


def strategy_named(strategy: str | Strategy) -> Strategy:
    """The strategy a name stands for, or the callable itself."""
    if isinstance(strategy, str):
        if strategy not in STRATEGIES:
            raise ValueError(f"strategy must be one of {', '.join(map(repr, STRATEGIES))} or a callable, "
                             f"got {strategy!r}")
        return STRATEGIES[strategy]
    if not callable(strategy):
        raise TypeError(f"strategy must be a name or a callable, got {type(strategy).__name__}")
    return strategy
