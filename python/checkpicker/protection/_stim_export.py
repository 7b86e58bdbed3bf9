"""Writing a circuit with its checks, observables and noise as a stim circuit.

A circuit here is our list form on all qubits (data and ancillas). Each check becomes the measurement
of its ancilla and a `DETECTOR` over the ancilla's record and its virtual Zs' records; each logical
bit an `OBSERVABLE_INCLUDE`: a measured data qubit's record, or in stabilizer mode an `MPP` of a
stabilizer of the input state carried to the output.

Where some measured outcome is random in the noiseless circuit, no error can be said to flip it (a
stabilizer of the state flips it and changes nothing), and stim and sinter refuse such an
observable. The logical bits are then the parities of measured outcomes that the noiseless circuit
fixes, those no detector checks already: an error changes the outcomes' distribution exactly when
it flips one of the fixed parities.

Noise comes as the engine's error generators: a Pauli on wires and a rate r, the error acting with
probability (1 - exp(-2 r)) / 2 independently of all others. Each becomes one stim `E` instruction
with that probability, right after the gate its wires follow; the parts of a generator that sit on
earlier wires are carried forward through the gates in between, which leaves the error unchanged.
"""

from __future__ import annotations

import dataclasses
import math
from collections import defaultdict
from collections.abc import Sequence

import numpy as np
import stim

from checkpicker._paulis import LETTERS
from checkpicker.circuits._circuit import TWO_QUBIT_GATES, Gate
from checkpicker.circuits._parities import fixed_parities
from checkpicker.circuits._stim import coords_line, gate_circuit, gate_line

#: An error generator: ((gate, position), letter) entries on wires and a rate.
Generator = tuple[Sequence[tuple[tuple[int, int], int]], float]



@dataclasses.dataclass(frozen=True)
class Readout:
    """What is read at the end of a circuit, whatever checks it carries.

    measured: the data qubits measured in Z, whose outcomes are the logical bits (measured mode), or
    None in stabilizer mode. stabilizers: in stabilizer mode, stabilizers of the input state whose
    images at the output are the logical bits. preparation: gates that make the input state from
    |0...0> (empty when it is |0...0>); they are noiseless and not part of the protected circuit.
    coords: QUBIT_COORDS to write first. parities: in measured mode, the parities of measured
    qubits (fixed in the noiseless circuit) that get a detector each after the checks' detectors.
    logical_parities: in measured mode where some measured outcome is random in the noiseless
    circuit, a basis of the parities of measured qubits fixed there (`with_logical_parities`); None
    where every outcome is fixed, each outcome then being a logical bit of its own.
    """

    nqubits: int
    measured: tuple[int, ...] | None
    stabilizers: tuple[stim.PauliString, ...] = ()
    preparation: stim.Circuit = dataclasses.field(default_factory=stim.Circuit)
    coords: tuple[tuple[int, Sequence[float]], ...] = ()
    parities: tuple[tuple[int, ...], ...] = ()
    logical_parities: tuple[tuple[int, ...], ...] | None = None


def with_logical_parities(readout: Readout, gates: Sequence[Gate]) -> Readout:
    """The readout with its `logical_parities` found on the input circuit `gates`."""
    if readout.measured is None:
        return readout
    fixed = fixed_parities(gate_circuit(gates), readout.measured)
    return dataclasses.replace(readout, logical_parities=None if len(fixed) == len(readout.measured) else fixed)


def observable_parities(readout: Readout) -> tuple[tuple[int, ...], ...] | None:
    """The parities of measured qubits that are the observables, or None where each measured outcome
    (in stabilizer mode each stabilizer) is one: of the `logical_parities`, a basis of those that the
    parity detectors do not already span (none when every fixed parity has its detector)."""
    if readout.logical_parities is None:
        return None
    measured = {qubit: index for index, qubit in enumerate(readout.measured or ())}

    def bits(parity: Sequence[int]) -> int:
        return sum(1 << measured[qubit] for qubit in parity)

    # Kept rows reduced to distinct leading bits: a parity is new when it does not reduce to zero.
    pivots: dict[int, int] = {}

    def reduce(row: int) -> int:
        while row and row.bit_length() - 1 in pivots:
            row ^= pivots[row.bit_length() - 1]
        return row

    for parity in readout.parities:
        if row := reduce(bits(parity)):
            pivots[row.bit_length() - 1] = row
    kept = []
    for parity in readout.logical_parities:
        if row := reduce(bits(parity)):
            pivots[row.bit_length() - 1] = row
            kept.append(parity)
    return tuple(kept)


