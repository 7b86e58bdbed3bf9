"""Random programs over the whole public API of `_internal_r`: pickers built from random (sometimes
broken) circuits and qubit lists, then random supports, evaluation data and queries. Every call
either returns a value of the documented shape or raises one of the documented exception kinds,
and a failed call leaves the picker's circuit as it was.

A quarter of the pickers have a qubit count near 2^31, 2^32, 2^62, 2^63 or 2^64, where sizes
derived from it (2n bits of a row, 2n + 1 rows of a Pauli set) overflow or could never be held:
there MemoryError is a documented outcome too. Each program runs with the address space bounded
(see memory_bound), so that sizes which fit 64 bits but not the machine fail at once instead of
filling it.

CHECKPICKER_FUZZ_SCALE multiplies the number of programs (tools/fuzz_api.py runs a long fuzz);
CHECKPICKER_FUZZ_CALL_LOG names a file to which the number of calls made is added at exit."""

import atexit
import functools
import math
import os
import re

import memory_bound
import numpy as np
from _internal_r import CheckPicker, NoiseModel, PyMetric
from hypothesis import HealthCheck, event, given, settings
from hypothesis import strategies as st

MAX_QUBITS = 8
GATE_NAMES = ["CNOT", "CX", "CZ", "H", "S", "Sd", "SqrtX", "SqrtXd"]
# Counts and indices around the edges of 32- and 64-bit arithmetic.
HUGE = sorted({min(edge + offset, 2**64 - 1) for edge in (2**31, 2**32, 2**62, 2**63, 2**64)
               for offset in (-2, -1, 0, 1)})
# Qubit counts near 2^31 and 2^32 size real allocations of gigabytes (rows of 2n bits, whose
# elimination then takes seconds): without the memory bound they are left out as counts.
HUGE_COUNTS = HUGE if memory_bound.can_bound() else [count for count in HUGE if count >= 2**62]
SCALE = int(os.environ.get("CHECKPICKER_FUZZ_SCALE", "1"))
CALLS = [0]


def count_call():
    CALLS[0] += 1


if os.environ.get("CHECKPICKER_FUZZ_CALL_LOG"):
    @atexit.register
    def _log_calls():
        with open(os.environ["CHECKPICKER_FUZZ_CALL_LOG"], "a") as log:
            log.write(f"{CALLS[0]}\n")


def each_under_the_memory_bound(test):
    """Runs every example under the bound, set afresh from what the process holds by then (the
    process grows over a long run)."""
    @functools.wraps(test)
    def bounded(*args, **kwargs):
        with memory_bound.bounded_address_space():
            return test(*args, **kwargs)
    return bounded


def rarely(valid, broken):
    """The valid form nine times out of ten, so that most programs get past their first failure."""
    return st.one_of(*[valid] * 9, broken)


@st.composite
def gate(draw, qubit, names):
    name = draw(st.sampled_from(names))
    first = draw(qubit)
    if name in ("CNOT", "CX", "CZ"):
        # Repeated operands (CZ(3, 3)) now and then.
        second = draw(st.one_of(qubit, qubit, qubit, st.just(first)))
        return (name, [first, second])
    return (name, [first])


def odd_qubits():
    """Qubits past the circuit's count, and now and then near the edges of 32- and 64-bit arithmetic
    (the largest qubit a circuit names sets its count)."""
    return st.one_of(*[st.integers(0, MAX_QUBITS + 2)] * 4, st.sampled_from(HUGE_COUNTS))


@st.composite
def circuits(draw, width):
    # Gates on qubits past the count that nqubits may give, in one circuit out of ten.
    qubit = draw(rarely(st.just(st.integers(0, width - 1)), st.just(odd_qubits())))
    # Layered noise refuses CNOTs: a third of the circuits have none.
    names = draw(st.sampled_from([GATE_NAMES, GATE_NAMES, [name for name in GATE_NAMES if name not in ("CNOT", "CX")]]))
    circuit = draw(st.lists(gate(qubit, names), max_size=30))
    if draw(st.integers(0, 19)) == 7:
        broken = draw(st.one_of(
            st.tuples(st.sampled_from(["Unknown", "cz", ""]), st.lists(qubit, max_size=2)),
            st.tuples(st.sampled_from(GATE_NAMES), st.lists(qubit, max_size=1)),
        ))
        circuit.insert(draw(st.integers(0, len(circuit))), broken)
    return circuit


