"""What protect(), Noise and Protection.estimate say to wrong input, and how gadgets are read back."""

import pytest
import stim
from _internal_r import NoiseModel

import checkpicker
from checkpicker import Noise, protect
from checkpicker.protection._gadgets import InsertedLetter, read_insertion

GHZ = stim.Circuit("H 0\nCX 0 1 1 2\nM 0 1 2")
NOISE = Noise(depolarizing=1e-3, readout=1e-2)
LIST_CIRCUIT = [("H", [0]), ("CNOT", [0, 1])]


@pytest.mark.parametrize("make, error, message", [
    (lambda: Noise(depolarizing=-0.1), ValueError, r"depolarizing must be a probability in \[0, 1\), got -0.1"),
    (lambda: Noise(depolarizing=1.0), ValueError, r"depolarizing must be a probability"),
    (lambda: Noise(depolarizing=float("nan")), ValueError, r"depolarizing must be a probability"),
    (lambda: Noise(readout=0.5), ValueError, r"readout must be a probability in \[0, 0.5\)"),
    (lambda: Noise(readout="0.1"), ValueError, r"readout must be a probability"),
    (lambda: Noise(idling=0), ValueError, r"idling must be a decay time above 0"),
    (lambda: Noise(idling=float("nan")), ValueError, r"idling must be a decay time above 0"),
    (lambda: Noise(gate_wise=[((0, 1), [])]), ValueError, r"gate_wise must be a mapping"),
    (lambda: Noise(gate_wise={(0, 0): [("XZ", 1e-3)]}), ValueError, r"gate_wise\[\(0, 0\)\]: a qubit pair needs two"),
    (lambda: Noise(gate_wise={(0, 1): [("XQ", 1e-3)]}), ValueError, r"letters must be two of I, X, Y, Z"),
    (lambda: Noise(gate_wise={(0, 1): [((1, 7), 1e-3)]}), ValueError, r"letters must be two of"),
    (lambda: Noise(gate_wise={(0, 1): [("XZ", -1e-3)]}), ValueError, r"a rate must be a finite number >= 0"),
    (lambda: Noise(gate_wise={(0, 1): [("XZ", float("inf"))]}), ValueError, r"a rate must be a finite number"),
    (lambda: Noise(gate_wise={(0, 1): [("XZ",)]}), ValueError, r"a term must be a \(letters, rate\) pair"),
    (lambda: Noise(layered={(): []}), ValueError, r"a layer must be a non-empty tuple of qubit pairs"),
    (lambda: Noise(layered={((0, 1),): [("XQ", 1e-3)]}), ValueError, r"a Pauli text has one of I, X, Y, Z"),
])
def test_noise_refuses_bad_values(make, error, message):
    with pytest.raises(error, match=message):
        make()


def test_noise_maps_onto_the_engine_models():
    assert len(Noise().models()) == 0
    assert len(Noise(depolarizing=1e-3, readout=1e-2, idling=1e3, gate_wise={(0, 1): {"XX": 1e-3}},
                     layered={((0, 1),): [("ZZ", 1e-3)]}).models()) == 5
    assert str(NOISE) == "depolarizing=0.001, readout=0.01"
    assert checkpicker.noise_models(NoiseModel.readout(0.1))[0] is not None


