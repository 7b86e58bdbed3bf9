"""The report's timeline: stim's drawing of the protected circuit, cut to the region around the checks.

A small circuit is drawn whole, with its measurements and detectors. A larger one would make a page
of megabytes and a drawing of bare wires, so only a window of at most `MOST_GATES` consecutive gates
is drawn, where the checks' letters sit (the densest such window when they spread wider), on the data
qubits those letters act on and the checks' ancillas. A two-qubit gate between a drawn qubit and a
left-out one is drawn to one row standing for every left-out qubit. The ancillas' rows are marked
(class ``ancilla``, named by their check).
"""

from __future__ import annotations

import bisect
import dataclasses
import re
from collections.abc import Sequence

from checkpicker.circuits._circuit import Gate
from checkpicker.circuits._stim import gate_circuit
from checkpicker.protection._protection import Protection

#: The most gates drawn of a circuit: about 0.3 KB of the page each.
MOST_GATES = 500
#: The most qubits of a circuit drawn whole.
MOST_ROWS = 40
#: The label of the row that stands for the qubits left out.
OTHERS = "others"


@dataclasses.dataclass(frozen=True)
class Timeline:
    #: The SVG drawing, at its natural size.
    svg: str
    #: What the drawing shows and what it leaves out, one sentence of plain text.
    note: str


def timeline(protection: Protection) -> Timeline:
    """The drawing of the protected circuit, or of the region around its checks when it is large."""
    gates = protection.clifford_gates
    ancillas = {check.ancilla: number for number, check in enumerate(protection.checks, 1)}
    if len(gates) <= MOST_GATES and protection.nqubits <= MOST_ROWS:
        labels = [f"q{qubit}" for qubit in range(protection.nqubits)]
        rows = {qubit: qubit for qubit in range(protection.nqubits)}
        svg = str(protection.circuit.diagram("timeline-svg"))
        note = ("The whole protected circuit: its gates, then the final measurements (M, each with its record), "
                "the detectors and the observables.")
        return Timeline(_marked(svg, labels, {rows[a]: n for a, n in ancillas.items()}), note)
    return _region(protection, gates, ancillas)


def _region(protection: Protection, gates: Sequence[Gate], ancillas: dict[int, int]) -> Timeline:
    letters = sorted((letter.protected_gate, letter.qubit, check.ancilla)
                     for check in protection.checks for letter in check.letters)
    start, stop = _window([gate for gate, _, _ in letters], len(gates))
    shown_letters = [(qubit, ancilla) for gate, qubit, ancilla in letters if start <= gate < stop]
    if shown_letters:
        data = sorted({qubit for qubit, _ in shown_letters})
        kept_ancillas = sorted({ancilla for _, ancilla in shown_letters})
        qubits = f"the {len(data)} data qubits of those letters and the ancillas of {len(kept_ancillas)} checks"
    else:  # no check: the first qubits the window's gates act on
        data = sorted({qubit for _, qubits in gates[start:stop] for qubit in qubits})[:MOST_ROWS]
        kept_ancillas = []
        qubits = f"the first {len(data)} qubits its gates act on"
    shown = data + kept_ancillas
    picked = [gate for index, gate in enumerate(gates)
              if start <= index < stop or (len(gate[1]) == 1 and gate[1][0] in kept_ancillas)]
    drawn, others = _on_rows(picked, shown)
    rows = ([OTHERS] if others else []) + [f"q{qubit}" for qubit in shown]
    first = 1 if others else 0
    marked = {first + shown.index(a): ancillas[a] for a in kept_ancillas}
    svg = str(gate_circuit(drawn).diagram("timeline-svg")) if drawn else ""
    where = ""
    if letters:
        where = f", where {len(shown_letters)} of the checks' {len(letters)} letters sit"
        if len(shown_letters) < len(letters):
            where += " (the table above lists them all)"
    note = (f"Gates {start} to {stop - 1} of the protected circuit's {len(gates)}{where}, on {qubits}"
            + (" (with their opening and closing gates)" if kept_ancillas else "")
            + f". Left out: the other {protection.nqubits - len(shown)} qubits"
            + (f", whose gates with the qubits drawn go to the row '{OTHERS}'" if others else "")
            + ", and the final measurements and detectors.")
    return Timeline(_marked(svg, rows, marked), note)


def _window(positions: Sequence[int], ngates: int) -> tuple[int, int]:
    """[start, stop) of at most `MOST_GATES` gates around the letters' gates (sorted): all of them
    with the gates that open and close their gadgets when they fit, else the window that holds the
    most of them, the earliest of those."""
    if not positions:
        return 0, min(ngates, MOST_GATES)
    best, best_count = 0, 0
    for index, position in enumerate(positions):
        # The letters from this one on whose gadgets end within MOST_GATES gates of its opening gate.
        count = bisect.bisect_right(positions, position + MOST_GATES - 3) - index
        if count > best_count:
            best, best_count = index, count
    start = max(0, positions[best] - 1)
    last = positions[best + best_count - 1]
    return start, min(ngates, last + 2, start + MOST_GATES)


def _on_rows(gates: Sequence[Gate], shown: Sequence[int]) -> tuple[list[Gate], bool]:
    """The gates on the shown qubits, renumbered as rows (after a first row for the left-out qubits,
    where any gate reaches one), and whether any does. Gates on left-out qubits alone are dropped."""
    row = {qubit: index for index, qubit in enumerate(shown)}
    others = any(len(qubits) == 2 and (qubits[0] in row) != (qubits[1] in row) for _, qubits in gates)
    first = 1 if others else 0
    drawn: list[Gate] = []
    for name, qubits in gates:
        if any(qubit in row for qubit in qubits):
            drawn.append((name, [row[qubit] + first if qubit in row else 0 for qubit in qubits]))
    return drawn, others


_ROW = re.compile(r'(<path id="qubit_line:(\d+)")([^>]*/>\s*<text)([^>]*y="([0-9.]+)"[^>]*>)[^<]*(</text>)')


def _marked(svg: str, labels: Sequence[str], ancillas: dict[int, int]) -> str:
    """stim's drawing with its rows labelled `labels`, the ancillas' rows (row: check number) marked
    with class ``ancilla`` and named by their check above the label, at its natural size (stim gives
    only a viewBox, so it would shrink to the page's width; the page scrolls it sideways)."""
    def label(match: re.Match[str]) -> str:
        row = int(match[2])
        if row not in ancillas:
            return f"{match[1]}{match[3]}{match[4]}{labels[row]}{match[6]}"
        y = float(match[5])
        return (f'{match[1]} class="ancilla"{match[3]} class="ancilla"{match[4]}{labels[row]}{match[6]}'
                f'\n<text class="ancilla" text-anchor="end" font-family="sans-serif" font-size="10" x="64" '
                f'y="{y - 16:g}">check {ancillas[row]}</text>')

    svg = _ROW.sub(label, svg)
    size = re.match(r'<svg viewBox="0 0 ([0-9.]+) ([0-9.]+)"', svg)
    if not size:
        return svg
    return svg.replace("<svg ", f'<svg width="{size[1]}" height="{size[2]}" ', 1)
