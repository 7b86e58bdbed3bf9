"""stim circuits that already carry their checks: noise added the engine's way, and sampled.

Such a circuit is a unitary Clifford part followed by its readout: measurements (`M`, `MPP`) and the
`DETECTOR`s and `OBSERVABLE_INCLUDE`s over them, as `Protection.circuit` writes it. The noise models
are expanded on the unitary part (ancillas included) exactly as the engine expands them, and the
readout is kept as it is.
"""

from __future__ import annotations

from collections.abc import Sequence

import stim
from _internal_r import CheckPicker, NoiseModel

from checkpicker._core import error_generators
from checkpicker.circuits._stim import flat_instructions, from_stim
from checkpicker.protection._sampling import require_deterministic
from checkpicker.protection._stim_export import noisy_gate_lines

_READOUT = frozenset({"M", "MZ", "MPP", "DETECTOR", "OBSERVABLE_INCLUDE", "TICK", "SHIFT_COORDS"})


def split_readout(circuit: stim.Circuit) -> tuple[stim.Circuit, stim.Circuit]:
    """(unitary part, readout): the readout starts at the first measurement and may hold nothing else
    than measurements, detectors, observables and annotations."""
    instructions = flat_instructions(circuit)
    start = next((index for index, instruction in enumerate(instructions)
                  if instruction.name in ("M", "MZ", "MPP")), len(instructions))
    unitary, readout = stim.Circuit(), stim.Circuit()
    for index, instruction in enumerate(instructions):
        if index < start:
            if instruction.name in ("DETECTOR", "OBSERVABLE_INCLUDE"):
                raise ValueError(f"instruction {index} `{instruction}`: a detector or observable before the "
                                 "measurements")
            unitary.append(instruction)
        elif instruction.name in _READOUT:
            readout.append(instruction)
        else:
            raise ValueError(f"instruction {index} `{instruction}`: only measurements, detectors and observables "
                             "may follow the first measurement")
    return unitary, readout


def with_noise(circuit: stim.Circuit, noise_models: Sequence[NoiseModel]) -> stim.Circuit:
    """The circuit with the noise models' errors written in, as `Protection.noisy_circuit()` does.

    Raises ValueError when a detector or observable is random in the noiseless circuit: no error
    can be said to flip it."""
    unitary, readout = split_readout(circuit)
    require_deterministic(circuit)
    parsed = from_stim(unitary)
    gates = parsed.gate_list()
    picker = CheckPicker(gates, circuit.num_qubits, None, None, None, None)
    generators = error_generators(picker, list(noise_models))
    lines = noisy_gate_lines(gates, circuit.num_qubits, generators, sorted(parsed.coords.items()))
    return stim.Circuit("\n".join(lines)) + readout
