"""Search strategies: how each round of `protect()` picks the check it commits.

A round starts from the picker that holds the circuit with the checks so far. The engine's search
(`find_good_checks`) proposes up to nine light candidates on a support and commits the one with the
lowest gamma. A strategy decides which supports and seeds it asks, and which of the committed
candidates it keeps:

- ``"plain"``: one search on the support, as the engine does it: the lowest gamma wins.
- ``"rerank"`` (the default): searches several supports (the whole support, overlapping windows of
  it in time, blocks of neighbouring data qubits) with several seeds and takes every candidate the
  decoder proposes there, with the engine's own pick among them. Among those that lower gamma it
  keeps, of the candidates that remove nearly as many accepted logical errors as the best one
  (`near_best`, 90%), the one that discards the fewest shots, both by the rates the engine samples.
  All candidates are sampled with one seed, so their comparison is not drowned in sampling noise.
  Measured on the suite of benchmarks/protection.py, four checks lower the post-selected logical
  error rate about 40% more than "plain" does, for about one point of post-selection rate, at 10
  to 40 times the time (seconds instead of tenths on circuits of a few hundred gates).
"""

from __future__ import annotations

import dataclasses
from collections.abc import Callable, Sequence
from typing import Protocol

from _internal_r import CheckPicker, NoiseModel, PyMetric

from . import _core
from .seeds import derived_seeds
from .supports import SupportStrategy, Wire, letter_codes


@dataclasses.dataclass(frozen=True)
class Round:
    """What a strategy knows when it picks the next check."""

    number: int
    ancilla: int
    data_qubits: tuple[int, ...]
    noise_models: list[NoiseModel]
    metric: Callable[[], PyMetric]
    support: SupportStrategy
    seed: int | None
    # The energy of the circuit so far: a committed check must lower it.
    energy: float


@dataclasses.dataclass(frozen=True)
class Candidate:
    picker: CheckPicker
    energy: float


class Strategy(Protocol):
    def __call__(self, picker: CheckPicker, round_: Round) -> Candidate | None:
        """The picker with the next check committed, or None when no candidate lowers the energy."""


def search(picker: CheckPicker, round_: Round, wires: Sequence[Wire], letters: str,
           seed: int | None) -> Candidate | None:
    """One engine search on a support: its best candidate by the metric, committed."""
    picker.set_support(wires, letter_codes(letters), seed=seed)
    picker.set_evaluation_data(round_.noise_models, round_.metric(), round_.ancilla)
    found = picker.find_good_checks()
    if found is None:
        return None
    return Candidate(*found)


def plain(picker: CheckPicker, round_: Round) -> Candidate | None:
    """The engine's own choice on the support."""
    wires, letters = round_.support(picker, round_.data_qubits)
    candidate = search(picker, round_, wires, letters, round_.seed)
    return candidate if candidate and candidate.energy < round_.energy else None


