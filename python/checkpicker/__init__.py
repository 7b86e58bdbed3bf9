"""checkpicker: find, insert and score Pauli checks that protect circuits against noise.

>>> import checkpicker, stim
>>> circuit = stim.Circuit("H 0\\nCX 0 1 1 2\\nM 0 1 2")
>>> noise = checkpicker.Noise(depolarizing=1e-2, readout=1e-2)
>>> protection = checkpicker.protect(circuit, noise, checks=1, seed=1, strategy="plain")
>>> print(protection.circuit.num_detectors, protection.circuit.num_observables)
1 2

The package, in the order its work flows (public names come through this module and the
subpackages' own ``__init__``; underscored modules are private):

- ``circuits``: the `Circuit` type, Clifford gates and rotations (``_circuit``), stim's reader and
  writer (``_stim``), Qiskit's and OpenQASM's (``_qiskit``), circuit files (``_files``), the Clifford
  skeleton of a circuit with rotations and the rotations written back (``_skeleton``), the output
  parities a noiseless circuit fixes (``_parities``) and the shortest words of one-qubit Cliffords
  (``_words``).
- ``_noise``: `Noise` and its expansion into the engine's noise models; ``_paulis``: the engine's
  letter codes.
- ``devices``: `Device`, a device's coupling map and calibration (``_device``) in records per pair and
  per qubit (``_calibration``), read from a Qiskit target (``_target``) or JSON (``_json``), and the
  engine's noise made of the calibration (``_calibrated_noise``).
- ``protection``: the result `Protection` (``_protection``), how its circuits are written for stim
  with their detectors and noise (``_stim_export``), the check gadgets read back from a circuit
  (``_gadgets``), the noise a score is taken under and the engine's sampler (``_scoring``), stim's
  sampling into `Rates` (``_sampling``), circuits that already carry checks (``_checked``), the
  rotations left out of the engine's Clifford skeleton (``_rotations``), the Qiskit form of the
  protected circuit (``_qiskit_export``), results post-selected on the checks (``_postselect``),
  qiskit-aer's judgement of a circuit with rotations (``_aer``) and Pauli check extrapolation of an
  expectation value in the number of checks (``_extrapolation``).
- ``search``: `protect()` (``_protect``), how many checks it inserts (``_budget``), what a round of
  it sees (``_round``), the strategies (``_strategies``, ``_rerank``), the supports (``_supports``)
  and what a check is worth (``_worth``).
- ``qiskit``: `CheckInsertion`, a Qiskit transpiler pass that protects a circuit on a device's
  physical qubits (``_check_insertion``), reading the DAG as blocks of our gates, one per instruction
  (``_dag``), and keeping the checks between the instructions (``_blocks``); Qiskit is imported when
  the pass is first used.
- ``sweeps``: many tasks (``_tasks``) run in parallel (``_sweep``, ``_worker``), written to
  sinter's CSV (``_csv``) and plotted (``_plot``).
- ``_report``: the HTML report, with its timeline of the region around the checks (``_timeline``);
  ``_cli``: the command line; ``_seeds``, ``_progress``, ``_output_paths`` (output files checked
  before any work), ``_errors`` and ``_version``: what the rest shares.
"""

from checkpicker._noise import Noise, noise_models
from checkpicker._report import write_report
from checkpicker._version import VERSION
from checkpicker.circuits import Circuit, as_circuit, from_qasm, from_qiskit, from_stim, to_qasm, to_qiskit, to_stim
from checkpicker.devices import Device
from checkpicker.protection import (
    AerEstimate,
    Check,
    CheckLetter,
    Estimate,
    Extrapolation,
    PostSelected,
    Protection,
    Rates,
)
from checkpicker.search import every_wire, protect
from checkpicker.sweeps import SweepTask, TaskResult, iter_sweep, sweep

__version__ = VERSION

__all__ = [
    "AerEstimate", "Check", "CheckLetter", "Circuit", "Device", "Estimate", "Extrapolation", "Noise", "PostSelected",
    "Protection", "Rates", "SweepTask", "TaskResult",
    "as_circuit", "every_wire", "from_qasm", "from_qiskit", "from_stim", "iter_sweep", "noise_models", "protect",
    "sweep", "to_qasm", "to_qiskit", "to_stim", "write_report",
]
