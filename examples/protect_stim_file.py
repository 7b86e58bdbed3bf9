"""Protect a stim circuit with three checks and print what they buy.

Usage: python examples/protect_stim_file.py [CIRCUIT.stim]   (default: examples/ghz_scrambled.stim)
"""

import pathlib
import sys

import stim

import checkpicker

DEFAULT = pathlib.Path(__file__).with_name("ghz_scrambled.stim")


def main() -> None:
    path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT
    circuit = stim.Circuit(path.read_text())
    noise = checkpicker.Noise(depolarizing=2e-3, readout=1e-2)
    protection = checkpicker.protect(circuit, noise, checks=3, seed=1)
    print(f"{path.name}: {circuit.num_qubits} qubits")
    print(protection)
    print()
    print(protection.estimate(200_000, seed=1))


if __name__ == "__main__":
    main()
