"""Building a CheckPicker from Python values, and what it answers right after."""

import numpy as np
import pytest
from _internal_r import CheckPicker

NONE5 = (None, None, None, None, None)


@pytest.mark.parametrize(
    "circuit, expected",
    [
        ([], []),
        ([("H", [0])], [("H", [0])]),
        ((("H", (0,)),), [("H", [0])]),
        ([("CX", [3, 1])], [("CNOT", [3, 1])]),
        ([("H", [0, 7])], [("H", [0])]),
        ([("CZ", range(2)), ("SqrtXd", [np.uint8(1)])], [("CZ", [0, 1]), ("SqrtXd", [1])]),
        ([("S", b"\x02"), ("Sd", bytearray(b"\x02"))], [("S", [2]), ("Sd", [2])]),
        (
            [("CNOT", [0, 1]), ("CZ", [1, 2]), ("H", [0]), ("S", [1]), ("Sd", [2]), ("SqrtX", [0]), ("SqrtXd", [1])],
            [("CNOT", [0, 1]), ("CZ", [1, 2]), ("H", [0]), ("S", [1]), ("Sd", [2]), ("SqrtX", [0]), ("SqrtXd", [1])],
        ),
    ],
)
def test_circuit_list_form_round_trips_with_canonical_names(circuit, expected):
    assert CheckPicker(circuit, *NONE5).get_circuit() == expected


def test_arguments_by_keyword_and_none_as_absent():
    picker = CheckPicker(
        circuit=[("H", [0])], nqubits=3, measured_qubits=[], stabilizer_group=None,
        check_qubits=None, virtual_zs=[[1, 2], []],
    )
    assert picker.get_virtual_zs() == [[1, 2], []]
    assert CheckPicker([], *NONE5).get_virtual_zs() == []


@pytest.mark.parametrize(
    "args, exception, argument",
    [
        (([["H", [0]]], *NONE5), TypeError, "circuit"),
        (([("H", [0], 1)], *NONE5), ValueError, "circuit"),
        (([("H",)], *NONE5), ValueError, "circuit"),
        (("H0", *NONE5), TypeError, "circuit"),
        (([(b"H", [0])], *NONE5), TypeError, "circuit"),
        (([("H", 0)], *NONE5), TypeError, "circuit"),
        (([("H", "0")], *NONE5), TypeError, "circuit"),
        (([("H", [-1])], *NONE5), OverflowError, "circuit"),
        (([("H", [2**64])], *NONE5), OverflowError, "circuit"),
        (([("H", [0.0])], *NONE5), TypeError, "circuit"),
        (([], -1, None, None, None, None), OverflowError, "nqubits"),
        (([], 1.5, None, None, None, None), TypeError, "nqubits"),
        (([], None, 0, None, None, None), TypeError, "measured_qubits"),
        (([], None, {0: 1}, None, None, None), TypeError, "measured_qubits"),
        (([], None, None, "XZ", None, None), TypeError, "stabilizer_group"),
        (([], None, None, [b"XZ"], None, None), TypeError, "stabilizer_group"),
        (([], None, None, None, [True, -2], None), OverflowError, "check_qubits"),
        (([], None, None, None, None, [1, 2]), TypeError, "virtual_zs"),
        (([], None, None, None, None, ["12"]), TypeError, "virtual_zs"),
    ],
)
def test_wrong_python_values_raise_the_conversion_error_naming_the_argument(args, exception, argument):
    with pytest.raises(exception) as caught:
        CheckPicker(*args)
    assert f"argument '{argument}'" in caught.value.__notes__


def test_conversion_stops_at_the_first_failing_argument():
    with pytest.raises(TypeError) as caught:
        CheckPicker([["H", [0]]], -1, "x", None, None, None)
    assert caught.value.__notes__ == ["argument 'circuit'"]


@pytest.mark.parametrize(
    "call",
    [
        lambda: CheckPicker([]),
        lambda: CheckPicker([], None, None, None, None),
        lambda: CheckPicker([], None, None, None, None, None, None),
        lambda: CheckPicker([], None, None, None, None, virtual_zs=None, extra=1),
        lambda: CheckPicker([], None, None, None, None, None, circuit=[]),
    ],
)
def test_argument_count_and_names_are_checked(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    "args, message",
    [
        (([("cz", [0, 1])], *NONE5), "Unknown gate cz"),
        (([("H", [0]), ("CNOT ", [0, 1])], *NONE5), "Unknown gate CNOT "),
        (([("H\x00X", [0])], *NONE5), "Unknown gate H\x00X"),
        (([("\u00e9t\u00e9", [0])], *NONE5), "Unknown gate \u00e9t\u00e9"),
        (([("H", [])], *NONE5), "index 0 out of range for length 0"),
        (([("CZ", [4])], *NONE5), "index 1 out of range for length 1"),
        (([("H", [0])], None, [0], ["Z"], None, None),
         "Cannot have both non trivial stabilizer group and set of measurements"),
        (([("H", [0])], None, [0], ["I"], None, None),
         "Cannot have both non trivial stabilizer group and set of measurements"),
        (([("H", [0])], 3, None, ["IIIZ"], None, None),
         "Stabilizer text has a letter at position 3 but the circuit has only 3 qubits"),
    ],
)
def test_broken_preconditions_raise_the_fatal_error(fatal_error, args, message):
    with pytest.raises(fatal_error) as caught:
        CheckPicker(*args)
    assert str(caught.value) == message


@pytest.mark.parametrize(
    "args",
    [
        ([("H", [0])], None, [], ["Z"], None, None),
        ([("H", [0])], None, [0], [], None, None),
        ([("H", [0])], 3, None, ["IIZ", "xyz", "Z\u00e9X"], None, None),
        ([("H", [0])], None, None, ["Z_______"], None, None),
        ([("CZ", [0, 9])], 2, [5, 5], None, [7], [[1], [2], [3]]),
    ],
)
def test_valid_constructions(args):
    CheckPicker(*args)


def test_given_qubit_count_replaces_the_derived_one(fatal_error):
    # The qubit count is observable through the stabilizer texts it accepts.
    CheckPicker([("CZ", [0, 4])], None, None, ["IIIIZ"], None, None)
    with pytest.raises(fatal_error):
        CheckPicker([("CZ", [0, 4])], 2, None, ["IIIIZ"], None, None)
    CheckPicker([("H", [0])], 3, None, ["IIZ"], None, None)


def test_copy_and_results_are_independent_values():
    picker = CheckPicker([("H", [0])], 2, None, None, [1], [[0, 1]])
    clone = picker.copy()
    assert clone is not picker
    assert clone.get_circuit() == picker.get_circuit()
    zs = picker.get_virtual_zs()
    zs[0].append(9)
    assert picker.get_virtual_zs() == [[0, 1]]
    assert clone.get_virtual_zs() == [[0, 1]]


def test_huge_qubit_counts_do_not_crash():
    # Without stabilizers nothing is allocated per qubit; with them the bits cannot fit in memory.
    CheckPicker([("H", [0])], 2**64 - 1, None, None, None, None)
    with pytest.raises(MemoryError):
        CheckPicker([("H", [0])], 2**63, None, ["Z"], None, None)
