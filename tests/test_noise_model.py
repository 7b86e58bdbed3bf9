"""Building NoiseModel values from Python: the five static constructors and what they refuse."""

import collections
import inspect
import math

import numpy as np
import pytest
from _internal_r import NoiseModel


class FloatLike:
    def __float__(self):
        return 0.25


class Pair(tuple):
    pass


@pytest.mark.parametrize(
    "build",
    [
        lambda: NoiseModel.uniform_depolarizing(0.4),
        lambda: NoiseModel.uniform_depolarizing(proba=1),
        lambda: NoiseModel.uniform_depolarizing(np.float32(0.1)),
        lambda: NoiseModel.uniform_depolarizing(FloatLike()),
        lambda: NoiseModel.uniform_depolarizing(math.nan),
        lambda: NoiseModel.uniform_depolarizing(-math.inf),
        lambda: NoiseModel.gate_wise({}),
        lambda: NoiseModel.gate_wise(gate_models={(0, 1): [((1, 3), 0.01)], (1, 0): []}),
        lambda: NoiseModel.gate_wise({(0, 1): [((1, 0), 0.01), ((1, 0), 0.02)]}),
        lambda: NoiseModel.gate_wise({(0, 1): (((7, 0), 1), ((255, 255), -0.5))}),
        lambda: NoiseModel.gate_wise({(np.uint64(2**64 - 1), True): [((np.uint8(3), 0), np.float64(0.1))]}),
        lambda: NoiseModel.gate_wise({Pair((0, 1)): [(Pair((1, 1)), FloatLike())]}),
        lambda: NoiseModel.gate_wise(collections.OrderedDict({(0, 1): range(0)})),
        lambda: NoiseModel.gate_wise(collections.defaultdict(list, {(0, 1): [((2, 2), 0.0)]})),
        lambda: NoiseModel.layered({}),
        lambda: NoiseModel.layered({((0, 1), (2, 3)): [("XZII", 0.01), ("IIYY", 0.02)]}),
        lambda: NoiseModel.layered(layer_models={((1, 0), (1, 0)): (("xyz?é", 1),), (): []}),
        lambda: NoiseModel.layered({(Pair((0, 1)),): [("", math.inf)]}),
        lambda: NoiseModel.readout(0.01),
        lambda: NoiseModel.readout(error_rate=0.7),
        lambda: NoiseModel.idling(500),
        lambda: NoiseModel.idling(decay_rate=-1.5),
    ],
)
def test_constructors_accept_their_documented_forms(build):
    model = build()
    assert type(model) is NoiseModel
    assert build() is not model


class MutatingIndex:
    """Empties the dict under conversion when it is read, which must not disturb the conversion."""

    def __init__(self, victim):
        self.victim = victim

    def __index__(self):
        self.victim.clear()
        return 0


def test_gate_models_are_read_from_a_snapshot_of_the_dict():
    models = {}
    models[(MutatingIndex(models), 1)] = [((1, 0), 0.01)]
    models[(2, 3)] = [((3, 3), 0.02)]
    assert type(NoiseModel.gate_wise(models)) is NoiseModel
    assert models == {}


GW, LA = NoiseModel.gate_wise, NoiseModel.layered