@dataclasses.dataclass(frozen=True)
class Rerank:
    """Searches several supports (the whole one, windows of it in time, blocks of neighbouring
    qubits) with several seeds, takes every candidate the decoder proposes there and the engine's own
    pick, and keeps, among those that lower the energy and remove at least `near_best` of the
    accepted logical errors that the best of them removes, the one that keeps the most shots, as the
    engine's sampler measures them."""

    seeds: int = 3
    windows: int = 4
    blocks: int = 3
    shots: int = 50_000
    near_best: float = 0.9

    def __call__(self, picker: CheckPicker, round_: Round) -> Candidate | None:
        wires, letters = round_.support(picker, round_.data_qubits)
        supports = [list(wires)] + time_windows(wires, self.windows)
        supports += qubit_blocks(picker, round_.data_qubits, self.blocks)
        seeds = derived_seeds(round_.seed, self.seeds * len(supports) + 1)
        candidates = [candidate for candidate in [plain(picker, round_)] if candidate is not None]
        seen = {committed_gates(candidate.picker) for candidate in candidates}
        for index, support in enumerate(supports):
            for repeat in range(self.seeds):
                picker.set_support(support, letter_codes(letters), seed=seeds[index * self.seeds + repeat])
                picker.set_evaluation_data(round_.noise_models, round_.metric(), round_.ancilla)
                for committed, energy in _core.candidate_checks(picker):
                    gates = committed_gates(committed)
                    if energy < round_.energy and gates not in seen:
                        seen.add(gates)
                        candidates.append(Candidate(committed, energy))
        if not candidates:
            return None
        judge = seeds[-1]  # one seed for every sample: candidates are compared on the same draws
        before = sampled_rates(picker, round_.noise_models, self.shots, judge)
        scored = [(sampled_rates(c.picker, round_.noise_models, self.shots, judge), c) for c in candidates]
        best = max(removed(before, rates) for rates, _ in scored)
        # Within (1 - near_best) of the best's size below it; the best itself always qualifies, even
        # when no candidate removes anything.
        threshold = best - (1 - self.near_best) * abs(best)
        near = [(rates, c) for rates, c in scored if removed(before, rates) >= threshold]
        return max(near, key=lambda item: (item[0][0], -item[1].energy))[1]


def committed_gates(picker: CheckPicker) -> tuple[tuple[str, tuple[int, ...]], ...]:
    """The picker's circuit, hashable: two candidates with the same gates are the same check."""
    return tuple((name, tuple(qubits)) for name, qubits in picker.get_circuit())


def sampled_rates(picker: CheckPicker, noise_models: list[NoiseModel], shots: int,
                  seed: int | None) -> tuple[float, float]:
    """(post-selection rate, post-selected logical error rate) by the engine's sampler."""
    return _core.sample_post_selection(picker, noise_models, shots, seed)


def removed(before: tuple[float, float], after: tuple[float, float]) -> float:
    """The accepted logical errors a check removes, as a fraction of all shots: with post-selection
    rates A and post-selected logical error rates p, the accepted logical errors are A p."""
    (accepted_before, rate_before), (accepted_after, rate_after) = before, after
    return accepted_before * rate_before - accepted_after * rate_after


def worth(before: tuple[float, float], after: tuple[float, float], shot_price: float) -> float:
    """What a check is worth, as a fraction of all shots: the accepted logical errors it removes,
    less `shot_price` times those that discarding the shots it discards at random would remove.

    Discarding a share d of the shots at random removes d p of the accepted logical errors. A check
    worth more than 0 catches logical errors `shot_price` times better than chance.
    """
    (accepted_before, rate_before), (accepted_after, _) = before, after
    return removed(before, after) - shot_price * rate_before * (accepted_before - accepted_after)


def time_windows(wires: Sequence[Wire], count: int) -> list[list[Wire]]:
    """The support cut into `count` overlapping windows in time (by the gate that starts each wire);
    none when the support is too short to cut."""
    ordered = sorted(wires, key=lambda wire: wire[0])
    if count < 2 or len(ordered) < 4 * count:
        return []
    return [ordered[part] for part in overlapping_parts(len(ordered), count)]


def qubit_blocks(picker: CheckPicker, data_qubits: Sequence[int], count: int) -> list[list[Wire]]:
    """Every wire of `count` overlapping blocks of neighbouring data qubits (by index)."""
    qubits = list(data_qubits)
    if count < 2 or len(qubits) < 2 * count:
        return []
    return [[wire for qubit in qubits[part] for wire in picker.get_wires(qubit)]
            for part in overlapping_parts(len(qubits), count)]


def overlapping_parts(length: int, count: int) -> list[slice]:
    """`count` slices of [0, length), each half as long again as an even cut, spread from the first
    item to the last."""
    size = min(length, length * 3 // (2 * count))
    return [slice(start, start + size) for start in
            (round(index * (length - size) / (count - 1)) for index in range(count))]


STRATEGIES: dict[str, Strategy] = {"plain": plain, "rerank": Rerank()}
