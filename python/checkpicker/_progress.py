"""One progress bar everywhere (tqdm): shown only when asked for and attached to a terminal."""

from __future__ import annotations

import contextlib
from collections.abc import Iterable, Iterator
from typing import TypeVar

from tqdm.auto import tqdm

T = TypeVar("T")


def progress_bar(items: Iterable[T], *, enabled: bool, **options: object) -> Iterable[T]:
    """`items`, counted by a bar on standard error when `enabled` and standard error is a terminal."""
    if not enabled:
        return items
    # disable=None: tqdm stays silent when its output is not a terminal.
    bar: Iterable[T] = tqdm(items, disable=None, **options)  # type: ignore[call-overload]
    return bar


class Steps:
    """A bar over units of work that are long apart, which names the step under way meanwhile, so
    that it moves within a unit too. Disabled, it is no bar at all and each call returns at once."""

    def __init__(self, bar: tqdm[object] | None) -> None:
        self._bar = bar

    def step(self, text: str) -> None:
        """Names the step now under way."""
        if self._bar is not None:
            self._bar.set_postfix_str(text)

    def advance(self) -> None:
        """One unit done."""
        if self._bar is not None:
            self._bar.update()

    def reach(self, done: int) -> None:
        """`done` units done (at least), as when work is skipped."""
        if self._bar is not None and done > self._bar.n:
            self._bar.update(done - self._bar.n)


@contextlib.contextmanager
def steps(total: int, *, enabled: bool, **options: object) -> Iterator[Steps]:
    """A `Steps` bar over `total` units on standard error, when `enabled` and it is a terminal."""
    if not enabled:
        yield Steps(None)
        return
    bar: tqdm[object] = tqdm(total=total, disable=None, **options)  # type: ignore[call-overload]
    try:
        yield Steps(bar)
    finally:
        bar.set_postfix_str("", refresh=False)  # the last step is over
        bar.close()
