"""Pauli check extrapolation: an expectation value measured with 0, 1, ..., K checks, carried on to
where every error is caught.

Each check catches a share of the errors that still corrupt the observable, so its expectation value
after k checks nears the error-free value geometrically:

    E(k) = A + B exp(-c k),   c >= 0,

and A, its limit as k grows, is the extrapolated value. The parameters are fitted by least squares
(`scipy.optimize.curve_fit`), each point weighted by 1/error² when standard errors are given; the
fit needs three points or more. Through two points the model is the straight line E(k) = a + b k,
which has no limit: it is evaluated at a given number of checks `to` (say, as many as would cover
every error). Either model can be asked for by name, a line through any number of points (by least
squares), and either is evaluated at `to` checks when that is given.

The value's error comes from the fit's covariance, carried to `to` through the model's gradient.
With standard errors given they are taken as they are; without, the covariance is scaled by the
scatter of the points about the fit, which needs more points than parameters: an exact fit without
errors (three points for the exponential, two for the line), or data that do not pin the model down,
give an infinite error.
"""

from __future__ import annotations

import dataclasses
import math
import numbers
import warnings
from collections.abc import Callable, Mapping
from typing import TypeGuard

import numpy as np

#: A measured expectation value: the value alone, or (value, standard error).
Measured = float | tuple[float, float]

MODELS = ("exponential", "linear")
_PARAMETERS = {"exponential": ("A", "B", "c"), "linear": ("intercept", "slope")}
# The decay rates tried for a first guess of the exponential fit: from nearly a line to a drop that
# is over after one check.
_START_RATES = np.geomspace(1e-3, 1e2, 300)


@dataclasses.dataclass(frozen=True)
class Extrapolation:
    """An extrapolated expectation value.

    ``value`` ± ``error`` is the model's value at ``to`` checks (infinity: the exponential's limit
    A); ``model`` is ``"exponential"`` or ``"linear"`` and ``parameters`` its fitted parameters by
    name (``A``, ``B``, ``c``, or ``intercept``, ``slope``)."""

    value: float
    error: float
    model: str
    parameters: dict[str, float]
    to: float


def extrapolated(results_by_k: Mapping[int, Measured], *, to: float | None = None,
                 model: str | None = None) -> Extrapolation:
    """The expectation values measured with k checks, ``{k: value}`` or ``{k: (value, standard
    error)}``, extrapolated by `model` (``"exponential"``, ``"linear"``, or None: exponential from
    three points, the line through two) to `to` checks, by default to the exponential's limit."""
    ks, values, errors = _points(results_by_k)
    chosen = _model(model, len(ks))
    at = _target(to, chosen)
    function, gradient = _FUNCTIONS[chosen]
    start = _exponential_start(ks, values, errors) if chosen == "exponential" else [float(np.mean(values)), 0.0]
    lower = [-np.inf, -np.inf, 0.0] if chosen == "exponential" else [-np.inf, -np.inf]
    from scipy.optimize import OptimizeWarning, curve_fit

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", OptimizeWarning)  # an exact fit's covariance, which is infinite
        parameters, covariance = curve_fit(function, ks, values, p0=start, sigma=errors,
                                           absolute_sigma=errors is not None, bounds=(lower, np.inf))
    where = gradient(at, *parameters)
    variance = float(where @ covariance @ where) if np.isfinite(covariance).all() else math.inf
    value = float(parameters[0]) if math.isinf(at) else float(function(np.array(at), *parameters))
    return Extrapolation(value, math.sqrt(variance) if variance >= 0 else math.inf, chosen,
                         dict(zip(_PARAMETERS[chosen], map(float, parameters), strict=True)), at)


def _exponential_model(k: np.ndarray, a: float, b: float, c: float) -> np.ndarray:
    result: np.ndarray = a + b * np.exp(-c * k)
    return result


