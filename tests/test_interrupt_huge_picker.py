"""Ctrl-C reaches a call on a picker of 2^31 qubits while it writes the operators of the measured
qubits (half a gigabyte a row, most of a second to zero before the call goes on): the call itself
stops with KeyboardInterrupt, rather than running on to its end and leaving the interrupt to the
next line of Python. The call runs in a child process, whose gigabyte of rows leaves this one
alone; what it raised, and whether the interrupt came inside it, is all the test reads."""

import subprocess
import sys

# Only a hang comes near this: the call would end by itself within seconds.
TIMEOUT_SECONDS = 120

CHILD = """
import os, signal, threading
from _internal_r import CheckPicker, NoiseModel, PyMetric

picker = CheckPicker([("CZ", [0, 1])], 2**31, [0, 1], None, None, None)
picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.gamma(), 2)
armed = [True]

def handler(signum, frame):
    if armed[0]:
        raise KeyboardInterrupt

signal.signal(signal.SIGINT, handler)
threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT)).start()
outcome = "the interrupt came after the call, before its outcome was read"
try:
    try:
        picker.get_current_energy()
        outcome = "returned"
    except BaseException as error:
        # A KeyboardInterrupt raised after the call had failed carries that failure as its context.
        outcome = type(error).__name__ if error.__context__ is None else f"{type(error).__name__} after another"
except KeyboardInterrupt:
    pass
armed[0] = False
print(outcome)
"""


def test_ctrl_c_stops_the_energy_of_a_huge_picker_inside_the_call():
    child = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == "KeyboardInterrupt"
