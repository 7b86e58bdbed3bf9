"""Results of a protected circuit, post-selected on its checks.

A protected circuit is read at the end as the measured data qubits, then each check's ancilla (and
any of its virtual Zs not read yet): the read order. A shot is kept when every check's parity (its
ancilla's bit and its virtual Zs' bits) is 0 and every output parity with a detector has its
noiseless value. Results come as Qiskit counts or a SamplerV2 result of `Protection.to_qiskit()`,
whose classical registers are ``meas`` (the measured data qubits) and ``check0``, ``check1``, ...
(each check's ancilla), or as stim's measurement record of `Protection.circuit`.
"""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Callable, Mapping, Sequence

import numpy as np

#: The classical register of the measured data qubits in `Protection.to_qiskit()`.
MEASURED_REGISTER = "meas"


def check_register(number: int) -> str:
    """The classical register of check `number`'s ancilla in `Protection.to_qiskit()`."""
    return f"check{number}"


@dataclasses.dataclass(frozen=True)
class PostSelected:
    """The outcomes of the original circuit's measured bits on the shots every check kept.

    ``counts`` maps each outcome, as a Qiskit bit string (the first measured qubit's bit rightmost),
    to its number of kept shots."""

    counts: dict[str, int]
    shots: int
    kept: int
    #: Which shots were kept, one flag per shot, where the results came shot by shot (a SamplerV2
    #: result or a measurement record; None for counts): for registers measured besides the circuit's.
    kept_shots: np.ndarray | None = dataclasses.field(default=None, compare=False, repr=False)

    @property
    def post_selection_rate(self) -> float:
        return self.kept / self.shots if self.shots else float("nan")

    def distribution(self) -> dict[str, float]:
        """The kept outcomes' frequencies."""
        return {outcome: count / self.kept for outcome, count in self.counts.items()} if self.kept else {}

    def expectation(self, observable: Sequence[int] | Callable[[str], float]) -> tuple[float, float]:
        """The mean of an observable over the kept shots, and its standard error (the kept shots'
        standard deviation over the square root of their number; NaN for one shot).

        observable: the positions of measured bits (0: the first measured qubit, the rightmost
        character of an outcome) whose Z parity, +1 or -1, is the observable; or a function from an
        outcome, a bit string as in `counts`, to a number."""
        if not self.kept:
            raise ValueError("no shot was kept: there is no expectation value to take")
        value = observable if callable(observable) else _z_parity(observable, len(next(iter(self.counts))))
        values = np.array([float(value(outcome)) for outcome in self.counts])
        if not np.isfinite(values).all():
            raise ValueError("the observable must give a finite number for every kept outcome")
        weights = np.array(list(self.counts.values()), dtype=float)
        mean = float(weights @ values) / self.kept
        if self.kept == 1:
            return mean, math.nan
        variance = float(weights @ (values - mean) ** 2) / (self.kept - 1)
        return mean, math.sqrt(variance / self.kept)


