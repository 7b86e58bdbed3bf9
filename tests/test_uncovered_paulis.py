"""Which single-qubit errors no committed check detects."""

import pytest
from _internal_r import CheckPicker

ALL = (1, 2, 3)


def test_without_checks_every_error_of_every_qubit_is_uncovered():
    picker = CheckPicker([("H", [0])], 3, None, None, None, None)
    assert picker.get_uncovered_paulis() == [((-1, q), letter) for q in range(3) for letter in ALL]


def test_wires_follow_qubits_then_circuit_order():
    picker = CheckPicker([("CZ", [1, 0]), ("H", [0]), ("CNOT", [0, 1])], None, None, None, None, None)
    wires = [(-1, 0), (0, 1), (2, 0), (-1, 1), (0, 0), (2, 1)]
    assert picker.get_uncovered_paulis() == [(w, letter) for w in wires for letter in ALL]


def test_a_check_detects_the_letters_that_differ_from_its_cumulant():
    # The check on ancilla 2 measures Z2 Z0 at the end of CZ(0, 1): its cumulant is Z on the input
    # wires of qubits 0 and 2 and on qubit 0 after the CZ. Only Z passes those wires unseen.
    picker = CheckPicker([("CZ", [0, 1])], 3, None, None, [2], [[0]])
    expected = [
        ((-1, 0), 3), ((0, 0), 3),
        ((-1, 1), 1), ((-1, 1), 2), ((-1, 1), 3), ((0, 1), 1), ((0, 1), 2), ((0, 1), 3),
        ((-1, 2), 3),
    ]
    assert picker.get_uncovered_paulis() == expected


def test_a_check_without_its_virtual_z_list_measures_its_ancilla_alone():
    # Two ancillas, one list: the list belongs to the first check, the second has none.
    picker = CheckPicker([("CZ", [0, 1])], 4, None, None, [2, 3], [[0]])
    uncovered = picker.get_uncovered_paulis()
    assert ((-1, 3), 1) not in uncovered and ((-1, 3), 3) in uncovered
    assert ((-1, 0), 1) not in uncovered and ((-1, 1), 1) in uncovered


def test_a_check_on_a_qubit_beyond_the_circuit_is_a_fatal_error(fatal_error):
    picker = CheckPicker([("CZ", [0, 1])], 2, None, None, [5], None)
    with pytest.raises(fatal_error, match="out of range"):
        picker.get_uncovered_paulis()
