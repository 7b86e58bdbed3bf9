"""sinter's CSV format of sampling statistics, written one durable row at a time.

Rows and the header are written by sinter itself (`sinter.TaskStats.to_csv_line`). Each row is
appended with one `write` and synced to disk before the next, so a stopped process leaves whole
rows; a file that ends in a partial line anyway (no newline at its end) is repaired before anything
is appended to it.
"""

from __future__ import annotations

import collections
import contextlib
import csv
import dataclasses
import fcntl
import io
import json
import os
import pathlib
import warnings
from collections.abc import Iterator
from typing import Any

import sinter  # type: ignore[import-untyped]

# The columns every row must have (sinter's own also include custom counts).
FIELDS = ("shots", "errors", "discards", "seconds", "decoder", "strong_id", "json_metadata")


@dataclasses.dataclass(frozen=True)
class Row:
    """One row: `shots` sampled, of which `discards` were rejected by a detector and `errors` were
    kept but wrong; `custom_counts` are further counts by name, which sinter adds up per name."""

    shots: int
    errors: int
    discards: int
    seconds: float
    decoder: str
    strong_id: str
    json_metadata: Any
    custom_counts: dict[str, int] = dataclasses.field(default_factory=dict)

    def to_csv_line(self) -> str:
        fields = dataclasses.asdict(self)
        fields["custom_counts"] = collections.Counter(self.custom_counts)
        line: str = sinter.TaskStats(**fields).to_csv_line()
        return line


@dataclasses.dataclass
class Recorded:
    """What a file holds for one strong id: the shots of all its rows, and their metadata."""

    shots: int
    json_metadata: Any


class StatsFile:
    """A stats file open for appending: `recorded` is what it held when opened, per strong id."""

    def __init__(self, descriptor: int, path: pathlib.Path, recorded: dict[str, Recorded]):
        self._descriptor = descriptor
        self.path = path
        self.recorded = recorded

    def append(self, line: str) -> None:
        """Appends one line (a newline is added) with one write, synced to disk."""
        _append(self._descriptor, line)


def header() -> str:
    return str(sinter.CSV_HEADER)


@contextlib.contextmanager
def open_stats(path: str | os.PathLike[str]) -> Iterator[StatsFile]:
    """Opens a stats file for appending, locked against other processes while it is open.

    A missing or empty file gets the header; a last line without its newline is completed when it
    is a whole row and dropped otherwise. Raises ValueError when the file is no sinter CSV file or
    another process holds it.

    The lock is a POSIX record lock, which child processes do not inherit (a worker that outlives
    a killed sweep does not hold it) and which the process loses when it closes any descriptor of
    the file: so every read and write goes through the one descriptor opened here."""
    path = pathlib.Path(path)
    descriptor = os.open(path, os.O_RDWR | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        try:
            fcntl.lockf(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            raise ValueError(f"{path}: another process is writing this file") from None
        content = os.pread(descriptor, os.fstat(descriptor).st_size, 0).decode("utf-8", errors="replace")
        columns = _columns(content, path)
        if columns is None:
            os.ftruncate(descriptor, 0)
            _append(descriptor, header())
            content = ""
        elif not content.endswith("\n"):
            content = _repaired(content, columns, descriptor, path)
        yield StatsFile(descriptor, path, _recorded(content, path))
    finally:
        os.close(descriptor)


def append_line(path: str | os.PathLike[str], line: str) -> None:
    """Appends one line (a newline is added) to a file with one write, synced to disk."""
    descriptor = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        _append(descriptor, line)
    finally:
        os.close(descriptor)


def _append(descriptor: int, line: str) -> None:
    data = (line + "\n").encode()
    written = os.write(descriptor, data)
    while written < len(data):  # a regular file takes it all at once; this is for the odd case
        written += os.write(descriptor, data[written:])
    os.fsync(descriptor)


def _columns(content: str, path: pathlib.Path) -> list[str] | None:
    """The columns of the file's header; None for an empty file or a header cut short."""
    first, newline, _ = content.partition("\n")
    if not newline and header().startswith(first):
        return None
    columns = [name.strip() for name in next(csv.reader([first]), [])]
    missing = [name for name in FIELDS if name not in columns]
    if missing:
        raise ValueError(f"{path}: not a sinter CSV file (its first line has no column {', '.join(missing)})")
    return columns


def _repaired(content: str, columns: list[str], descriptor: int, path: pathlib.Path) -> str:
    """The content with its last line, which lacks its newline, completed or dropped."""
    start = content.rfind("\n") + 1
    tail = content[start:]
    records = list(csv.reader(io.StringIO(tail)))
    try:
        if len(records) != 1 or len(records[0]) != len(columns):
            raise ValueError("not a whole row")
        _read_row(dict(zip(columns, records[0], strict=True)))
        _append(descriptor, "")
        return content + "\n"
    except (KeyError, TypeError, ValueError):
        os.ftruncate(descriptor, len(content[:start].encode()))
        os.fsync(descriptor)
        warnings.warn(f"{path}: dropped a partial last line: {tail[:80]!r}", stacklevel=5)
        return content[:start]


def _recorded(content: str, path: pathlib.Path) -> dict[str, Recorded]:
    reader = csv.DictReader(io.StringIO(content))
    reader.fieldnames = [name.strip() for name in reader.fieldnames or ()]
    result: dict[str, Recorded] = {}
    for line, row in enumerate(reader, 2):
        try:
            strong_id, shots, metadata = _read_row(row)
        except (KeyError, TypeError, ValueError) as error:
            raise ValueError(f"{path}:{line}: unreadable row ({error})") from None
        if strong_id in result:
            result[strong_id].shots += shots
        else:
            result[strong_id] = Recorded(shots, metadata)
    return result


def _read_row(row: dict[str, str]) -> tuple[str, int, Any]:
    for name in ("errors", "discards"):
        int(row[name])
    float(row["seconds"])
    return row["strong_id"].strip(), int(row["shots"]), json.loads(row["json_metadata"])
