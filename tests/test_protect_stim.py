"""protect() judged by stim: detectors, observables, noise and the letters of the committed checks."""

import math
import random

import numpy as np
import pytest
import stim
from stim_oracle import gamma as stim_gamma
from stim_oracle import random_circuit, random_outcome_count

import checkpicker
from checkpicker import Noise, protect

NOISE = Noise(depolarizing=5e-3, readout=1e-2, idling=3000.0)


def touched_circuit(rng, nqubits, ngates):
    """A random circuit that starts with a one-qubit gate on every qubit, so that no noise sits on an
    input wire (errors there flip no stabilizer-derived logical in the engine, by its definition)."""
    opening = [(rng.choice(["H", "S", "SqrtX"]), [q]) for q in range(nqubits)]
    return opening + random_circuit(rng, nqubits, ngates)


def as_stim(gates, measured):
    return checkpicker.to_stim(gates, measured=measured)


def scenarios(count, seed):
    """(stim circuit, mode) pairs: measured mode (all or some qubits, outcomes often random) and
    stabilizer mode, on random circuits."""
    rng = random.Random(seed)
    result = []
    for index in range(count):
        nqubits = rng.randint(3, 6)
        gates = touched_circuit(rng, nqubits, rng.randint(10, 40))
        mode = ["stabilizer", "measured all", "measured some"][index % 3]
        measured = {"stabilizer": None, "measured all": list(range(nqubits)),
                    "measured some": rng.sample(range(nqubits), rng.randint(1, nqubits - 1))}[mode]
        result.append((as_stim(gates, measured), mode))
    return result


def detector_parities(circuit, shots, seed):
    """Each detector's parity of raw measurement outcomes (random outcomes drawn honestly)."""
    measurements = circuit.compile_sampler(seed=seed).sample(shots)
    parities = []
    for instruction in circuit.flattened():
        if instruction.name == "DETECTOR":
            records = [target.value for target in instruction.targets_copy()]
            parities.append(np.bitwise_xor.reduce(measurements[:, records], axis=1))
    return np.array(parities)


def without_observables(circuit, dropped=("OBSERVABLE_INCLUDE",)):
    result = stim.Circuit()
    for instruction in circuit.flattened():
        if instruction.name not in dropped:
            result.append(instruction)
    return result


@pytest.mark.parametrize("circuit, mode", scenarios(12, seed=11))
def test_every_check_is_deterministic_and_zero_without_noise(circuit, mode):
    protection = protect(circuit, NOISE, checks=3, seed=5, strategy="plain")
    protected = protection.circuit
    assert protected.num_detectors == len(protection.checks)
    without_observables(protected).detector_error_model()  # raises if a detector is random
    assert not detector_parities(protected, 64, seed=1).any()
    protected.detector_error_model()  # the observables are deterministic too
    if mode == "stabilizer":
        assert protected.num_observables == circuit.num_qubits
    else:
        # One per measured outcome, or where some outcome is random, one per fixed parity in a basis.
        assert protected.num_observables == len(checkpicker.from_stim(circuit).measured) - random_outcome_count(circuit)


def test_measured_mode_with_random_outcomes_is_covered():
    """The scenarios include measured circuits whose outcomes are random, where stim's detector
    error model does not build with one observable per outcome; the protected circuit's observables
    are the fixed parities instead, and stim builds it."""
    random_ones = [c for c, mode in scenarios(12, seed=11) if mode != "stabilizer" and not
                   checkpicker.protection._sampling.observables_are_deterministic(
                       checkpicker.to_stim(checkpicker.from_stim(c).gate_list(), measured=[]) + _each_outcome(c))]
    assert random_ones
    for circuit in random_ones:
        protection = protect(circuit, NOISE, checks=0, strategy="plain")
        assert checkpicker.protection._sampling.observables_are_deterministic(protection.circuit)
        assert protection.observable_parities is not None


def _each_outcome(circuit):
    """The measurements of a circuit with one observable per outcome."""
    measured = checkpicker.from_stim(circuit).measured
    lines = [f"M {' '.join(map(str, measured))}"]
    lines += [f"OBSERVABLE_INCLUDE({index}) rec[{index - len(measured)}]" for index in range(len(measured))]
    return stim.Circuit("\n".join(lines))


def five_sigma_apart(a, b):
    sigma = math.hypot(a[1], b[1])
    return abs(a[0] - b[0]) > 5 * sigma + 1e-12


