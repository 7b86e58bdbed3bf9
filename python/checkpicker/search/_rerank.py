"""The default search strategy, ``"rerank"``: how each round of `protect()` picks the check it commits.

It gathers the candidates of many searches (windows of the support in time, blocks of neighbouring
data qubits, the support's ends, with Z letters alone as well, several seeds) and the pairwise
products of the best of them, with the engine's own pick among them (on a large support, each
search's best by gamma only). Of those that leave a post-selected logical error rate no higher than
plain's circuit after as many rounds, it keeps the one worth the most (`worth`), by the rates the
engine samples. Every candidate is sampled with one seed, so their comparison is not drowned in
sampling noise; the few best are sampled again, longer, on a fresh seed before one is kept. See
`Rerank` for what it measures and costs.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence

from _internal_r import CheckPicker

from checkpicker._core import commit_product
from checkpicker._seeds import derived_seeds
from checkpicker.protection._sampling import Rates
from checkpicker.search._round import Candidate, CheckEntries, Round, candidates
from checkpicker.search._supports import Wire, end_wires, qubit_blocks, time_windows
from checkpicker.search._worth import removed, worth


@dataclasses.dataclass(frozen=True)
class Scored:
    """A candidate with the rates the engine's sampler gives it."""

    rates: Rates
    candidate: Candidate


@dataclasses.dataclass(frozen=True)
class _Search:
    """One of the engine's searches that a round runs: on a support, with letters, and how many seeds."""

    support: list[Wire]
    letters: str
    seeds: int


@dataclasses.dataclass(frozen=True)
class Effort:
    """How hard `Rerank` samples: each search's `per_search` candidates of lowest energy (every one:
    None) screened with `shots` shots, and `finalists` of them sampled again with `confirm_shots`."""

    per_search: int | None
    shots: int
    finalists: int
    confirm_shots: int


@dataclasses.dataclass(frozen=True)
class Rerank:
    """Gathers candidates from many searches and the products of the best of them, and keeps, of
    those no worse than plain's circuit after as many rounds, the one most worth its shots at
    `shot_price` (`worth`), as the engine's sampler measures them.

    The searches cover the whole support, `windows` windows of it in time, `blocks` blocks of
    neighbouring data qubits and the support's ends (each data qubit's first wire in it, its last,
    and both), each with the support's letters and with the letters `alone`, each with `seeds`
    seeds. On a support of more than `seeded_wires` wires, where the decoder's cost grows with the
    support, each search runs once, the whole support only as the engine's own search, and the
    rounds alternate between the windows and the blocks. The decoder proposes light checks; the
    pairwise products of the `products` candidates that remove the most are heavier ones, which
    gather more virtual Zs and so catch more readout errors.

    The engine's pick and the searches' candidates (on a large support only each search's few of
    lowest energy: the engine's exact gamma, already known) are sampled with the effort's `shots`
    shots on one seed, and so are the products. Those whose post-selected logical error rate is no
    higher than that of the round's reference (plain's circuit after as many rounds) are screened
    in; the effort's `finalists` of them worth the most, and the engine's own pick, are sampled
    again with `confirm_shots` shots on a fresh seed, and of those still no worse than the reference the one
    worth the most is kept (the one with the lowest rate when none is). Holding every round to
    plain's keeps the result no worse than plain's while leaving room to spend fewer shots where a
    round is ahead; the fresh sample guards against the winner's curse, as a candidate picked from
    many for its estimate is mostly one whose estimate came out too good.

    The effort is `thorough` on a small support and `lean` on a large one, where the searches and
    the samples cost the most: four checks at 100 qubits and 5,000 gates take about 2.7 s, against
    plain's 0.56 s.
    """

    seeds: int = 3
    seeded_wires: int = 1_000
    windows: int = 4
    blocks: int = 3
    # Z letters see only the errors that flip a Z measurement, which are what measured qubits report.
    alone: str = "Z"
    products: int = 6
    thorough: Effort = Effort(per_search=None, shots=100_000, finalists=10, confirm_shots=400_000)
    lean: Effort = Effort(per_search=1, shots=20_000, finalists=6, confirm_shots=200_000)
    shot_price: float = 16.0

    def __call__(self, picker: CheckPicker, round_: Round) -> Candidate | None:
        wires, letters = round_.support(picker, round_.data_qubits)
        effort = self.thorough if len(wires) <= self.seeded_wires else self.lean
        searches = self._searches(picker, round_, wires, letters)
        seeds = derived_seeds(round_.seed, sum(search.seeds for search in searches) + 2)
        pool = _Pool(round_.energy)
        screened: list[Candidate] = []
        if round_.reference_is_engine_pick:
            engine_pick = round_.reference
        else:
            # The engine's own search, with every candidate it weighs and not only the one it keeps.
            found = candidates(picker, round_, wires, letters, round_.seed)
            engine_pick = min(found, key=lambda c: c.energy) if found else None
            screened += self._best(pool, found, effort.per_search)
        if engine_pick is not None and engine_pick.energy < round_.energy:
            screened.insert(0, engine_pick)
        else:
            engine_pick = None
        search_seeds = iter(seeds[:-2])
        for search in searches:
            for _ in range(search.seeds):
                found = candidates(picker, round_, search.support, search.letters, next(search_seeds))
                screened += self._best(pool, found, effort.per_search)
        if not screened:
            return None
        screen = _Judge(picker, round_, effort.shots, seeds[-2])
        ranked = screen.scored(screened)
        best = sorted(ranked, key=lambda item: -removed(screen.before, item.rates))
        top = [item.candidate.check for item in best if item.candidate.check is not None][:self.products]
        ranked += screen.scored([product for product in _products(picker, top) if pool.add(product)])
        finalists = [item.candidate for item in self._finalists(screen, ranked, effort.finalists)]
        if engine_pick is not None and all(c is not engine_pick for c in finalists):
            finalists.append(engine_pick)
        confirm = _Judge(picker, round_, effort.confirm_shots, seeds[-1])
        rejudged = confirm.scored(finalists)
        passing = confirm.no_worse_than_reference(rejudged)
        if not passing:
            return min(rejudged, key=lambda item: (item.rates.logical_error_rate, item.candidate.energy)).candidate
        return max(passing, key=lambda item: (confirm.worth(item.rates, self.shot_price),
                                              -item.candidate.energy)).candidate

    def _searches(self, picker: CheckPicker, round_: Round, wires: Sequence[Wire],
                  letters: str) -> list[_Search]:
        """Every search besides the engine's own: `seeds` seeds each while
        the whole support is small. On a large one (over `seeded_wires` wires), where the decoder's
        cost grows with the support, one seed each, the whole support only through the engine's own
        search, and the rounds alternate between time windows and qubit blocks."""
        windows = time_windows(wires, self.windows)
        blocks = qubit_blocks(picker, round_.data_qubits, self.blocks)
        ends = end_wires(picker, round_.data_qubits, wires)
        letter_sets = [letters] + ([self.alone] if set(self.alone) < set(letters) else [])
        if len(wires) > self.seeded_wires:
            parts = windows if round_.number % 2 == 0 or not blocks else blocks
            return [_Search(support, chosen, 1) for support in parts + ends for chosen in letter_sets]
        return [_Search(support, chosen, self.seeds) for support in [list(wires)] + windows + blocks + ends
                for chosen in letter_sets]

    @staticmethod
    def _best(pool: _Pool, candidates: list[Candidate], count: int | None) -> list[Candidate]:
        """The `count` (None: all) new candidates of lowest energy that lower the round's."""
        return sorted(filter(pool.add, candidates), key=lambda c: c.energy)[:count]

    def _finalists(self, screen: _Judge, ranked: list[Scored], count: int) -> list[Scored]:
        """The candidates worth the most of those no worse than the reference; the lowest rates when
        none is."""
        screened = screen.no_worse_than_reference(ranked)
        if not screened:
            return sorted(ranked, key=lambda item: item.rates.logical_error_rate)[:count]
        return sorted(screened, key=lambda item: (-screen.worth(item.rates, self.shot_price),
                                                  item.candidate.energy))[:count]


