"""Conversion between stim circuits and checkpicker circuits, with stim's tableaux as the oracle.

The meaning of our gate names is taken from `stim_oracle`, which the evaluation tests already hold
against `_internal_r`; so a converter that swapped two names both ways would still be caught.
"""

import dataclasses
import random
import re
import warnings

import pytest
import stim
import stim_oracle as oracle

from checkpicker import Circuit, from_stim, to_stim

UNITARY_GATES = sorted(name for name, data in stim.gate_data().items() if data.is_unitary)


def random_targets(rng, name, live):
    """One to three target groups of the gate on live qubits; groups may share qubits."""
    data = stim.gate_data(name)
    targets = []
    for _ in range(rng.randint(1, 3)):
        if data.is_single_qubit_gate:
            targets.append(rng.choice(live))
        elif data.is_two_qubit_gate:
            targets += rng.sample(live, 2)
        elif data.takes_pauli_targets:
            product = [
                stim.target_pauli(q, rng.choice("XYZ"), invert=rng.random() < 0.3)
                for q in rng.sample(live, rng.randint(1, len(live)))
            ]
            targets += [t for p in product for t in (stim.target_combiner(), p)][1:]
        else:
            raise AssertionError(f"the test cannot write targets for stim's unitary gate {name}")
    return targets


def usable_gates(live):
    return [g for g in UNITARY_GATES if len(live) > 1 or not stim.gate_data(g).is_two_qubit_gate]


def random_body(rng, live, nested=False):
    """Gates on the live qubits, with ticks, coordinate shifts and (not nested) repeat blocks."""
    body = stim.Circuit()
    for _ in range(rng.randint(0, 8)):
        roll = rng.random()
        if roll < 0.08:
            body.append("TICK")
        elif roll < 0.12:
            body.append("SHIFT_COORDS", [], [1, 0])
            body.append("QUBIT_COORDS", [rng.choice(live)], [rng.randint(0, 5), 0])
        elif roll < 0.25 and not nested:
            block = random_body(rng, live, nested=True)
            if len(block):
                body.append(stim.CircuitRepeatBlock(rng.randint(1, 3), block))
        else:
            name = rng.choice(usable_gates(live))
            body.append(name, random_targets(rng, name, live))
    return body


def random_stim_circuit(rng):
    """A circuit with coordinates, initial resets, gates, and measurements of qubits whose gates are done.

    Returns the circuit and its measured qubits in order.
    """
    nqubits = rng.randint(1, 6)
    circuit = stim.Circuit()
    for q in rng.sample(range(nqubits), rng.randint(0, nqubits)):
        circuit.append("QUBIT_COORDS", [q], [rng.randint(0, 9), rng.randint(0, 9)])
    reset = rng.sample(range(nqubits), rng.randint(0, nqubits))
    if reset:
        circuit.append("R", reset)
    live = list(range(nqubits))
    measured = []
    for _ in range(rng.randint(1, 3)):
        if not live:
            break
        circuit += random_body(rng, live)
        done = rng.sample(live, rng.randint(0, len(live)))
        if done:
            circuit.append("M", [stim.target_inv(q) if rng.random() < 0.3 else q for q in done])
        measured += done
        live = [q for q in live if q not in done]
    return circuit, measured


def instruction_names(circuit):
    """The names of the circuit's instructions, in repeat blocks too, and REPEAT if it has any."""
    names = set()
    for op in circuit:
        if isinstance(op, stim.CircuitRepeatBlock):
            names |= {"REPEAT"} | instruction_names(op.body_copy())
        else:
            names.add(op.name)
    return names


def padded_tableau(circuit, nqubits):
    """The tableau of a circuit on exactly nqubits qubits, measurements ignored."""
    return (stim.Circuit(f"I {nqubits - 1}") + circuit).to_tableau(ignore_measurement=True)


def measured_by(circuit):
    return [t.value for instruction in circuit if instruction.name == "M" for t in instruction.targets_copy()]


