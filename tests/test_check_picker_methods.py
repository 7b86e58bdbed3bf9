"""The CheckPicker methods at the Python boundary: signatures, docstrings, argument forms, the
order of their failures and the borrow flag."""

import inspect

import numpy as np
import pytest
from _internal_r import CheckPicker, NoiseModel, PyMetric

CIRCUIT = [("H", [0]), ("CNOT", [0, 1]), ("CNOT", [1, 2]), ("S", [2]), ("CZ", [0, 2])]
LETTERS = [1, 2, 3]


def picker(measured=(0, 1, 2)):
    return CheckPicker(CIRCUIT, 5, list(measured), None, None, None)


def support(p):
    return [wire for q in range(3) for wire in p.get_wires(q)]


def ready(seed=3, metric=None):
    p = picker()
    p.set_support(support(p), LETTERS, seed)
    p.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], metric or PyMetric.balanced_gamma(), 3)
    return p


DOCSTRINGS = {
    "copy": ("($self)", "Makes a copy of the CheckPicker"),
    "evaluate": ("($self, vec)", "Evaluates some check via the F_2^n => G morphism"),
    "get_wires": ("($self, qbit_index)", "Returns the set of wires corresponding to a global qbit index"),
    "get_circuit": ("($self)", "Returns a python compatible description of the current circuit"),
    "set_support": (
        "($self, wires, paulis, seed=None)",
        "Sets the target set of wires to use as support for the check.\n\n`seed` is forwarded to the underlying "
        "`CheckDecoder` to control the\nmiddle-wire choice in `find_checks`. Pass `None` for OS-seeded randomness\n"
        "(the default behavior); pass `Some(s)` for a reproducible decoder anchor.",
    ),
    "get_dimension": ("($self)", "Computes the dimension of the underlying check group"),
    "get_virtual_zs": ("($self)", "Returns the virtual CZs stored for each of the currentl checks"),
    "commit_check_bv": ("($self, vec)", "Commits a check specified by its coordinates"),
    "find_good_checks": ("($self)", "Generates a few checks and their costs and commmits the best one."),
    "get_current_energy": ("($self)", "Returns the current energy (as given by the chosen Metric)"),
    "set_evaluation_data": (
        "($self, noise_models, metric, ancilla)",
        "Sets all the data required to evaluate check's performances\n- Noise models: a list of noise models\n"
        "- Metric: the metric used to evaluate the performance of the check\n- Ancilla: the ancilla qubit that will "
        "implement the check",
    ),
    "get_uncovered_paulis": ("($self)", "Returns all the uncovered single qubit Paulis in the circuit."),
}


@pytest.mark.parametrize("name", sorted(DOCSTRINGS))
def test_docstrings_and_signatures(name):
    signature, text = DOCSTRINGS[name]
    method = getattr(CheckPicker, name)
    assert method.__text_signature__ == signature
    assert method.__doc__ == text
    inspect.signature(method)


def test_set_support_accepts_every_form_of_letters_and_the_default_seed():
    dimensions, candidates = set(), set()
    for letters in (LETTERS, bytes(LETTERS), bytearray(LETTERS), tuple(LETTERS), range(1, 4)):
        for call in (lambda p: p.set_support(support(p), letters, 11),
                     lambda p: p.set_support(support(p), letters, seed=11)):
            p = picker()
            p.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.balanced_gamma(), 3)
            call(p)
            dimensions.add(p.get_dimension())
            found = p.find_good_checks()
            candidates.add(repr(found[0].get_circuit()))
    assert len(dimensions) == 1 and len(candidates) == 1
    p = picker()
    p.set_support(support(p), LETTERS)
    p.set_support(support(p), LETTERS, None)


@pytest.mark.parametrize(
    "wires, paulis, seed, exception, argument",
    [
        ([[-1, 0]], [1], None, TypeError, "wires"),
        ([(-1, 0, 1)], [1], None, ValueError, "wires"),
        ([(2**31, 0)], [1], None, OverflowError, "wires"),
        ([(-1, -1)], [1], None, OverflowError, "wires"),
        ((-1, 0), [1], None, TypeError, "wires"),
        ([(-1, 0)], "XZ", None, TypeError, "paulis"),
        ([(-1, 0)], [256], None, OverflowError, "paulis"),
        ([(-1, 0)], [1], -1, OverflowError, "seed"),
        ([(-1, 0)], [1], 2**64, OverflowError, "seed"),
        ([(-1, 0)], [1], 1.0, TypeError, "seed"),
    ],
)
def test_set_support_argument_errors(wires, paulis, seed, exception, argument):
    with pytest.raises(exception) as caught:
        picker().set_support(wires, paulis, seed)
    assert f"argument '{argument}'" in caught.value.__notes__


