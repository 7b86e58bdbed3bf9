"""Protection quality: what k checks buy on a suite of circuits, judged by stim.

For every circuit of the suite and every strategy, `protect()` commits up to `--checks` checks once;
each prefix of k = 0..K checks is then sampled by stim on `Protection.noisy_circuit(k)` (never by our
own metric): the post-selection rate and the post-selected logical error rate, with binomial
standard errors. Seeds are fixed, so a run is reproducible.

    python3 benchmarks/protection.py [--shots 100000] [--checks 6] [--strategies plain,rerank]
        [--circuits ghz8,...] [--plot protection.png]

Printed: per circuit and strategy, the LER ratio (k = 4 over k = 0) and the post-selection rate at
k = 4 (or at the last k when fewer were committed), then the suite means with their standard
errors; the plot shows the LER against the post-selection rate, one curve per strategy and circuit.
"""

from __future__ import annotations

import argparse
import dataclasses
import math
import random
import time

import stim

import checkpicker
from checkpicker.sampling import Rates, sample
from checkpicker.strategies import STRATEGIES


def ghz(n: int) -> stim.Circuit:
    gates = "H 0\n" + "".join(f"CX {q} {q + 1}\n" for q in range(n - 1))
    return stim.Circuit(gates + f"M {' '.join(map(str, range(n)))}")


def random_clifford(n: int, depth: int, seed: int) -> stim.Circuit:
    """Layers of random one-qubit Cliffords and CZ/CX on a random matching."""
    rng = random.Random(seed)
    circuit = stim.Circuit()
    for _ in range(depth):
        for q in range(n):
            circuit.append(rng.choice(["H", "S", "SQRT_X", "S_DAG", "I"]), [q])
        qubits = rng.sample(range(n), n - n % 2)
        for i in range(0, len(qubits) - 1, 2):
            circuit.append(rng.choice(["CX", "CZ"]), qubits[i:i + 2])
    circuit.append("M", range(n))
    return circuit


def mirror(n: int, depth: int, seed: int) -> stim.Circuit:
    """U then U†: every measured outcome is deterministic (0)."""
    half = random_clifford(n, depth, seed)[:-1]
    circuit = half + half.inverse()
    circuit.append("M", range(n))
    return circuit


def qaoa_like(n: int, rounds: int, seed: int) -> stim.Circuit:
    """H on all, then rounds of ZZ-type CZ layers on a ring and Clifford mixers (SQRT_X)."""
    rng = random.Random(seed)
    circuit = stim.Circuit()
    circuit.append("H", range(n))
    for _ in range(rounds):
        for parity in (0, 1):
            for q in range(parity, n - 1 + parity, 2):
                circuit.append("CZ", [q % n, (q + 1) % n])
        circuit.append("S", [q for q in range(n) if rng.random() < 0.5])
        circuit.append("SQRT_X", range(n))
    circuit.append("M", range(n))
    return circuit


def steane_encoder() -> stim.Circuit:
    """The [[7,1,3]] Steane code's encoder of |0>_L, then every qubit measured."""
    return stim.Circuit("""
        H 0 1 3
        CX 0 2 3 5 1 6
        CX 0 4 3 6 1 5
        CX 0 6 3 4 1 2
        M 0 1 2 3 4 5 6
    """)


def five_qubit_encoder() -> stim.Circuit:
    """An encoder of the [[5,1,3]] code from stim's stabilizers, in stabilizer mode (no measurement)."""
    stabilizers = [stim.PauliString(s) for s in ("XZZX_", "_XZZX", "X_XZZ", "ZX_XZ", "ZZZZZ")]
    return stim.Tableau.from_stabilizers(stabilizers).to_circuit("elimination")


@dataclasses.dataclass(frozen=True)
class Case:
    name: str
    circuit: stim.Circuit
    noise: checkpicker.Noise


def suite() -> list[Case]:
    low, mid, high = (checkpicker.Noise(depolarizing=p, readout=r) for p, r in ((1e-3, 5e-3), (2e-3, 1e-2),
                                                                               (3e-3, 1e-2)))
    return [
        Case("ghz8", ghz(8), mid),
        Case("ghz16", ghz(16), low),
        Case("ghz24", ghz(24), low),
        Case("random8x10", random_clifford(8, 10, 1), high),
        Case("random12x20", random_clifford(12, 20, 2), mid),
        Case("random16x40", random_clifford(16, 40, 3), low),
        Case("mirror8x10", mirror(8, 5, 4), mid),
        Case("mirror12x16", mirror(12, 8, 5), low),
        Case("qaoa10x3", qaoa_like(10, 3, 6), mid),
        Case("qaoa14x4", qaoa_like(14, 4, 7), low),
        Case("steane", steane_encoder(), high),
        Case("five_qubit", five_qubit_encoder(), high),
    ]


