"""The result of `protect()`: the protected circuit, its checks, and what they buy."""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Callable, Mapping, Sequence
from typing import TYPE_CHECKING, Any

import numpy as np
import stim
from _internal_r import CheckPicker, PyMetric

from checkpicker._errors import engine_refusals_as_value_errors
from checkpicker._seeds import derived_seeds
from checkpicker._version import VERSION

if TYPE_CHECKING:
    import qiskit

    from checkpicker.devices import Device
from checkpicker.circuits._circuit import AnyGate, Gate
from checkpicker.protection._aer import Judged, aer_simulator, ideal_distribution, judged
from checkpicker.protection._extrapolation import Extrapolation, Measured, extrapolated
from checkpicker.protection._postselect import PostSelected, ReadLayout
from checkpicker.protection._qiskit_export import CheckReadout, check_readouts, protected_qiskit
from checkpicker.protection._rotations import Rotations
from checkpicker.protection._sampling import Rates, sample
from checkpicker.protection._scoring import Scoring
from checkpicker.protection._stim_export import (
    Generator,
    Readout,
    ancillas_reading_one,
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
    With ``on_device``, stim's counts are under a device's whole calibration (`Device.noisy_circuit`)
    and the engine's under its own noise models.
    """

    shots: int
    unprotected: Rates
    protected: Rates
    ours_unprotected: Rates
    ours_protected: Rates
    gamma_unprotected: float
    gamma_protected: float
    parities_only: Rates | None = None
    on_device: bool = False

    def __str__(self) -> str:
        rows = [("stim, unprotected", self.unprotected), ("stim, protected", self.protected),
                ("ours, unprotected", self.ours_unprotected), ("ours, protected", self.ours_protected)]
        if self.parities_only is not None:
            rows.insert(1, ("stim, parities only", self.parities_only))
        lines = [f"{'':20} {'post-selection':>22} {'logical error rate':>24}"]
        for name, rates in rows:
            lines.append(f"{name:20} {_with_error(rates.post_selection_rate, rates.post_selection_error):>22} "
                         f"{_with_error(rates.logical_error_rate, rates.logical_error_error):>24}")
        noises = "; stim under the device's calibration, ours under the engine's noise" if self.on_device else ""
        lines.append(f"gamma: {self.gamma_unprotected:.6g} unprotected, {self.gamma_protected:.6g} protected"
                     f" ({self.shots} shots{noises})")
        return "\n".join(lines)


@dataclasses.dataclass(frozen=True)
class AerEstimate:
    """Rates of the unprotected and the protected circuit with rotations.

    ``unprotected`` and ``protected`` are qiskit-aer's exact simulation of the circuits under the
    engine's noise, averaged over `shots` draws of the errors: the post-selection rate, the kept
    distribution of the measured bits and its Hellinger fidelity to the noiseless output
    distribution. ``ours_*`` are the engine's own sampler on the Clifford skeleton
    (a logical error being a kept shot in which some measured bit flips), ``gamma_*`` the engine's
    gamma: the scores the search went by.
    """

    shots: int
    unprotected: Judged
    protected: Judged
    ours_unprotected: Rates
    ours_protected: Rates
    gamma_unprotected: float
    gamma_protected: float

    def __str__(self) -> str:
        lines = [f"{'':20} {'post-selection':>22} {'fidelity / logical error rate':>30}"]
        for name, judged_by_aer in (("aer, unprotected", self.unprotected), ("aer, protected", self.protected)):
            lines.append(f"{name:20} {judged_by_aer.post_selection_rate:>22.4f} "
                         f"{judged_by_aer.fidelity:>18.4f} (Hellinger)")
        for name, rates in (("ours, unprotected", self.ours_unprotected), ("ours, protected", self.ours_protected)):
            lines.append(f"{name:20} {_with_error(rates.post_selection_rate, rates.post_selection_error):>22} "
                         f"{_with_error(rates.logical_error_rate, rates.logical_error_error):>30}")
        lines.append(f"gamma: {self.gamma_unprotected:.6g} unprotected, {self.gamma_protected:.6g} protected"
                     f" ({self.shots} shots; aer draws the errors and simulates the rotations exactly, ours "
                     "samples on the Clifford skeleton)")
        return "\n".join(lines)


def _bit_arrays(results: object) -> dict[str, np.ndarray] | None:
    """A SamplerV2 result's bit arrays by register (one row per shot, bit j in column j), or None
    when `results` is no such result."""
    data: Any = results
    if not hasattr(data, "data") and hasattr(data, "__getitem__") and hasattr(data, "__len__") \
            and not isinstance(data, (Mapping, np.ndarray, list, str)):
        if len(data) != 1:
            raise ValueError(f"results hold {len(data)} pub results; give the one of the protected circuit")
        data = data[0]
    data = getattr(data, "data", data)
    keys = getattr(data, "keys", None)
    if keys is None:
        return None
    arrays = {name: data[name] for name in keys()}
    if not arrays or not all(hasattr(array, "to_bool_array") for array in arrays.values()):
        return None
    return {name: array.to_bool_array(order="little").reshape(-1, array.num_bits) for name, array in arrays.items()}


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
                 noise_text: str, asked: str, stop_reason: str | None, rotations: Rotations | None = None):
        # The readout comes with its logical parities found (`with_logical_parities`).
        self._stages = tuple(stages)
        self.checks = tuple(checks)
        self._readout = readout
        self._scoring = scoring
        self.noise_models = list(scoring.models)
        self._noise_text = noise_text
        self._asked = asked
        self.stop_reason = stop_reason
        # The residual rotations the engine's Clifford skeleton leaves out, if the circuit has any.
        self._rotations = rotations
        self._circuits: dict[tuple[int, bool], stim.Circuit] = {}

    @property
    def gates(self) -> list[AnyGate]:
        """The protected circuit in list form, on data qubits and ancillas, rotations included as
        (name, qubits, angle)."""
        return self._gates(len(self.checks))

    @property
    def clifford_gates(self) -> list[Gate]:
        """`gates` of a circuit without rotations, as Clifford gates (raises `ValueError` for one
        with rotations)."""
        self._require_clifford("clifford_gates")
        return [(name, list(qubits)) for name, qubits in self._stages[-1].gates]

    @property
    def skeleton_gates(self) -> list[Gate]:
        """The protected circuit's Clifford skeleton, as the engine holds it: `clifford_gates` for a
        circuit without rotations; with rotations, each rotation's Clifford part in its place and its
        residual left out (see `checkpicker.circuits.skeleton`). The checks' gadgets tell apart from
        the skeleton's own gates with `checkpicker.protection._gadget_gates.input_positions`."""
        return [(name, list(qubits)) for name, qubits in self._stages[-1].gates]

    @property
    def has_rotations(self) -> bool:
        """Whether the circuit has rotations that are not Clifford (then stim cannot hold it: see
        `to_qiskit` and `to_qasm`)."""
        return self._rotations is not None

    def _gates(self, nchecks: int) -> list[AnyGate]:
        gates = self._stages[nchecks].gates
        if self._rotations is None:
            return [(name, list(qubits)) for name, qubits in gates]
        return [*self._rotations.written(gates, self._ancillas(nchecks))]

    def _ancillas(self, nchecks: int) -> tuple[int, ...]:
        return tuple(check.ancilla for check in self.checks[:nchecks])

    def _require_clifford(self, what: str) -> None:
        if self._rotations is not None:
            raise ValueError(f"{what}: stim cannot hold the rotations of this circuit; use to_qiskit() or to_qasm()")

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
        that no detector checks already (`observable_parities`). `circuit_text` says which.

        A circuit with rotations has no stim form: see `to_qiskit`."""
        self._require_clifford("circuit")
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
        self._require_clifford("circuit_text")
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
        self._require_clifford("noisy_circuit")
        return self._stim_circuit(self._check_number(checks), noisy=True).copy()

    def _check_number(self, checks: int | None) -> int:
        """How many of the checks to keep: all (None) or a number of them."""
        if checks is None:
            return len(self.checks)
        if isinstance(checks, bool) or not isinstance(checks, int) or not 0 <= checks <= len(self.checks):
            raise ValueError(f"checks must be a whole number in [0, {len(self.checks)}], got {checks!r}")
        return checks

    def to_qiskit(self, checks: int | None = None) -> qiskit.QuantumCircuit:
        """The protected circuit as a Qiskit circuit (needs the qiskit extra): its gates, rotations
        included, then the measured data qubits read into the classical register ``meas`` and each
        check's ancilla into a register of its own, ``check0``, ``check1``, ... Without errors every
        check reads 0 (its ancilla's bit with the bits of its virtual Zs); `postselect` keeps the shots
        where all do. The input state is |0...0> (in stabilizer mode, any preparation of a declared
        state is not part of it).

        checks: keep only the first this many checks (all by default; 0 gives the unprotected
        circuit)."""
        nchecks = self._check_number(checks)
        return protected_qiskit(self._gates(nchecks), self.nqubits, self._layout(nchecks),
                                self._reading_one(nchecks))

    def to_qasm(self, checks: int | None = None) -> str:
        """`to_qiskit` as an OpenQASM 3 text."""
        import qiskit.qasm3

        return str(qiskit.qasm3.dumps(self.to_qiskit(checks)))

    def postselect(self, results: object, checks: int | None = None) -> PostSelected:
        """The outcomes of the original circuit's measured bits on the shots that every check keeps,
        and the post-selection rate.

        results: Qiskit counts of `to_qiskit()` (a dict of bit strings, registers separated by spaces
        or not), a SamplerV2 result of it (its bit arrays by register), or, for a Clifford circuit,
        stim's measurement record of `circuit` (a 2-D array of bits, one row per shot).
        checks: the results are of the circuit with only the first this many checks
        (``to_qiskit(checks)``; all by default)."""
        nchecks = self._check_number(checks)
        layout = self._layout(nchecks)
        if isinstance(results, Mapping) and all(isinstance(key, str) for key in results):
            registers = _bit_arrays(results)
            return layout.from_registers(registers) if registers is not None else layout.from_counts(results)
        registers = _bit_arrays(results)
        if registers is not None:
            return layout.from_registers(registers)
        if isinstance(results, np.ndarray) or isinstance(results, list):
            self._require_clifford("postselect of a bit array (stim's measurement record)")
            bits = np.asarray(results)
            expected = self._stim_circuit(nchecks, noisy=False).num_measurements
            if bits.ndim != 2 or bits.shape[1] != expected or not np.isin(bits, (0, 1)).all():
                raise ValueError(f"results: a measurement record must be an array of bits with {expected} columns "
                                 f"(one row per shot), got shape {bits.shape}")
            return layout.kept(bits[:, expected - len(layout.read):].astype(np.uint8))
        raise TypeError("results must be Qiskit counts, a SamplerV2 result, or stim's measurement record (an array "
                        f"of bits), got {type(results).__name__}")

    def check_readouts(self, checks: int | None = None) -> list[CheckReadout]:
        """How `to_qiskit` reads each check at the end, in the order of the checks: its ancilla into
        a one-bit register of its own (``check0``, ``check1``, ...), flipped first where its noiseless
        parity is 1. A circuit that reads its checks the same way is post-selected by `postselect`.
        checks: as in `to_qiskit`."""
        nchecks = self._check_number(checks)
        return check_readouts(self._layout(nchecks), self._reading_one(nchecks))

    def postselect_distribution(self, probabilities: object,
                                checks: int | None = None) -> tuple[float, dict[str, float]]:
        """The post-selection rate and the distribution of the original circuit's measured bits on the
        kept part, from exact probabilities: one per basis state of all the qubits of `to_qiskit()`
        (index bit q: qubit q, Qiskit's order) at the end of its unitary part, as a statevector or
        density-matrix simulation gives them. checks: as in `postselect`."""
        nchecks = self._check_number(checks)
        vector = np.asarray(probabilities, dtype=float)
        if vector.shape != (2**self.nqubits,) or not (vector >= 0).all():
            raise ValueError(f"probabilities must be {2**self.nqubits} numbers >= 0, one per basis state of the "
                             f"{self.nqubits} qubits, got shape {vector.shape}")
        return self._layout(nchecks).kept_distribution(vector)

    def extrapolate(self, results_by_k: Mapping[int, float | tuple[float, float] | PostSelected], *,
                    observable: Sequence[int] | Callable[[str], float] | None = None, to: float | None = None,
                    model: str | None = None) -> Extrapolation:
        """Pauli check extrapolation: an observable's expectation value measured with the first 0, 1,
        ..., k of these checks, extrapolated to where every error is caught (k -> infinity) or to `to`
        checks; `checkpicker.protection._extrapolation` says how.

        results_by_k: for each number of checks (at most ``len(checks)``), the value, a pair
        (value, standard error), or the `PostSelected` results of ``to_qiskit(k)`` (or of stim's
        record of ``noisy_circuit(k)``), whose expectation of `observable` is taken
        (`PostSelected.expectation`: the Z parity of some measured bits, or a function of the kept
        outcomes). model: ``"exponential"``, ``"linear"`` or None (exponential from three points,
        linear through two)."""
        if not isinstance(results_by_k, Mapping):
            raise TypeError(f"results_by_k must map numbers of checks to results, got {type(results_by_k).__name__}")
        measured: dict[int, Measured] = {}
        for k, result in results_by_k.items():
            if isinstance(k, int) and not isinstance(k, bool) and k > len(self.checks):
                raise ValueError(f"results_by_k: {k} checks, but this protection has {len(self.checks)}")
            if isinstance(result, PostSelected):
                if observable is None:
                    raise ValueError("results_by_k holds post-selected results: give the observable to take of them")
                measured[k] = result.expectation(observable)
            else:
                measured[k] = result
        return extrapolated(measured, to=to, model=model)

    def _layout(self, nchecks: int) -> ReadLayout:
        checks = [(check.ancilla, check.virtual_zs) for check in self.checks[:nchecks]]
        read = tuple(read_order(self._readout, checks))
        measured = len(self._readout.measured or ())
        if read[measured:] != self._ancillas(nchecks):
            raise RuntimeError("a check's virtual Zs are not among the measured qubits and the ancillas")
        parities = self._readout.parities
        values: tuple[int, ...] = ()
        if parities:
            reference = self._stim_circuit(nchecks, noisy=False).reference_sample()
            offset = {qubit: len(reference) - len(read) + index for index, qubit in enumerate(read)}
            values = tuple(int(np.bitwise_xor.reduce(reference[[offset[q] for q in parity]])) for parity in parities)
        return ReadLayout(read, measured, tuple(tuple(dict.fromkeys((a, *vzs))) for a, vzs in checks), parities,
                          values)

    def _reading_one(self, nchecks: int) -> set[int]:
        """The ancillas of checks whose noiseless parity is 1, found on the Clifford skeleton: a
        check commutes with every rotation it passes, so the rotations leave its parity alone."""
        checks = [(check.ancilla, check.virtual_zs) for check in self.checks[:nchecks]]
        return ancillas_reading_one(self._stages[nchecks].gates, self._readout, checks)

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

    def estimate(self, shots: int, seed: int | None = None, *, device: Device | None = None) -> Estimate | AerEstimate:
        """Samples the unprotected and the protected circuit under the noise.

        stim's detector sampler samples `noisy_circuit()` and its unprotected twin; the engine's own
        sampler, counting the same observables, and gamma are given beside them. A seed makes the
        whole estimate reproducible.

        device: a `checkpicker.Device` the circuit is laid out on. stim then samples the circuits under
        the device's whole calibration (`Device.noisy_circuit`: each qubit's own readout, one-qubit
        gate and relaxation errors, timed by the device's durations) instead of the engine's noise,
        which stays the engine's sampler's and gamma's.

        A circuit with rotations is sampled exactly by qiskit-aer instead (the aer extra), under the
        engine's noise written as Pauli errors, and judged by the Hellinger fidelity of the kept
        outcomes to the noiseless output distribution (`AerEstimate`).
        """
        if isinstance(shots, bool) or not isinstance(shots, int) or not 0 < shots < 2**31:
            raise ValueError(f"shots must be a whole number in [1, 2^31), got {shots!r}")
        if self._rotations is not None:
            if device is not None:
                raise ValueError("estimate(device=...): stim cannot hold the rotations of this circuit; run "
                                 "to_qiskit() on qiskit-aer with the device's noise model")
            return self._judged_by_aer(shots, seed)
        seeds = derived_seeds(seed, 5)
        first, last = self._stages[0], self._stages[-1]
        generators = self._scoring.generators(first.picker) if device is None else ()
        bare_readout = dataclasses.replace(self._readout, parities=())

        def noisy(circuit: stim.Circuit) -> stim.Circuit:
            """The circuit under the device's noise, where one is given (it is then written without the
            engine's); else as it is, the engine's noise already in."""
            return circuit if device is None else device.noisy_circuit(circuit)

        return Estimate(
            shots=shots,
            unprotected=sample(noisy(to_stim_circuit(first.gates, bare_readout, [], generators)), shots, seeds[0]),
            protected=sample(noisy(self._stim_circuit(len(self.checks), noisy=device is None)), shots, seeds[1]),
            ours_unprotected=self._scoring_of(bare_readout).rates(first.picker, shots, seeds[2]),
            ours_protected=self._scoring_of(self._readout).rates(last.picker, shots, seeds[3]),
            gamma_unprotected=self._gamma(first),
            gamma_protected=self._gamma(last),
            parities_only=self._parities_only(noisy, generators, shots, seeds[4]),
            on_device=device is not None,
        )

    def our_rates(self, shots: int, checks: int | None = None, seed: int | None = None) -> Rates:
        """The engine's own sampled rates of the circuit with the first `checks` checks (all by
        default): what the search went by. For a circuit with rotations they are taken on its
        Clifford skeleton, a logical error being a kept shot in which a measured bit flips."""
        if isinstance(shots, bool) or not isinstance(shots, int) or not 0 < shots < 2**63:
            raise ValueError(f"shots must be a whole number >= 1, got {shots!r}")
        stage = self._stages[self._check_number(checks)]
        return self._scoring.rates(stage.picker, shots, seed)

    def _judged_by_aer(self, shots: int, seed: int | None) -> AerEstimate:
        """The unprotected and the protected circuit sampled exactly by qiskit-aer, beside the engine's
        own sampler and gamma."""
        assert self._rotations is not None
        if self._readout.measured is None:
            raise ValueError("estimate: a state handed on with rotations has no output distribution to judge; "
                             "measure the qubits whose outcomes matter and protect that circuit")
        aer_simulator(None)  # refuses at once without qiskit-aer
        seeds = derived_seeds(seed, 4)
        first, last = self._stages[0], self._stages[-1]
        ideal = ideal_distribution(self._gates(0), self.nqubits, self._readout.measured)

        def judge(nchecks: int, stage: Stage, stage_seed: int | None) -> Judged:
            assert self._rotations is not None
            places = self._rotations.places(stage.gates, self._ancillas(nchecks))
            return judged(stage.gates, self.nqubits, places, self._rotations.rotations,
                          self._scoring.generators(stage.picker), self._layout(nchecks), self._reading_one(nchecks),
                          ideal, shots, stage_seed)

        return AerEstimate(
            shots=shots,
            unprotected=judge(0, first, seeds[0]),
            protected=judge(len(self.checks), last, seeds[1]),
            ours_unprotected=self._scoring.rates(first.picker, shots, seeds[2]),
            ours_protected=self._scoring.rates(last.picker, shots, seeds[3]),
            gamma_unprotected=self._gamma(first),
            gamma_protected=self._gamma(last),
        )

    def _parities_only(self, noisy: Callable[[stim.Circuit], stim.Circuit], generators: Sequence[Generator],
                       shots: int, seed: int | None) -> Rates | None:
        """stim's rates of the unprotected circuit, with these error generators and then `noisy`'s
        noise, post-selected on its fixed output parities."""
        if self._readout.measured is None:
            return None
        first = self._stages[0]
        # The fixed parities were found once, in protect(): with a random outcome they are the logical
        # parities, else every measured outcome is fixed on its own.
        logical = self._readout.logical_parities
        parities = self._readout.parities or (tuple((qubit,) for qubit in self._readout.measured)
                                              if logical is None else logical)
        readout = dataclasses.replace(self._readout, parities=parities)
        return sample(noisy(to_stim_circuit(first.gates, readout, [], generators)), shots, seed)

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
