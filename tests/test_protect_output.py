"""How protect() reads a circuit's output, judged by stim: states handed on, fixed output parities,
the default check budget and independent starts."""

import math
import random

import pytest
import stim
from stim_oracle import f2_rank, random_circuit
from stim_oracle import gamma as stim_gamma

import checkpicker
from checkpicker import Noise, protect
from checkpicker.circuits._parities import fixed_parities
from checkpicker.protection._sampling import sample


def random_clifford(rng, nqubits, ngates, measured):
    return checkpicker.to_stim(random_circuit(rng, nqubits, ngates), measured=measured)


def random_outcomes(unitary, measured):
    """How many of the measured outcomes are random, measured one after another."""
    simulator = stim.TableauSimulator()
    simulator.do(unitary)
    random_count = 0
    for qubit in measured:
        random_count += simulator.peek_z(qubit) == 0
        simulator.measure(qubit)
    return random_count


@pytest.mark.parametrize("seed", range(12))
def test_fixed_parities_are_a_basis_of_the_deterministic_ones(seed):
    rng = random.Random(seed)
    nqubits = rng.randint(1, 9)
    unitary = checkpicker.to_stim(random_circuit(rng, nqubits, rng.randint(0, 30)))
    measured = sorted(rng.sample(range(nqubits), rng.randint(1, nqubits)))
    parities = fixed_parities(unitary, measured)
    # stim refuses a detector whose noiseless value is random.
    circuit = unitary + stim.Circuit(f"M {' '.join(map(str, measured))}")
    record = {qubit: index - len(measured) for index, qubit in enumerate(measured)}
    for parity in parities:
        assert set(parity) <= set(measured)
        circuit.append("DETECTOR", [stim.target_rec(record[q]) for q in parity])
    circuit.detector_error_model()
    assert len(parities) == len(measured) - random_outcomes(unitary, measured)
    assert f2_rank([{measured.index(q) for q in parity} for parity in parities]) == len(parities)



GHZ_STATE = stim.Circuit("H 0\nCX 0 1 1 2 2 3 3 4 4 5")


def test_a_state_handed_on_is_read_without_readout_noise():
    """Readout noise alone: the handed-on state keeps every logical bit (only the ancillas' readout
    is noisy, so shots are discarded but never wrong); read here, its readouts flip."""
    noise = Noise(depolarizing=1e-3, readout=2e-2)
    handed_on = protect(GHZ_STATE, noise, checks=2, seed=3, strategy="plain")
    read_here = protect(GHZ_STATE, noise, checks=2, seed=3, strategy="plain", handed_on=False)
    assert handed_on.handed_on and not read_here.handed_on
    readout_only = Noise(readout=2e-2)
    for protection, logical_errors in ((protect(GHZ_STATE, readout_only, checks=0, strategy="plain"), False),
                                       (protect(GHZ_STATE, readout_only, checks=0, strategy="plain",
                                                handed_on=False), True)):
        rates = sample(protection.noisy_circuit(), 20_000, seed=1)
        assert (rates.logical_errors > 0) == logical_errors
    rates = sample(handed_on.noisy_circuit(), 200_000, seed=2)
    estimate = handed_on.estimate(200_000, seed=2)
    # Our sampler and gamma score the same noise that stim samples.
    for ours, theirs in ((estimate.ours_protected, rates), (estimate.ours_unprotected, estimate.unprotected)):
        assert abs(ours.post_selection_rate - theirs.post_selection_rate) < 5 * math.hypot(
            ours.post_selection_error, theirs.post_selection_error) + 1e-12
        assert abs(ours.logical_error_rate - theirs.logical_error_rate) < 5 * math.hypot(
            ours.logical_error_error, theirs.logical_error_error) + 1e-12
    assert stim_gamma(handed_on.noisy_circuit()) == pytest.approx(estimate.gamma_protected, rel=1e-9)
    # The ancillas' readout alone costs about 2% of the shots each.
    assert estimate.protected.post_selection_rate < 0.97
    assert "handed on" in str(handed_on) and "read with readout noise" in str(read_here)


