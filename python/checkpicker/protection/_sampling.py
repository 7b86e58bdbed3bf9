"""Post-selection and logical error rates of a noisy stim circuit with detectors and observables.

A shot is accepted when no detector fires and is a logical error when, accepted, some observable
flips. Where every observable of the noiseless circuit is deterministic, stim's compiled detector
sampler draws the shots. A measured outcome may be random, though (a GHZ state measured in Z): stim's
samplers then randomise it, so a flip by the errors cannot be told from chance. Such circuits run on
stim's `FlipSimulator` with stabilizer randomization disabled, which reports exactly which
measurements the errors flip.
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


def sample(circuit: stim.Circuit, shots: int, seed: int | None = None) -> Rates:
    """Samples `shots` shots of a noisy circuit with stim."""
    if shots < 0:
        raise ValueError(f"shots must be at least 0, got {shots}")
    if observables_are_deterministic(circuit):
        return _sample_detectors(circuit, shots, seed)
    return _sample_flips(circuit, shots, seed)


def _sample_detectors(circuit: stim.Circuit, shots: int, seed: int | None) -> Rates:
    sampler = circuit.compile_detector_sampler(seed=seed)
    total = Rates(0, 0, 0)
    for batch in _batches(shots):
        detectors, observables = sampler.sample(batch, separate_observables=True, bit_packed=True)
        total += _counted(~detectors.any(axis=1), observables.any(axis=1))
    return total


def _sample_flips(circuit: stim.Circuit, shots: int, seed: int | None) -> Rates:
    simulator = stim.FlipSimulator(batch_size=min(shots, _BATCH) or 1, disable_stabilizer_randomization=True,
                                   num_qubits=circuit.num_qubits, seed=seed)
    total = Rates(0, 0, 0)
    for batch in _batches(shots):
        simulator.clear()
        simulator.do(circuit)
        detectors = simulator.get_detector_flips()[:, :batch]
        observables = simulator.get_observable_flips()[:, :batch]
        total += _counted(~detectors.any(axis=0), observables.any(axis=0))
    return total


def _counted(kept: npt.ArrayLike, flipped: npt.ArrayLike) -> Rates:
    """The counts of a batch: which shots passed every detector, and which flipped an observable."""
    accepted = np.asarray(kept, dtype=bool)
    return Rates(len(accepted), int(accepted.sum()), int((accepted & np.asarray(flipped, dtype=bool)).sum()))


def _batches(shots: int) -> Iterator[int]:
    while shots > 0:
        yield min(shots, _BATCH)
        shots -= _BATCH
