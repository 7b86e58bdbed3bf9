"""Long calls release the interpreter lock and stay interruptible: Ctrl-C (SIGINT) stops them within
a second with KeyboardInterrupt and leaves the picker as it was, and usable; other Python threads
run meanwhile; and the borrow flag still refuses to change a picker that another thread reads."""

import contextlib
import functools
import os
import random
import signal
import threading
import time

import pytest
from _internal_r import CheckPicker, NoiseModel, PyMetric

QUBITS = 40


def brickwork(layers, seed=1):
    """Hadamards, then `layers` layers of CZ and CNOT gates on random disjoint pairs of QUBITS qubits."""
    rng = random.Random(seed)
    gates = [("H", [q]) for q in range(QUBITS)]
    for _ in range(layers):
        qubits = list(range(QUBITS))
        rng.shuffle(qubits)
        gates += [(rng.choice(["CZ", "CNOT"]), [a, b]) for a, b in zip(qubits[::2], qubits[1::2], strict=False)]
    return gates


@pytest.fixture(scope="module")
def circuit():
    # 400 000 two-qubit gates, 6 million error generators: most of a second per balanced gamma here.
    return brickwork(20000)


def measured_picker(circuit, metric):
    """All qubits measured, a support of a few wires (quick to set), depolarizing noise."""
    picker = CheckPicker(circuit, QUBITS + 1, list(range(QUBITS)), None, None, None)
    picker.set_support([wire for q in range(3) for wire in picker.get_wires(q)][:12], [1, 2, 3], 1)
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.001)], metric, QUBITS)
    return picker


def wide_support(picker):
    """Forty thousand wires spread over every qubit: most of a second of propagation and elimination,
    well past the interrupt (the null space takes time linear in the labels, so a few thousand wires
    would be over too soon). The wire list is built here, before the interrupt is armed: building it
    is Python work."""
    wires = [wire for q in range(QUBITS) for wire in picker.get_wires(q)[:1000]]
    return functools.partial(picker.set_support, wires, [1, 2, 3], 1)


# Each long call, ready to run on a picker given the metric beside it. One gamma takes a few hundredths
# of a second on this circuit, too short to interrupt, so the single evaluations judge by balanced
# gamma, which keeps every generator's flip masks (the gamma sweep's stops are unit-tested).
LONG_CALLS = {
    "find_good_checks": (lambda picker: picker.find_good_checks, PyMetric.gamma()),
    "evaluate": (lambda picker: functools.partial(picker.evaluate, [True]), PyMetric.balanced_gamma()),
    "get_current_energy": (lambda picker: picker.get_current_energy, PyMetric.balanced_gamma()),
    "sampled logical error rate": (lambda picker: picker.get_current_energy, PyMetric.logical_error_rate(2**16)),
    "set_support": (wide_support, PyMetric.gamma()),
}


@contextlib.contextmanager
def sigint_from_another_thread(delay):
    """Sends SIGINT to this process from another thread after `delay` seconds, its handler raising
    KeyboardInterrupt only while the block runs; yields a list that receives the time of sending."""
    sent = []
    armed = [True]

    def handler(signum, frame):
        if armed[0]:
            raise KeyboardInterrupt

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    previous = signal.signal(signal.SIGINT, handler)
    timer = threading.Timer(delay, send)
    timer.start()
    try:
        yield sent
    finally:
        armed[0] = False
        timer.cancel()
        timer.join()
        signal.signal(signal.SIGINT, previous)


@pytest.mark.parametrize("name", LONG_CALLS)
def test_ctrl_c_stops_a_long_call_within_a_second_and_changes_nothing(circuit, name):
    prepare, metric = LONG_CALLS[name]
    picker = measured_picker(circuit, metric)
    dimension = picker.get_dimension()
    call = prepare(picker)
    returned = []
    with sigint_from_another_thread(0.1) as sent:
        with pytest.raises(KeyboardInterrupt):
            returned.append(call())
        stopped = time.monotonic()
    assert not returned, "the call ran to its end: the interrupt came after it"
    assert sent
    assert stopped - sent[0] < 1.0
    # The picker is as it was, and takes exclusive access again: no borrow was left behind.
    assert picker.get_dimension() == dimension
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.001)], PyMetric.balanced_gamma(), QUBITS)
    assert picker.get_dimension() == dimension


def test_other_threads_run_during_a_long_call_and_cannot_change_its_picker(circuit):
    picker = measured_picker(circuit, PyMetric.balanced_gamma())
    span = {}

    def long_call():
        span["start"] = time.monotonic()
        picker.get_current_energy()
        span["end"] = time.monotonic()

    worker = threading.Thread(target=long_call)
    worker.start()
    while "start" not in span:
        time.sleep(0.001)
    time.sleep(0.05)
    # Reading alongside is allowed; changing is refused while the other thread reads.
    assert picker.get_dimension() > 0
    with pytest.raises(RuntimeError):
        picker.set_evaluation_data([NoiseModel.readout(0.01)], PyMetric.gamma(), QUBITS)
    assert worker.is_alive(), "the long call ended before the refusal was tried"
    # Every tick needs the interpreter lock: ticks late in the call show it was released.
    ticks = []
    while worker.is_alive():
        ticks.append(time.monotonic())
        time.sleep(0.005)
    worker.join()
    start, end = span["start"], span["end"]
    assert any(start + (end - start) / 2 < tick < end for tick in ticks)
    picker.set_evaluation_data([NoiseModel.readout(0.01)], PyMetric.gamma(), QUBITS)