def observables_comment(readout: Readout) -> list[str]:
    """`#` lines that say what the observables of the written circuit are."""
    parities = observable_parities(readout)
    if readout.measured is None:
        return ["# Observables: one per stabilizer of the input state, its image at the output read by the MPP "
                "just before it."]
    if parities is None:
        return ["# Observables: one per measured qubit, in order: "
                f"{', '.join(f'L{index} = qubit {qubit}' for index, qubit in enumerate(readout.measured))}."]
    lines = ["# Observables: some measured outcome is random in the noiseless circuit, so no error flips it;",
             "# the observables are parities of measured outcomes that the noiseless circuit fixes and no detector",
             "# already checks (an error changes the outcomes' distribution exactly when it flips a fixed parity)."]
    if not parities:
        lines.append("# There is none: every fixed parity has a detector.")
    lines += [f"# L{index} = parity of qubits {' '.join(map(str, parity))}" for index, parity in enumerate(parities)]
    return lines


def wire_qubit(gates: Sequence[Gate], wire: tuple[int, int]) -> int:
    """The qubit of a wire: (-1, q) is q's input wire; (g, k) follows gate g's operand k."""
    gate, position = wire
    if gate == -1:
        return position
    name, qubits = gates[gate]
    return qubits[1] if name in TWO_QUBIT_GATES and position != 0 else qubits[0]


def error_probability(rate: float) -> float:
    """The probability with which an error generator of this rate acts."""
    if not rate >= 0:
        raise ValueError(f"an error generator has the rate {rate!r}, which is no probability")
    return -math.expm1(-2 * rate) / 2


#: An error placed in a circuit: its probability, and its Pauli as a letter per qubit.
PlacedError = tuple[float, dict[int, str]]


def placed_errors(gates: Sequence[Gate], nqubits: int, generators: Sequence[Generator]) -> dict[int, list[PlacedError]]:
    """The generators' errors by the gate they follow (-1: before the first gate)."""
    placed: dict[int, list[PlacedError]] = defaultdict(list)
    segments: dict[tuple[int, int], stim.Circuit] = {}
    for entries, rate in generators:
        if not entries:
            continue  # the identity changes no outcome
        probability = error_probability(rate)
        times = {gate for (gate, _), _ in entries}
        last = max(times)
        if len(times) == 1:
            paulis = {wire_qubit(gates, wire): LETTERS[letter] for wire, letter in entries}
        else:
            paulis = _carried_forward(gates, nqubits, entries, last, segments)
        if paulis:
            placed[last].append((probability, paulis))
    return placed


def _carried_forward(gates: Sequence[Gate], nqubits: int, entries: Sequence[tuple[tuple[int, int], int]], last: int,
                     segments: dict[tuple[int, int], stim.Circuit]) -> dict[int, str]:
    """A Pauli on wires of different times, all carried to just after gate `last`."""
    pauli = stim.PauliString(nqubits)
    for wire, letter in entries:
        part = stim.PauliString(nqubits)
        part[wire_qubit(gates, wire)] = letter
        if wire[0] < last:
            span = (wire[0], last)
            if span not in segments:
                segments[span] = gate_circuit(gates[wire[0] + 1:last + 1])
            part = part.after(segments[span])
        pauli *= part
    return {q: LETTERS[pauli[q]] for q in pauli.pauli_indices()}


def noisy_gate_lines(gates: Sequence[Gate], nqubits: int, generators: Sequence[Generator],
                     coords: Sequence[tuple[int, Sequence[float]]] = (),
                     preparation: stim.Circuit | None = None) -> list[str]:
    """stim lines of the coordinates, the preparation, and the gates with their errors."""
    errors = {after: [f"E({probability!r}) " + " ".join(f"{letter}{q}" for q, letter in paulis.items())
                      for probability, paulis in placed]
              for after, placed in placed_errors(gates, nqubits, generators).items()}
    lines = [coords_line(q, xy) for q, xy in coords]
    if preparation:
        lines.append(str(preparation))
    lines += errors.get(-1, [])
    for index, gate in enumerate(gates):
        lines.append(gate_line(gate))
        lines += errors.get(index, [])
    return lines


def read_order(readout: Readout, checks: Sequence[tuple[int, Sequence[int]]]) -> list[int]:
    """The qubits measured in Z at the end: the measured data qubits in the input's order, then each
    check's ancilla and any of its virtual Zs not read yet."""
    return list(dict.fromkeys([*(readout.measured or ()), *(q for ancilla, vzs in checks for q in (ancilla, *vzs))]))


