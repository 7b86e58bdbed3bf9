"""The search ranks gamma by its logarithm, so candidates stay ordered where gamma overflows."""

import math
import random

import pytest
from _internal_r import CheckPicker, NoiseModel, PyMetric

QUBITS = 5


def searched(probability, circuit, seed):
    """find_good_checks on the wires of qubits 0 and 1, all qubits measured, gamma of depolarizing noise."""
    picker = CheckPicker(circuit, QUBITS + 1, list(range(QUBITS)), None, None, None)
    picker.set_support([wire for q in (0, 1) for wire in picker.get_wires(q)], [1, 2, 3], seed)
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(probability)], PyMetric.gamma(), QUBITS)
    return picker, picker.find_good_checks()


@pytest.mark.parametrize("seed", [0, 3])
def test_the_better_candidate_wins_where_every_gamma_is_infinite(seed):
    """Depolarizing noise gives every error generator the same rate r, so log gamma = 2 r N, N the
    number of undetected errors that flip a logical: candidates rank alike at any strength. Weak
    noise ranks them with finite gammas; noise-free, every gamma is 1 and the decoder's first
    candidate stays. Under complete depolarization (p = 0.75) on 1200 gates every gamma overflows,
    and the weak-noise winner, which is not the first candidate, must still win."""
    rng = random.Random(5)
    circuit = [(rng.choice(["CNOT", "CZ"]), rng.sample(range(QUBITS), 2)) for _ in range(1200)]
    _, (first, _) = searched(0.0, circuit, seed)
    _, (best, best_energy) = searched(0.001, circuit, seed)
    assert best.get_circuit() != first.get_circuit()
    assert math.isfinite(best_energy)

    picker, found = searched(0.75, circuit, seed)
    assert picker.get_current_energy() == math.inf
    assert found is not None
    committed, energy = found
    assert energy == math.inf
    assert committed.get_circuit() == best.get_circuit()
    assert committed.get_virtual_zs() == best.get_virtual_zs()
