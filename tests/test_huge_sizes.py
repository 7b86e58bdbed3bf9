"""Qubit counts whose derived sizes (2n bits of a row, 2n + 1 rows of a Pauli set, the wires of
every qubit) overflow 64 bits or could never be held: every call that would build such a thing
stops with MemoryError, whose message names what was asked for, before anything is allocated."""

import re

import pytest
from _internal_r import CheckPicker, NoiseModel, PyMetric

# Sizes past 64 bits or past any machine's memory: refused by arithmetic alone.
PAST_ANY_MACHINE = [2**62, 2**63 - 32, 2**63 - 2, 2**63 - 1, 2**63, 2**63 + 1, 2**64 - 1]
# Sizes of gigabytes: a real allocation, which fails under the memory bound.
PAST_THE_BOUND = [2**31 - 1, 2**31, 2**32]


def stabilizer_texts(n):
    CheckPicker([("SqrtX", [4])], n, None, ["YXXIZY", "YI", "XZXZY"], None, None)


def uncovered_paulis(n):
    CheckPicker([("H", [0])], n, [0], None, [0], [[0, 1]]).get_uncovered_paulis()


def support(n):
    CheckPicker([("CZ", [0, 1])], n, [0, 1], None, None, None).set_support([(-1, 0), (0, 0), (0, 1)], [1, 3])


def energy_of_measured_qubits(n):
    picker = CheckPicker([("CZ", [0, 1])], n, [0, 1], None, None, None)
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.gamma(), 2)
    picker.get_current_energy()


def energy_without_observables(n):
    picker = CheckPicker([("CZ", [0, 1])], n, None, None, None, None)
    picker.set_evaluation_data([NoiseModel.readout(0.01), NoiseModel.idling(100.0)], PyMetric.balanced_gamma(), 2)
    picker.get_current_energy()


# Each call, and the sizes its message may name.
CALLS = [
    (stabilizer_texts, "stabilizer row bits"),
    (uncovered_paulis, "check operator bits"),
    (support, "Pauli set (rows|words)"),
    (energy_of_measured_qubits, "check operator bits"),
    (energy_without_observables, "(wire mask words|wires to number)"),
]


@pytest.mark.parametrize("count", PAST_ANY_MACHINE)
@pytest.mark.parametrize("call, size", CALLS, ids=[call.__name__ for call, _ in CALLS])
def test_sizes_past_any_machine_are_refused_before_allocating(call, size, count):
    with pytest.raises(MemoryError) as caught:
        call(count)
    assert re.match(f"{size}: ", str(caught.value))


@pytest.mark.parametrize("count", PAST_THE_BOUND)
@pytest.mark.parametrize("call", [call for call, _ in CALLS], ids=[call.__name__ for call, _ in CALLS])
def test_sizes_past_the_memory_at_hand_are_a_memory_error(bounded_memory, call, count):
    if not bounded_memory:
        pytest.skip("needs the address space bounded")
    with pytest.raises(MemoryError):
        call(count)


@pytest.mark.parametrize("count", PAST_ANY_MACHINE)
def test_a_huge_picker_answers_what_needs_nothing_per_qubit(count):
    picker = CheckPicker([("H", [0]), ("CZ", [0, 1])], count, [0], None, [3], [[0]])
    copied = picker.copy()
    assert copied.get_circuit() == [("H", [0]), ("CZ", [0, 1])]
    assert copied.get_virtual_zs() == [[0]]
    assert picker.get_wires(count - 1) == [(-1, count - 1)]
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.gamma(), count - 1)
