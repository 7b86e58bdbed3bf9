"""Noise descriptions: one line of Python for the engine's five noise model kinds."""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Mapping, Sequence
from typing import Any, Union

from _internal_r import NoiseModel

from checkpicker._paulis import CODES

# The kinds the one-line text form can set.
_SCALAR_KINDS = ("depolarizing", "readout", "idling")

#: What the package accepts wherever it asks for noise.
NoiseLike = Union["Noise", NoiseModel, Sequence[NoiseModel]]


@dataclasses.dataclass(frozen=True)
class Noise:
    """A noise description, mapped onto the engine's noise model kinds.

    Parameters
    ----------
    depolarizing : float
        Two-qubit depolarizing probability after every CNOT and CZ, in [0, 1): each of the 15
        non-identity two-qubit Paulis acts independently, at the rate that makes a single-qubit
        Pauli (X, Y or Z) act with probability ``depolarizing / 3``.
    readout : float
        Probability in [0, 0.5) that a qubit's final readout is flipped (an X on its last wire).
    idling : float or None
        Decay time constant (> 0, in gate-duration units) of idle qubits under an as-late-as-possible
        schedule: a wire idle for t suffers depolarizing noise of total probability 1 - exp(-t / idling).
    gate_wise : mapping or None
        ``{(q1, q2): [(letters, rate), ...]}``: channels of the two-qubit gates on (q1, q2) in operand
        order (control first for CNOT). ``letters`` is a two-letter text such as ``"XZ"`` (or a pair of
        codes 0..3); ``rate`` a generator rate >= 0. Gates on pairs not listed get the median channel of
        the listed ones.
    layered : mapping or None
        ``{((q1, q2), ...): [(pauli_text, rate), ...]}``: noise in front of each entangling layer of
        CZs, one Pauli text (one character per qubit) per term. Needs a CZ-only circuit.

    Rates and probabilities of 0 add no error (their terms are left out). Every value is checked
    when the description is made.

    Examples
    --------
    >>> Noise(depolarizing=1e-3, readout=1e-2)
    Noise(depolarizing=0.001, readout=0.01)
    >>> len(Noise(depolarizing=1e-3, readout=1e-2).models())
    2
    """

    depolarizing: float = 0.0
    readout: float = 0.0
    idling: float | None = None
    gate_wise: Mapping[Any, Any] | None = None
    layered: Mapping[Any, Any] | None = None

    def __post_init__(self) -> None:
        _check_probability("depolarizing", self.depolarizing, 1.0)
        _check_probability("readout", self.readout, 0.5)
        if self.idling is not None:
            _check_decay_time(self.idling)
        if self.gate_wise is not None:
            object.__setattr__(self, "gate_wise", _gate_wise_channels(self.gate_wise))
        if self.layered is not None:
            object.__setattr__(self, "layered", _layered_channels(self.layered))

    @classmethod
    def from_text(cls, text: str) -> Noise:
        """Reads the one-line form ``"depolarizing=1e-3,readout=1e-2,idling=500"``.

        >>> Noise.from_text("depolarizing=1e-3, readout=1e-2")
        Noise(depolarizing=0.001, readout=0.01)
        """
        values: dict[str, Any] = {}
        for item in filter(None, (part.strip() for part in text.split(","))):
            name, equals, value = item.partition("=")
            name = name.strip()
            if not equals or name not in _SCALAR_KINDS:
                raise ValueError(f"noise: expected kind=value with kind among {', '.join(_SCALAR_KINDS)}, "
                                 f"got {item!r}")
            if name in values:
                raise ValueError(f"noise: {name} is given twice")
            try:
                values[name] = float(value)
            except ValueError:
                raise ValueError(f"noise: {name} must be a number, got {value.strip()!r}") from None
        return cls(**values)

    def models(self) -> list[NoiseModel]:
        """The engine's noise models of this description, in the order gate, idle, readout."""
        models = []
        if self.depolarizing > 0:
            models.append(NoiseModel.uniform_depolarizing(float(self.depolarizing)))
        if self.gate_wise:
            models.append(NoiseModel.gate_wise(dict(self.gate_wise)))
        if self.layered:
            models.append(NoiseModel.layered(dict(self.layered)))
        if self.idling is not None:
            models.append(NoiseModel.idling(float(self.idling)))
        if self.readout > 0:
            models.append(NoiseModel.readout(float(self.readout)))
        return models

    def __hash__(self) -> int:
        # The channels are dicts of lists, which the dataclass's own hash cannot take; Qiskit hashes a
        # transpiler pass's arguments, the noise among them.
        return hash((self.depolarizing, self.readout, self.idling, _frozen(self.gate_wise), _frozen(self.layered)))

    def __repr__(self) -> str:
        fields = (f"{f.name}={getattr(self, f.name)!r}" for f in dataclasses.fields(self)
                  if getattr(self, f.name) != f.default)
        return f"Noise({', '.join(fields)})"

    def __str__(self) -> str:
        parts = []
        for name in ("depolarizing", "readout", "idling"):
            value = getattr(self, name)
            if value != getattr(Noise, name):
                parts.append(f"{name}={value:g}")
        for name in ("gate_wise", "layered"):
            if getattr(self, name):
                parts.append(f"{name}=<{len(getattr(self, name))} entries>")
        return ", ".join(parts) or "noiseless"