@st.composite
def constructor_arguments(draw):
    """A circuit on `width` qubits; nqubits mostly leaves idle qubits for ancillas, now and then is
    smaller than the qubits the gates name; lists mostly name existing qubits."""
    width = draw(st.integers(1, MAX_QUBITS - 2))
    circuit = draw(circuits(width))
    nqubits = draw(st.one_of(
        *[rarely(st.one_of(st.none(), st.integers(width, width + 2)), st.integers(0, width - 1))] * 3,
        st.sampled_from(HUGE_COUNTS),
    ))
    count = width if nqubits is None else min(nqubits, MAX_QUBITS + 2)
    qubit = draw(rarely(st.just(st.integers(0, max(count - 1, 0))), st.just(odd_qubits())))
    qubits = st.one_of(st.none(), st.lists(qubit, max_size=4))
    texts = st.lists(rarely(st.text(alphabet="XYZI_", max_size=count),
                            st.text(alphabet="XYZI_x\u00e9", max_size=MAX_QUBITS + 2)), max_size=3)
    # Measurement mode, stabilizer mode, neither, or (rarely) both, which must be refused.
    mode = draw(st.sampled_from(["measured"] * 4 + ["stabilizers"] * 4 + ["neither"] * 2 + ["both"]))
    measured = draw(qubits) if mode in ("measured", "both") else None
    stabilizers = draw(st.one_of(st.none(), texts)) if mode in ("stabilizers", "both") else None
    virtual_zs = st.one_of(st.none(), st.lists(st.lists(qubit, max_size=3), max_size=4))
    return circuit, nqubits, measured, stabilizers, draw(qubits), draw(virtual_zs)


RATES = rarely(
    st.floats(1e-4, 0.05),
    st.sampled_from([0.0, -0.01, 0.5, 1.0, 3.0, math.inf, -math.inf, math.nan, 1e-300, 5e-324]),
)
LETTER_CODES = rarely(st.integers(0, 3), st.integers(0, 255))
PAULI_STRINGS = st.text(alphabet="IIXYZ_x\u00e9", max_size=MAX_QUBITS + 2)


def qubit_pairs(circuit):
    """Mostly the operand pairs of the circuit's two-qubit gates (as given and sorted), some others."""
    pairs = [tuple(qubits) for _, qubits in circuit if len(qubits) == 2]
    pairs += [tuple(sorted(pair)) for pair in pairs]
    any_pair = st.tuples(st.integers(0, MAX_QUBITS + 2), st.integers(0, MAX_QUBITS + 2))
    return st.one_of(st.sampled_from(pairs), any_pair) if pairs else any_pair


def noise_models(circuit):
    pairs = qubit_pairs(circuit)
    layer = st.lists(pairs, min_size=1, max_size=3).map(lambda key: tuple(sorted(set(key))))
    return st.one_of(
        st.builds(NoiseModel.uniform_depolarizing, RATES),
        st.builds(NoiseModel.gate_wise, st.dictionaries(
            pairs, st.lists(st.tuples(st.tuples(LETTER_CODES, LETTER_CODES), RATES), max_size=3), max_size=3)),
        st.builds(NoiseModel.layered, st.dictionaries(
            rarely(layer, st.lists(pairs, max_size=3).map(tuple)),
            st.lists(st.tuples(PAULI_STRINGS, RATES), max_size=3), max_size=3)),
        st.builds(NoiseModel.readout, RATES),
        st.builds(NoiseModel.idling, rarely(st.floats(10, 1000), RATES)),
    )


# (whether the metric is gamma, the metric): gamma's energy may overflow to infinity.
METRICS = st.one_of(
    st.tuples(st.just(True), st.builds(PyMetric.gamma)),
    st.tuples(st.just(False), st.builds(PyMetric.balanced_gamma)),
    st.tuples(st.just(False), st.builds(
        PyMetric.logical_error_rate, rarely(st.integers(0, 64), st.sampled_from([0, 1, 2**31, 2**64 - 1])))),
)


