"""The result of `protect()`: the protected circuit, its checks, and what they buy."""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Sequence

import stim
from _internal_r import CheckPicker, PyMetric

from checkpicker._errors import engine_refusals_as_value_errors
from checkpicker._seeds import derived_seeds
from checkpicker._version import VERSION
from checkpicker.circuits._circuit import Gate
from checkpicker.protection._sampling import Rates, sample
from checkpicker.protection._scoring import Scoring
from checkpicker.protection._stim_export import (
    Generator,
    Readout,
    observable_parities,
    observables_comment,
    read_order,
    to_stim_circuit,
    to_stim_text,
)


@dataclasses.dataclass(frozen=True)
class CheckLetter:
    """One letter of a check: a Pauli on `qubit`, acting right after gate `input_gate` of the input
    circuit (-1: before its first gate) and measured by the CZ at `protected_gate` of the protected
    circuit's gate list."""

    qubit: int
    letter: str
    input_gate: int
    protected_gate: int

    def __str__(self) -> str:
        return f"{self.letter}{self.qubit}@{self.input_gate}"


@dataclasses.dataclass(frozen=True)
class Check:
    """A committed check: its ancilla, letters, virtual Zs (measured qubits whose final Z outcomes
    enter its parity) and the energy of the circuit once it was committed."""

    ancilla: int
    letters: tuple[CheckLetter, ...]
    virtual_zs: tuple[int, ...]
    energy: float

    @property
    def pauli(self) -> str:
        """The check as text, e.g. ``"X0@-1 Z2@4"``: letter, qubit, and the input gate it follows."""
        return " ".join(map(str, self.letters))


@dataclasses.dataclass(frozen=True)
class Estimate:
    """Sampled rates of the unprotected and the protected circuit.

    ``unprotected`` and ``protected`` are stim's counts on `Protection.noisy_circuit()` and its
    unprotected twin, without a detector; ``parities_only`` (measured mode; None in stabilizer mode)
    stim's counts on the unprotected circuit post-selected on every parity of its measured outcomes
    that is fixed in the noiseless circuit: what discarding shots costs with no ancilla at all.
    ``ours_*`` are the engine's own sampler on the same noise, counting the same observables;
    ``gamma_*`` the engine's gamma. A logical error is a kept shot in which an observable of the
    circuit flips, as stim and sinter count it. Every rate has a binomial standard error (`Rates`).
    """

    shots: int
    unprotected: Rates
    protected: Rates
    ours_unprotected: Rates
    ours_protected: Rates
    gamma_unprotected: float
    gamma_protected: float
    parities_only: Rates | None = None

    def __str__(self) -> str:
        rows = [("stim, unprotected", self.unprotected), ("stim, protected", self.protected),
                ("ours, unprotected", self.ours_unprotected), ("ours, protected", self.ours_protected)]
        if self.parities_only is not None:
            rows.insert(1, ("stim, parities only", self.parities_only))
        lines = [f"{'':20} {'post-selection':>22} {'logical error rate':>24}"]
        for name, rates in rows:
            lines.append(f"{name:20} {_with_error(rates.post_selection_rate, rates.post_selection_error):>22} "
                         f"{_with_error(rates.logical_error_rate, rates.logical_error_error):>24}")
        lines.append(f"gamma: {self.gamma_unprotected:.6g} unprotected, {self.gamma_protected:.6g} protected"
                     f" ({self.shots} shots)")
        return "\n".join(lines)


def _numbered(prefix: str, first: int, count: int) -> str:
    return f"{prefix}{first}" if count == 1 else f"{prefix}{first}-{prefix}{first + count - 1}"


def _with_error(value: float, error: float) -> str:
    return f"{value:.3e} ± {error:.1e}" if not math.isnan(value) else "n/a"


@dataclasses.dataclass(frozen=True)
class Stage:
    """The circuit after some number of committed checks, as the engine holds it."""

    picker: CheckPicker
    gates: tuple[Gate, ...]


