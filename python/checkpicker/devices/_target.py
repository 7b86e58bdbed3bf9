"""Qiskit targets and backends read into a device's calibration records.

Qiskit is imported only here, when a target is read (``pip install checkpicker[qiskit]``).
"""

from __future__ import annotations

from typing import Any, NamedTuple

from checkpicker.devices._calibration import Edge, QubitCalibration

# The one-qubit gates whose error stands for a qubit's, the first the target has on it.
_ONE_QUBIT_GATES = ("sx", "x")
_NEEDS_QISKIT = "reading a Qiskit target needs Qiskit: pip install checkpicker[qiskit]"


class TargetCalibration(NamedTuple):
    """What a target says about a device: its size, its native two-qubit gate and the records."""

    num_qubits: int
    two_qubit_gate: str
    edges: tuple[Edge, ...]
    qubits: tuple[QubitCalibration, ...]


def read_target(target_or_backend: Any) -> TargetCalibration:
    """The calibration of a `qiskit.transpiler.Target` or of a BackendV2's ``.target``.

    Raises `TypeError` for anything else, and `ValueError` for a target whose two-qubit gates are not
    one gate kind on listed pairs of qubits.
    """
    target = _as_target(target_or_backend)
    gate = _two_qubit_gate(target)
    edges = tuple(Edge((int(qargs[0]), int(qargs[1])), *_error_and_duration(properties))
                  for qargs, properties in target[gate].items())
    return TargetCalibration(int(target.num_qubits), gate, edges,
                             tuple(_qubit(target, qubit) for qubit in range(target.num_qubits)))


def _as_target(target_or_backend: Any) -> Any:
    try:
        from qiskit.transpiler import Target
    except ImportError as error:
        raise ImportError(_NEEDS_QISKIT) from error
    if isinstance(target_or_backend, Target):
        return target_or_backend
    target = getattr(target_or_backend, "target", None)
    if isinstance(target, Target):
        return target
    raise TypeError(f"expected a qiskit.transpiler.Target or a BackendV2, got {type(target_or_backend).__name__}")


def _two_qubit_gate(target: Any) -> str:
    """The name of the target's only two-qubit operation, which must name the pairs it acts on."""
    # Variadic operations (control flow) are registered as classes, not instances.
    names: list[str] = sorted(name for name in target.operation_names
                   if not isinstance(operation := target.operation_from_name(name), type)
                   and getattr(operation, "num_qubits", None) == 2)
    if len(names) != 1:
        found = f"two-qubit gates {', '.join(names)}" if names else "no two-qubit gate"
        raise ValueError(f"the target has {found}: a device needs one native two-qubit gate kind")
    if target.qargs_for_operation_name(names[0]) is None:
        raise ValueError(f"the target's {names[0]} acts on any pair of qubits: it gives no coupling map")
    return names[0]


def _qubit(target: Any, qubit: int) -> QubitCalibration:
    readout_error, measure_duration = _error_and_duration(_properties(target, "measure", qubit))
    one_qubit = next((found for name in _ONE_QUBIT_GATES if (found := _properties(target, name, qubit)) is not None),
                     None)
    one_qubit_error, one_qubit_duration = _error_and_duration(one_qubit)
    properties = (target.qubit_properties or [None] * target.num_qubits)[qubit]
    return QubitCalibration(readout_error, one_qubit_error, _number(properties, "t1"), _number(properties, "t2"),
                            one_qubit_duration, measure_duration)


def _properties(target: Any, name: str, qubit: int) -> Any:
    """The InstructionProperties of a one-qubit operation on the qubit; None where it has none."""
    return target[name].get((qubit,)) if name in target.operation_names else None


def _error_and_duration(properties: Any) -> tuple[float | None, float | None]:
    return _number(properties, "error"), _number(properties, "duration")


def _number(properties: Any, name: str) -> float | None:
    """A number the target holds (an error or a time in seconds) as a float; None where it has none."""
    value = getattr(properties, name, None)
    return None if value is None else float(value)
