"""Noise descriptions as plain JSON data: how sweeps send noise to worker processes and record it in
their output.

Only the fields that differ from `Noise`'s defaults are written, so the same description always
gives the same data. The mappings (``gate_wise``, ``layered``) become lists of ``[key, terms]``
entries sorted by key, since JSON objects cannot have tuple keys.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Mapping
from typing import Any

from checkpicker._noise import Noise


def noise_to_data(noise: Noise) -> dict[str, Any]:
    """The description as JSON values.

    >>> noise_to_data(Noise(depolarizing=1e-3, gate_wise={(0, 1): [("XZ", 0.01)]}))
    {'depolarizing': 0.001, 'gate_wise': [[[0, 1], [[[1, 3], 0.01]]]]}
    """
    data: dict[str, Any] = {}
    for field in dataclasses.fields(Noise):
        value = getattr(noise, field.name)
        if value == field.default or value == {}:
            continue
        if field.name == "gate_wise":
            data[field.name] = [[list(pair), [[list(letters), rate] for letters, rate in terms]]
                                for pair, terms in sorted(value.items())]
        elif field.name == "layered":
            data[field.name] = [[[list(pair) for pair in layer], [[text, rate] for text, rate in terms]]
                                for layer, terms in sorted(value.items())]
        else:
            data[field.name] = float(value)
    return data


def noise_from_data(data: Mapping[str, Any]) -> Noise:
    """The description `noise_to_data` wrote (checked again by `Noise`).

    >>> noise_from_data({"depolarizing": 0.001, "gate_wise": [[[0, 1], [[[1, 3], 0.01]]]]})
    Noise(depolarizing=0.001, gate_wise={(0, 1): [((1, 3), 0.01)]})
    """
    values = dict(data)
    if "gate_wise" in values:
        values["gate_wise"] = {tuple(pair): [(tuple(letters), rate) for letters, rate in terms]
                               for pair, terms in values["gate_wise"]}
    if "layered" in values:
        values["layered"] = {tuple(tuple(pair) for pair in layer): [(text, rate) for text, rate in terms]
                             for layer, terms in values["layered"]}
    return Noise(**values)