@dataclasses.dataclass(frozen=True)
class Run:
    case: str
    strategy: str
    seconds: float
    rates: list[Rates]  # per number of checks, 0..committed

    def at(self, k: int) -> Rates:
        return self.rates[min(k, len(self.rates) - 1)]


def run(case: Case, strategy: str, checks: int, shots: int, seed: int) -> Run:
    start = time.perf_counter()
    protection = checkpicker.protect(case.circuit, case.noise, checks=checks, seed=seed, strategy=strategy)
    seconds = time.perf_counter() - start
    rates = [sample(protection.noisy_circuit(k), shots, seed + k) for k in range(len(protection.checks) + 1)]
    return Run(case.name, strategy, seconds, rates)


def ratio(run_: Run, k: int) -> tuple[float, float]:
    """LER at k over LER at 0, with its standard error (errors of the two rates combined)."""
    base, top = run_.at(0), run_.at(k)
    value = top.logical_error_rate / base.logical_error_rate
    relative = math.hypot(top.logical_error_error / top.logical_error_rate, base.logical_error_error / base.logical_error_rate)
    return value, value * relative


def mean_with_error(values: list[tuple[float, float]]) -> tuple[float, float]:
    """The mean of independent estimates and its standard error."""
    return (sum(value for value, _ in values) / len(values),
            math.sqrt(sum(error ** 2 for _, error in values)) / len(values))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shots", type=int, default=100_000)
    parser.add_argument("--checks", type=int, default=6)
    parser.add_argument("--k", type=int, default=4, help="the number of checks compared (default 4)")
    parser.add_argument("--strategies", default="plain,rerank")
    parser.add_argument("--circuits", default=None, help="comma-separated names (default: the whole suite)")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--plot", default=None, help="write the LER against post-selection plot here (.png)")
    args = parser.parse_args()

    strategies = args.strategies.split(",")
    for strategy in strategies:
        if strategy not in STRATEGIES:
            parser.error(f"unknown strategy {strategy!r}; known: {', '.join(STRATEGIES)}")
    cases = [c for c in suite() if args.circuits is None or c.name in args.circuits.split(",")]
    runs = {(c.name, s): run(c, s, args.checks, args.shots, args.seed) for c in cases for s in strategies}

    k = args.k
    header = f"{'circuit':<13}" + "".join(f" {s + ' ratio':>18} {s + ' PSR':>15} {s + ' s':>8}" for s in strategies)
    print(f"LER ratio = LER(k={k}) / LER(k=0) and post-selection rate at k={k}, stim, {args.shots} shots per point")
    print(header)
    for case in cases:
        cells = []
        for strategy in strategies:
            r = runs[case.name, strategy]
            value, error = ratio(r, k)
            top = r.at(k)
            cells.append(f" {value:>10.3f} ± {error:.3f} {top.post_selection_rate:>8.4f} ± {top.post_selection_error:.4f}"
                         f" {r.seconds:>8.2f}")
        print(f"{case.name:<13}" + "".join(cells))
    means = []
    for strategy in strategies:
        ratios = [ratio(runs[c.name, strategy], k) for c in cases]
        psrs = [runs[c.name, strategy].at(k) for c in cases]
        mean_ratio, ratio_error = mean_with_error(ratios)
        mean_psr, psr_error = mean_with_error([(r.post_selection_rate, r.post_selection_error) for r in psrs])
        means.append(f" {mean_ratio:>10.4f} ± {ratio_error:.4f} {mean_psr:>8.5f} ± {psr_error:.5f} {'':>8}")
    print(f"{'mean':<13}" + "".join(means))
    if args.plot:
        plot(runs, cases, strategies, args.plot)


def plot(runs: dict[tuple[str, str], Run], cases: list[Case], strategies: list[str], path: str) -> None:
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    columns = 4
    figure = Figure(figsize=(4 * columns, 3.2 * math.ceil(len(cases) / columns)), layout="constrained")
    FigureCanvasAgg(figure)
    grid = figure.subplots(math.ceil(len(cases) / columns), columns, squeeze=False)
    for axes, case in zip(grid.flat, cases):
        for strategy in strategies:
            rates = runs[case.name, strategy].rates
            axes.errorbar([r.post_selection_rate for r in rates], [r.logical_error_rate for r in rates],
                          xerr=[r.post_selection_error for r in rates], yerr=[r.logical_error_error for r in rates],
                          marker="o", capsize=3, label=strategy)
        axes.set_title(case.name)
        axes.set_xlabel("post-selection rate")
        axes.set_ylabel("post-selected LER")
        axes.invert_xaxis()
        axes.legend(fontsize="small")
    figure.savefig(path, dpi=100)


if __name__ == "__main__":
    main()
