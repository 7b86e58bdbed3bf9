"""Qiskit's side of checkpicker: `CheckInsertion`, a transpiler pass that protects a circuit with
Pauli checks on a device's physical qubits.

Qiskit is imported when `CheckInsertion` is first used, never when this package or ``checkpicker``
is (``pip install checkpicker[qiskit]``). The modules: the pass (``_check_insertion``), a DAG read as
blocks of our gates, one per instruction (``_dag``), and where those instructions meet, where checks
may act and their gadgets go (``_blocks``).
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

if TYPE_CHECKING:
    from checkpicker.qiskit._check_insertion import CheckInsertion

__all__ = ["CheckInsertion"]

_NEEDS_QISKIT = "checkpicker.qiskit.CheckInsertion needs Qiskit: pip install checkpicker[qiskit]"


def __getattr__(name: str) -> Any:
    if name != "CheckInsertion":
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    try:
        from checkpicker.qiskit._check_insertion import CheckInsertion
    except ImportError as error:
        if error.name is None or not error.name.startswith("qiskit"):
            raise
        raise ImportError(_NEEDS_QISKIT) from error
    return CheckInsertion