def visible(nqubits):
    """The qubits whose wires a program lists: all of a small count, the first few of a huge one."""
    return range(min(nqubits, MAX_QUBITS + 2))


def idle_qubits(circuit, nqubits):
    used = {q for _, qubits in circuit for q in qubits}
    return [q for q in visible(nqubits) if q not in used]


@st.composite
def support_wires(draw, picker, nqubits, ngates):
    """Real wires of the picker's qubits; now and then one at a position past the gate's operands,
    of a missing gate or qubit, or with a first element below -1."""
    real = [wire for q in visible(nqubits) for wire in picker.get_wires(q)]
    wires = draw(st.lists(st.sampled_from(real), max_size=12)) if real else []
    if not real or draw(st.integers(0, 4)) == 0:
        odd = draw(st.one_of(
            st.tuples(st.integers(0, max(ngates - 1, 0)), st.integers(0, 3)),
            st.tuples(st.integers(-3, 40), st.integers(0, 3)),
            st.tuples(st.just(-1), st.integers(len(visible(nqubits)), MAX_QUBITS + 4)),
            st.tuples(st.sampled_from([-(2**31), 2**31 - 1]), st.integers(0, 1)),
            st.tuples(st.just(-1), st.sampled_from(HUGE)),
        ))
        wires.insert(draw(st.integers(0, len(wires))), odd)
    return wires


def letters():
    codes = st.lists(rarely(st.integers(1, 3), st.integers(0, 255)), max_size=4)
    return st.one_of(codes, codes.map(bytes), codes.map(bytearray))


def coordinates(dimension):
    bools = st.one_of(st.booleans(), st.booleans(), st.booleans().map(np.bool_))
    exact = st.lists(bools, min_size=dimension, max_size=dimension)
    # Longer vectors may set bits past the dimension; shorter ones leave the rest false.
    return rarely(exact, st.lists(bools, max_size=dimension + 3))


# Values of the wrong kind for any argument: conversion must refuse them with a Python exception.
JUNK = st.sampled_from([
    None, "XZ", b"", 1.5, -1, 2**64, 2**200, [[0, 1]], [(0, 1, 2)], [("a", 0)], [-1], [2**64], [1, 0],
    [None], (0, 1), {0: 1}, object(), [object()], [NoiseModel.readout(0.1)], PyMetric.gamma(),
])


def outcome(error):
    """The exception's kind and the start of its message, numbers elided, for the run statistics."""
    return f"{type(error).__name__} {re.sub(r'[0-9]+', 'N', str(error))[:40]}"


def check_circuit_kept(picker, circuit):
    assert picker.get_circuit() == circuit
    assert all(isinstance(zs, list) for zs in picker.get_virtual_zs())


def check_uncovered_shape(uncovered):
    for (gate_number, position), letter in uncovered:
        assert isinstance(gate_number, int) and isinstance(position, int)
        assert letter in (1, 2, 3)


STEPS = ["support", "support", "evaluation", "evaluation", "dimension", "evaluate", "evaluate", "commit", "search",
         "search", "energy", "uncovered", "wires", "copy"]


