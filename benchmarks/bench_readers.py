"""The circuit readers on large inputs, and how fast and small their refusals of huge ones are.

Run from the repository (or against an installed package):

    PYTHONPATH=python python3 benchmarks/bench_readers.py [--qubits 100000] [--lines 2571]

Reported, each as seconds and the process's peak resident memory growth:
- `Circuit([], n, measured=range(n))`: the check for qubits measured twice;
- `from_qasm` of `measure q -> c` on n qubits, beside Qiskit's own `qasm2.loads` of it;
- `from_qasm` of an OpenQASM 3 program of standard gates on 100 qubits, --lines lines long, through
  Qiskit's native reader and through qiskit-qasm3-import's;
- the refusals of `REPEAT 1000000000 { H 0 }`, `H 16777215` and `qreg q[2147483647];`.
Each job runs in a fresh process, so that peaks do not hide one another.
"""

import argparse
import json
import os
import random
import resource
import subprocess
import sys
import time

# A job whose run must end in the reader's ValueError.
REFUSAL = """
import stim
from checkpicker import {reader}
argument = {argument}
def run():
    try:
        {reader}(argument)
    except ValueError:
        return
    raise AssertionError("accepted")
"""

JOBS = {
    "circuit measured": """
from checkpicker import Circuit
run = lambda: Circuit([], N, measured=range(N))
""",
    "qiskit qasm2.loads, measure q -> c": """
import qiskit.qasm2
text = f'OPENQASM 2.0;\\ninclude "qelib1.inc";\\nqreg q[{N}];\\ncreg c[{N}];\\nmeasure q -> c;\\n'
run = lambda: qiskit.qasm2.loads(text)
""",
    "from_qasm, measure q -> c": """
from checkpicker import from_qasm
text = f'OPENQASM 2.0;\\ninclude "qelib1.inc";\\nqreg q[{N}];\\ncreg c[{N}];\\nmeasure q -> c;\\n'
run = lambda: from_qasm(text)
""",
    "from_qasm OpenQASM 3, native reader": """
from checkpicker import from_qasm
text = open(PROGRAM).read()
run = lambda: from_qasm(text)
""",
    "from_qasm OpenQASM 3, qiskit-qasm3-import": """
import qiskit.qasm3
from checkpicker import from_qasm
del qiskit.qasm3.loads_experimental
text = open(PROGRAM).read()
run = lambda: from_qasm(text)
""",
    "refusal of REPEAT 10^9": REFUSAL.format(
        reader="from_stim", argument='stim.Circuit("REPEAT 1000000000 {\\n H 0\\n}\\nM 0")'),
    "refusal of H 16777215": REFUSAL.format(reader="from_stim", argument='stim.Circuit("H 16777215\\nM 0")'),
    "refusal of qreg q[2^31 - 1]": REFUSAL.format(
        reader="from_qasm", argument="'OPENQASM 2.0;\\ninclude \"qelib1.inc\";\\nqreg q[2147483647];\\nh q[0];\\n'"),
}

MEASURE = """
import json, resource, time
{setup}
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
run()
seconds = time.perf_counter() - start
print(json.dumps([seconds, (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) / 1024]))
"""


def qasm3_program(lines, nqubits=100, seed=1):
    """An OpenQASM 3 program of standard Clifford gates with decimal angles, as the native reader takes."""
    rng = random.Random(seed)
    head = ["OPENQASM 3.0;", 'include "stdgates.inc";', f"qubit[{nqubits}] q;", f"bit[{nqubits}] c;"]
    body = []
    while len(head) + len(body) + nqubits < lines:
        gate = rng.choice(["h", "s", "sdg", "sx", "cx", "cz", "rz"])
        if gate in ("cx", "cz"):
            a, b = rng.sample(range(nqubits), 2)
            body.append(f"{gate} q[{a}], q[{b}];")
        elif gate == "rz":
            body.append(f"rz({rng.randint(-3, 3) * 1.5707963267948966!r}) q[{rng.randrange(nqubits)}];")
        else:
            body.append(f"{gate} q[{rng.randrange(nqubits)}];")
    tail = [f"c[{q}] = measure q[{q}];" for q in range(nqubits)]
    return "\n".join(head + body + tail) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--qubits", type=int, default=100_000)
    parser.add_argument("--lines", type=int, default=2571)
    args = parser.parse_args()
    program = f"/tmp/bench_readers_{os.getpid()}.qasm"
    with open(program, "w") as file:
        file.write(qasm3_program(args.lines))
    try:
        for name, setup in JOBS.items():
            script = MEASURE.format(setup=f"N = {args.qubits}\nPROGRAM = {program!r}\n{setup}")
            done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=False)
            if done.returncode:
                print(f"{name:45s} failed: {done.stderr.strip().splitlines()[-1]}")
                continue
            seconds, megabytes = json.loads(done.stdout.splitlines()[-1])
            print(f"{name:45s} {seconds:8.3f} s  {megabytes:8.1f} MB")
    finally:
        os.remove(program)


if __name__ == "__main__":
    started = time.perf_counter()
    main()
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(f"(all in {time.perf_counter() - started:.0f} s; largest job's peak memory {peak:.0f} MB)")