def _exponential_gradient(k: float, a: float, b: float, c: float) -> np.ndarray:
    """The gradient of E(k) in (A, B, c); at k = infinity that of A alone."""
    if math.isinf(k):
        return np.array([1.0, 0.0, 0.0])
    decay = math.exp(-c * k)
    return np.array([1.0, decay, -b * k * decay])


def _line_model(k: np.ndarray, a: float, b: float) -> np.ndarray:
    result: np.ndarray = a + b * k
    return result


def _line_gradient(k: float, a: float, b: float) -> np.ndarray:
    return np.array([1.0, k])


# Each model's function of k and its parameters, and its gradient in the parameters.
_FUNCTIONS: dict[str, tuple[Callable[..., np.ndarray], Callable[..., np.ndarray]]] = {
    "exponential": (_exponential_model, _exponential_gradient),
    "linear": (_line_model, _line_gradient),
}


def _exponential_start(ks: np.ndarray, values: np.ndarray, errors: np.ndarray | None) -> list[float]:
    """A first guess for the fit: for each of many decay rates c, the best A and B are a linear least
    squares problem; the rate whose fit leaves the least weighted residual, with its A and B."""
    weights = 1 / errors if errors is not None else np.ones_like(values)
    best: tuple[float, list[float]] | None = None
    for rate in _START_RATES:
        design = np.column_stack([np.ones_like(ks), np.exp(-rate * ks)]) * weights[:, np.newaxis]
        (a, b), *_ = np.linalg.lstsq(design, values * weights, rcond=None)
        residual = float(np.sum((design @ np.array([a, b]) - values * weights) ** 2))
        if best is None or residual < best[0]:
            best = (residual, [float(a), float(b), float(rate)])
    assert best is not None
    return best[1]


def _points(results_by_k: Mapping[int, Measured]) -> tuple[np.ndarray, np.ndarray, np.ndarray | None]:
    """The numbers of checks, values and standard errors (None when none are given), checked."""
    if not isinstance(results_by_k, Mapping):
        raise TypeError(f"results_by_k must map numbers of checks to values, got {type(results_by_k).__name__}")
    if len(results_by_k) < 2:
        raise ValueError(f"extrapolation needs values at two or more numbers of checks, got {len(results_by_k)}")
    for k in results_by_k:
        if isinstance(k, bool) or not isinstance(k, numbers.Integral) or k < 0:
            raise ValueError(f"numbers of checks must be whole numbers >= 0, got {k!r}")
    ks, values, errors = [], [], []
    for k, result in sorted(results_by_k.items()):
        value, error = result if isinstance(result, tuple) and len(result) == 2 else (result, None)
        if not _finite(value):
            raise ValueError(f"the value at {k} checks must be a finite number, got {value!r}")
        if error is not None and not (_finite(error) and error > 0):
            raise ValueError(f"the standard error at {k} checks must be a finite number > 0, got {error!r}")
        ks.append(float(k))
        values.append(float(value))
        errors.append(error)
    if len({error is None for error in errors}) > 1:
        raise ValueError("give a standard error with every value or with none")
    given = None if errors[0] is None else np.array(errors, dtype=float)
    return np.array(ks), np.array(values), given


def _finite(number: object) -> TypeGuard[float]:
    return isinstance(number, numbers.Real) and not isinstance(number, bool) and math.isfinite(number)


def _model(model: str | None, points: int) -> str:
    if model is None:
        return "exponential" if points >= 3 else "linear"
    if model not in MODELS:
        raise ValueError(f"model must be one of {', '.join(map(repr, MODELS))} or None, got {model!r}")
    if model == "exponential" and points < 3:
        raise ValueError(f"the exponential model has three parameters and needs three or more points, got {points}")
    return model


def _target(to: float | None, model: str) -> float:
    """The number of checks to extrapolate to: the limit (infinity) by default."""
    if to is None:
        if model == "linear":
            raise ValueError("a line has no limit as checks are added: give to=, the number of checks to "
                             "extrapolate to")
        return math.inf
    if not _finite(to) or to < 0:
        raise ValueError(f"to must be a finite number of checks >= 0, got {to!r}")
    return float(to)
