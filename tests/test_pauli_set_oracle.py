"""Gate conjugation of the Pauli set, signs included, against stim."""

import random

import pytest
import stim
from stim_oracle import random_circuit, to_stim


def random_signed_pauli(rng, nqubits):
    return rng.choice("+-") + "".join(rng.choice("_XYZ") for _ in range(nqubits))


def random_cases(seed, count, max_qubits=20, max_gates=200):
    rng = random.Random(seed)
    for _ in range(count):
        nqubits = rng.randint(1, max_qubits)
        yield rng, nqubits, random_circuit(rng, nqubits, rng.randint(0, max_gates))


@pytest.mark.parametrize("backward", [False, True])
def test_random_circuits_match_stim_with_signs(internal_testing, backward):
    for rng, nqubits, circuit in random_cases(seed=1 + backward, count=300):
        paulis = [random_signed_pauli(rng, nqubits) for _ in range(3)]
        stim_circuit = to_stim(circuit)
        moved = [stim.PauliString(p).before(stim_circuit) if backward else stim.PauliString(p).after(stim_circuit)
                 for p in paulis]
        assert internal_testing.conjugate(circuit, nqubits, paulis, backward) == [str(p) for p in moved], circuit


def test_operators_spread_over_several_words_match_stim(internal_testing):
    rng = random.Random(5)
    circuit = random_circuit(rng, 6, 150)
    paulis = [random_signed_pauli(rng, 6) for _ in range(200)]
    stim_circuit = to_stim(circuit)
    expected = [str(stim.PauliString(p).after(stim_circuit)) for p in paulis]
    assert internal_testing.conjugate(circuit, 6, paulis, False) == expected


@pytest.mark.parametrize(
    "gate, before, after",
    [
        (("H", [0]), "+Y", "-Y"),
        (("S", [0]), "+X", "+Y"),
        (("S", [0]), "+Y", "-X"),
        (("Sd", [0]), "+X", "-Y"),
        (("SqrtX", [0]), "+Z", "-Y"),
        (("SqrtXd", [0]), "+Z", "+Y"),
        (("SqrtXd", [0]), "+Y", "-Z"),
        (("CNOT", [0, 1]), "+YY", "-XZ"),
        (("CNOT", [0, 1]), "+XZ", "-YY"),
        (("CNOT", [1, 0]), "+ZX", "-YY"),
        (("CZ", [0, 1]), "+X_", "+XZ"),
        (("CZ", [1, 0]), "+X_", "+XZ"),
        (("CZ", [0, 1]), "+_X", "+ZX"),
        (("CZ", [1, 0]), "-YX", "+XY"),
    ],
)
def test_conventions_pinned_by_examples_agree_with_stim(internal_testing, gate, before, after):
    assert str(stim.PauliString(before).after(to_stim([gate]))) == after
    assert internal_testing.conjugate([gate], len(before) - 1, [before], False) == [after]
    assert internal_testing.conjugate([gate], len(before) - 1, [after], True) == [before]


def test_cz_is_symmetric(internal_testing):
    rng = random.Random(8)
    paulis = [random_signed_pauli(rng, 4) for _ in range(100)]
    assert internal_testing.conjugate([("CZ", [1, 3])], 4, paulis, False) == internal_testing.conjugate(
        [("CZ", [3, 1])], 4, paulis, False
    )


def test_qubit_outside_the_set_is_a_fatal_error(internal_testing):
    with pytest.raises(BaseException, match="index 2 out of range for length 2") as raised:
        internal_testing.conjugate([("H", [0]), ("CZ", [0, 2])], 2, ["+XX"], False)
    assert not isinstance(raised.value, Exception)
