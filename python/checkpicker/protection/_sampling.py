"""Post-selection and logical error rates of a noisy stim circuit with detectors and observables.

A shot is accepted when no detector fires and is a logical error when, accepted, some observable
flips. stim's compiled detector sampler draws the shots. Every detector and observable must be
deterministic in the noiseless circuit, as stim's detector error model and sinter require: a
random one has no flip that an error could be blamed for (a stabilizer of the state flips it and
changes nothing), so such a circuit is refused.
"""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Iterator

import numpy as np
import numpy.typing as npt
import stim

_BATCH = 65_536


@dataclasses.dataclass(frozen=True)
class Rates:
    """Counts of a sampling run and the rates they give, with binomial standard errors.

    `shots` were sampled, `accepted` of them passed every detector, and `logical_errors` of those
    flipped an observable. Counts of separate runs of one circuit add up: ``a + b``. In sinter's
    terms, ``errors`` is `logical_errors` and ``discards`` is `discards`.
    """

    shots: int
    accepted: int
    logical_errors: int

    def __add__(self, other: Rates) -> Rates:
        if not isinstance(other, Rates):
            return NotImplemented
        return Rates(self.shots + other.shots, self.accepted + other.accepted,
                     self.logical_errors + other.logical_errors)

    @property
    def discards(self) -> int:
        """The shots a detector rejected."""
        return self.shots - self.accepted

    @property
    def post_selection_rate(self) -> float:
        return self.accepted / self.shots if self.shots else math.nan

    @property
    def post_selection_error(self) -> float:
        return _binomial_error(self.accepted, self.shots)

    @property
    def logical_error_rate(self) -> float:
        return self.logical_errors / self.accepted if self.accepted else math.nan

    @property
    def logical_error_error(self) -> float:
        return _binomial_error(self.logical_errors, self.accepted)


def _binomial_error(successes: int, trials: int) -> float:
    if not trials:
        return math.nan
    p = successes / trials
    return math.sqrt(p * (1 - p) / trials)


def observables_are_deterministic(circuit: stim.Circuit) -> bool:
    """Whether every detector and observable has a fixed value in the noiseless circuit."""
    try:
        circuit.without_noise().detector_error_model()
    except ValueError:
        return False
    return True


def require_deterministic(circuit: stim.Circuit) -> None:
    """Raises ValueError when a detector or observable is random in the noiseless circuit."""
    if not observables_are_deterministic(circuit):
        raise ValueError("a detector or observable of the circuit is random in the noiseless circuit, so no error can "
                         "be said to flip it (stim and sinter refuse it too): make each one a parity of measured "
                         "outcomes that the noiseless circuit fixes, as `protect` writes them")


def sample(circuit: stim.Circuit, shots: int, seed: int | None = None) -> Rates:
    """Samples `shots` shots of a noisy circuit with stim.

    Raises ValueError when a detector or observable is random in the noiseless circuit."""
    if shots < 0:
        raise ValueError(f"shots must be at least 0, got {shots}")
    require_deterministic(circuit)
    sampler = circuit.compile_detector_sampler(seed=seed)
    total = Rates(0, 0, 0)
    for batch in _batches(shots):
        detectors, observables = sampler.sample(batch, separate_observables=True, bit_packed=True)
        total += _counted(~detectors.any(axis=1), observables.any(axis=1))
    return total


def _counted(kept: npt.ArrayLike, flipped: npt.ArrayLike) -> Rates:
    """The counts of a batch: which shots passed every detector, and which flipped an observable."""
    accepted = np.asarray(kept, dtype=bool)
    return Rates(len(accepted), int(accepted.sum()), int((accepted & np.asarray(flipped, dtype=bool)).sum()))


def _batches(shots: int) -> Iterator[int]:
    while shots > 0:
        yield min(shots, _BATCH)
        shots -= _BATCH
