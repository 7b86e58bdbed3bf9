"""checkpicker: find, insert and score Pauli checks that protect Clifford circuits against noise.

>>> import checkpicker, stim
>>> circuit = stim.Circuit("H 0\\nCX 0 1 1 2\\nM 0 1 2")
>>> protection = checkpicker.protect(circuit, checkpicker.Noise(depolarizing=1e-2, readout=1e-2), checks=1, seed=1)
>>> print(protection.circuit.num_detectors, protection.circuit.num_observables)
1 3
"""

from .noise import Noise, noise_models
from .protect import protect
from .protection import Check, CheckLetter, Estimate, Protection
from .qiskit_circuits import from_qasm, from_qiskit, to_qasm, to_qiskit
from .sampling import Rates
from .stim_circuits import Circuit, as_circuit, from_stim, to_stim
from .supports import every_wire
from .sweep import TaskResult, iter_sweep, sweep
from .sweep_tasks import SweepTask

__version__ = "0.1.0"

__all__ = [
    "Check", "CheckLetter", "Circuit", "Estimate", "Noise", "Protection", "Rates", "SweepTask", "TaskResult",
    "as_circuit", "every_wire", "from_qasm", "from_qiskit", "from_stim", "iter_sweep", "noise_models", "protect",
    "sweep", "to_qasm", "to_qiskit", "to_stim",
]