@pytest.mark.parametrize("circuit, mode", scenarios(9, seed=23))
def test_our_sampled_rates_agree_with_stim(circuit, mode):
    protection = protect(circuit, NOISE, checks=2, seed=11, strategy="plain")
    estimate = protection.estimate(40_000, seed=9)
    for stim_rates, our_rates in ((estimate.unprotected, estimate.ours_unprotected),
                                  (estimate.protected, estimate.ours_protected)):
        assert not five_sigma_apart((stim_rates.post_selection_rate, stim_rates.post_selection_error),
                                    (our_rates.post_selection_rate, our_rates.post_selection_error))
        assert not five_sigma_apart((stim_rates.logical_error_rate, stim_rates.logical_error_error),
                                    (our_rates.logical_error_rate, our_rates.logical_error_error))
    assert estimate.unprotected.post_selection_rate == 1.0


def graph_state_circuit(rng, nqubits, nlayers):
    """H on every qubit, then layers of CZs on disjoint pairs with one-qubit gates between."""
    gates = [("H", [q]) for q in range(nqubits)]
    for _ in range(nlayers):
        qubits = rng.sample(range(nqubits), nqubits - nqubits % 2)
        gates += [("CZ", sorted(qubits[i:i + 2])) for i in range(0, len(qubits), 2)]
        gates += [(rng.choice(["S", "SqrtX", "H"]), [q]) for q in rng.sample(range(nqubits), 2)]
    return gates


def noises_for_gamma(rng):
    return [
        Noise(depolarizing=2e-3, readout=1e-2),
        Noise(depolarizing=1e-3, idling=2000.0),
        Noise(gate_wise={(0, 1): [("XZ", 1e-3), ("ZZ", 2e-3)], (1, 2): [("YI", 1e-3)]}, readout=5e-3),
    ]


@pytest.mark.parametrize("index", range(6))
def test_noisy_circuit_has_the_engines_gamma(index):
    """stim's detector error model of noisy_circuit() gives the engine's gamma: every error generator
    was written with its probability, on its wires (stabilizer mode: observables deterministic)."""
    rng = random.Random(100 + index)
    gates = touched_circuit(rng, 4, 25)
    for noise in noises_for_gamma(rng):
        protection = protect(gates, noise, checks=2, seed=index, strategy="plain")
        assert stim_gamma(protection.noisy_circuit()) == pytest.approx(protection.estimate(10).gamma_protected,
                                                                       rel=1e-9)


@pytest.mark.parametrize("index", range(4))
def test_layered_noise_is_placed_on_its_wires(index):
    """Layered noise sits in front of each entangling layer, on wires that end at different gates:
    its errors are carried to one point in time, and stim still sees the engine's gamma."""
    rng = random.Random(200 + index)
    gates = graph_state_circuit(rng, 4, 3)
    noise = Noise(layered={((0, 1), (2, 3)): [("ZZII", 2e-3), ("IXIY", 1e-3)], ((0, 2), (1, 3)): [("XIZI", 1e-3)],
                           ((0, 3), (1, 2)): [("IYYI", 2e-3)]})
    try:
        protection = protect(gates, noise, checks=1, seed=index + 1, strategy="plain")
    except ValueError as error:  # the gadget's CZ may form a layer no type matches
        assert "does not match any known layer type" in str(error)
        protection = protect(gates, noise, checks=0, strategy="plain")
    assert stim_gamma(protection.noisy_circuit()) == pytest.approx(protection.estimate(10).gamma_protected, rel=1e-9)


def data_part(pauli, ndata):
    return "".join("_XYZ"[pauli[q]] for q in range(ndata))


