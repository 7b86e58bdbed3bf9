"""Arbitrary nested Python values thrown at the CheckPicker constructor: every call either builds a
picker or raises one of the documented exception kinds, and the interpreter survives."""

from _internal_r import CheckPicker
from hypothesis import given, settings
from hypothesis import strategies as st

GATE_NAMES = ["CNOT", "CX", "CZ", "H", "S", "Sd", "SqrtX", "SqrtXd", "cz", "", "H\x00"]
# Avoid counts that would make stabilizer rows gigabytes long yet still fit in memory.
INTEGERS = st.one_of(
    st.integers(-3, 40),
    st.sampled_from([-(2**63), 2**31, 2**32, 2**63 - 1, 2**63, 2**64 - 1, 2**64, 2**200]),
)
SCALARS = st.one_of(
    st.none(), st.booleans(), INTEGERS, st.floats(allow_nan=True), st.text(max_size=6),
    st.sampled_from(GATE_NAMES), st.binary(max_size=4),
)


def nested(leaves):
    return st.recursive(
        leaves,
        lambda children: st.one_of(
            st.lists(children, max_size=4),
            st.lists(children, max_size=4).map(tuple),
            st.dictionaries(st.integers(0, 3), children, max_size=2),
        ),
        max_leaves=12,
    )


ANY = nested(SCALARS)
GATE = st.tuples(st.sampled_from(GATE_NAMES), st.lists(st.integers(0, 12), max_size=3))


def mostly(valid):
    """Well-formed values three times out of four, so that construction itself gets exercised."""
    return st.one_of(valid, valid, valid, ANY)


CIRCUIT = mostly(st.lists(GATE, max_size=6))
STABILIZERS = mostly(st.one_of(st.none(), st.lists(st.text(alphabet="XYZI_x\u00e9", max_size=14), max_size=3)))
SMALL_COUNTS = mostly(st.one_of(st.none(), st.integers(0, 13)))
QUBITS = mostly(st.one_of(st.none(), st.lists(INTEGERS, max_size=4)))
QUBIT_LISTS = mostly(st.one_of(st.none(), st.lists(st.lists(st.integers(0, 12), max_size=3), max_size=3)))


@settings(max_examples=400, deadline=None)
@given(st.tuples(CIRCUIT, SMALL_COUNTS, QUBITS, STABILIZERS, QUBITS, QUBIT_LISTS))
def test_constructor_builds_or_raises_a_documented_error(fatal_error, args):
    try:
        picker = CheckPicker(*args)
    except (TypeError, ValueError, OverflowError, MemoryError, fatal_error):
        return
    # A picker that was built answers its queries.
    assert isinstance(picker.get_circuit(), list)
    assert isinstance(picker.copy().get_virtual_zs(), list)
