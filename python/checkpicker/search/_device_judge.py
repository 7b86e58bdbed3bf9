"""stim under a device's whole calibration: what a search on the device keeps a check by.

The engine scores checks under the noise its models can hold: one readout error and one idling time
for every qubit, its own schedule, no one-qubit gate error. Where the noise comes from the device's
calibration, each check the search finds must also lower the logical error rate that stim samples
under the whole calibration (`Device.noisy_circuit`), or the search stops there.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence

from checkpicker.circuits._circuit import Gate
from checkpicker.devices import Device
from checkpicker.protection._protection import Check
from checkpicker.protection._sampling import Rates, sample
from checkpicker.protection._stim_export import Readout, to_stim_circuit


@dataclasses.dataclass(frozen=True)
class DeviceJudge:
    """Samples a circuit and its checks with stim under the device's calibration, `shots` shots."""

    device: Device
    readout: Readout
    shots: int

    def rates(self, gates: Sequence[Gate], checks: Sequence[Check], seed: int | None) -> Rates:
        circuit = to_stim_circuit(gates, self.readout, [(check.ancilla, check.virtual_zs) for check in checks])
        return sample(self.device.noisy_circuit(circuit), self.shots, seed)