def test_output_parities_become_detectors_and_the_estimates_baseline():
    circuit = GHZ_STATE + stim.Circuit("M 0 1 2 3 4 5")
    noise = Noise(depolarizing=2e-3, readout=1e-2)
    protection = protect(circuit, noise, checks=1, seed=1, strategy="plain", output_parities=True)
    assert protection.circuit.num_detectors == len(protection.checks) + 5
    # Every detector is deterministic (the outcomes themselves are random: stim needs them gone).
    detectors_only = stim.Circuit()
    for instruction in protection.noisy_circuit().flattened():
        if instruction.name != "OBSERVABLE_INCLUDE":
            detectors_only.append(instruction)
    detectors_only.detector_error_model()
    estimate = protection.estimate(200_000, seed=4)
    assert estimate.parities_only is not None
    # Parities alone catch most logical errors of a GHZ state, at some post-selection cost.
    assert estimate.parities_only.logical_error_rate < estimate.unprotected.logical_error_rate / 5
    assert estimate.parities_only.post_selection_rate < 0.97
    # Our sampler counts the parities' detectors as stim does.
    ours, theirs = estimate.ours_protected, estimate.protected
    assert abs(ours.post_selection_rate - theirs.post_selection_rate) < 5 * math.hypot(
        ours.post_selection_error, theirs.post_selection_error)
    assert "stim, parities only" in str(estimate)
    without = protect(circuit, noise, checks=1, seed=1, strategy="plain")
    assert without.circuit.num_detectors == 1
    assert without.estimate(1_000, seed=1).parities_only is not None
    assert protect(GHZ_STATE, noise, checks=0, strategy="plain").estimate(1_000, seed=1).parities_only is None
    with pytest.raises(ValueError, match="output_parities needs measured qubits"):
        protect(GHZ_STATE, noise, checks=1, output_parities=True)


@pytest.mark.parametrize("nqubits, budget", [(6, 4), (40, 4), (41, 5), (60, 6)])
def test_the_default_budget_grows_with_the_circuit(nqubits, budget):
    circuit = stim.Circuit(f"H 0\nCX {' '.join(f'0 {q}' for q in range(1, nqubits))}")
    protection = protect(circuit, Noise(depolarizing=1e-3), seed=1, strategy="plain")
    assert str(protection).startswith(f"{len(protection.checks)} of at most {budget} (auto) checks")
    assert len(protection.checks) <= budget
    assert len(protection.checks) == budget or protection.stop_reason


def test_starts_are_reproducible_and_checked():
    rng = random.Random(5)
    circuit = random_clifford(rng, 6, 30, measured=range(6))
    noise = Noise(depolarizing=5e-3, readout=1e-2)
    first = protect(circuit, noise, checks=2, seed=9, starts=2)
    again = protect(circuit, noise, checks=2, seed=9, starts=2)
    assert first.circuit == again.circuit
    single = protect(circuit, noise, checks=2, seed=9, starts=1)
    candidates = [single.circuit, protect(circuit, noise, checks=2, seed=checkpicker._seeds.derived_seeds(9, 1)[0],
                                          starts=1).circuit]
    assert first.circuit in candidates
    for bad in (0, -1, 1.5, True):
        with pytest.raises(ValueError, match="starts must be"):
            protect(circuit, noise, checks=1, starts=bad)


def test_nearby_seeds_derive_unrelated_seeds():
    """protect(seed=s) and protect(seed=s + 1) must not walk the same decoder seeds shifted by one
    round, or seeds compared side by side are not independent draws."""
    for seed in (0, 1, 2026, 2**64 - 1):
        these = set(checkpicker._seeds.derived_seeds(seed, 50))
        assert len(these) == 50
        assert not these & set(checkpicker._seeds.derived_seeds((seed + 1) % 2**64, 50))
        assert seed not in these
