"""Long run of the API fuzz: the random programs of tests/test_api_fuzz.py (huge qubit counts
included), in fresh pytest processes with fresh seeds, until a number of calls has been made.

    python tools/fuzz_api.py --calls 1000000

Every run that does not pass is kept under --logs: a crash (the process died from a signal, or a
sanitizer reported an error) or a failure (a call returned or raised something undocumented). The
calls of a run are counted only when it exits, so the figure leaves out the runs that crashed.
The module is the one the Python in use imports (put a build directory first on PYTHONPATH to
fuzz another, as tools/run_sanitized.sh does)."""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The fuzz test's own number of programs per run, which CHECKPICKER_FUZZ_SCALE multiplies.
PROGRAMS_PER_SCALE = 1500
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer")


def run_once(seed, scale, call_log, logs):
    """One pytest process; returns its outcome ("pass", "crash" or "failure")."""
    with tempfile.TemporaryDirectory() as database:
        env = dict(os.environ, CHECKPICKER_FUZZ_SCALE=str(scale), CHECKPICKER_FUZZ_CALL_LOG=str(call_log),
                   HYPOTHESIS_STORAGE_DIRECTORY=database)
        result = subprocess.run(
            [sys.executable, "-m", "pytest", "tests/test_api_fuzz.py", "-k", "test_random_programs", "-x", "-q",
             "-p", "no:cacheprovider", f"--hypothesis-seed={seed}"],
            cwd=ROOT, env=env, capture_output=True, text=True)
    output = result.stdout + result.stderr
    if result.returncode == 0:
        return "pass"
    crashed = result.returncode < 0 or any(report in output for report in SANITIZER_REPORTS)
    outcome = "crash" if crashed else "failure"
    logs.mkdir(parents=True, exist_ok=True)
    (logs / f"{outcome}-seed-{seed}.log").write_text(f"exit status {result.returncode}\n{output}")
    return outcome


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--calls", type=int, default=1_000_000, help="stop once this many calls have been made")
    parser.add_argument("--scale", type=int, default=10,
                        help=f"programs per run, in units of {PROGRAMS_PER_SCALE} (default 10)")
    parser.add_argument("--logs", type=Path, default=ROOT / "build" / "fuzz-logs", help="where failing runs go")
    args = parser.parse_args()

    call_log = args.logs / "calls.txt"
    args.logs.mkdir(parents=True, exist_ok=True)
    call_log.write_text("")
    outcomes = {"pass": 0, "crash": 0, "failure": 0}
    start = time.monotonic()
    calls = 0
    while calls < args.calls:
        seed = random.getrandbits(63)
        outcome = run_once(seed, args.scale, call_log, args.logs)
        outcomes[outcome] += 1
        calls = sum(int(line) for line in call_log.read_text().split())
        print(f"{calls} calls, runs: {outcomes}, {time.monotonic() - start:.0f} s"
              + ("" if outcome == "pass" else f" ({outcome} with seed {seed})"), flush=True)
    print(f"done: {calls} calls in {sum(outcomes.values())} runs, {outcomes['crash']} crashes, "
          f"{outcomes['failure']} failing runs; logs in {args.logs}")
    return 1 if outcomes["crash"] or outcomes["failure"] else 0


if __name__ == "__main__":
    sys.exit(main())
