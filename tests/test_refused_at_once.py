"""Inputs that could never be served are refused at once, in one line: a sequence longer than any
machine could hold is a MemoryError before its first item is converted (item by item, a range of 2^62
would be converted for minutes), and a number that no float or 64-bit qubit index holds is a
ValueError when the noise is described. All the calls run in one child process under a bounded
address space, so that a call that converts item by item fills the bound rather than the machine,
and under a timeout that only a hang would reach."""

import json
import re
import subprocess
import sys
from pathlib import Path

import pytest
from memory_bound import can_bound

TESTS = Path(__file__).resolve().parent
# No call here does any real work: only a hang, or a long conversion, comes near this.
TIMEOUT_SECONDS = 60

HUGE = 2**62
SEQUENCE_REFUSAL = r"^sequence items: \d+ (items of \d+ bytes|bits) exceed the \d+ bytes of memory of this machine"

# (id, the call as Python text, exception, message pattern, the argument named in a note or None)
CASES = [
    ("measured qubits", f"CheckPicker(CIRCUIT, None, range({HUGE}), None, None, None)",
     "MemoryError", SEQUENCE_REFUSAL, "measured_qubits"),
    ("check qubits past memory, not 64 bits", f"CheckPicker(CIRCUIT, None, None, None, range({2**40}), None)",
     "MemoryError", SEQUENCE_REFUSAL, "check_qubits"),
    ("circuit", f"CheckPicker(Repeated(('H', [0]), {HUGE}), None, None, None, None, None)",
     "MemoryError", SEQUENCE_REFUSAL, "circuit"),
    ("stabilizer texts", f"CheckPicker(CIRCUIT, None, None, Repeated('Z', {HUGE}), None, None)",
     "MemoryError", SEQUENCE_REFUSAL, "stabilizer_group"),
    ("one list of virtual Zs", f"CheckPicker(CIRCUIT, None, None, None, [1], [range({HUGE})])",
     "MemoryError", SEQUENCE_REFUSAL, "virtual_zs"),
    ("support wires", f"PICKER.copy().set_support(Repeated((-1, 0), {HUGE}), [1])",
     "MemoryError", SEQUENCE_REFUSAL, "wires"),
    ("support letters", f"PICKER.copy().set_support([(-1, 0)], Repeated(1, {HUGE}))",
     "MemoryError", SEQUENCE_REFUSAL, "paulis"),
    ("coordinates, as bits", f"PICKER.evaluate(Repeated(True, {HUGE}))",
     "MemoryError", SEQUENCE_REFUSAL, "vec"),
    ("noise models",
     f"PICKER.copy().set_evaluation_data(Repeated(NoiseModel.readout(0.1), {HUGE}), PyMetric.gamma(), 2)",
     "MemoryError", SEQUENCE_REFUSAL, "noise_models"),
    ("gate-wise terms", f"NoiseModel.gate_wise({{(0, 1): Repeated(((1, 1), 0.1), {HUGE})}})",
     "MemoryError", SEQUENCE_REFUSAL, "gate_models"),
    ("idling past any float", "Noise(idling=10**400)",
     "ValueError", r"^idling must be a decay time above 0 \(or None\), got 1000+$", None),
    ("idling below zero past any float", "Noise(idling=-10**400)",
     "ValueError", r"^idling must be a decay time above 0", None),
    ("probability too long to print", "Noise(depolarizing=10**5000)",
     "ValueError", r"^depolarizing must be a probability in \[0, 1\), got <int too long to print>$", None),
    ("gate-wise qubit past 64 bits", "Noise(gate_wise={(0, 2**70): [('XZ', 1e-3)]})",
     "ValueError", r"^gate_wise\[\(0, 1180591620717411303424\)\]: a qubit pair must be a tuple of two qubit "
                   r"indices in \[0, 2\^64\)", None),
    ("gate-wise qubit of 64 bits", "Noise(gate_wise={(2**64, 0): [('XZ', 1e-3)]})",
     "ValueError", r"a qubit pair must be a tuple of two qubit indices in \[0, 2\^64\)", None),
    ("gate-wise rate past any float", "Noise(gate_wise={(0, 1): [('XZ', 10**400)]})",
     "ValueError", r"^gate_wise\[\(0, 1\)\], term 'XZ': a rate must be a finite number >= 0", None),
    ("layered qubit past 64 bits", "Noise(layered={((0, 2**70),): [('XX', 1e-3)]})",
     "ValueError", r"a qubit pair must be a tuple of two qubit indices in \[0, 2\^64\)", None),
    ("layered rate past any float", "Noise(layered={((0, 1),): [('XX', 10**400)]})",
     "ValueError", r"^layered\[\(\(0, 1\),\)\], term 'XX': a rate must be a finite number >= 0", None),
]

# Runs every call under the bound and prints, per case, whether the bound was in force and what was
# raised: type, message and notes.
CHILD = """
import json, sys
sys.path.insert(0, sys.argv[1])
from memory_bound import bounded_address_space
from _internal_r import CheckPicker, NoiseModel, PyMetric
from checkpicker import Noise

class Repeated:
    '''`count` times one item, as a sequence: any length, at no cost.'''
    def __init__(self, item, count):
        self.item, self.count = item, count
    def __len__(self):
        return self.count
    def __getitem__(self, index):
        if index >= self.count:
            raise IndexError(index)
        return self.item

CIRCUIT = [("H", [0]), ("CZ", [0, 1])]
PICKER = CheckPicker(CIRCUIT, 3, [0, 1], None, None, None)
outcomes = {}
for name, call in json.loads(sys.stdin.read()).items():
    with bounded_address_space() as bounded:
        try:
            eval(call)
            raised = None
        except BaseException as error:
            raised = [type(error).__name__, str(error), getattr(error, "__notes__", [])]
    outcomes[name] = [bounded, raised]
print(json.dumps(outcomes))
"""


@pytest.fixture(scope="module")
def outcomes():
    calls = json.dumps({name: call for name, call, *_ in CASES})
    child = subprocess.run([sys.executable, "-c", CHILD, str(TESTS)], input=calls, capture_output=True, text=True,
                           timeout=TIMEOUT_SECONDS)
    assert child.returncode == 0, child.stderr
    return json.loads(child.stdout)


@pytest.mark.parametrize("name, call, error, message, argument", CASES, ids=[case[0] for case in CASES])
def test_refused_at_once_in_one_line(outcomes, name, call, error, message, argument):
    bounded, raised = outcomes[name]
    assert raised is not None, f"{call} was accepted"
    raised_type, text, notes = raised
    assert raised_type == error, text
    assert "\n" not in text
    assert re.search(message, text), text
    if argument is not None:
        assert f"argument '{argument}'" in notes
    # Under the bound, a conversion item by item ends in a bare MemoryError once it fills a few hundred
    # megabytes, which the message above tells apart from the refusal (AddressSanitizer's runtime
    # leaves no room for a bound: there only type and message are checked).
    assert bounded == can_bound()
