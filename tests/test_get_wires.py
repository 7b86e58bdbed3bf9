"""CheckPicker.get_wires: the wires of a qubit as Python pairs."""

import random

import _internal_r
import pytest


def picker(circuit, nqubits=None):
    return _internal_r.CheckPicker(circuit, nqubits, None, None, None, None)


@pytest.mark.parametrize(
    "circuit, qubit, wires",
    [
        ([("CZ", [0, 5]), ("H", [5]), ("CZ", [5, 2])], 5, [(-1, 5), (0, 1), (2, 0)]),
        ([("CZ", [0, 5]), ("H", [5]), ("CZ", [5, 2])], 2, [(-1, 2), (2, 1)]),
        ([("H", [0]), ("CNOT", [0, 1]), ("S", [0]), ("CZ", [1, 0])], 0, [(-1, 0), (1, 0), (3, 1)]),
        ([("H", [0]), ("CNOT", [0, 1]), ("S", [0]), ("CZ", [1, 0])], 1, [(-1, 1), (1, 1), (3, 0)]),
        # Untouched qubits, inside the circuit's range or beyond it, have only their input wire.
        ([("CZ", [0, 5]), ("H", [3])], 3, [(-1, 3)]),
        ([("CZ", [0, 5])], 6, [(-1, 6)]),
        ([("CZ", [0, 5])], 2**64 - 1, [(-1, 2**64 - 1)]),
        ([], 0, [(-1, 0)]),
    ],
)
def test_wires_of_a_qubit(circuit, qubit, wires):
    result = picker(circuit).get_wires(qubit)
    assert result == wires
    assert type(result) is list and all(type(w) is tuple for w in result)


def test_matches_the_two_qubit_gates_of_random_circuits():
    rng = random.Random(4)
    names = ["CNOT", "CZ", "H", "S", "Sd", "SqrtX", "SqrtXd"]
    for _ in range(50):
        circuit = []
        for _ in range(rng.randint(0, 40)):
            name = rng.choice(names)
            circuit.append((name, rng.sample(range(6), 2 if name in ("CNOT", "CZ") else 1)))
        checker = picker(circuit, 6)
        for q in range(6):
            two_qubit_gates = [(g, qubits) for g, (name, qubits) in enumerate(circuit) if name in ("CNOT", "CZ")]
            expected = [(-1, q)] + [(g, qubits.index(q)) for g, qubits in two_qubit_gates if q in qubits]
            assert checker.get_wires(q) == expected
            assert checker.get_wires(qbit_index=q) == expected


@pytest.mark.parametrize(
    "argument, error",
    [("1", TypeError), (1.0, TypeError), (None, TypeError), (-1, OverflowError), (2**64, OverflowError)],
)
def test_bad_qbit_index_names_the_argument(argument, error):
    with pytest.raises(error) as raised:
        picker([("H", [0])]).get_wires(argument)
    assert "argument 'qbit_index'" in raised.value.__notes__


def test_signature_and_docstring():
    assert _internal_r.CheckPicker.get_wires.__doc__ == "Returns the set of wires corresponding to a global qbit index"
    assert _internal_r.CheckPicker.get_wires.__text_signature__ == "($self, qbit_index)"
    with pytest.raises(TypeError):
        picker([("H", [0])]).get_wires()