def noise_models(noise: NoiseLike) -> list[NoiseModel]:
    """The engine's noise models for a `Noise`, one `NoiseModel` or a sequence of them."""
    if isinstance(noise, Noise):
        return noise.models()
    if isinstance(noise, NoiseModel):
        return [noise]
    if isinstance(noise, Sequence) and not isinstance(noise, str):
        for index, model in enumerate(noise):
            if not isinstance(model, NoiseModel):
                raise TypeError(f"noise[{index}] is {type(model).__name__}, not a NoiseModel")
        return list(noise)
    raise TypeError(f"noise must be a checkpicker.Noise or a list of NoiseModel, got {type(noise).__name__}")


def _frozen(channels: Mapping[Any, Any] | None) -> frozenset[tuple[Any, tuple[Any, ...]]] | None:
    """A checked channel map (key to a list of (letters, rate) terms), hashable."""
    if channels is None:
        return None
    return frozenset((key, tuple(tuple(term) for term in terms)) for key, terms in channels.items())


# The engine numbers qubits with 64 bits.
_QUBIT_LIMIT = 2**64


def _as_float(value: object) -> float | None:
    """An int or float as a float; None for anything else and for an int no float holds (10**400)."""
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        return None
    try:
        return float(value)
    except OverflowError:
        return None


def _shown(value: object) -> str:
    """The value's repr for a message, or its type where Python refuses to print it (an int of more
    than 4300 digits)."""
    try:
        return repr(value)
    except ValueError:
        return f"<{type(value).__name__} too long to print>"


def _check_probability(name: str, value: object, bound: float) -> None:
    number = _as_float(value)
    if number is None or not 0 <= number < bound:
        raise ValueError(f"{name} must be a probability in [0, {bound:g}), got {_shown(value)}")


def _check_decay_time(value: object) -> None:
    number = _as_float(value)
    if number is None or not number > 0:  # NaN is not above 0
        raise ValueError(f"idling must be a decay time above 0 (or None), got {_shown(value)}")


def _check_rate(where: str, rate: object) -> float:
    number = _as_float(rate)
    if number is None or not 0 <= number < math.inf:
        raise ValueError(f"{where}: a rate must be a finite number >= 0, got {_shown(rate)}")
    return number


def _qubit_pair(where: str, pair: object) -> tuple[int, int]:
    if not (isinstance(pair, tuple) and len(pair) == 2 and all(isinstance(q, int) and not isinstance(q, bool)
                                                                 and 0 <= q < _QUBIT_LIMIT for q in pair)):
        raise ValueError(f"{where}: a qubit pair must be a tuple of two qubit indices in [0, 2^64), "
                         f"got {_shown(pair)}")
    if pair[0] == pair[1]:
        raise ValueError(f"{where}: a qubit pair needs two different qubits, got {_shown(pair)}")
    return pair[0], pair[1]


def _letter_pair(where: str, letters: object) -> tuple[int, int]:
    if isinstance(letters, str) and len(letters) == 2 and all(c in CODES for c in letters.upper()):
        return CODES[letters[0].upper()], CODES[letters[1].upper()]
    if isinstance(letters, tuple) and len(letters) == 2 and all(code in (0, 1, 2, 3) for code in letters):
        return int(letters[0]), int(letters[1])
    raise ValueError(f"{where}: letters must be two of I, X, Y, Z (like 'XZ') or two codes 0..3, got {_shown(letters)}")


def _terms(where: str, terms: object) -> list[tuple[Any, float]]:
    if isinstance(terms, Mapping):
        terms = list(terms.items())
    if not isinstance(terms, Sequence) or isinstance(terms, str):
        raise ValueError(f"{where}: terms must be a list of (letters, rate) pairs, got {_shown(terms)}")
    checked = []
    for term in terms:
        if not (isinstance(term, tuple) and len(term) == 2):
            raise ValueError(f"{where}: a term must be a (letters, rate) pair, got {_shown(term)}")
        checked.append((term[0], _check_rate(f"{where}, term {_shown(term[0])}", term[1])))
    return checked


def _gate_wise_channels(channels: object) -> dict[tuple[int, int], list[tuple[tuple[int, int], float]]]:
    if not isinstance(channels, Mapping):
        raise ValueError(f"gate_wise must be a mapping from qubit pairs to terms, got {type(channels).__name__}")
    result = {}
    for pair, terms in channels.items():
        where = f"gate_wise[{_shown(pair)}]"
        result[_qubit_pair(where, pair)] = [(_letter_pair(where, letters), rate)
                                            for letters, rate in _terms(where, terms) if rate > 0]
    return result


def _layered_channels(layers: object) -> dict[tuple[tuple[int, int], ...], list[tuple[str, float]]]:
    if not isinstance(layers, Mapping):
        raise ValueError(f"layered must be a mapping from layers (tuples of qubit pairs) to terms, "
                         f"got {type(layers).__name__}")
    result = {}
    for layer, terms in layers.items():
        where = f"layered[{_shown(layer)}]"
        if not isinstance(layer, tuple) or not layer:
            raise ValueError(f"{where}: a layer must be a non-empty tuple of qubit pairs")
        pairs = tuple(_qubit_pair(where, pair) for pair in layer)
        checked = []
        for text, rate in _terms(where, terms):
            if not (isinstance(text, str) and all(c in CODES for c in text.upper())):
                raise ValueError(f"{where}: a Pauli text has one of I, X, Y, Z per qubit, got {text!r}")
            if rate > 0:
                checked.append((text.upper().replace("_", "I"), rate))
        result[pairs] = checked
    return result
