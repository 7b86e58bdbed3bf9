"""Devices on IBM Eagle's 127-qubit heavy-hex map: reading the target, JSON, noise and circuit checks.

Run against an installed package (`pip install '.[qiskit]'`):

    python3 benchmarks/bench_devices.py [--gates 100000] [--seed 1]

The device is a seeded `GenericBackendV2` on the heavy-hex map of `tests/heavy_hex.py`. Reported:
- from_target: `Device.from_target(backend)`;
- JSON: `to_json()` written by `json.dumps` and read back by `Device.from_json`;
- noise: `Device.noise()` and its expansion into the engine's models;
- check_circuit: a circuit of --gates gates, each two-qubit gate on an edge, checked against the map.
"""

import argparse
import json
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from heavy_hex import heavy_hex_127  # noqa: E402
from qiskit.providers.fake_provider import GenericBackendV2  # noqa: E402

from checkpicker import Circuit, Device  # noqa: E402


def timed(job):
    start = time.perf_counter()
    result = job()
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--gates", type=int, default=100_000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    backend = GenericBackendV2(num_qubits=127, coupling_map=heavy_hex_127(), seed=args.seed)
    read, device = timed(lambda: Device.from_target(backend))
    round_trip, _ = timed(lambda: Device.from_json(json.loads(json.dumps(device.to_json()))))
    noise, _ = timed(lambda: device.noise().models())
    rng = random.Random(args.seed)
    gates = [("CNOT", list(rng.choice(device.coupling_map))) if rng.random() < 0.5 else ("H", [rng.randrange(127)])
             for _ in range(args.gates)]
    circuit = Circuit(gates, 127)
    check, _ = timed(lambda: device.check_circuit(circuit))

    print(f"{device}; a circuit of {args.gates} gates")
    print(f"{'stage':<14} {'seconds':>9}")
    for name, seconds in (("from_target", read), ("JSON", round_trip), ("noise", noise), ("check_circuit", check)):
        print(f"{name:<14} {seconds:>9.4f}")


if __name__ == "__main__":
    main()