def test_round_trip_keeps_the_clifford_the_measurements_and_the_coordinates():
    rng = random.Random(20240611)
    seen = set()
    for _ in range(300):
        circuit, measured = random_stim_circuit(rng)
        seen |= instruction_names(circuit)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            ours = from_stim(circuit)
        back = to_stim(ours)
        expected = circuit.to_tableau(ignore_measurement=True, ignore_reset=True)
        note = f"for the circuit\n{circuit}"
        assert ours.nqubits == circuit.num_qubits, note
        assert padded_tableau(oracle.to_stim(ours.gate_list()), ours.nqubits) == expected, note
        assert padded_tableau(back, ours.nqubits) == expected, note
        assert ours.measured == (tuple(measured) or None), note
        assert measured_by(back) == measured, note
        assert back.get_final_qubit_coordinates() == circuit.get_final_qubit_coordinates(), note
    assert set(UNITARY_GATES) | {"REPEAT", "TICK", "SHIFT_COORDS", "QUBIT_COORDS", "R", "M"} <= seen


def test_accepted_instructions_give_the_expected_circuit():
    circuit = from_stim(
        stim.Circuit("""
            QUBIT_COORDS(1, 2) 0
            R 0 1
            RZ 2
            TICK
            H 0
            ZCX 0 1
            REPEAT 2 {
                SHIFT_COORDS(1, 0)
                QUBIT_COORDS(0, 0) 3
                S 2
            }
            I 1
            MZ !1 0
            X 2
            M(0) 2
        """)
    )
    assert circuit == Circuit(
        gates=(
            ("H", (0,)),
            ("CNOT", (0, 1)),
            ("S", (2,)),  # the repeat block
            ("S", (2,)),
            ("SqrtX", (2,)),  # stim's X, as its shortest word
            ("SqrtX", (2,)),
        ),
        nqubits=4,
        measured=(1, 0, 2),
        coords={0: (1.0, 2.0), 3: (2.0, 0.0)},
    )


def test_a_decomposed_gate_is_folded_and_our_own_gates_stay_as_written():
    assert from_stim(stim.Circuit("C_XYZ 0")).gate_list() == [("H", [0]), ("SqrtXd", [0])]
    assert from_stim(stim.Circuit("S 0 1 0 0 0")).gate_list() == [("S", [0]), ("S", [1]), ("S", [0]), ("S", [0]),
                                                                  ("S", [0])]


REFUSED = [
    ("H 0\nM 0\nH 0", r"^instruction 2 `H 0`: gate on qubit 0 after its measurement"),
    ("H 0\nREPEAT 2 {\n    X 1\n    M 1\n}", r"^instruction 3 `X 1`: gate on qubit 1 after its measurement"),
    ("M 1\nCX 0 1", r"^instruction 1 `CX 0 1`: gate on qubit 1 after its measurement"),
    ("M 0\nSWAP 1 0", r"^instruction 1 `SWAP 1 0`: gate on qubit 0 after its measurement"),
    ("H 0\nR 1 0", r"^instruction 1 `R 1 0`: reset of qubit 0 after its first gate"),
    ("M 0\nR 0", r"^instruction 1 `R 0`: reset of qubit 0 after its first gate or measurement"),
    ("M 0 1 0", r"^instruction 0 `M 0 1 0`: second measurement of qubit 0"),
    ("M 0\nTICK\nM !0", r"^instruction 2 `M !0`: second measurement of qubit 0"),
    ("H 0\nMX 0\nH 0", r"^instruction 2 `H 0`: gate on qubit 0 after its measurement"),
    ("M 0\nMY 0", r"^instruction 1 `MY 0`: second measurement of qubit 0"),
    ("MPP Z0*Z1", r"^instruction 0 `MPP Z0\*Z1`: only single-qubit measurements `M`, `MX`, `MY`"),
    ("MXX 0 1", r"`MXX 0 1`: only single-qubit measurements"),
    ("MYY 0 1", r"`MYY 0 1`: only single-qubit measurements"),
    ("MZZ 0 1", r"`MZZ 0 1`: only single-qubit measurements"),
    ("MPAD 0", r"`MPAD 0`: only single-qubit measurements"),
    ("MR 0", r"^instruction 0 `MR 0`: measure-and-reset"),
    ("MRX 0", r"`MRX 0`: measure-and-reset"),
    ("MRY 0", r"`MRY 0`: measure-and-reset"),
    ("H 0\nRX 0", r"^instruction 1 `RX 0`: reset of qubit 0 after its first gate"),
    ("MY 1\nRY 1", r"^instruction 1 `RY 1`: reset of qubit 1 after its first gate or measurement"),
    ("M 0\nCX rec[-1] 1", r"^instruction 1 `CX rec\[-1\] 1`: classically controlled"),
    ("CY sweep[0] 1", r"^instruction 0 `CY sweep\[0\] 1`: classically controlled"),
    ("M 0\nDETECTOR rec[-1]", r"^instruction 1 `DETECTOR rec\[-1\]`: the circuit already has checks"),
    ("M 0\nOBSERVABLE_INCLUDE(0) rec[-1]", r"`OBSERVABLE_INCLUDE\(0\) rec\[-1\]`: the circuit already has checks"),
]


