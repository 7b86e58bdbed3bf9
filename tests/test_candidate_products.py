"""The package's candidate checks and products of them, as the search strategies use them: every
committed product must measure deterministically (stim refuses a detector error model otherwise)."""

import itertools

import pytest
import stim_oracle as oracle
from _internal_r import CheckPicker, NoiseModel, PyMetric

from checkpicker import _core

GHZ = [("H", [0])] + [("CNOT", [q, q + 1]) for q in range(5)]
ANCILLA = 6


def ghz_picker():
    picker = CheckPicker(GHZ, ANCILLA + 1, list(range(ANCILLA)), None, None, None)
    picker.set_support([wire for q in range(ANCILLA) for wire in picker.get_wires(q)], b"\x01\x02\x03", seed=4)
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(1e-3)], PyMetric.gamma(), ANCILLA)
    return picker


def assert_deterministic(committed):
    """The committed circuit, noiseless, with the check as a detector:
    stim builds its detector error model only if the detector is deterministic."""
    (vzs,) = committed.get_virtual_zs()
    circuit = oracle.noisy_circuit(committed.get_circuit(), ANCILLA + 1, [], [(ANCILLA, vzs)])
    circuit.detector_error_model()


def test_a_candidate_alone_commits_as_the_decoder_proposed_it():
    picker = ghz_picker()
    candidates = _core.candidate_checks(picker)
    assert candidates
    for committed, energy, check in candidates:
        again, again_energy = _core.commit_product(picker, [check])
        assert again.get_circuit() == committed.get_circuit()
        assert again.get_virtual_zs() == committed.get_virtual_zs()
        assert again_energy == energy
        assert_deterministic(committed)


def test_products_of_candidates_are_checks_whose_virtual_zs_add_up():
    picker = ghz_picker()
    candidates = _core.candidate_checks(picker)
    pairs = list(itertools.combinations(candidates, 2))
    assert pairs
    for (first, _, a), (second, _, b) in pairs:
        product, _ = _core.commit_product(picker, [a, b])
        assert_deterministic(product)
        (vzs,), (vzs_a,), (vzs_b,) = (p.get_virtual_zs() for p in (product, first, second))
        # The ancilla's own Z is in every check's parity; the data qubits' Zs multiply.
        assert set(vzs) - {ANCILLA} == (set(vzs_a) ^ set(vzs_b)) - {ANCILLA}
        # The same check either way round; its gadget may measure the letters in another order, which
        # moves the gadget's own noise, so the energies may differ.
        swapped, _ = _core.commit_product(picker, [b, a])
        assert swapped.get_virtual_zs() == product.get_virtual_zs()


@pytest.mark.parametrize("checks", [
    [[((99, 0), 3)]],   # past the last gate
    [[((1, 2), 3)]],    # a two-qubit gate has two positions
    [[((0, 1), 3)]],    # a one-qubit gate has one
    [[((-1, 7), 3)]],   # no such qubit
    [[((-1, 0), 0)]],   # the identity is no letter
    [[((-1, 0), 4)]],
])
def test_entries_off_the_circuit_are_refused(checks):
    with pytest.raises(ValueError, match="wires of the picker's circuit"):
        _core.commit_product(ghz_picker(), checks)


def test_a_product_needs_the_evaluation_data():
    picker = CheckPicker(GHZ, ANCILLA + 1, list(range(ANCILLA)), None, None, None)
    with pytest.raises(Exception, match="evaluation data"):
        _core.commit_product(picker, [[((-1, 1), 3)]])