def draw_arguments(data, step, picker, circuit, nqubits, fatal_error):
    """The arguments of one step, well formed or (one in ten) with one of them replaced by junk, and
    whether the step sets gamma as the metric."""
    qubit = st.integers(0, MAX_QUBITS + 2)
    gamma = False
    if step == "support":
        arguments = [data.draw(support_wires(picker, nqubits, len(circuit)), label="wires"),
                     data.draw(letters(), label="letters"),
                     data.draw(st.one_of(st.none(), st.integers(0, 2**64 - 1)), label="seed")]
    elif step == "evaluation":
        idle = idle_qubits(circuit, nqubits)
        gamma, metric = data.draw(METRICS, label="metric")
        ancilla = rarely(st.sampled_from(idle), st.one_of(qubit, st.sampled_from(HUGE))) if idle else qubit
        arguments = [data.draw(st.lists(noise_models(circuit), max_size=3), label="noise models"), metric,
                     data.draw(ancilla, label="ancilla")]
    elif step in ("evaluate", "commit"):
        try:
            dimension = picker.get_dimension()
        except fatal_error:  # no support yet: any vector will do
            dimension = 0
        arguments = [data.draw(coordinates(dimension), label="vec")]
    elif step == "wires":
        arguments = [data.draw(st.one_of(qubit, st.sampled_from(HUGE)), label="qubit")]
    else:
        arguments = []
    junk = bool(arguments) and data.draw(st.integers(0, 9), label="junk") == 4
    if junk:
        arguments[data.draw(st.integers(0, len(arguments) - 1), label="junk position")] = data.draw(JUNK, label="junk")
        gamma = False
    return arguments, junk, gamma


def qubit_count(arguments):
    """The count the picker has: nqubits when given, otherwise one past the largest qubit named."""
    circuit, nqubits = arguments[0], arguments[1]
    if nqubits is not None:
        return nqubits
    return 1 + max((q for _, qubits in circuit for q in qubits), default=-1)