@pytest.mark.parametrize(("text", "message"), REFUSED)
def test_refused_instructions_are_named_with_their_position(text, message):
    with pytest.raises(ValueError, match=message):
        from_stim(stim.Circuit(text))


NOISE = [
    "DEPOLARIZE1(0.1) 0",
    "DEPOLARIZE2(0.1) 0 1",
    "X_ERROR(0.1) 0",
    "Y_ERROR(0.1) 1",
    "Z_ERROR(0.1) 0",
    "I_ERROR 0",
    "II_ERROR 0 1",
    "PAULI_CHANNEL_1(0.1, 0.1, 0.1) 0",
    "PAULI_CHANNEL_2(" + ", ".join(["0.01"] * 15) + ") 0 1",
    "E(0.1) X0 Z1",
    "ELSE_CORRELATED_ERROR(0.1) Y0",
    "HERALDED_ERASE(0.1) 0",
    "HERALDED_PAULI_CHANNEL_1(0.1, 0.1, 0, 0) 1",
]


@pytest.mark.parametrize("noise", NOISE)
def test_noise_is_dropped_with_one_warning_naming_it(noise):
    name = stim.Circuit(noise)[0].name
    with pytest.warns(UserWarning) as caught:
        circuit = from_stim(stim.Circuit(f"H 0\n{noise}\nCX 0 1\n{noise}\nM 1 0"))
    assert len(caught) == 1
    expected = rf"^from_stim dropped 2 noise instructions \({name}\): pass the noise to protect\(\) instead$"
    assert re.search(expected, str(caught[0].message))
    assert circuit == Circuit((("H", (0,)), ("CNOT", (0, 1))), 2, (1, 0))


def test_noise_in_repeat_blocks_and_noisy_measurements_give_one_warning_with_the_counts():
    text = """
        H 0
        REPEAT 3 {
            DEPOLARIZE1(0.01) 0
            CZ 0 1
            X_ERROR(0.02) 1
        }
        M(0.01) 0
        M(0.02) !1
    """
    with pytest.warns(UserWarning) as caught:
        circuit = from_stim(stim.Circuit(text))
    assert [str(w.message) for w in caught] == [
        "from_stim dropped 6 noise instructions (DEPOLARIZE1, X_ERROR) and the flip probability of "
        "2 measurements: pass the noise to protect() instead"
    ]
    assert circuit == Circuit((("H", (0,)),) + (("CZ", (0, 1)),) * 3, 2, (0, 1))


def test_every_stim_instruction_kind_has_a_case_here():
    """A new kind of stim instruction must be given a case: accepted, dropped as noise or refused."""
    covered = set(UNITARY_GATES) | {"R", "M", "TICK", "QUBIT_COORDS", "SHIFT_COORDS", "REPEAT"}
    for text in NOISE + [text for text, _ in REFUSED]:
        covered |= instruction_names(stim.Circuit(text))
    assert set(stim.gate_data()) == covered


