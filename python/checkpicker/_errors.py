"""Errors as the package reports them: the engine's refusals, and any error on one line.

`_internal_r` stops a call whose preconditions break with its own fatal error, which derives from
`BaseException` so that ``except Exception`` cannot swallow it. The package checks its input before
calling the engine; what the engine still refuses (a layered noise model whose layers do not fit the
circuit, say) comes from that input and is reported as a `ValueError`.
"""

from __future__ import annotations

import contextlib
import functools
from collections.abc import Iterator

from _internal_r import CheckPicker


@functools.cache
def fatal_error_type() -> type[BaseException]:
    """The engine's fatal error class, which the module does not export: an unknown gate shows it."""
    try:
        CheckPicker([("?", [0])], None, None, None, None, None)
    except BaseException as error:  # noqa: BLE001 - the point is to catch it
        return type(error)
    raise RuntimeError("the engine accepted an unknown gate")


@contextlib.contextmanager
def engine_refusals_as_value_errors() -> Iterator[None]:
    try:
        yield
    except fatal_error_type() as error:
        raise ValueError(f"the engine refused the input: {error}") from None


def one_line(error: BaseException) -> str:
    """The error's message on one line."""
    return " ".join(str(error).split())


def typed_line(error: BaseException) -> str:
    """The error's type and message on one line, e.g. ``"ValueError: bad seed"``."""
    return f"{type(error).__name__}: {one_line(error)}"
