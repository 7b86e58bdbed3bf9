"""Search strategies and checks="auto": what each commits, checked against the engine and stim."""

import dataclasses
import itertools
import math

import pytest
import stim
from _internal_r import CheckPicker

from checkpicker import Noise, Rates, protect
from checkpicker.protection._sampling import sample
from checkpicker.search import plain, worth
from checkpicker.search._supports import end_wires, qubit_blocks, time_windows

GHZ = stim.Circuit("H 0\n" + "".join(f"CX {q} {q + 1}\n" for q in range(7)) + "M " + " ".join(map(str, range(8))))
NOISE = Noise(depolarizing=2e-3, readout=1e-2)


@pytest.mark.parametrize("before, after, price, expected", [
    # Discarding a tenth of the shots at random removes a tenth of the logical errors: worth 0 at price 1.
    ((1.0, 0.1), (0.9, 0.1), 1.0, 0.0),
    # ... and less than nothing at a higher price.
    ((1.0, 0.1), (0.9, 0.1), 2.0, -0.01),
    # A check that discards nothing and halves the rate is worth the errors it removes.
    ((0.8, 0.1), (0.8, 0.05), 2.0, 0.04),
    # Catching every logical error by discarding exactly those shots: worth all of them less their price.
    ((1.0, 0.1), (0.9, 0.0), 1.0, 0.09),
])
def test_worth(before, after, price, expected):
    def counts(post_selection, logical_error_rate, shots=1000):
        accepted = round(post_selection * shots)
        return Rates(shots, accepted, round(logical_error_rate * accepted))

    assert worth(counts(*before), counts(*after), price) == pytest.approx(expected)


def test_supports_of_the_rerank_strategy_are_parts_of_the_whole():
    picker = CheckPicker([(name, list(qubits)) for name, qubits in
                          [("H", (0,)), *(("CNOT", (q, q + 1)) for q in range(7))]], 9, list(range(8)), None, None,
                         None)
    wires = [wire for q in range(8) for wire in picker.get_wires(q)]
    windows = time_windows(wires, 3)
    assert len(windows) == 3 and all(set(w) < set(wires) for w in windows)
    assert set().union(*map(set, windows)) == set(wires)  # the windows cover the support
    blocks = qubit_blocks(picker, range(8), 3)
    assert len(blocks) == 3 and set().union(*map(set, blocks)) == set(wires)
    first, last, both = end_wires(picker, range(8), wires)
    assert first == [picker.get_wires(q)[0] for q in range(8)]
    assert last == [picker.get_wires(q)[-1] for q in range(8)]
    assert both == first + last
    # The ends of a smaller support are its own; a qubit with one wire in it has no last one apart.
    assert end_wires(picker, [3], [(3, 1), (4, 0)]) == [[(3, 1)], [(4, 0)], [(3, 1), (4, 0)]]
    assert end_wires(picker, [0, 3], [(1, 0)]) == [[(1, 0)]]
    assert end_wires(picker, [5], [(1, 0)]) == []


def test_plain_is_the_engines_own_pick():
    protection = protect(GHZ, NOISE, checks=1, seed=5, strategy="plain")
    picker = CheckPicker([("H", [0])] + [("CNOT", [q, q + 1]) for q in range(7)], 9, list(range(8)), None, None, None)
    picker.set_support([wire for q in range(8) for wire in picker.get_wires(q)], b"\x01\x02\x03",
                       seed=protection_seed(5))
    picker.set_evaluation_data(protection.noise_models, __import__("_internal_r").PyMetric.gamma(), 8)
    committed, energy = picker.find_good_checks()
    assert protection.gates == committed.get_circuit()
    assert protection.checks[0].energy == energy


def protection_seed(seed):
    from checkpicker._seeds import derived_seeds

    return derived_seeds(seed, 1)[0]


def test_rerank_beats_plain_on_a_ghz_circuit_as_stim_measures_it():
    plain = protect(GHZ, NOISE, checks=3, seed=2, strategy="plain")
    rerank = protect(GHZ, NOISE, checks=3, seed=2, strategy="rerank")
    plain_rates, rerank_rates = (sample(p.noisy_circuit(), 200_000, seed=1) for p in (plain, rerank))
    gap = plain_rates.logical_error_rate - rerank_rates.logical_error_rate
    assert gap > 3 * math.hypot(plain_rates.logical_error_error, rerank_rates.logical_error_error)


def test_each_round_is_given_the_circuit_plain_reaches_after_it():
    seen = []

    def strategy(picker, round_):
        seen.append(round_.reference.picker.get_circuit())
        # Another way than plain's, so the reference must be walked on its own.
        return plain(picker, dataclasses.replace(round_, seed=round_.seed + 1))

    protect(GHZ, NOISE, checks=3, seed=4, strategy=strategy)
    assert seen == [protect(GHZ, NOISE, checks=k, seed=4, strategy="plain").gates for k in (1, 2, 3)]


STEANE = stim.Circuit("H 0 1 3\nCX 0 2 3 5 1 6\nCX 0 4 3 6 1 5\nCX 0 6 3 4 1 2\nM 0 1 2 3 4 5 6")
MIRROR = stim.Circuit("H 0 2\nCX 0 1 2 3\nS 1\nCZ 1 2\nSQRT_X 3\nCX 3 0\n"
                      "CX 3 0\nSQRT_X_DAG 3\nCZ 1 2\nS_DAG 1\nCX 0 1 2 3\nH 0 2\nM 0 1 2 3")


@pytest.mark.parametrize("circuit", [GHZ, STEANE, MIRROR], ids=["ghz", "steane", "mirror"])
def test_rerank_is_no_worse_than_plain_as_stim_measures_it(circuit):
    plain_rates, rerank_rates = (sample(protect(circuit, NOISE, checks=3, seed=6, strategy=name).noisy_circuit(),
                                        200_000, seed=2) for name in ("plain", "rerank"))
    error = math.hypot(plain_rates.logical_error_error, rerank_rates.logical_error_error)
    assert rerank_rates.logical_error_rate <= plain_rates.logical_error_rate + 3 * error


def test_auto_adds_checks_only_while_they_are_worth_their_shots():
    protection = protect(GHZ, NOISE, checks="auto", max_checks=6, seed=3)
    assert 1 <= len(protection.checks) <= 6
    rates = [sample(protection.noisy_circuit(k), 100_000, seed=k) for k in range(len(protection.checks) + 1)]
    for before, after in itertools.pairwise(rates):
        assert after.logical_error_rate < before.logical_error_rate
    if len(protection.checks) < 6:
        assert "not worth its shots" in protection.stop_reason


def test_auto_adds_nothing_where_checks_only_add_noise():
    protection = protect(stim.Circuit("H 0\nCX 0 1\nM 0 1"), Noise(depolarizing=1e-2), checks="auto", seed=1)
    assert protection.checks == ()
    assert protection.stop_reason
