"""`CheckInsertion`: a Qiskit transpiler pass that protects a circuit with Pauli checks."""

from __future__ import annotations

import re
from collections.abc import Callable
from typing import TYPE_CHECKING, Any, Literal

from qiskit.circuit import ClassicalRegister, Qubit
from qiskit.circuit.library import Measure, XGate, get_standard_gate_name_mapping
from qiskit.transpiler.basepasses import TransformationPass

from checkpicker._noise import NoiseLike
from checkpicker.circuits._circuit import Gate
from checkpicker.circuits._qiskit import QISKIT_GATE_NAMES
from checkpicker.protection._protection import Protection
from checkpicker.qiskit._dag import DagReading, read_dag
from checkpicker.search import every_wire, protect
from checkpicker.search._budget import budget

if TYPE_CHECKING:
    from qiskit.dagcircuit import DAGCircuit

# The Qiskit gate of each gadget gate: ours, and the controlled Y and sign flip of carried letters.
_QISKIT_NAMES = {**QISKIT_GATE_NAMES, "CY": "cy", "Z": "z"}

#: Where the pass leaves its results in the pass manager's property set.
PROTECTION_PROPERTY = "checkpicker_protection"
CHECKS_PROPERTY = "checkpicker_checks"


class CheckInsertion(TransformationPass):  # type: ignore[misc]
    """Protects the circuit with Pauli checks, keeping every instruction as it is.

    The pass belongs after layout and routing (``pass_manager.post_routing``, or after routing in a
    pass manager of one's own): it protects the circuit of the DAG, on its physical qubits, with
    ``protect(circuit, noise, checks=checks, target=target, seed=seed, **protect_options)``, and returns
    the DAG with every instruction and classical register it had (its final measurements still into
    the user's bits) plus the checks' gadgets and, for each check, its ancilla measured at the end into
    a one-bit register of its own, ``check0``, ``check1``, ..., as `Protection.to_qiskit` lays them out.
    It leaves the `Protection` in ``property_set["checkpicker_protection"]`` and its checks in
    ``property_set["checkpicker_checks"]``; ``protection.postselect(counts)`` then post-selects the
    results of the transpiled circuit (each classical bit must hold one final measurement).

    A device runs its instructions whole, so checks act only on the wires between instructions, and
    each gadget is put after the instruction it follows. With a target (a `qiskit.transpiler.Target`
    or a BackendV2) `protect()` places each ancilla on a free physical qubit, coupled to every qubit
    its check touches, and takes the device's calibrated noise unless `noise` is given; without one
    (``target=None``) `noise` is needed and the checks may couple any qubits, as on a simulator; their
    ancillas are then the idle physical qubits of a laid-out circuit (as many checks as there are of
    them, at most), or new qubits after the circuit's, unless ``ancillas=`` lists them.

    Later stages keep the checks as long as they keep what the circuit does: translation to the
    target's basis and the preset optimizations of ``optimization_level=1``, which merge and cancel
    gates into equivalent ones, leave every noiseless check reading 0. A pass that approximates
    (approximate synthesis, dropping gates below an error threshold) may reorder or cancel gates
    across the gadgets into something else, and must not run after it.

    Parameters
    ----------
    target : Target, BackendV2 or None
        The device, or None for none.
    checks : int, None or "auto"
        As in `protect()`: how many checks, by default as many as are worth their shots.
    noise : Noise, NoiseModel or list of NoiseModel, optional
        The noise to protect against; with a target, by default its calibrated noise.
    seed : int, optional
        Makes the checks reproducible.
    **protect_options
        Passed on to `protect()` (``strategy``, ``max_checks``, ``support``, ``ancillas``, ...).
    """

    def __init__(self, target: Any, checks: int | Literal["auto"] | None = None, *, noise: NoiseLike | None = None,
                 seed: int | None = None, **protect_options: Any):
        super().__init__()
        if target is None and noise is None:
            raise ValueError("CheckInsertion needs noise= when it has no target to read the noise from")
        self.target = target
        self.checks = checks
        self.noise = noise
        self.seed = seed
        self.protect_options = protect_options

    def run(self, dag: DAGCircuit) -> DAGCircuit:
        for name in dag.cregs:
            if re.fullmatch(r"check\d+", name):
                raise ValueError(f"the circuit has a classical register {name!r}, named as the checks' are: rename it")
        reading = read_dag(dag)
        options = dict(self.protect_options)
        options["support"] = reading.blocks.support(options.get("support", every_wire))
        if self.target is not None:
            options["target"] = self.target
        elif self.property_set["layout"] is not None and "ancillas" not in options:
            # New qubits would fall outside the layout: the checks take the idle physical qubits.
            idle = [dag.find_bit(wire).index for wire in dag.idle_wires(ignore=["barrier", "delay"])
                    if isinstance(wire, Qubit)]
            options["ancillas"] = idle
            if self.checks is None or self.checks == "auto":
                options.setdefault("max_checks", min(budget(None, reading.blocks.circuit), len(idle)))
        # With a target, protect() reads the device's noise where none is given.
        protecting: Callable[..., Protection] = protect
        protection = protecting(reading.blocks.circuit, self.noise, checks=self.checks, seed=self.seed, **options)
        self.property_set[PROTECTION_PROPERTY] = protection
        self.property_set[CHECKS_PROPERTY] = protection.checks
        return _protected_dag(dag, reading, protection)


def _protected_dag(dag: DAGCircuit, reading: DagReading, protection: Protection) -> DAGCircuit:
    """`dag` with the checks' gadgets after the instructions they follow and the checks read at the end."""
    out = dag.copy_empty_like()
    out.add_qubits([Qubit() for _ in range(protection.nqubits - dag.num_qubits())])
    gadgets = reading.blocks.gadgets(protection.skeleton_gates, [check.ancilla for check in protection.checks])
    gates = get_standard_gate_name_mapping()

    def put(placed: list[Gate]) -> None:
        for name, qubits in placed:
            out.apply_operation_back(gates[_QISKIT_NAMES[name]], [out.qubits[q] for q in qubits], ())

    started = False
    for number, node in enumerate(reading.nodes):
        if not started and node.op.name != "reset":  # the resets come first: the circuit starts after them
            put(gadgets[0])
            started = True
        out.apply_operation_back(node.op, node.qargs, node.cargs)
        put(gadgets[number + 1])
    if not started:
        put(gadgets[0])
    for readout in protection.check_readouts():
        register = ClassicalRegister(1, readout.register)
        out.add_creg(register)
        ancilla = out.qubits[readout.ancilla]
        if readout.flipped:
            out.apply_operation_back(XGate(), [ancilla], ())
        out.apply_operation_back(Measure(), [ancilla], [register[0]])
    return out
