"""One progress bar everywhere (tqdm): shown only when asked for and attached to a terminal."""

from __future__ import annotations

from collections.abc import Iterable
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
