"""stim under a device's whole calibration: what a search on the device keeps a check by.

The engine scores checks under the noise its models can hold: one readout error and one idling time
for every qubit, its own schedule, no one-qubit gate error. Where the noise comes from the device's
calibration, each check the search finds must also lower the logical error rate that stim samples
under the whole calibration (`Device.noisy_circuit`), or the search stops there.
"""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Sequence

from checkpicker._seeds import derived_seeds
from checkpicker.circuits._circuit import Gate
from checkpicker.devices import Device
from checkpicker.protection._protection import Check
from checkpicker.protection._sampling import Rates, sample
from checkpicker.protection._stim_export import Readout, to_stim_circuit
from checkpicker.search._worth import worth

#: A check whose gain is within twice its error after the first shots is sampled this many times as
#: long again, so that a check removing a small share of many errors is not thrown out by the noise.
_SECOND_LOOK = 9


@dataclasses.dataclass(frozen=True)
class Verdict:
    """Whether to keep a check, and stim's rates without it and with it that decided it."""

    keep: bool
    without: Rates
    with_it: Rates


@dataclasses.dataclass(frozen=True)
class DeviceJudge:
    """Samples circuits with their checks with stim under the device's calibration."""

    device: Device
    readout: Readout
    shots: int

    def rates(self, gates: Sequence[Gate], checks: Sequence[Check], shots: int, seed: int | None) -> Rates:
        circuit = to_stim_circuit(gates, self.readout, [(check.ancilla, check.virtual_zs) for check in checks])
        return sample(self.device.noisy_circuit(circuit), shots, seed)

    def verdict(self, before: tuple[Sequence[Gate], Sequence[Check]], after: tuple[Sequence[Gate], Sequence[Check]],
                shot_price: float | None, seed: int | None) -> Verdict:
        """Keeps the check that takes the circuit from `before` to `after` (gates and checks) when it
        lowers the logical error rate by more than twice the error of the difference; drops it when it
        raises the rate as much; else samples both again, `_SECOND_LOOK` times as long, and keeps it
        when the rate is lower over all shots. With a `shot_price`, a kept check must also be worth
        its shots (`worth`)."""
        seeds = derived_seeds(seed, 4)
        without, with_it = self.rates(*before, self.shots, seeds[0]), self.rates(*after, self.shots, seeds[1])
        error = math.hypot(without.logical_error_error, with_it.logical_error_error)
        change = with_it.logical_error_rate - without.logical_error_rate
        if abs(change) <= 2 * error:
            without += self.rates(*before, _SECOND_LOOK * self.shots, seeds[2])
            with_it += self.rates(*after, _SECOND_LOOK * self.shots, seeds[3])
            lower = with_it.logical_error_rate < without.logical_error_rate
        else:
            lower = change < 0
        keep = lower and (shot_price is None or worth(without, with_it, shot_price) > 0)
        return Verdict(keep, without, with_it)
