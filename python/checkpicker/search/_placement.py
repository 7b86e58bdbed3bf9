"""Where a circuit and its checks sit on a device.

The circuit is laid out on the device's physical qubits: as it comes, when every two-qubit gate
already lies on a coupled pair, or else by Qiskit's transpiler. Each check's ancilla is a free
physical qubit (one no gate of the circuit touches) and the check's letters act only on the data
qubits coupled to it, so that every gate of its gadget lies on a coupled pair and the protected
circuit needs no SWAP. A round tries every free qubit coupled to a data qubit with the engine's own
search on the wires of its neighbours, and takes the one whose check lowers the energy most.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence
from typing import Any

from _internal_r import CheckPicker

from checkpicker.circuits._circuit import Circuit
from checkpicker.circuits._qiskit import from_qiskit, to_qiskit
from checkpicker.circuits._stim import as_circuit, is_qiskit_circuit
from checkpicker.devices import Device
from checkpicker.protection._stim_export import wire_qubit
from checkpicker.search._round import Candidate, Round, plain
from checkpicker.search._supports import Wire

NO_FREE_NEIGHBOUR = "no free qubit of the device is coupled to a data qubit"


def laid_out(circuit: Any, device: Device, target: Any, seed: int | None) -> Circuit:
    """The circuit on the device's physical qubits (its qubit count the device's): as it comes when
    it fits the coupling map, else as Qiskit's transpiler lays it out and routes it on `target` (a
    Target, or a backend's; a `Device`'s coupling map)."""
    parsed = as_circuit(circuit)
    if parsed.nqubits > device.num_qubits:
        device.check_circuit(parsed)  # says that the circuit is wider than the device
    if not device.fits(parsed):
        from qiskit import transpile

        source = circuit if is_qiskit_circuit(circuit) else to_qiskit(parsed)
        where = {"coupling_map": [list(edge.qubits) for edge in device.edges]} if isinstance(target, Device) else {
            "target": getattr(target, "target", target)}
        parsed = from_qiskit(transpile(source, **where, optimization_level=1,
                                       seed_transpiler=None if seed is None else seed % 2**31))
        device.check_circuit(parsed)
    return Circuit(parsed.gates, device.num_qubits, parsed.measured, parsed.coords)


@dataclasses.dataclass(frozen=True)
class Placement:
    """The free qubits of a device that may hold a check, each with the data qubits coupled to it."""

    device: Device
    neighbours: dict[int, tuple[int, ...]]

    @classmethod
    def on(cls, device: Device, data_qubits: Sequence[int], allowed: Sequence[int] | None) -> Placement:
        """Every free qubit coupled to a data qubit (of `allowed`, when given), most data neighbours first."""
        data = set(data_qubits)
        free = [q for q in range(device.num_qubits) if q not in data] if allowed is None else list(allowed)
        neighbours = {q: tuple(n for n in device.neighbours(q) if n in data) for q in free}
        ranked = sorted((q for q in free if neighbours[q]), key=lambda q: -len(neighbours[q]))
        return cls(device, {q: neighbours[q] for q in ranked})

    def best(self, picker: CheckPicker, round_: Round, used: Sequence[int]) -> tuple[int, Candidate] | None:
        """The free ancilla whose check, as the engine's own search finds it on the wires of its data
        neighbours, lowers the energy most, with that check; None when none lowers it."""
        best: tuple[int, Candidate] | None = None
        for ancilla in self.neighbours:
            if ancilla in used:
                continue
            found = plain(picker, self.round_on(round_, ancilla))
            if found is not None and (best is None or found.energy < best[1].energy):
                best = (ancilla, found)
        return best

    def round_on(self, round_: Round, ancilla: int) -> Round:
        """The round with its check on `ancilla`, acting on the data qubits coupled to it: the support
        strategy still sees every data qubit (it may need to tell them from the ancillas), and its
        wires are narrowed to those on the qubits the round's strategy asks for."""
        inner, data_qubits = round_.support, round_.data_qubits

        def next_to_the_ancilla(picker: CheckPicker, qubits: Sequence[int]) -> tuple[list[Wire], str]:
            wires, letters = inner(picker, data_qubits)
            gates, wanted = picker.get_circuit(), set(qubits)
            return [wire for wire in wires if wire_qubit(gates, wire) in wanted], letters

        return dataclasses.replace(round_, ancilla=ancilla, data_qubits=self.neighbours[ancilla],
                                   support=next_to_the_ancilla)