@pytest.mark.parametrize(
    "method, value, exception",
    [
        # Not a dict.
        (GW, [((0, 1), [])], TypeError),
        (GW, None, TypeError),
        (LA, [((0, 1),)], TypeError),
        # A key or item that is not a tuple.
        (GW, {0: []}, TypeError),
        (GW, {(0, 1): [[(1, 3), 0.01]]}, TypeError),
        (GW, {(0, 1): [([1, 3], 0.01)]}, TypeError),
        (LA, {(0, 1): []}, TypeError),
        (LA, {((0, 1),): [["XZ", 0.01]]}, TypeError),
        # A tuple of the wrong length.
        (GW, {(0, 1, 2): []}, ValueError),
        (GW, {(0,): []}, ValueError),
        (GW, {(0, 1): [((1,), 0.01)]}, ValueError),
        (GW, {(0, 1): [((1, 3), 0.01, 0.02)]}, ValueError),
        (LA, {((0, 1, 2),): []}, ValueError),
        (LA, {((0, 1),): [("XZ",)]}, ValueError),
        # A str where a sequence is expected.
        (GW, {(0, 1): "XZ"}, TypeError),
        (LA, {"ab": []}, TypeError),
        (LA, {((0, 1),): "XZ"}, TypeError),
        # Not a sequence at all.
        (GW, {(0, 1): 5}, TypeError),
        (LA, {((0, 1),): {("XZ", 0.1)}}, TypeError),
        # Integers that are negative, too large for their width, or not integers.
        (GW, {(-1, 0): []}, OverflowError),
        (GW, {(0, 2**64): []}, OverflowError),
        (GW, {(0, 1): [((1, 300), 0.01)]}, OverflowError),
        (GW, {(0, 1): [((-1, 0), 0.01)]}, OverflowError),
        (GW, {(0.0, 1): []}, TypeError),
        (LA, {((0, -1),): []}, OverflowError),
        (LA, {((2**64, 0),): []}, OverflowError),
        # A rate or text of the wrong kind.
        (GW, {(0, 1): [((1, 3), "0.01")]}, TypeError),
        (GW, {(0, 1): [((1, 3), None)]}, TypeError),
        (LA, {((0, 1),): [("XZ", "0.01")]}, TypeError),
        (LA, {((0, 1),): [(b"XZ", 0.01)]}, TypeError),
        (NoiseModel.uniform_depolarizing, "0.1", TypeError),
        (NoiseModel.uniform_depolarizing, None, TypeError),
        (NoiseModel.readout, [0.1], TypeError),
        (NoiseModel.idling, 1j, TypeError),
    ],
)
def test_shape_errors_raise_the_standard_exception_naming_the_argument(method, value, exception):
    argument = next(iter(inspect.signature(method).parameters))
    with pytest.raises(exception) as caught:
        method(value)
    assert caught.value.__notes__ == [f"argument '{argument}'"]


@pytest.mark.parametrize(
    "call",
    [
        lambda: NoiseModel.readout(),
        lambda: NoiseModel.readout(0.1, 0.2),
        lambda: NoiseModel.idling(rate=1.0),
        lambda: NoiseModel.gate_wise({}, gate_models={}),
        lambda: NoiseModel(),
        lambda: type("Sub", (NoiseModel,), {}),
    ],
)
def test_wrong_calls_and_direct_construction_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    "name, signature, lines",
    [
        (
            "uniform_depolarizing",
            "(proba)",
            [
                "Adds a single-qubit depolarizing channel after each 2-qubit gate in the circuit.",
                "The depolarizing probability is specified by the parameter `proba`.",
                "The corresponding error probability of each individual Pauli error (X, Y, or Z) is `proba / 3`.",
            ],
        ),
        (
            "gate_wise",
            "(gate_models)",
            [
                "Adds a custom channel after each 2-qubit gate in the circuit.",
                "Channels are specified by a mapping from (qbit1, qbit2) tuples to lists of (pauli_pair, rate) tuples.",
                "Edges absent from the mapping fall back to a median-per-Pauli-pair channel inferred from the "
                "supplied edges.",
            ],
        ),
        (
            "layered",
            "(layer_models)",
            [
                "Adds a layer of noise generators in front of each entangling layer in the circuit.",
                "Layers are specified by a mapping from lists of (qbit1, qbit2) tuples to lists of (pauli_list, rate) "
                "tuples.",
                "Any 2-qubit edge not covered by a supplied layer is treated as its own single-edge layer, with noise "
                "taken from edge marginals of the supplied layers (or median-inferred if the edge appears in none).",
            ],
        ),
        (
            "readout",
            "(error_rate)",
            ["Adds single X error generators on each output qubit of the circuit, with the specified error rate."],
        ),
        (
            "idling",
            "(decay_rate)",
            [
                "Adds a single qubit depolarizing channel on each internal wire of the circuit with",
                "a strength depending on the wire's duration in an ALAP scheduling.",
                "The total error probability is given by `1 - exp(-t / decay_rate)`, where t is the wire's duration.",
            ],
        ),
    ],
)
def test_static_methods_carry_their_docstrings_and_signatures(name, signature, lines):
    method = getattr(NoiseModel, name)
    assert isinstance(inspect.getattr_static(NoiseModel, name), staticmethod)
    assert method.__text_signature__ == signature
    assert method.__doc__ == "\n".join(lines)
