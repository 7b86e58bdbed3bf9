"""Pauli check extrapolation: the fit recovers the model it assumes, the line goes through two points,
bad input is refused in one line, and on a noisy GHZ circuit sampled by stim the extrapolated value
comes closer to the noiseless one than the unprotected circuit's."""

import math

import numpy as np
import pytest
import stim

from checkpicker import Noise, protect
from checkpicker.protection._extrapolation import extrapolated


def model(k, a, b, c):
    return a + b * np.exp(-c * np.asarray(k, dtype=float))


@pytest.mark.parametrize("a, b, c", [(0.95, -0.3, 0.6), (0.5, 0.2, 1.5), (-0.8, 0.4, 0.25)])
@pytest.mark.parametrize("seed", [1, 2])
def test_noisy_samples_of_the_model_give_back_its_limit_within_the_error(a, b, c, seed):
    ks = np.arange(7)
    sigma = 0.005
    values = model(ks, a, b, c) + np.random.default_rng(seed).normal(0, sigma, len(ks))
    fit = extrapolated({int(k): (float(v), sigma) for k, v in zip(ks, values, strict=True)})
    assert fit.model == "exponential" and math.isinf(fit.to)
    assert 0 < fit.error < 10 * sigma
    assert abs(fit.value - a) < 3 * fit.error
    assert abs(fit.parameters["A"] - a) < 3 * fit.error


def test_exact_values_of_the_model_give_back_every_parameter_and_any_point():
    a, b, c = 0.9, -0.4, 0.7
    data = {k: float(model(k, a, b, c)) for k in (0, 1, 2, 4)}
    fit = extrapolated(data)
    assert fit.parameters == pytest.approx({"A": a, "B": b, "c": c}, abs=1e-6)
    at_three = extrapolated(data, to=3)
    assert at_three.value == pytest.approx(float(model(3, a, b, c)), abs=1e-6) and at_three.to == 3


def test_two_points_give_the_line_through_them_and_its_propagated_error():
    (k1, y1, s1), (k2, y2, s2) = (0, 0.70, 0.01), (2, 0.80, 0.02)
    fit = extrapolated({k1: (y1, s1), k2: (y2, s2)}, to=5)
    assert fit.model == "linear"
    assert fit.parameters == pytest.approx({"intercept": 0.70, "slope": 0.05})
    assert fit.value == pytest.approx(0.95)
    # The line through two points at t: y1 (k2 - t)/(k2 - k1) + y2 (t - k1)/(k2 - k1).
    expected = math.hypot(s1 * (k2 - 5) / (k2 - k1), s2 * (5 - k1) / (k2 - k1))
    assert fit.error == pytest.approx(expected, rel=1e-6)


@pytest.mark.parametrize("data, options, message", [
    ({}, {}, r"two or more numbers of checks, got 0"),
    ({0: 0.9}, {}, r"two or more numbers of checks, got 1"),
    ({-1: 0.9, 1: 0.95}, {}, r"whole numbers >= 0, got -1"),
    ({0: 0.9, 1.5: 0.95}, {}, r"whole numbers >= 0, got 1\.5"),
    ({0: 0.9, True: 0.95}, {}, r"whole numbers >= 0, got True"),
    ({0: 0.9, 1: math.nan}, {"to": 2}, r"the value at 1 checks must be a finite number, got nan"),
    ({0: (0.9, 0.0), 1: (0.95, 0.01)}, {"to": 2}, r"standard error at 0 checks must be a finite number > 0"),
    ({0: (0.9, 0.01), 1: 0.95}, {"to": 2}, r"every value or with none"),
    ({0: 0.9, 1: 0.95}, {}, r"a line has no limit"),
    ({0: 0.9, 1: 0.95}, {"model": "exponential"}, r"needs three or more points, got 2"),
    ({0: 0.9, 1: 0.95, 2: 0.97}, {"to": -1}, r"to must be a finite number of checks >= 0, got -1"),
    ({0: 0.9, 1: 0.95, 2: 0.97}, {"model": "cubic"}, r"model must be one of"),
])
def test_bad_input_is_one_line_value_error(data, options, message):
    with pytest.raises(ValueError, match=message) as raised:
        extrapolated(data, **options)
    assert "\n" not in str(raised.value)