@pytest.mark.parametrize("circuit, mode", scenarios(12, seed=31))
def test_check_letters_describe_an_admissible_check_of_the_input_circuit(circuit, mode):
    """The letters, each carried from its input gate to the input (stabilizer mode) or to the output
    (measured mode) through the input circuit alone, multiply to a Z-type operator: a stabilizer of
    |0...0>, or Z on exactly the check's measured data qubits."""
    parsed = checkpicker.from_stim(circuit)
    gates = parsed.gate_list()
    ndata = parsed.nqubits
    protection = protect(circuit, NOISE, checks=3, seed=2, strategy="plain")
    for check in protection.checks:
        operator = stim.PauliString(ndata)
        for letter in check.letters:
            single = stim.PauliString(ndata)
            single[letter.qubit] = letter.letter
            before = checkpicker.to_stim(gates[:letter.input_gate + 1], measured=[])
            after = checkpicker.to_stim(gates[letter.input_gate + 1:], measured=[])
            operator *= single.before(before) if mode == "stabilizer" else single.after(after)
            assert protection.gates[letter.protected_gate] == ("CZ", [check.ancilla, letter.qubit])
        text = data_part(operator, ndata)
        assert set(text) <= {"_", "Z"}, (check, text)
        if mode != "stabilizer":
            assert {q for q, c in enumerate(text) if c == "Z"} == {q for q in check.virtual_zs if q < ndata}


@pytest.mark.parametrize("circuit, mode", scenarios(6, seed=41))
def test_no_checks_gives_the_input_circuit_with_its_observables(circuit, mode):
    protection = protect(circuit, NOISE, checks=0, strategy="plain")
    assert protection.checks == ()
    parsed = checkpicker.from_stim(circuit)
    assert without_observables(protection.circuit, ("OBSERVABLE_INCLUDE", "MPP")) == checkpicker.to_stim(
        parsed.gate_list(), measured=parsed.measured)
    expected = circuit.num_qubits if mode == "stabilizer" else len(parsed.measured) - random_outcome_count(circuit)
    assert protection.circuit.num_observables == expected
    assert protection.circuit.num_detectors == 0


def test_a_seed_reproduces_the_checks_and_the_estimate():
    circuit = scenarios(1, seed=5)[0][0]
    first, second = (protect(circuit, NOISE, checks=3, seed=15, strategy="plain") for _ in range(2))
    assert first.checks == second.checks and first.circuit == second.circuit
    assert first.estimate(5_000, seed=4) == second.estimate(5_000, seed=4)


def test_the_search_stops_early_and_says_so():
    """Noise on the gadgets alone: no check can catch more than it adds."""
    circuit = stim.Circuit("H 0\nCX 0 1\nM 0 1")
    protection = protect(circuit, Noise(depolarizing=1e-2), checks=3, seed=1)
    assert len(protection.checks) < 3
    assert protection.stop_reason and "lowers the energy" in protection.stop_reason
    assert "stopped early" in str(protection)


def test_stabilizers_override_prepares_their_state():
    """Declared stabilizers of a Bell pair: the protected circuit prepares it, its observables are
    deterministic, and every check reads 0."""
    gates = [("CZ", [0, 1]), ("H", [1]), ("CNOT", [1, 0])]
    protection = protect(gates, Noise(depolarizing=5e-3, readout=1e-2), checks=2, stabilizers=["XX", "ZZ"], seed=4,
                         strategy="plain")
    protection.circuit.detector_error_model()
    assert not detector_parities(protection.circuit, 64, seed=2).any()


def qubits_of(instructions):
    return {target.qubit_value for instruction in instructions for target in instruction.targets_copy()
            if target.qubit_value is not None}


BELL = stim.Circuit("H 0\nCX 0 1\nM 0 1")


@pytest.mark.parametrize("circuit, options", [
    (BELL, {}),
    (BELL, {"ancillas": [5, 3, 4]}),  # qubit 2 is in no gate, and ancilla 4 gets no check
    (stim.Circuit("H 0\nCX 0 1"), {"handed_on": False}),
    (stim.Circuit("H 0\nCX 0 1"), {}),
])
def test_the_noise_touches_only_the_qubits_of_the_circuit_when_the_search_stops_early(circuit, options):
    """Fewer checks than asked leave planned ancillas unused: no noise, readout included, sits on them."""
    protection = protect(circuit, Noise(depolarizing=1e-2, readout=1e-2), checks=3, seed=1, **options)
    assert len(protection.checks) < 3 and protection.stop_reason
    for checks in range(len(protection.checks) + 1):
        noisy = protection.noisy_circuit(checks)
        flat = noisy.flattened()
        noise = [instruction for instruction in flat if stim.gate_data(instruction.name).is_noisy_gate]
        assert noise
        assert qubits_of(noise) <= qubits_of([i for i in flat if not stim.gate_data(i.name).is_noisy_gate])
    assert protection.noisy_circuit().without_noise() == protection.circuit
    assert qubits_of(protection.noisy_circuit().flattened()) == qubits_of(protection.circuit.flattened())