@dataclasses.dataclass(frozen=True)
class ReadLayout:
    """How the bits read at the end of a protected circuit are checked."""

    read: tuple[int, ...]                 # the read order
    measured: int                         # how many of them are measured data qubits
    checks: tuple[tuple[int, ...], ...]   # each check's qubits: its ancilla and virtual Zs
    parities: tuple[tuple[int, ...], ...] = ()   # output parities with a detector
    parity_values: tuple[int, ...] = ()          # their noiseless values

    def kept(self, bits: np.ndarray) -> PostSelected:
        """Post-selects rows of bits in the read order (one row per shot)."""
        selected = self._weighted(bits, np.ones(len(bits), dtype=np.int64))
        return dataclasses.replace(selected, kept_shots=self._keeps(bits))

    def from_counts(self, counts: Mapping[str, int]) -> PostSelected:
        """Post-selects Qiskit counts: bit strings of the classical bits, the last register first
        (spaces between registers are ignored; hexadecimal keys are read as Qiskit writes them)."""
        width = len(self.read)
        rows, weights = [], []
        for key, count in counts.items():
            text = str(key).replace(" ", "")
            if text.startswith("0x"):
                text = format(int(text, 16), f"0{width}b")
            if len(text) != width or set(text) - set("01"):
                raise ValueError(f"counts: the outcome {key!r} is not a bit string of the {width} classical bits of "
                                 "the protected circuit (measured qubits, then one bit per check)")
            if isinstance(count, bool) or not isinstance(count, (int, np.integer)) or count < 0:
                raise ValueError(f"counts: the outcome {key!r} has the count {count!r}, which is no whole number >= 0")
            rows.append([int(bit) for bit in reversed(text)])
            weights.append(int(count))
        return self._weighted(np.array(rows, dtype=np.uint8).reshape(len(rows), width),
                              np.array(weights, dtype=np.int64))

    def _weighted(self, rows: np.ndarray, weights: np.ndarray) -> PostSelected:
        """The post-selection of rows in the read order, each standing for `weights` shots."""
        keep = self._keeps(rows)
        kept = int(weights[keep].sum())
        counts = {outcome: int(total) for outcome, total in self._outcomes(rows[keep], weights[keep]).items()}
        return PostSelected(counts, int(weights.sum()), kept)

    def kept_distribution(self, probabilities: np.ndarray) -> tuple[float, dict[str, float]]:
        """The post-selection rate and the kept outcomes' distribution, given the probability of each
        basis state of all the circuit's qubits just before they are read (index bit q: qubit q)."""
        states = np.flatnonzero(probabilities)
        rows = ((states[:, np.newaxis] >> np.array(self.read, dtype=np.int64)) & 1).astype(np.uint8)
        keep = self._keeps(rows)
        rate = float(probabilities[states][keep].sum())
        outcomes = self._outcomes(rows[keep], probabilities[states][keep])
        return rate, {outcome: total / rate for outcome, total in outcomes.items()} if rate else {}

    def _keeps(self, rows: np.ndarray) -> np.ndarray:
        """Which rows of bits in the read order every check (and output parity) keeps."""
        column = {qubit: index for index, qubit in enumerate(self.read)}

        def parity(qubits: Sequence[int]) -> np.ndarray:
            parities: np.ndarray = np.bitwise_xor.reduce(rows[:, [column[q] for q in qubits]], axis=1)
            return parities

        keep = np.ones(len(rows), dtype=bool)
        for qubits in self.checks:
            keep &= parity(qubits) == 0
        for qubits, value in zip(self.parities, self.parity_values, strict=True):
            keep &= parity(qubits) == value
        return keep

    def _outcomes(self, rows: np.ndarray, weights: np.ndarray) -> dict[str, float]:
        """The weights of kept rows summed by the outcome of the measured data qubits, as Qiskit bit
        strings (the first measured qubit's bit rightmost)."""
        if not len(rows):
            return {}
        if not self.measured:
            return {"": float(weights.sum())}
        outcomes, which = np.unique(rows[:, :self.measured], axis=0, return_inverse=True)
        totals = np.bincount(which.ravel(), weights=weights, minlength=len(outcomes))
        return {"".join(map(str, outcome[::-1])): float(total)
                for outcome, total in zip(outcomes, totals, strict=True) if total}

    def from_registers(self, registers: Mapping[str, np.ndarray]) -> PostSelected:
        """Post-selects per-register bit arrays (one row per shot, bit j of the register in column j),
        as a SamplerV2 result holds them."""
        columns = []
        if self.measured:
            columns.append(_register(registers, MEASURED_REGISTER, self.measured))
        columns += [_register(registers, check_register(number), 1) for number in range(len(self.checks))]
        shots = len(next(iter(registers.values()), ()))  # with nothing to read, every shot is kept
        bits = np.concatenate(columns, axis=1) if columns else np.zeros((shots, 0), dtype=np.uint8)
        return self.kept(bits)


def _z_parity(positions: Sequence[int], width: int) -> Callable[[str], float]:
    """The Z parity, +1 or -1, of the measured bits at `positions` of an outcome of `width` bits."""
    if isinstance(positions, (str, bytes)) or not isinstance(positions, Sequence) or not all(
            isinstance(p, int) and not isinstance(p, bool) and 0 <= p < width for p in positions):
        raise ValueError(f"observable: give positions of measured bits in [0, {width}) or a function of an outcome, "
                         f"got {positions!r}")
    columns = [width - 1 - position for position in positions]
    return lambda outcome: -1.0 if sum(outcome[column] == "1" for column in columns) % 2 else 1.0


def _register(registers: Mapping[str, np.ndarray], name: str, width: int) -> np.ndarray:
    if name not in registers:
        raise ValueError(f"the result has no classical register {name!r}: is it a result of Protection.to_qiskit()?")
    bits: np.ndarray = np.asarray(registers[name], dtype=np.uint8)
    if bits.ndim != 2 or bits.shape[1] != width:
        raise ValueError(f"the register {name!r} holds {bits.shape[-1] if bits.ndim else 0} bits per shot, "
                         f"expected {width}")
    return bits
