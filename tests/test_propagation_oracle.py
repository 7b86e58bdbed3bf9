"""Pauli propagation (letters from wires to the input, cumulants on wires) against stim.

A letter on the wire after gate g is the letter on that wire's qubit between gate g and gate g + 1.
stim gives the oracle: a letter placed on such a wire moves back through gates g, g-1, ..., 0; an
operator given at the output (input) is stepped back (forward) gate by gate and read between gates.
"""

import contextlib
import random

import pytest
import stim
from stim_oracle import STIM_NAMES, TWO_QUBIT, random_circuit, to_stim, wire_qubit
from test_pauli_set_oracle import random_cases


def bits_of(pauli):
    xs, zs = pauli.to_numpy()
    return [bool(b) for b in xs] + [bool(b) for b in zs]


def random_operator(rng, nqubits):
    return stim.PauliString("".join(rng.choice("_XYZ") for _ in range(nqubits)))


def letters_on_wires(circuit, nqubits, operator, backward, after_one_qubit_gates):
    """The operator's letters between gate g and gate g + 1 for every gate g, stepping stim one gate
    at a time from where the operator is given; backward also on the input wires."""
    letters = {}
    gates = list(enumerate(circuit))
    for g, (name, qubits) in reversed(gates) if backward else gates:
        step = stim.CircuitInstruction(STIM_NAMES[name], qubits)
        if not backward:
            operator = operator.after(step)
        if name in TWO_QUBIT or after_one_qubit_gates:
            for k, qubit in enumerate(qubits):
                letters[(g, k)] = operator[qubit]
        if backward:
            operator = operator.before(step)
    if backward:
        for q in range(nqubits):
            letters[(-1, q)] = operator[q]
    return letters


def expected_cumulant(circuit, nqubits, operator, backward):
    letters = letters_on_wires(circuit, nqubits, operator, backward, after_one_qubit_gates=False)
    return {wire: letter for wire, letter in letters.items() if letter != 0}


@contextlib.contextmanager
def fatal(match):
    """The testing module's fatal error: a BaseException that is not an Exception."""
    with pytest.raises(BaseException, match=match) as raised:
        yield
    assert not isinstance(raised.value, Exception)


def test_letters_on_random_wires_match_stim(internal_testing):
    letters = [1, 2, 3, 0, 7]
    for rng, nqubits, circuit in random_cases(seed=3, count=200):
        wires = [(-1, rng.randrange(nqubits)) for _ in range(2)]
        if circuit:
            # Position 1 of a one-qubit gate lies on that gate's qubit as well.
            wires += [(rng.randrange(len(circuit)), rng.randrange(2)) for _ in range(5)]
        result = internal_testing.propagate_paulis_from_wires(circuit, nqubits, wires, letters)
        assert len(result) == len(wires) * len(letters)
        for i, (gate, index) in enumerate(wires):
            preceding = to_stim(circuit[: gate + 1])
            for j, letter in enumerate(letters):
                placed = stim.PauliString(nqubits)
                if letter <= 3:
                    placed[wire_qubit(circuit, (gate, index))] = letter
                expected = placed.before(preceding)
                assert result[i * len(letters) + j] == bits_of(expected), (circuit, (gate, index), letter)


@pytest.mark.parametrize("backward", [True, False])
def test_cumulants_match_stim(internal_testing, backward):
    for rng, nqubits, circuit in random_cases(seed=4 + backward, count=100):
        operators = [random_operator(rng, nqubits) for _ in range(3)]
        result = internal_testing.get_cumulants_from_paulis(circuit, nqubits, [bits_of(p) for p in operators], backward)
        for operator, cumulant in zip(operators, result, strict=True):
            assert dict(cumulant) == expected_cumulant(circuit, nqubits, operator, backward), (circuit, operator)