def to_stim_circuit(gates: Sequence[Gate], readout: Readout, checks: Sequence[tuple[int, Sequence[int]]],
                    generators: Sequence[Generator] = ()) -> stim.Circuit:
    """The stim circuit of our gates with their checks, logical observables and noise.

    checks: (ancilla, virtual Zs) per check, in commit order. The circuit is written as text and
    parsed once: stim appends instruction by instruction far more slowly.
    """
    return stim.Circuit(to_stim_text(gates, readout, checks, generators))


def to_stim_text(gates: Sequence[Gate], readout: Readout, checks: Sequence[tuple[int, Sequence[int]]],
                 generators: Sequence[Generator] = ()) -> str:
    """`to_stim_circuit` as text, with every probability in full (stim prints six digits)."""
    unitary = gate_circuit(gates)
    images = [image for image in (stabilizer.after(unitary) for stabilizer in readout.stabilizers) if image.weight]
    read = read_order(readout, checks)
    used = ({q for _, qubits in gates for q in qubits} | set(read)
            | {q for image in images for q in image.pauli_indices()}
            | set(range(readout.preparation.num_qubits)))
    body = noisy_gate_lines(gates, readout.nqubits, _on_qubits(gates, generators, used), readout.coords,
                            readout.preparation)

    observables: list[str] = []
    for image in images:
        sign = "!" if image.sign == -1 else ""
        body.append(f"MPP {sign}{'*'.join(f'{LETTERS[image[q]]}{q}' for q in image.pauli_indices())}")
        observables.append(f"OBSERVABLE_INCLUDE({len(observables)}) rec[-1]")
        body.append(observables[-1])

    offset = {qubit: index - len(read) for index, qubit in enumerate(read)}
    detectors = _check_records(read, checks)
    inverted = _ancillas_reading_one(body, read, checks, detectors)
    tail = []
    if read:
        tail.append("M " + " ".join(f"!{q}" if q in inverted else str(q) for q in read))
    tail += ["DETECTOR " + " ".join(f"rec[{record}]" for record in records) for records in detectors]
    # Their noiseless parity may be 1: stim's samplers report a detector's flips from its noiseless value.
    tail += ["DETECTOR " + " ".join(f"rec[{offset[q]}]" for q in parity) for parity in readout.parities]
    parities = observable_parities(readout)
    for parity in [(qubit,) for qubit in readout.measured or ()] if parities is None else parities:
        tail.append(f"OBSERVABLE_INCLUDE({len(observables)}) " + " ".join(f"rec[{offset[q]}]" for q in parity))
        observables.append(tail[-1])
    return "\n".join(body + tail)


def _on_qubits(gates: Sequence[Gate], generators: Sequence[Generator], qubits: set[int]) -> list[Generator]:
    """The generators without their letters on qubits outside `qubits`, which no gate touches and
    nothing reads (an ancilla planned for a check the search did not find): such letters change no
    outcome, and the written circuit keeps to its own qubits."""
    return [([entry for entry in entries if wire_qubit(gates, entry[0]) in qubits], rate)
            for entries, rate in generators]


def ancillas_reading_one(gates: Sequence[Gate], readout: Readout,
                         checks: Sequence[tuple[int, Sequence[int]]]) -> set[int]:
    """The ancillas of `checks` on `gates` whose noiseless parity is 1."""
    read = read_order(readout, checks)
    body = noisy_gate_lines(gates, readout.nqubits, (), readout.coords, readout.preparation)
    return _ancillas_reading_one(body, read, checks, _check_records(read, checks))


def _check_records(read: Sequence[int], checks: Sequence[tuple[int, Sequence[int]]]) -> list[list[int]]:
    """Each check's records (counted back from the last one) in a final measurement of `read`."""
    offset = {qubit: index - len(read) for index, qubit in enumerate(read)}
    return [sorted(offset[q] for q in {ancilla, *vzs}) for ancilla, vzs in checks]


def _ancillas_reading_one(body: list[str], read: list[int], checks: Sequence[tuple[int, Sequence[int]]],
                          detectors: list[list[int]]) -> set[int]:
    """The ancillas of checks whose noiseless parity is 1, whose records must be read inverted.

    The engine fixes a check's phase assuming every product of the input state's stabilizers, read
    letter by letter, has eigenvalue +1; a declared state can break that (+XX and +ZZ give -YY).
    """
    if not checks:
        return set()
    noiseless = stim.Circuit("\n".join([*body, "M " + " ".join(map(str, read))])).without_noise()
    reference = noiseless.reference_sample()
    return {ancilla for (ancilla, _), records in zip(checks, detectors, strict=True)
            if np.bitwise_xor.reduce(reference[[len(reference) + record for record in records]])}
