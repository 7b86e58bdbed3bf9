"""Devices as JSON documents, format ``checkpicker-device/1`` (described in the package docstring):
a device's document, and the parts of a document or a file with every key checked."""

from __future__ import annotations

import dataclasses
import json
import os
import pathlib
from collections.abc import Mapping, Sequence
from typing import Any

from checkpicker._noise import Noise
from checkpicker.devices._calibration import Edge, QubitCalibration

FORMAT = "checkpicker-device/1"
_EDGE_KEYS = ("qubits", "error", "duration")
_QUBIT_KEYS = tuple(field.name for field in dataclasses.fields(QubitCalibration))
_NOISE_KEYS = ("depolarizing", "readout", "idling")
# How much of a wrong value a message shows.
_SHOWN_LENGTH = 40


def to_document(num_qubits: int, two_qubit_gate: str, edges: Sequence[Edge], qubits: Sequence[QubitCalibration],
                uniform: Noise | None) -> dict[str, Any]:
    """The JSON document (plain dicts, lists and numbers) of a device's parts."""
    return {
        "format": FORMAT,
        "num_qubits": num_qubits,
        "two_qubit_gate": two_qubit_gate,
        "edges": [{"qubits": list(edge.qubits), "error": edge.error, "duration": edge.duration} for edge in edges],
        "qubits": [dataclasses.asdict(qubit) for qubit in qubits],
        "uniform_noise": None if uniform is None else {key: getattr(uniform, key) for key in _NOISE_KEYS},
    }


def read_document(source: object) -> tuple[object, str]:
    """A document given as a mapping or as the path of a JSON file, and how messages name it."""
    if isinstance(source, Mapping):
        return source, "device JSON"
    if not isinstance(source, (str, os.PathLike)):
        raise TypeError(f"a device's JSON is a dict or the path of a file, got {type(source).__name__}")
    where = os.fspath(source)
    try:
        text = pathlib.Path(where).read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as error:
        raise ValueError(f"{where}: cannot read the device file: {getattr(error, 'strerror', None) or error}") from None
    try:
        return json.loads(text), where
    except json.JSONDecodeError as error:
        raise ValueError(f"{where}: not JSON: {error.msg} at line {error.lineno}, column {error.colno}") from None


def from_document(document: object, where: str) -> dict[str, Any]:
    """The arguments of `Device` that a document holds; a one-line `ValueError` naming the key or
    entry at fault for anything else. The values themselves are the `Device`'s to check."""
    entries = _entries(document, where, ("format", "num_qubits", "two_qubit_gate", "edges", "qubits"),
                       optional=("uniform_noise",))
    if entries["format"] != FORMAT:
        raise ValueError(f"{where}: format is {_shown(entries['format'])}, expected {FORMAT!r}")
    gate = entries["two_qubit_gate"]
    if not isinstance(gate, str) or not gate:
        raise ValueError(f"{where}: two_qubit_gate must be a gate name such as \"cx\", got {_shown(gate)}")
    return {
        "num_qubits": _integer(entries["num_qubits"], f"{where}: num_qubits"),
        "two_qubit_gate": gate,
        "edges": [_edge(entry, f"{where}: edges[{index}]")
                  for index, entry in enumerate(_list(entries["edges"], f"{where}: edges"))],
        "qubits": [_qubit(entry, f"{where}: qubits[{index}]")
                   for index, entry in enumerate(_list(entries["qubits"], f"{where}: qubits"))],
        "uniform": _uniform(entries.get("uniform_noise"), f"{where}: uniform_noise"),
    }


def _edge(entry: object, where: str) -> Edge:
    values = _entries(entry, where, _EDGE_KEYS)
    pair = values["qubits"]
    if not (isinstance(pair, list) and len(pair) == 2):
        raise ValueError(f"{where}: qubits must be a pair of qubit indices like [0, 1], got {_shown(pair)}")
    first, second = (_integer(qubit, f"{where}: qubits") for qubit in pair)
    return Edge((first, second), _optional_number(values["error"], f"{where}: error"),
                _optional_number(values["duration"], f"{where}: duration"))


def _qubit(entry: object, where: str) -> QubitCalibration:
    values = _entries(entry, where, _QUBIT_KEYS)
    return QubitCalibration(**{key: _optional_number(values[key], f"{where}: {key}") for key in _QUBIT_KEYS})


def _uniform(entry: object, where: str) -> Noise | None:
    if entry is None:
        return None
    values = _entries(entry, where, _NOISE_KEYS)
    try:
        return Noise(depolarizing=_number(values["depolarizing"], f"{where}: depolarizing"),
                     readout=_number(values["readout"], f"{where}: readout"),
                     idling=_optional_number(values["idling"], f"{where}: idling"))
    except ValueError as error:
        raise ValueError(f"{where}: {error}") from None


def _entries(value: object, where: str, keys: Sequence[str], optional: Sequence[str] = ()) -> Mapping[str, Any]:
    """A JSON object with every one of `keys`, some of `optional` and nothing else."""
    if not isinstance(value, Mapping):
        raise ValueError(f"{where}: expected an object with keys {', '.join(keys)}, got {_shown(value)}")
    for key in keys:
        if key not in value:
            raise ValueError(f"{where}: key {key!r} is missing")
    for key in value:
        if key not in keys and key not in optional:
            raise ValueError(f"{where}: unknown key {_shown(key)}; the keys are {', '.join((*keys, *optional))}")
    return value


def _list(value: object, where: str) -> list[Any]:
    if not isinstance(value, list):
        raise ValueError(f"{where}: expected a list, got {_shown(value)}")
    return value


def _integer(value: object, where: str) -> int:
    if not isinstance(value, int) or isinstance(value, bool):
        raise ValueError(f"{where}: expected an integer, got {_shown(value)}")
    return value


def _optional_number(value: object, where: str) -> float | None:
    return None if value is None else _number(value, where, "a number or null")


def _number(value: object, where: str, expected: str = "a number") -> float:
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise ValueError(f"{where}: expected {expected}, got {_shown(value)}")
    try:
        return float(value)
    except OverflowError:  # an int no float holds
        raise ValueError(f"{where}: {_shown(value)} is too large for a number") from None


def _shown(value: object) -> str:
    """A value as JSON writes it, cut short for a message."""
    try:
        text = json.dumps(value)
    except (TypeError, ValueError):  # not JSON at all, or an int of more digits than Python prints
        text = f"<{type(value).__name__}>"
    return text if len(text) <= _SHOWN_LENGTH else text[:_SHOWN_LENGTH - 3] + "..."
