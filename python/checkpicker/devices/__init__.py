"""Devices: a device's coupling map and calibration, from a Qiskit target or a JSON file.

>>> from checkpicker.devices import Device
>>> device = Device.from_json({
...     "format": "checkpicker-device/1", "num_qubits": 3, "two_qubit_gate": "cx",
...     "edges": [{"qubits": [0, 1], "error": 0.01, "duration": 5e-7},
...               {"qubits": [2, 1], "error": 0.02, "duration": 6e-7}],
...     "qubits": [{"readout_error": r, "one_qubit_error": 2e-4, "t1": 1e-4, "t2": 8e-5,
...                 "one_qubit_duration": 4e-8, "measure_duration": 1e-6} for r in (0.01, 0.03, 0.02)]})
>>> device.neighbours(1), device.is_edge(1, 2), device.fits([("CNOT", [0, 2])])
((0, 2), True, False)
>>> device.noise().readout
0.02

`Device.from_target` reads a `qiskit.transpiler.Target` or a BackendV2, `Device.noise()` makes the
engine's noise of the calibration, `Device.noisy_circuit` writes the whole calibration (each qubit's
own readout, one-qubit gate and relaxation errors, timed by the device's durations) into a stim
circuit, `Device.check_circuit` says whether a circuit fits the coupling map, and `write_device`
writes a target's device as JSON.

The JSON format ``checkpicker-device/1`` is one object; every key shown is required, except
``uniform_noise``, and no other key is allowed::

    {"format": "checkpicker-device/1",
     "num_qubits": 127,
     "two_qubit_gate": "ecr",
     "edges": [{"qubits": [0, 1], "error": 0.0071, "duration": 6.6e-07}, ...],
     "qubits": [{"readout_error": 0.012, "one_qubit_error": 0.00024, "t1": 0.00028, "t2": 0.00016,
                 "one_qubit_duration": 5.7e-08, "measure_duration": 1.2e-06}, ...],
     "uniform_noise": null}

- ``edges``: the directed pairs of the native two-qubit gate in operand order (control first), each
  with the gate's error, read as its average gate infidelity in [0, 0.75), and its duration.
- ``qubits``: one entry per qubit, in qubit order: readout error in [0, 0.5), the error of its sx
  gate (x where the device has no sx), T1 and T2, and the durations of that one-qubit gate and of its
  measurement.
- ``uniform_noise``: null, or ``{"depolarizing": p, "readout": r, "idling": t or null}``, the
  `checkpicker.Noise` that `Device.noise()` gives instead of the calibration's.

Errors are probabilities and times are in seconds; any of them may be null where the device reported
nothing, except that without ``uniform_noise`` every edge needs its error and every qubit its readout
error. A bad file is a one-line `ValueError` naming the key or the entry at fault.
"""

from checkpicker.devices._calibration import Edge, QubitCalibration
from checkpicker.devices._device import Device, write_device

__all__ = ["Device", "Edge", "QubitCalibration", "write_device"]
