"""Circuit files: `.stim` and OpenQASM (`.qasm`), read with their errors located by line."""

from __future__ import annotations

import pathlib
import re
import warnings
from collections.abc import Callable

import stim

from checkpicker._errors import one_line
from checkpicker.circuits._circuit import Circuit
from checkpicker.circuits._stim import from_stim

# A message of the OpenQASM readers that names its line: "OpenQASM 2 line 4: ...".
_LOCATED = re.compile(r"OpenQASM \d line (?P<line>\d+): (?P<reason>.*)")


class CircuitFileError(ValueError):
    """A circuit file that cannot be read: its path, the line at fault (when known) and why."""

    def __init__(self, path: str | pathlib.Path, line: int | None, reason: str):
        self.path, self.line, self.reason = str(path), line, reason
        where = f"{self.path}:{line}" if line is not None else self.path
        super().__init__(f"{where}: {reason}")


def read_circuit(path: str | pathlib.Path) -> Circuit:
    """Reads a `.stim` or `.qasm` (OpenQASM 2 or 3) file into a `Circuit`.

    Raises `CircuitFileError` for a file that is missing, unreadable or wrong, naming the line at
    fault where the reader can tell it.
    """
    return _read(path, _parser_for(path))


def read_stim_text(path: str | pathlib.Path) -> stim.Circuit:
    """A `.stim` file as stim reads it, its syntax errors located by line."""
    text = _text(path)
    try:
        return stim.Circuit(text)
    except ValueError as error:
        raise CircuitFileError(path, _first_failing_line(text, stim.Circuit), one_line(error)) from None


def _parser_for(path: str | pathlib.Path) -> Callable[[str], Circuit]:
    suffix = pathlib.Path(path).suffix.lower()
    if suffix == ".stim":
        return _circuit_from_stim_text
    if suffix in (".qasm", ".qasm2", ".qasm3"):
        from checkpicker.circuits._qiskit import from_qasm

        return from_qasm
    raise CircuitFileError(path, None, f"unknown circuit format {suffix or '(no extension)'!r}: "
                                       "expected .stim or .qasm")


def _circuit_from_stim_text(text: str) -> Circuit:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # noise is reported once, by the caller
        return from_stim(stim.Circuit(text))


def _read(path: str | pathlib.Path, parse: Callable[[str], Circuit]) -> Circuit:
    text = _text(path)
    try:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            circuit = parse(text)
    except ValueError as error:
        located = _LOCATED.match(one_line(error))
        if located:  # the reader named the line itself
            raise CircuitFileError(path, int(located["line"]), located["reason"]) from None
        raise CircuitFileError(path, _first_failing_line(text, parse), one_line(error)) from None
    for warning in caught:
        warnings.warn(f"{path}: {warning.message}", warning.category, stacklevel=3)
    return circuit


def _text(path: str | pathlib.Path) -> str:
    try:
        return pathlib.Path(path).read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as error:
        reason = getattr(error, "strerror", None) or error
        raise CircuitFileError(path, None, f"cannot read the file: {reason}") from None


def _first_failing_line(text: str, parse: Callable[[str], object]) -> int | None:
    """The 1-based line whose addition first makes `parse` fail, trying only prefixes that end
    outside any block (`{ ... }`), so each prefix is a whole program. Failing is monotone in the
    prefix for both readers, so a bisection finds the line."""
    lines = text.splitlines()
    cuts, depth = [], 0
    for index, line in enumerate(lines):
        code = line.split("#")[0].split("//")[0]
        depth += code.count("{") - code.count("}")
        if depth == 0 and code.strip():  # a prefix of comments alone is no program
            cuts.append(index + 1)

    def fails(cut: int) -> bool:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                parse("\n".join(lines[:cut]))
        except Exception:  # noqa: BLE001 - any failure of the prefix counts
            return True
        return False

    low, high = 0, len(cuts)
    if not cuts or not fails(cuts[-1]):
        return None
    while low < high:
        middle = (low + high) // 2
        if fails(cuts[middle]):
            high = middle
        else:
            low = middle + 1
    return cuts[low]