def bad_calls():
    """(call, exception, message) for protect() and estimate()."""
    return [
        (lambda: protect("H 0", NOISE), TypeError,
         r"circuit must be a stim.Circuit, a Qiskit circuit, a checkpicker.Circuit or a list"),
        (lambda: protect([("T", [0])], NOISE), ValueError, r"gate 0"),
        (lambda: protect(stim.Circuit("H 0\nM 0\nH 0"), NOISE), ValueError, r"instruction 2"),
        (lambda: protect(GHZ, NOISE, checks=-1), ValueError,
         r"checks must be a whole number >= 0 or .auto., got -1"),
        (lambda: protect(GHZ, NOISE, checks=True), ValueError,
         r"checks must be a whole number >= 0 or .auto., got True"),
        (lambda: protect(GHZ, NOISE, checks=2.5), ValueError, r"checks must be a whole number"),
        (lambda: protect(GHZ, NOISE, seed=-1), ValueError, r"seed must be None or a whole number in \[0, 2\^64\)"),
        (lambda: protect(GHZ, NOISE, seed=2**64), ValueError, r"seed must be None"),
        (lambda: protect(GHZ, NOISE, metric="energy"), ValueError, r"metric must be one of 'gamma', 'balanced_gamma'"),
        (lambda: protect(GHZ, NOISE, support="every"), TypeError, r"support must be a callable strategy"),
        (lambda: protect(GHZ, "depolarizing"), TypeError, r"noise must be a checkpicker.Noise or a list of NoiseModel"),
        (lambda: protect(GHZ, [NOISE]), TypeError, r"noise\[0\] is Noise, not a NoiseModel"),
        (lambda: protect(GHZ, NOISE, checks=2, ancillas=[1, 5]), ValueError, r"ancilla 1 is used by a gate"),
        (lambda: protect(GHZ, NOISE, checks=2, ancillas=[5, 5]), ValueError, r"ancillas lists a qubit twice"),
        (lambda: protect(GHZ, NOISE, checks=3, ancillas=[5, 6]), ValueError, r"3 checks need 3 ancillas, got 2"),
        (lambda: protect(GHZ, NOISE, ancillas=[-5]), ValueError, r"ancillas must hold qubit indices >= 0"),
        (lambda: protect(GHZ, NOISE, measured=[0], stabilizers=["Z"]), ValueError, r"measured qubits or stabilizers"),
        (lambda: protect(GHZ, NOISE, measured=[7]), ValueError, r"measured qubit 7 is not a data qubit"),
        (lambda: protect(GHZ, NOISE, measured=[0, 0]), ValueError, r"measured lists a qubit twice"),
        (lambda: protect(LIST_CIRCUIT, NOISE, stabilizers=["ZQ"]), ValueError,
         r"stabilizer 0 must be a text of at most 2"),
        (lambda: protect(LIST_CIRCUIT, NOISE, stabilizers=["ZZZ"]), ValueError, r"stabilizer 0 must be a text"),
        (lambda: protect(LIST_CIRCUIT, NOISE, stabilizers="ZZ"), TypeError, r"stabilizers must be a sequence of texts"),
        (lambda: protect(LIST_CIRCUIT, NOISE, stabilizers=["XI", "ZI"]), ValueError,
         r"the stabilizers describe no state"),
        (lambda: protect([("CZ", [0, 1]), ("H", [1])], Noise(idling=1.0), strategy="plain"), ValueError,
         r"the noise gives the error on qubit 0 after gate 0 the rate nan, which is no probability"),
        (lambda: protect(LIST_CIRCUIT, Noise(layered={((0, 1),): [("XX", 1e-3)]}), strategy="plain"), ValueError,
         r"the engine refused the input: Cannot layer a circuit with CNOTs"),
        (lambda: protect(GHZ, NOISE, support=lambda picker, qubits: ([(99, 0)], "XYZ"), strategy="plain"), ValueError,
         r"the engine refused the input: index 99 out of range"),
        (lambda: protect(GHZ, NOISE, support=lambda picker, qubits: ([(-1, 0)], "XW"), strategy="plain"), ValueError,
         r"support letters must be a non-empty text over X, Y, Z"),
        (lambda: protect(GHZ, NOISE, checks=0, strategy="plain").estimate(0), ValueError,
         r"shots must be a whole number in \[1, 2\^31\)"),
        (lambda: protect(GHZ, NOISE, checks=0, strategy="plain").estimate(2**31), ValueError,
         r"shots must be a whole number"),
    ]


@pytest.mark.parametrize("call, error, message", bad_calls())
def test_bad_input_gets_a_clear_error(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_given_ancillas_and_qubit_gaps():
    """Ancillas may be any idle qubits; an idle qubit inside the data range can be one."""
    circuit = stim.Circuit("H 0\nCX 0 2\nM 0 2")
    protection = protect(circuit, NOISE, checks=2, ancillas=[1, 7], seed=5, strategy="plain")
    assert [check.ancilla for check in protection.checks] == [1, 7][:len(protection.checks)]
    assert protection.nqubits == 8


@pytest.mark.parametrize("before, after, ancilla, letters, moved_to", [
    # An empty check: H on the ancilla around the circuit.
    ([("CZ", [0, 1])], [("H", [2]), ("CZ", [0, 1]), ("H", [2])], 2, [], (1,)),
    # Z after gate 0 on its second operand.
    ([("CZ", [0, 1])], [("H", [2]), ("CZ", [0, 1]), ("CZ", [2, 1]), ("H", [2])], 2,
     [InsertedLetter(1, "Z", 2)], (1,)),
    # X on the input wire of qubit 0, with the phase gate on the ancilla.
    ([("CZ", [0, 1])], [("H", [2]), ("S", [2]), ("H", [0]), ("CZ", [2, 0]), ("H", [0]), ("CZ", [0, 1]), ("H", [2])], 2,
     [InsertedLetter(0, "X", 3)], (5,)),
    # Y then Z after one gate, in front of an input H on the Z's qubit: the H is no opener.
    ([("CNOT", [0, 1]), ("H", [1])],
     [("H", [3]), ("CNOT", [0, 1]), ("SqrtX", [0]), ("CZ", [3, 0]), ("SqrtXd", [0]), ("CZ", [3, 1]), ("H", [1]),
      ("H", [3])], 3, [InsertedLetter(0, "Y", 3), InsertedLetter(1, "Z", 5)], (1, 6)),
])
def test_read_insertion(before, after, ancilla, letters, moved_to):
    insertion = read_insertion(before, after, ancilla)
    assert list(insertion.letters) == letters
    assert insertion.moved_to == moved_to


def test_read_insertion_refuses_a_circuit_that_is_not_a_gadget_more():
    with pytest.raises(RuntimeError, match="does not hold the circuit before it"):
        read_insertion([("H", [0])], [("H", [2]), ("S", [0]), ("H", [2])], 2)