def test_coordinates_must_be_booleans():
    p = ready()
    with pytest.raises(TypeError) as caught:
        p.evaluate([1, 0])
    assert caught.value.__notes__ == ["argument 'vec'"]
    with pytest.raises(TypeError):
        p.commit_check_bv("10")
    assert p.evaluate([True, False]) == p.evaluate((np.True_, np.False_))
    assert p.evaluate([]) == p.evaluate([False] * p.get_dimension())


def test_missing_components_stop_in_the_documented_order(fatal_error):
    fresh = picker()
    for call in (fresh.get_dimension, lambda: fresh.evaluate([]), fresh.find_good_checks):
        with pytest.raises(fatal_error, match="^Please first set the check's support$"):
            call()
    with pytest.raises(fatal_error, match="absent"):
        fresh.commit_check_bv([])
    with pytest.raises(fatal_error, match="absent"):
        fresh.get_current_energy()
    fresh.set_support(support(fresh), LETTERS, 1)
    with pytest.raises(fatal_error, match="absent"):
        fresh.evaluate([])
    with pytest.raises(fatal_error, match="absent"):
        fresh.find_good_checks()


def test_a_wire_past_the_circuit_is_reported_when_the_support_is_built(fatal_error):
    with pytest.raises(fatal_error, match="out of range"):
        picker().set_support([(-1, 0), (99, 0)], LETTERS)


def test_setters_replace_their_own_components_only():
    p = ready()
    dimension, energy = p.get_dimension(), p.get_current_energy()
    p.set_support([(-1, 0), (1, 0)], [3], 2)
    assert p.get_dimension() != dimension
    assert p.get_current_energy() == energy
    p.set_evaluation_data([NoiseModel.uniform_depolarizing(0.02)], PyMetric.balanced_gamma(), 3)
    assert p.get_dimension() == 1


def test_copy_keeps_support_and_evaluation_data():
    p = ready()
    clone = p.copy()
    assert clone.get_dimension() == p.get_dimension()
    assert clone.get_current_energy() == p.get_current_energy()
    vec = [True] + [False] * (p.get_dimension() - 1)
    assert clone.evaluate(vec) == p.evaluate(vec)


def test_committing_leaves_the_picker_unchanged_and_starts_a_bare_one(fatal_error):
    p = ready()
    before = p.get_circuit()
    vec = [True] + [False] * (p.get_dimension() - 1)
    first, second = p.commit_check_bv(vec), p.commit_check_bv(vec)
    assert first.get_circuit() == second.get_circuit() != before
    assert p.get_circuit() == before
    assert len(first.get_virtual_zs()) == 1
    for call in (first.get_dimension, first.find_good_checks, lambda: first.evaluate([])):
        with pytest.raises(fatal_error, match="^Please first set the check's support$"):
            call()


def test_the_trivial_check_wraps_the_circuit_in_two_hadamards():
    p = ready()
    committed = p.commit_check_bv([])
    assert committed.get_circuit() == [("H", [3])] + p.get_circuit() + [("H", [3])]
    assert committed.get_virtual_zs() == [[]]


def test_set_evaluation_data_checks_its_arguments():
    p = picker()
    with pytest.raises(TypeError) as caught:
        p.set_evaluation_data([PyMetric.gamma()], PyMetric.gamma(), 3)
    assert caught.value.__notes__ == ["argument 'noise_models'"]
    with pytest.raises(TypeError) as caught:
        p.set_evaluation_data([], NoiseModel.readout(0.1), 3)
    assert caught.value.__notes__ == ["argument 'metric'"]
    with pytest.raises(TypeError):
        p.set_evaluation_data(NoiseModel.readout(0.1), PyMetric.gamma(), 3)


def test_the_same_noise_model_twice_gives_two_copies():
    # Two readout models on a fresh picker double the rate of every undetected flip.
    once, twice = picker(), picker()
    model = NoiseModel.readout(0.01)
    once.set_evaluation_data([model], PyMetric.gamma(), 3)
    twice.set_evaluation_data([model, model], PyMetric.gamma(), 3)
    assert twice.get_current_energy() == pytest.approx(once.get_current_energy() ** 2)


class ReentrantWires:
    """A sequence whose iteration calls back into the picker being changed."""

    def __init__(self, target):
        self.target = target

    def __len__(self):
        return 1

    def __getitem__(self, index):
        if index > 0:
            raise IndexError
        self.target.get_circuit()
        return (-1, 0)


def test_a_call_during_an_exclusive_one_is_refused_and_the_picker_stays_usable():
    p = picker()
    with pytest.raises(RuntimeError) as caught:
        p.set_support(ReentrantWires(p), LETTERS)
    assert caught.value.__notes__ == ["argument 'wires'"]
    p.set_support(support(p), LETTERS, 1)
    assert p.get_dimension() > 0
