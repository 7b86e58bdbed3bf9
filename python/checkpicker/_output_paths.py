"""Output files checked before any work: a long search must not end on a path it cannot write."""

from __future__ import annotations

import os
import pathlib
from collections.abc import Collection


class OutputPathError(ValueError):
    """An output file that cannot be written: its path and why."""

    def __init__(self, path: str | pathlib.Path, reason: str):
        self.path, self.reason = str(path), reason
        super().__init__(f"{self.path}: {reason}")


def check_output_path(path: str | pathlib.Path, suffixes: Collection[str] | None = None, *,
                      what: str = "output file", expected: str | None = None) -> pathlib.Path:
    """`path` as a `pathlib.Path`, once it is known to be writable: its suffix (case aside) is one of
    `suffixes` (any when None; `expected` names them in the message), its directory exists, and
    nothing is in the way of the file.

    Raises `OutputPathError` naming the path and the reason.
    """
    path = pathlib.Path(path)
    suffix = path.suffix.lower()
    if suffixes is not None and suffix not in suffixes:
        raise OutputPathError(path, f"unknown output format {suffix or '(no extension)'!r}: expected "
                                    f"{expected or ' or '.join(suffixes)}")
    directory = path.parent
    if not directory.exists():
        raise OutputPathError(path, f"cannot write the {what}: the directory {str(directory)!r} does not exist")
    if not directory.is_dir():
        raise OutputPathError(path, f"cannot write the {what}: {str(directory)!r} is not a directory")
    if path.is_dir():
        raise OutputPathError(path, f"cannot write the {what}: it is a directory")
    if not os.access(path if path.exists() else directory, os.W_OK):
        where = "the file" if path.exists() else f"the directory {str(directory)!r}"
        raise OutputPathError(path, f"cannot write the {what}: {where} is not writable")
    return path


def write_file(path: pathlib.Path, data: str | bytes, *, what: str = "output file") -> None:
    """Writes `data` (text as UTF-8) to `path`; a failure is an `OSError` whose message says which
    file it was for."""
    try:
        path.write_bytes(data.encode("utf-8") if isinstance(data, str) else data)
    except OSError as error:
        raise OSError(error.errno, f"cannot write the {what}: {error.strerror or error}", str(path)) from None