GHZ = stim.Circuit("H 0\nCX 0 1 1 2 2 3 3 4 4 5\nM 0 1 2 3 4 5")
SHOTS = 200_000


@pytest.fixture(scope="module")
def ghz_protection():
    protection = protect(GHZ, Noise(depolarizing=2e-2), checks=4, seed=1)
    assert len(protection.checks) == 4
    return protection


def stim_parity(protection, checks, qubits, seed):
    """stim's mean of the Z parity of `qubits` over the shots that no check flags, and its error."""
    noisy = protection.noisy_circuit(checks)
    record = noisy.compile_sampler(seed=seed).sample(SHOTS)
    detections, _ = noisy.compile_m2d_converter().convert(measurements=record, separate_observables=True)
    kept = record[~detections.any(axis=1)]
    columns = [protection.measured_qubits.index(qubit) for qubit in qubits]
    parity = 1 - 2 * (kept[:, columns].sum(axis=1) % 2)
    return float(parity.mean()), float(parity.std(ddof=1) / math.sqrt(len(parity))), record


def test_extrapolation_of_a_noisy_ghz_parity_comes_closer_to_the_noiseless_value(ghz_protection):
    """Z0 Z5 is +1 on the GHZ state; each check catches some of the errors that flip it."""
    sampled = {k: stim_parity(ghz_protection, k, (0, 5), seed=k) for k in range(5)}
    fit = ghz_protection.extrapolate({k: (mean, error) for k, (mean, error, _) in sampled.items()})
    unprotected = sampled[0][0]
    assert unprotected < 0.95
    assert abs(fit.value - 1) < abs(unprotected - 1)
    # The same from the post-selected records, the observable taken by the protection itself.
    kept = {k: ghz_protection.postselect(record, checks=k) for k, (_, _, record) in sampled.items()}
    from_records = ghz_protection.extrapolate(kept, observable=[0, 5])
    assert from_records.value == pytest.approx(fit.value, rel=1e-6)
    assert from_records.error == pytest.approx(fit.error, rel=1e-4)


@pytest.mark.parametrize("results, options, error, message", [
    ({0: 0.9, 5: 0.95}, {"to": 5}, ValueError, r"5 checks, but this protection has 4"),
    ("0.9", {}, TypeError, r"must map numbers of checks"),
])
def test_protection_refuses_numbers_of_checks_it_has_not(ghz_protection, results, options, error, message):
    with pytest.raises(error, match=message):
        ghz_protection.extrapolate(results, **options)


def test_post_selected_results_need_an_observable(ghz_protection):
    record = ghz_protection.noisy_circuit(0).compile_sampler(seed=1).sample(100)
    kept = {k: ghz_protection.postselect(record, checks=0) for k in (0, 1)}
    with pytest.raises(ValueError, match="give the observable"):
        ghz_protection.extrapolate(kept, to=2)


@pytest.mark.parametrize("observable, mean, error", [
    ([0, 1], -0.5, 0.5),                       # -1, -1, -1, +1
    ([0], -1.0, 0.0),
    (lambda outcome: outcome.count("1"), 1.25, 0.25),   # 1, 1, 1, 2
])
def test_expectation_over_kept_shots_by_hand(observable, mean, error):
    from checkpicker import PostSelected

    kept = PostSelected({"01": 3, "11": 1}, shots=10, kept=4)
    assert kept.expectation(observable) == pytest.approx((mean, error))


@pytest.mark.parametrize("observable", [[2], [-1], "01", [0.5]])
def test_expectation_refuses_positions_outside_the_measured_bits(observable):
    from checkpicker import PostSelected

    with pytest.raises(ValueError, match=r"positions of measured bits in \[0, 2\)"):
        PostSelected({"01": 3}, shots=3, kept=3).expectation(observable)