@settings(max_examples=1500 * SCALE, deadline=None,
          suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
@given(arguments=constructor_arguments(), data=st.data())
@each_under_the_memory_bound
def test_random_programs_return_or_raise_documented_errors(fatal_error, arguments, data):
    # Well-formed arguments only ever meet the fatal error; junk ones the conversion errors too;
    # pickers of a huge qubit count MemoryError too.
    conversion_errors = (TypeError, ValueError, OverflowError)
    count_call()
    try:
        picker = CheckPicker(*arguments)
    except fatal_error as error:
        event(f"constructor: {outcome(error)}")
        return
    except MemoryError as error:
        assert qubit_count(arguments) >= min(HUGE), error
        event(f"constructor: {outcome(error)}")
        return
    circuit = picker.get_circuit()
    nqubits = qubit_count(arguments)
    huge = (MemoryError,) if nqubits >= min(HUGE) else ()
    gamma = False

    # Most programs set a support and evaluation data first, so that the later steps get deep.
    opening = data.draw(st.sampled_from([["support", "evaluation"], ["evaluation", "support"], []]), label="opening")
    for step in opening + [data.draw(st.sampled_from(STEPS), label="step") for _ in range(data.draw(
            st.integers(1, 10), label="steps"))]:
        args, junk, sets_gamma = draw_arguments(data, step, picker, circuit, nqubits, fatal_error)
        allowed = (fatal_error, *huge, *conversion_errors) if junk else (fatal_error, *huge)
        count_call()
        try:
            if step == "support":
                assert picker.set_support(*args) is None
            elif step == "evaluation":
                assert picker.set_evaluation_data(*args) is None
                gamma = sets_gamma
            elif step == "dimension":
                assert picker.get_dimension() >= 0
            elif step == "evaluate":
                assert isinstance(picker.evaluate(*args), float)
            elif step == "commit":
                committed = picker.commit_check_bv(*args)
                # The gadget opens and closes with a Hadamard on the ancilla.
                assert len(committed.get_circuit()) >= len(circuit) + 2
                if data.draw(st.booleans(), label="continue with the committed picker"):
                    picker, circuit = committed, committed.get_circuit()
            elif step == "search":
                found = picker.find_good_checks()
                # Without a seed the candidates vary from run to run: no later draw may depend on them.
                if found is not None:
                    committed, energy = found
                    # Gamma is ranked by its logarithm: the energy itself may have overflowed.
                    assert energy < 1.7976931348623157e308 or (gamma and energy == math.inf)
                    assert len(committed.get_circuit()) >= len(circuit) + 2
                    check_uncovered_shape(committed.get_uncovered_paulis())
            elif step == "energy":
                assert isinstance(picker.get_current_energy(), float)
            elif step == "uncovered":
                check_uncovered_shape(picker.get_uncovered_paulis())
            elif step == "wires":
                assert picker.get_wires(*args)[0] == (-1, args[0])
            elif step == "copy":
                copied = picker.copy()
                check_circuit_kept(copied, circuit)
                if data.draw(st.booleans(), label="continue with the copy"):
                    picker = copied
            event(f"{step}{' (junk)' if junk else ''}: returned")
        except allowed as error:
            event(f"{step}{' (junk)' if junk else ''}: {outcome(error)}")
        check_circuit_kept(picker, circuit)


@st.composite
def well_formed_pickers(draw):
    """A circuit on `width` qubits with two idle qubits for ancillas, in one of the three modes."""
    width = draw(st.integers(1, MAX_QUBITS - 2))
    names = draw(st.sampled_from([GATE_NAMES, [name for name in GATE_NAMES if name not in ("CNOT", "CX")]]))
    circuit = draw(st.lists(gate(st.integers(0, width - 1), names), max_size=30))
    qubit = st.integers(0, width - 1)
    mode = draw(st.sampled_from(["measured", "stabilizers", "neither"]))
    measured = draw(st.lists(qubit, min_size=1, max_size=width)) if mode == "measured" else None
    stabilizers = draw(st.lists(st.text(alphabet="XYZI", max_size=width), min_size=1, max_size=width)) \
        if mode == "stabilizers" else None
    return CheckPicker(circuit, width + 2, measured, stabilizers, None, None), circuit, width


@settings(max_examples=80, deadline=None, suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
@given(drawn=well_formed_pickers(), data=st.data())
@each_under_the_memory_bound
def test_two_rounds_of_the_check_loop_on_well_formed_pickers(fatal_error, drawn, data):
    """The caller's loop, twice: support, evaluation data, scores, search and commitment. Only the
    noise models and metrics are drawn freely, so only the scoring calls may stop."""
    picker, circuit, width = drawn
    for ancilla in (width, width + 1):
        wires = [wire for q in range(width) for wire in picker.get_wires(q)]
        picker.set_support(wires, data.draw(st.lists(st.integers(1, 3), min_size=1, max_size=3), label="letters"),
                           data.draw(st.integers(0, 2**64 - 1), label="seed"))
        models = data.draw(st.lists(noise_models(circuit), min_size=1, max_size=3), label="noise models")
        picker.set_evaluation_data(models, data.draw(METRICS, label="metric")[1], ancilla)
        dimension = picker.get_dimension()
        vec = data.draw(st.lists(st.booleans(), min_size=dimension, max_size=dimension), label="vec")
        for call in (picker.get_current_energy, lambda: picker.evaluate(vec), picker.find_good_checks):
            try:
                call()
                event("returned")
            except fatal_error as error:
                event(outcome(error))
        # The ancilla is idle and the check well formed: committing it cannot fail.
        picker = picker.commit_check_bv(vec)
        check_uncovered_shape(picker.get_uncovered_paulis())
        assert len(picker.get_virtual_zs()) == ancilla - width + 1
        circuit = picker.get_circuit()


@settings(max_examples=300 * SCALE, deadline=None)
@given(arguments=constructor_arguments(), qubit=st.one_of(st.integers(0, MAX_QUBITS + 2), st.sampled_from(HUGE)))
@each_under_the_memory_bound
def test_queries_without_support_or_evaluation_data(fatal_error, arguments, qubit):
    """A new picker answers its queries or stops with the fatal error, whatever its lists name (or
    with MemoryError, for a huge qubit count); the queries that need a support or evaluation data
    stop before they would allocate anything."""
    huge = (MemoryError,) if qubit_count(arguments) >= min(HUGE) else ()
    try:
        picker = CheckPicker(*arguments)
    except (fatal_error, *huge):
        return
    assert picker.get_wires(qubit)[0] == (-1, qubit)
    try:
        check_uncovered_shape(picker.get_uncovered_paulis())
    except (fatal_error, *huge):
        pass  # a check qubit or virtual Z past the qubit count
    for query in (picker.get_dimension, picker.get_current_energy, picker.find_good_checks,
                  lambda: picker.evaluate([]), lambda: picker.commit_check_bv([])):
        try:
            query()
        except fatal_error:
            continue
        raise AssertionError(f"{query} answered without support or evaluation data")
