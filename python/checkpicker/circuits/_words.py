"""The shortest word of our gates for each one-qubit Clifford, and the folding of runs into them.

Every one of the 24 one-qubit Cliffords (up to global phase) is a product of at most three of `H`,
`S`, `Sd`, `SqrtX` and `SqrtXd`, but Y, which takes four. Each gate a reader emits is a place for noise to strike, so a
reader that translates one gate of the user's into several of ours folds each run of one-qubit
gates on a qubit into the shortest word for their product. Runs are folded within one gate of the
user's circuit only: its own gates stay where the user put them. A rotation ends the runs on its
qubits, as a two-qubit gate does.
"""

from __future__ import annotations

import functools
from collections.abc import Iterable
from typing import overload

import stim

from checkpicker.circuits._circuit import STIM_GATE_NAMES, AnyGate, Gate, NormalizedGate

#: Our one-qubit gates, in the order the search for shortest words tries them.
ONE_QUBIT_GATES = ("H", "S", "Sd", "SqrtX", "SqrtXd")



def tableau_key(tableau: stim.Tableau) -> tuple[str, str]:
    """A one-qubit tableau as a hashable key: the images of X and Z."""
    return str(tableau.x_output(0)), str(tableau.z_output(0))


@functools.cache
def _group() -> tuple[dict[tuple[str, str], int], list[tuple[str, ...]], list[dict[str, int]]]:
    """The 24 elements found breadth first from the identity, so each is first reached by a shortest
    word: (element of each tableau key, word of each element, element after each gate)."""
    tableaux = [stim.Tableau(1)]
    element_of = {tableau_key(tableaux[0]): 0}
    words: list[tuple[str, ...]] = [()]
    after: list[dict[str, int]] = []
    gates = {name: stim.Tableau.from_named_gate(STIM_GATE_NAMES[name]) for name in ONE_QUBIT_GATES}
    for element in range(24):  # the queue: elements are appended as they are found
        steps = {}
        for name, gate in gates.items():
            product = tableaux[element].then(gate)
            key = tableau_key(product)
            if key not in element_of:
                element_of[key] = len(tableaux)
                tableaux.append(product)
                words.append((*words[element], name))
            steps[name] = element_of[key]
        after.append(steps)
    return element_of, words, after


def every_word() -> list[tuple[str, ...]]:
    """The shortest word of each of the 24 one-qubit Cliffords."""
    return list(_group()[1])


def shortest_word(tableau: stim.Tableau) -> tuple[str, ...]:
    """The shortest product of our one-qubit gates with this one-qubit tableau, in the order applied."""
    element_of, words, _ = _group()
    return words[element_of[tableau_key(tableau)]]


@overload
def folded(gates: Iterable[Gate]) -> list[tuple[str, tuple[int, ...]]]: ...


@overload
def folded(gates: Iterable[AnyGate]) -> list[NormalizedGate]: ...


def folded(gates: Iterable[AnyGate]) -> list[NormalizedGate] | list[tuple[str, tuple[int, ...]]]:
    """The gates with each run of one-qubit Clifford gates on a qubit replaced by its shortest word.

    A run ends at a two-qubit gate or a rotation on its qubit, where its word is written; the runs
    still open at the end are written in the order their qubits first appear. One-qubit gates on
    other qubits commute with both, so the product is unchanged.
    """
    _, words, after = _group()
    runs: dict[int, int] = {}  # qubit -> element of its open run, in order of first gate
    result: list[NormalizedGate] = []

    def close(qubit: int) -> None:
        element = runs.pop(qubit, None)
        if element is not None:
            result.extend((name, (qubit,)) for name in words[element])

    for gate in gates:
        name, qubits = gate[0], tuple(gate[1])
        if len(gate) == 2 and len(qubits) == 1:
            runs[qubits[0]] = after[runs.get(qubits[0], 0)][name]
        else:
            for qubit in qubits:
                close(qubit)
            result.append((name, qubits) if len(gate) == 2 else (name, qubits, gate[2]))
    for qubit in list(runs):
        close(qubit)
    return result