class Protection:
    """A circuit with the checks `protect()` committed, and the means to judge them.

    Attributes
    ----------
    checks : tuple of Check
        The committed checks, in commit order.
    stop_reason : str or None
        Why the search stopped before the asked number of checks, or None.
    noise_models : list of NoiseModel
        The engine's noise models the checks were chosen for.
    """

    def __init__(self, stages: Sequence[Stage], checks: Sequence[Check], readout: Readout, scoring: Scoring,
                 noise_text: str, asked: str, stop_reason: str | None):
        # The readout comes with its logical parities found (`with_logical_parities`).
        self._stages = tuple(stages)
        self.checks = tuple(checks)
        self._readout = readout
        self._scoring = scoring
        self.noise_models = list(scoring.models)
        self._noise_text = noise_text
        self._asked = asked
        self.stop_reason = stop_reason
        self._circuits: dict[tuple[int, bool], stim.Circuit] = {}

    @property
    def gates(self) -> list[Gate]:
        """The protected circuit in list form, on data qubits and ancillas."""
        return [(name, list(qubits)) for name, qubits in self._stages[-1].gates]

    @property
    def nqubits(self) -> int:
        return self._readout.nqubits

    @property
    def measured_qubits(self) -> tuple[int, ...]:
        """The qubits `circuit` measures in Z at the end, in order: the measured data qubits, then
        each check's ancilla and the virtual Zs not measured yet."""
        return tuple(read_order(self._readout, [(check.ancilla, check.virtual_zs) for check in self.checks]))

    @property
    def output_parities(self) -> tuple[tuple[int, ...], ...]:
        """The measured qubits of each output parity that has a detector (``output_parities=True``)."""
        return self._readout.parities

    @property
    def handed_on(self) -> bool:
        """Whether the output is a state handed on: its stabilizers are read without readout noise."""
        return not self._scoring.data_readout

    @property
    def circuit(self) -> stim.Circuit:
        """The protected circuit: the input's gates with every check's gadget, each ancilla measured,
        one `DETECTOR` per check (then one per output parity, with ``output_parities``) and one
        `OBSERVABLE_INCLUDE` per logical bit. Noiseless, every detector and observable is
        deterministic, and every check's detector is zero, so stim's detector error model and sinter
        take it.

        The logical bits: in stabilizer mode the output stabilizers; in measured mode each measured
        outcome where all are fixed in the noiseless circuit, and otherwise (some outcome is random,
        which no error can be said to flip) a basis of the parities of measured outcomes fixed there
        that no detector checks already (`observable_parities`). `circuit_text` says which."""
        return self._stim_circuit(len(self.checks), noisy=False).copy()

    @property
    def observable_parities(self) -> tuple[tuple[int, ...], ...] | None:
        """The measured qubits whose outcomes' parity each observable is, where some measured outcome
        is random in the noiseless circuit; None where each observable is one measured outcome (or,
        in stabilizer mode, one stabilizer)."""
        return observable_parities(self._readout)

    def circuit_text(self, noisy: bool = False) -> str:
        """`circuit` (or, noisy, `noisy_circuit()`) as stim text, after `#` lines that say what its
        detectors and observables are: the file to write, since stim drops comments it reads. The
        noise's probabilities are written in full, where stim's own text keeps six digits."""
        body = self._stim_text(len(self.checks), noisy=noisy)
        nchecks, nparities = len(self.checks), len(self._readout.parities)
        lines = [f"# Protected by checkpicker {VERSION}: {nchecks} checks; noise{' written in' if noisy else ''}: "
                 f"{self._noise_text}.",
                 f"# Detectors: {_numbered('D', 0, nchecks)} one per check, in commit order." if nchecks else
                 "# Detectors: none of a check."]
        if nparities:
            lines.append(f"# {_numbered('D', nchecks, nparities)}: one per fixed parity of the measured outcomes.")
        lines += observables_comment(self._readout)
        return "\n".join([*lines, body])

    def noisy_circuit(self, checks: int | None = None) -> stim.Circuit:
        """`circuit` with the noise written as stim instructions: every error generator of the
        engine's noise models becomes an independent `E` with probability (1 - exp(-2 rate)) / 2, so
        stim samples exactly the error distribution the engine models. For a state handed on
        (`handed_on`) the readout noise flips the ancillas' readouts only.

        checks: keep only the first this many checks (all by default; 0 gives the unprotected
        circuit with its observables)."""
        if checks is None:
            checks = len(self.checks)
        if isinstance(checks, bool) or not isinstance(checks, int) or not 0 <= checks <= len(self.checks):
            raise ValueError(f"checks must be a whole number in [0, {len(self.checks)}], got {checks!r}")
        return self._stim_circuit(checks, noisy=True).copy()

    def _stim_circuit(self, nchecks: int, *, noisy: bool) -> stim.Circuit:
        """The circuit after the first `nchecks` checks (kept: callers copy what they hand out)."""
        key = (nchecks, noisy)
        if key not in self._circuits:
            self._circuits[key] = stim.Circuit(self._stim_text(nchecks, noisy=noisy))
        return self._circuits[key]

    def _stim_text(self, nchecks: int, *, noisy: bool) -> str:
        stage = self._stages[nchecks]
        generators = self._scoring.generators(stage.picker) if noisy else ()
        checks = [(check.ancilla, check.virtual_zs) for check in self.checks[:nchecks]]
        return to_stim_text(stage.gates, self._readout, checks, generators)

    def _scoring_of(self, readout: Readout) -> Scoring:
        """The engine's sampler scoring the detectors and observables that `readout` writes."""
        return dataclasses.replace(self._scoring, parities=readout.parities, observables=observable_parities(readout))

    def estimate(self, shots: int, seed: int | None = None) -> Estimate:
        """Samples the unprotected and the protected circuit under the noise.

        stim's detector sampler samples `noisy_circuit()` and its unprotected twin; the engine's own
        sampler, counting the same observables, and gamma are given beside them. A seed makes the
        whole estimate reproducible.
        """
        if isinstance(shots, bool) or not isinstance(shots, int) or not 0 < shots < 2**31:
            raise ValueError(f"shots must be a whole number in [1, 2^31), got {shots!r}")
        seeds = derived_seeds(seed, 5)
        first, last = self._stages[0], self._stages[-1]
        generators = self._scoring.generators(first.picker)
        bare_readout = dataclasses.replace(self._readout, parities=())
        bare = to_stim_circuit(first.gates, bare_readout, [], generators)
        return Estimate(
            shots=shots,
            unprotected=sample(bare, shots, seeds[0]),
            protected=sample(self._stim_circuit(len(self.checks), noisy=True), shots, seeds[1]),
            ours_unprotected=self._scoring_of(bare_readout).rates(first.picker, shots, seeds[2]),
            ours_protected=self._scoring_of(self._readout).rates(last.picker, shots, seeds[3]),
            gamma_unprotected=self._gamma(first),
            gamma_protected=self._gamma(last),
            parities_only=self._parities_only(generators, shots, seeds[4]),
        )

    def _parities_only(self, generators: Sequence[Generator], shots: int, seed: int | None) -> Rates | None:
        """stim's rates of the unprotected circuit, with these error generators, post-selected on its
        fixed output parities."""
        if self._readout.measured is None:
            return None
        first = self._stages[0]
        # The fixed parities were found once, in protect(): with a random outcome they are the logical
        # parities, else every measured outcome is fixed on its own.
        logical = self._readout.logical_parities
        parities = self._readout.parities or (tuple((qubit,) for qubit in self._readout.measured)
                                              if logical is None else logical)
        readout = dataclasses.replace(self._readout, parities=parities)
        return sample(to_stim_circuit(first.gates, readout, [], generators), shots, seed)

    def _gamma(self, stage: Stage) -> float:
        picker = stage.picker.copy()
        with engine_refusals_as_value_errors():
            picker.set_evaluation_data(self._scoring.engine_models, PyMetric.gamma(), 0)
            return picker.get_current_energy()

    def __str__(self) -> str:
        if self._readout.measured is not None:
            parities = f", {len(self._readout.parities)} output parities" if self._readout.parities else ""
            mode = f"measured mode, {len(self._readout.measured)} measured qubits{parities}"
        else:
            read = "handed on, read without readout noise" if self.handed_on else "read with readout noise"
            mode = f"stabilizer mode, {len(self._readout.stabilizers)} stabilizers, {read}"
        lines = [f"{len(self.checks)} of {self._asked} checks ({mode}; noise: {self._noise_text})"]
        if self.checks:
            lines.append(f"{'check':>5} {'ancilla':>7} {'energy':>12}  {'virtual Zs':<16} "
                         "letters (Pauli, qubit @ input gate)")
            for number, check in enumerate(self.checks, 1):
                vzs = " ".join(map(str, check.virtual_zs)) or "-"
                lines.append(f"{number:>5} {check.ancilla:>7} {check.energy:>12.6g}  {vzs:<16} {check.pauli}")
        if self.stop_reason:
            lines.append(f"stopped early: {self.stop_reason}")
        return "\n".join(lines)

    def __repr__(self) -> str:
        return f"<Protection: {len(self.checks)} checks on {self.nqubits} qubits>"