BAD_GATES = [
    ([("T", [0])], ValueError, r"^gate 0: unknown gate 'T'"),
    ([("H", [0]), ("cnot", [0, 1])], ValueError, r"^gate 1: unknown gate 'cnot'"),
    ([("H", [0]), (["H"], [0])], ValueError, r"^gate 1: unknown gate \['H'\]"),
    ([("H", [0, 1])], ValueError, r"^gate 0 \(H\): takes 1 qubit, got \[0, 1\]"),
    ([("S", [1]), ("CNOT", [0])], ValueError, r"^gate 1 \(CNOT\): takes 2 qubits, got \[0\]"),
    ([("CZ", [2, 2])], ValueError, r"^gate 0 \(CZ\): both operands are qubit 2"),
    ([("H",)], ValueError, r"^gate 0: \('H',\) is not a \(name, qubits\) pair"),
    ([("H", [0]), ("Sd", [-1])], ValueError, r"^gate 1 \(Sd\): qubit -1 is negative"),
    ([("H", [0]), ("H", ["0"])], TypeError, r"^gate 1 \(H\): qubits \['0'\] are not a sequence of integers"),
    ([("H", 0)], TypeError, r"^gate 0 \(H\): qubits 0 are not a sequence of integers"),
]


@pytest.mark.parametrize(("gates", "error", "message"), BAD_GATES)
def test_bad_gates_are_refused_by_index(gates, error, message):
    with pytest.raises(error, match=message):
        Circuit(gates, nqubits=4)
    with pytest.raises(error, match=message):
        to_stim(gates)


@pytest.mark.parametrize(
    ("fields", "message"),
    [
        ({"gates": [("CNOT", [0, 4])], "nqubits": 4}, r"^gate 0 \(CNOT\): qubit 4 out of range for 4 qubits"),
        ({"gates": [], "nqubits": 2, "measured": [1, 1]}, r"^measured: qubit 1 is measured twice"),
        ({"gates": [], "nqubits": 2, "measured": [2]}, r"^measured: qubit 2 out of range for 2 qubits"),
        ({"gates": [], "nqubits": 2, "coords": {7: (0, 1)}}, r"^coords: qubit 7 out of range for 2 qubits"),
        ({"gates": [], "nqubits": -1}, r"^nqubits must not be negative"),
    ],
)
def test_bad_circuit_fields_are_refused(fields, message):
    with pytest.raises(ValueError, match=message):
        Circuit(**fields)


def test_to_stim_of_list_forms_matches_the_oracle():
    rng = random.Random(7)
    for _ in range(100):
        nqubits = rng.randint(1, 5)
        gates = oracle.random_circuit(rng, nqubits, rng.randint(0, 20))
        measured = rng.sample(range(nqubits), rng.randint(0, nqubits))
        written = to_stim(gates, measured=measured)
        assert padded_tableau(written, nqubits) == padded_tableau(oracle.to_stim(gates), nqubits)
        assert measured_by(written) == measured


def test_to_stim_writes_coordinates_first_and_takes_measured_from_the_circuit_unless_given():
    circuit = Circuit((("H", (2,)), ("CZ", (2, 0))), nqubits=3, measured=(2, 0), coords={1: (0.5,), 0: (1, 2)})
    assert to_stim(circuit) == stim.Circuit("QUBIT_COORDS(1, 2) 0\nQUBIT_COORDS(0.5) 1\nH 2\nCZ 2 0\nM 2 0")
    assert measured_by(to_stim(circuit, measured=[1])) == [1]
    assert measured_by(to_stim(circuit, measured=[])) == []
    assert measured_by(to_stim(circuit.gate_list())) == []
    with pytest.raises(ValueError, match=r"^measured: qubit 0 is measured twice"):
        to_stim(circuit, measured=[0, 0])


def test_a_circuit_cannot_be_changed_through_what_it_hands_out():
    circuit = from_stim(stim.Circuit("QUBIT_COORDS(1) 0\nH 0\nCX 0 1\nM 1"))
    listed = circuit.gate_list()
    listed[1][1].append(5)
    listed.clear()
    assert circuit.gate_list() == [("H", [0]), ("CNOT", [0, 1])]
    with pytest.raises(TypeError):
        circuit.coords[0] = (2.0,)
    with pytest.raises(dataclasses.FrozenInstanceError):
        circuit.measured = None
    assert hash(circuit) == hash(from_stim(stim.Circuit("QUBIT_COORDS(1) 0\nH 0\nCX 0 1\nM 1")))


def test_the_check_picker_takes_a_converted_circuit():
    import _internal_r

    circuit = from_stim(stim.Circuit("H 0\nISWAP 0 1\nM 1 0"))
    picker = _internal_r.CheckPicker(circuit.gate_list(), circuit.nqubits, list(circuit.measured), None, None, None)
    assert picker.get_circuit() == circuit.gate_list()
