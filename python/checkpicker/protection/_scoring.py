"""The noise the package's sampled scores use: the engine's models, read as the circuit's output is used."""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence

from _internal_r import CheckPicker, NoiseModel

from checkpicker._core import error_generators, is_readout, sample_post_selection
from checkpicker.protection._sampling import Rates
from checkpicker.protection._stim_export import Generator


@dataclasses.dataclass(frozen=True)
class Scoring:
    """The engine's noise models, and how the output of a circuit is read.

    data_readout: whether the readout noise flips the data qubits' final readouts too; False for a
    state handed on to a later computation, whose qubits are not read here, so that only the checks'
    ancillas are read with noise. parities: lists of measured qubits whose final Z parity is fixed
    in the noiseless circuit and rejects a shot when it is not, besides the checks. observables:
    lists of measured qubits whose final Z parities are the logical bits counted, as the written
    circuit's observables are (`checkpicker.protection._stim_export.observable_parities`); None:
    the engine's own logical bits (each measured qubit, or each stabilizer).
    """

    models: list[NoiseModel]
    data_readout: bool = True
    parities: tuple[tuple[int, ...], ...] = ()
    observables: tuple[tuple[int, ...], ...] | None = None

    @property
    def engine_models(self) -> list[NoiseModel]:
        """The models the engine's metric scores under: without data readout, the readout models are
        left out, since an ancilla's readout flips its own check alone, which gamma never counts."""
        if self.data_readout:
            return self.models
        return [model for model, readout in zip(self.models, is_readout(self.models), strict=True) if not readout]

    def rates(self, picker: CheckPicker, shots: int, seed: int | None) -> Rates:
        """The counts of the picker's circuit by the engine's sampler."""
        parities = [list(parity) for parity in self.parities] or None
        observables = None if self.observables is None else [list(parity) for parity in self.observables]
        return Rates(*sample_post_selection(picker, self.models, shots, seed, self.data_readout, parities, observables))

    def generators(self, picker: CheckPicker) -> Sequence[Generator]:
        """The error generators of the picker's circuit, in model order (the ancillas' readout last
        without data readout)."""
        return error_generators(picker, self.models, self.data_readout)