def _products(picker: CheckPicker, checks: Sequence[CheckEntries]) -> list[Candidate]:
    """The pairwise products of the checks, committed on the picker's circuit."""
    products = []
    for index, first in enumerate(checks):
        for second in checks[index + 1:]:
            committed, energy = commit_product(picker, [list(first), list(second)])
            products.append(Candidate(committed, energy, product_entries(first, second)))
    return products


def product_entries(first: CheckEntries, second: CheckEntries) -> CheckEntries:
    """The product of two checks, letter by letter (the codes 1, 2, 3 of X, Y, Z multiply by exclusive
    or), identities dropped, ordered by wire."""
    letters: dict[Wire, int] = dict(first)
    for wire, code in second:
        letters[wire] = letters.get(wire, 0) ^ code
    return tuple(sorted((wire, code) for wire, code in letters.items() if code))


class _Judge:
    """Candidates' sampled rates, all on one seed, beside those of the circuit before the round and
    of the round's reference."""

    def __init__(self, picker: CheckPicker, round_: Round, shots: int, seed: int | None) -> None:
        self.scoring, self.shots, self.seed = round_.scoring, shots, seed
        self.before = self.rates(picker)
        self.reference = self.rates(round_.reference.picker) if round_.reference else None

    def rates(self, picker: CheckPicker) -> Rates:
        return self.scoring.rates(picker, self.shots, self.seed)

    def scored(self, candidates: list[Candidate]) -> list[Scored]:
        return [Scored(self.rates(c.picker), c) for c in candidates]

    def no_worse_than_reference(self, scored: list[Scored]) -> list[Scored]:
        """Those whose post-selected logical error rate is no higher than the reference's (all of
        them without a reference)."""
        if self.reference is None:
            return scored
        return [item for item in scored if item.rates.logical_error_rate <= self.reference.logical_error_rate]

    def worth(self, after: Rates, shot_price: float) -> float:
        return worth(self.before, after, shot_price)


class _Pool:
    """Which checks a round has seen: two candidates with the same check are the same, and a candidate
    must lower the energy."""

    def __init__(self, energy: float) -> None:
        self.energy = energy
        self._checks: set[CheckEntries] = set()

    def add(self, candidate: Candidate) -> bool:
        """Whether the candidate is new and lowers the energy."""
        if not candidate.energy < self.energy:
            return False
        if candidate.check is not None:
            key = tuple(sorted(candidate.check))
            if key in self._checks:
                return False
            self._checks.add(key)
        return True