@pytest.mark.parametrize("backward", [True, False])
def test_wire_letters_include_wires_after_one_qubit_gates(internal_testing, backward):
    for rng, nqubits, circuit in random_cases(seed=6 + backward, count=60):
        operators = [random_operator(rng, nqubits) for _ in range(3)]
        result = internal_testing.get_wire_letters(circuit, nqubits, [bits_of(p) for p in operators], backward)
        after_gates = [(g, k) for g, (_, qubits) in enumerate(circuit) for k in range(len(qubits))]
        numbered = [(-1, q) for q in range(nqubits)] + after_gates
        assert [wire for wire, _ in result] == numbered
        for i, operator in enumerate(operators):
            expected = letters_on_wires(circuit, nqubits, operator, backward, after_one_qubit_gates=True)
            assert {wire: letters[i] for wire, letters in result} == {wire: expected.get(wire, 0) for wire in numbered}


def test_check_cumulants_pair_virtual_zs_with_ancillas_by_position(internal_testing):
    nqubits = 5
    circuit = random_circuit(random.Random(12), nqubits, 40)
    # The third check has no list: only its ancilla's Z.
    result = internal_testing.get_check_cumulants(circuit, nqubits, [2, 0, 3], [[1], [1, 2, 2, 0]])
    operators = [stim.PauliString("_ZZ__"), stim.PauliString("ZZZ__"), stim.PauliString("___Z_")]
    assert [dict(c) for c in result] == [expected_cumulant(circuit, nqubits, p, True) for p in operators]
    # Lists beyond the last ancilla are ignored, even when they name missing qubits.
    beyond = internal_testing.get_check_cumulants(circuit, nqubits, [4], [[], [9]])
    assert beyond == internal_testing.get_check_cumulants(circuit, nqubits, [4], None)


def test_backward_cumulant_through_cnot_h_cnot(internal_testing):
    circuit = [("CNOT", [0, 1]), ("H", [1]), ("CNOT", [0, 1])]
    (cumulant,) = internal_testing.get_cumulants_from_paulis(circuit, 2, [[False, False, False, True]], True)
    assert dict(cumulant) == {(2, 1): 3, (0, 0): 3, (0, 1): 1, (-1, 0): 3, (-1, 1): 1}


def test_wires_cross_as_pairs(internal_testing):
    circuit = [("CNOT", [0, 1])]
    (at_input,) = internal_testing.propagate_paulis_from_wires(circuit, 2, [(-1, 1)], [1])
    assert at_input == [False, True, False, False]
    (after_control,) = internal_testing.propagate_paulis_from_wires(circuit, 2, ((0, 0),), [1])
    assert after_control == [True, True, False, False]
    with fatal("index 18446744073709551614 out of range for length 1"):
        internal_testing.propagate_paulis_from_wires(circuit, 2, [(-2, 0)], [1])
    bad_wires = [([0, 0], TypeError), ((2**31, 0), OverflowError), ((0, -1), OverflowError), ((0, 0, 0), ValueError)]
    for wire, error in bad_wires:
        with pytest.raises(error) as raised:
            internal_testing.propagate_paulis_from_wires(circuit, 2, [wire], [1])
        assert "argument 'wires'" in raised.value.__notes__


def test_bad_inputs_are_fatal_errors(internal_testing):
    circuit = [("CZ", [0, 1]), ("H", [0])]
    with fatal("index 2 out of range for length 2"):
        internal_testing.propagate_paulis_from_wires(circuit, 2, [(2, 0)], [1])
    with fatal("index 3 out of range for length 3"):
        internal_testing.get_cumulants_from_paulis(circuit, 2, [[True] * 3], True)
    with fatal("index 2 out of range for length 2"):
        internal_testing.get_check_cumulants(circuit, 2, [0], [[2]])
    assert internal_testing.propagate_paulis_from_wires(circuit, 2, [], [1, 2]) == []
    assert internal_testing.propagate_paulis_from_wires(circuit, 2, [(1, 0)], b"") == []
