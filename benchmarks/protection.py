"""Protection quality: what the checks buy on a suite of circuits, judged by stim.

For every circuit of the suite and every strategy, `protect()` commits up to `--checks` checks once
(or, with `--checks auto`, as many as its default budget finds worth it); the circuit with 0 checks
and with all of them is then sampled by stim on `Protection.noisy_circuit(k)` (never by our own
metric): the post-selection rate and the post-selected logical error rate, with binomial standard
errors. Seeds are fixed, so a run is reproducible.

The suite has both modes of logical bits. A measured circuit ends with `M` on its qubits and every
outcome is a logical bit; a circuit in stabilizer mode has no measurement (its output state is
handed on) and its logical bits are the images of Z on each qubit of |0...0>. Names of the
stabilizer-mode circuits end in `_state` (`five_qubit` keeps its old name); `--list` prints the
suite with each circuit's qubits, gates and mode.

    python3 benchmarks/protection.py [--shots 100000] [--checks 6|auto] [--strategies plain,rerank]
        [--circuits ghz8,...] [--group large_state] [--seeds N] [--plot protection.png] [--list]

Printed: per circuit and strategy, the LER ratio (LER with the final number of checks over LER with
0 checks), the post-selection rate at the final number of checks and that number, then the means
over the suite and over its large stabilizer-mode circuits (20 to 60 qubits), with their standard
errors. With `--seeds N`, every circuit is protected with N seeds of `protect()` per strategy
instead, and the ratio of each seed is printed with worst/best, the spread between the seeds (the
highest ratio over the lowest), then the suite's largest worst/best. The plot (`--plot`, which
samples every k = 0..K) shows the LER against the post-selection rate, one curve per strategy and
circuit.
"""

from __future__ import annotations

import argparse
import dataclasses
import math
import random
import time
from collections.abc import Callable, Iterable

import stim

import checkpicker
from checkpicker.circuits._parities import fixed_parities
from checkpicker.protection._sampling import Rates, sample
from checkpicker.search import STRATEGIES


def measure_all(circuit: stim.Circuit, measured: bool) -> stim.Circuit:
    """The circuit, with `M` on every qubit at the end when `measured` (else in stabilizer mode)."""
    if measured:
        circuit.append("M", range(circuit.num_qubits))
    return circuit


def stabilized(circuit: stim.Circuit, stabilizers: Iterable[str], what: str) -> stim.Circuit:
    """The circuit, after checking with its stim tableau that every Pauli of `stabilizers` fixes the
    state it prepares from |0...0> (raises ValueError otherwise)."""
    inverse = stim.Tableau.from_circuit(circuit).inverse()
    for text in stabilizers:
        pulled = inverse(stim.PauliString(text))  # U† P U fixes |0...0> exactly when it is +1 times a product of Zs
        if pulled.sign != 1 or any(pulled[q] in (1, 2) for q in range(len(pulled))):
            raise ValueError(f"{what}: the prepared state is not stabilized by {text}")
    return circuit


def ghz(n: int) -> stim.Circuit:
    gates = "H 0\n" + "".join(f"CX {q} {q + 1}\n" for q in range(n - 1))
    return stim.Circuit(gates + f"M {' '.join(map(str, range(n)))}")


def ghz_tree(n: int) -> stim.Circuit:
    """A GHZ state in stabilizer mode, by a CX fan-out that doubles the entangled qubits every layer
    (depth 1 + ceil(log2 n))."""
    circuit = stim.Circuit("H 0")
    span = 1
    while span < n:
        circuit.append("CX", [q for control in range(min(span, n - span)) for q in (control, control + span)])
        circuit.append("TICK", [])
        span *= 2
    return stabilized(circuit, ["X" * n] + [f"{'_' * q}ZZ{'_' * (n - q - 2)}" for q in range(n - 1)], f"ghz_tree({n})")


def graph_state(n: int, edges: list[tuple[int, int]]) -> stim.Circuit:
    """H on every qubit, then CZ on every edge; stabilizer mode (stabilized by X_v Z_N(v))."""
    circuit = stim.Circuit()
    circuit.append("H", range(n))
    circuit.append("CZ", [q for edge in edges for q in edge])
    stabilizers = []
    for v in range(n):
        letters = ["_"] * n
        letters[v] = "X"
        for a, b in edges:
            if v in (a, b):
                letters[b if a == v else a] = "Z"
        stabilizers.append("".join(letters))
    return stabilized(circuit, stabilizers, f"graph_state({n})")


def ring(n: int) -> list[tuple[int, int]]:
    return [(q, (q + 1) % n) for q in range(n)]


def grid(rows: int, columns: int) -> list[tuple[int, int]]:
    return ([(r * columns + c, r * columns + c + 1) for r in range(rows) for c in range(columns - 1)]
            + [(r * columns + c, (r + 1) * columns + c) for r in range(rows - 1) for c in range(columns)])


def random_clifford(n: int, depth: int, seed: int, measured: bool = True) -> stim.Circuit:
    """Layers of random one-qubit Cliffords and CZ/CX on a random matching."""
    rng = random.Random(seed)
    circuit = stim.Circuit()
    for _ in range(depth):
        for q in range(n):
            circuit.append(rng.choice(["H", "S", "SQRT_X", "S_DAG", "I"]), [q])
        qubits = rng.sample(range(n), n - n % 2)
        for i in range(0, len(qubits) - 1, 2):
            circuit.append(rng.choice(["CX", "CZ"]), qubits[i:i + 2])
    return measure_all(circuit, measured)


def mirror(n: int, depth: int, seed: int) -> stim.Circuit:
    """U then U†: every measured outcome is deterministic (0)."""
    half = random_clifford(n, depth, seed, measured=False)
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


STEANE_STABILIZERS = ["".join(letter if q in support else "_" for q in range(7))
                      for letter in "XZ" for support in ({0, 2, 4, 6}, {3, 4, 5, 6}, {1, 2, 5, 6})]


def steane_encoder(measured: bool = True) -> stim.Circuit:
    """The [[7,1,3]] Steane code's encoder of |0>_L (checked against the code's stabilizers and Z_L),
    then every qubit measured, or in stabilizer mode."""
    circuit = stabilized(stim.Circuit("""
        H 0 1 3
        CX 0 2 3 5 1 6
        CX 0 4 3 6 1 5
        CX 0 6 3 4 1 2
    """), STEANE_STABILIZERS + ["ZZZZZZZ"], "steane_encoder")
    return measure_all(circuit, measured)


def rotated_surface_code(d: int) -> tuple[list[list[int]], list[list[int]], list[int]]:
    """The X stabilizers, Z stabilizers and a Z logical (the first row) of the distance-d rotated
    surface code on the d×d data qubits r*d + c: a plaquette between rows r, r+1 and columns c, c+1
    is X when r + c is even; X boundaries (weight 2) on top and bottom, Z boundaries left and right."""
    xs: list[list[int]] = []
    zs: list[list[int]] = []
    for r in range(-1, d):
        for c in range(-1, d):
            support = [row * d + column for row in (r, r + 1) for column in (c, c + 1)
                       if 0 <= row < d and 0 <= column < d]
            is_x = (r + c) % 2 == 0
            if len(support) == 4 or (len(support) == 2 and (r in (-1, d - 1)) == is_x):
                (xs if is_x else zs).append(support)
    if len(xs) + len(zs) != d * d - 1:
        raise ValueError(f"rotated_surface_code({d}): {len(xs)} X and {len(zs)} Z stabilizers, not {d * d - 1}")
    return xs, zs, list(range(d))


def css_encoder(n: int, x_stabilizers: list[list[int]]) -> stim.Circuit:
    """An encoder of a CSS code's |0...0>_L from |0...0>: each X stabilizer's pivot, its highest qubit,
    gets H, then a CX fan-out from the pivot to the stabilizer's other qubits. Fan-outs run by rising
    pivot, so a pivot is only ever a CX target once its own fan-out is done (its targets are all lower)
    and the state is the uniform sum over the X stabilizers' span."""
    pivots = [max(support) for support in x_stabilizers]
    if len(set(pivots)) != len(pivots):
        raise ValueError("css_encoder: two X stabilizers share their highest qubit")
    circuit = stim.Circuit()
    circuit.append("H", sorted(pivots))
    for pivot, support in sorted(zip(pivots, x_stabilizers, strict=True)):
        circuit.append("CX", [q for target in sorted(support) if target != pivot for q in (pivot, target)])
    if circuit.num_qubits != n:
        raise ValueError(f"css_encoder: {circuit.num_qubits} qubits used, not {n}")
    return circuit


def surface_code_encoder(d: int) -> stim.Circuit:
    """The distance-d rotated surface code's encoder of |0>_L, in stabilizer mode, checked with stim's
    tableau against every X and Z stabilizer and Z_L."""
    xs, zs, z_logical = rotated_surface_code(d)
    n = d * d
    paulis = ["".join(letter if q in support else "_" for q in range(n))
              for letter, supports in (("X", xs), ("Z", zs + [z_logical])) for support in supports]
    return stabilized(css_encoder(n, xs), paulis, f"surface_code_encoder({d})")


def five_qubit_encoder() -> stim.Circuit:
    """An encoder of the [[5,1,3]] code from stim's stabilizers, in stabilizer mode (no measurement)."""
    stabilizers = [stim.PauliString(s) for s in ("XZZX_", "_XZZX", "X_XZZ", "ZX_XZ", "ZZZZZ")]
    return stim.Tableau.from_stabilizers(stabilizers).to_circuit("elimination")


@dataclasses.dataclass(frozen=True)
class Case:
    name: str
    circuit: stim.Circuit
    noise: checkpicker.Noise

    @property
    def mode(self) -> str:
        """"measured" (the circuit measures its qubits) or "state" (stabilizer mode)."""
        return "measured" if self.circuit.num_measurements else "state"

    @property
    def qubits(self) -> int:
        return self.circuit.num_qubits

    @property
    def gates(self) -> int:
        """Unitary gates (a two-qubit gate counts once), measurements and annotations excluded."""
        count = 0
        flat = self.circuit.flattened()
        for index in range(len(flat)):
            instruction = flat[index]
            data = stim.gate_data(instruction.name)
            if isinstance(instruction, stim.CircuitInstruction) and data.is_unitary:
                count += len(instruction.targets_copy()) // (2 if data.is_two_qubit_gate else 1)
        return count


GROUPS: dict[str, Callable[[Case], bool]] = {
    "measured": lambda case: case.mode == "measured",
    "state": lambda case: case.mode == "state",
    "small_state": lambda case: case.mode == "state" and case.qubits < 20,
    "large_state": lambda case: case.mode == "state" and 20 <= case.qubits <= 60,
}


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
        Case("mirror24x12", mirror(24, 6, 8), low),
        Case("qaoa10x3", qaoa_like(10, 3, 6), mid),
        Case("qaoa14x4", qaoa_like(14, 4, 7), low),
        Case("steane", steane_encoder(), high),
        Case("five_qubit", five_qubit_encoder(), high),
        Case("steane_state", steane_encoder(measured=False), high),
        Case("surface3_state", surface_code_encoder(3), mid),
        Case("surface5_state", surface_code_encoder(5), low),
        Case("ghz20_state", ghz_tree(20), low),
        Case("ghz40_state", ghz_tree(40), low),
        Case("ghz60_state", ghz_tree(60), low),
        Case("ring20_state", graph_state(20, ring(20)), low),
        Case("grid36_state", graph_state(36, grid(6, 6)), low),
        Case("grid49_state", graph_state(49, grid(7, 7)), low),
        Case("random24x20_state", random_clifford(24, 20, 9, measured=False), low),
        Case("random40x20_state", random_clifford(40, 20, 10, measured=False), low),
    ]


@dataclasses.dataclass(frozen=True)
class Run:
    case: str
    strategy: str
    seed: int
    seconds: float
    checks: int  # committed
    rates: dict[int, Rates]  # by number of checks: 0 and `checks` at least
    # Measured circuits: the unprotected circuit post-selected on its fixed output parities (no ancilla).
    parities: Rates | None

    @property
    def final(self) -> Rates:
        return self.rates[self.checks]


def run(case: Case, strategy: str, checks: int | None, shots: int, seed: int, every_k: bool,
        sampled: dict[str, Rates]) -> Run:
    """Protects the case and samples its noisy circuit with 0 and with all committed checks (with
    `every_k`, every prefix). `sampled` keeps the rates by circuit text, so a circuit sampled once
    (the unprotected one, shared by strategies and seeds) is not sampled again."""
    start = time.perf_counter()
    protection = checkpicker.protect(case.circuit, case.noise, checks=checks, seed=seed, strategy=strategy)
    seconds = time.perf_counter() - start
    committed = len(protection.checks)
    rates = {}
    for k in range(committed + 1) if every_k else sorted({0, committed}):
        noisy = protection.noisy_circuit(k)
        key = str(noisy)
        if key not in sampled:
            sampled[key] = sample(noisy, shots, seed + k)
        rates[k] = sampled[key]
    parities = None
    if case.mode == "measured":
        baseline = with_parity_detectors(protection.noisy_circuit(0), case.circuit)
        key = str(baseline)
        if key not in sampled:
            sampled[key] = sample(baseline, shots, seed + 1_000)
        parities = sampled[key]
    return Run(case.name, strategy, seed, seconds, committed, rates, parities)


def with_parity_detectors(unprotected: stim.Circuit, circuit: stim.Circuit) -> stim.Circuit:
    """The unprotected noisy circuit with a detector on every parity of its measured outcomes that is
    fixed in the noiseless circuit (its last measurement reads the measured qubits in order)."""
    measured = [target.value for instruction in circuit.flattened() if instruction.name == "M"
                for target in instruction.targets_copy()]
    parities = fixed_parities(unitary_part(circuit), measured)
    result = unprotected.copy()
    for parity in parities:
        result.append("DETECTOR", [stim.target_rec(measured.index(q) - len(measured)) for q in parity])
    return result


def unitary_part(circuit: stim.Circuit) -> stim.Circuit:
    return stim.Circuit("\n".join(str(instruction) for instruction in circuit.flattened()
                                  if stim.gate_data(instruction.name).is_unitary))


def ratio(run_: Run) -> tuple[float, float]:
    """LER with all the committed checks over LER with 0, with its standard error (errors of the two
    rates combined); nan when the unprotected circuit showed no logical error."""
    base, top = run_.rates[0], run_.final
    if not base.logical_error_rate > 0:
        return math.nan, math.nan
    value = top.logical_error_rate / base.logical_error_rate
    error = math.hypot(top.logical_error_error, value * base.logical_error_error) / base.logical_error_rate
    return value, error


def mean_with_error(values: list[tuple[float, float]]) -> tuple[float, float]:
    """The mean of independent estimates and its standard error (nan estimates left out)."""
    values = [(value, error) for value, error in values if not math.isnan(value)]
    if not values:
        return math.nan, math.nan
    return (sum(value for value, _ in values) / len(values),
            math.sqrt(sum(error ** 2 for _, error in values)) / len(values))


def print_table(cases: list[Case], strategies: list[str], runs: dict[tuple[str, str], Run]) -> None:
    print(f"{'circuit':<18} {'mode':<8} {'qubits':>6}" + "".join(
        f" {s + ' ratio':>18} {s + ' PSR':>17} {s + ' k':>{len(s) + 2}} {s + ' s':>{max(8, len(s) + 2)}}"
        for s in strategies))
    for case in cases:
        cells = []
        for strategy in strategies:
            r = runs[case.name, strategy]
            value, error = ratio(r)
            cells.append(f" {value:>10.3f} ± {error:<5.3f} {r.final.post_selection_rate:>8.4f} ± "
                         f"{r.final.post_selection_error:.4f} {r.checks:>{len(strategy) + 2}} "
                         f"{r.seconds:>{max(8, len(strategy) + 2)}.2f}")
        print(f"{case.name:<18} {case.mode:<8} {case.qubits:>6}" + "".join(cells))
    large = [c for c in cases if GROUPS["large_state"](c)]
    for label, group in ((f"mean ({len(cases)})", cases), (f"mean large_state ({len(large)})", large)):
        if not group:
            continue
        means = []
        for strategy in strategies:
            mean_ratio, ratio_error = mean_with_error([ratio(runs[c.name, strategy]) for c in group])
            finals = [runs[c.name, strategy].final for c in group]
            mean_psr, psr_error = mean_with_error([(r.post_selection_rate, r.post_selection_error) for r in finals])
            means.append(f" {mean_ratio:>9.4f} ± {ratio_error:<6.4f} {mean_psr:>7.5f} ± {psr_error:.5f}"
                         f" {'':>{len(strategy) + 2}} {'':>{max(8, len(strategy) + 2)}}")
        print(f"{label:<34}" + "".join(means))


def print_parities(cases: list[Case], strategies: list[str], runs: dict[tuple[str, str], Run]) -> None:
    """Measured circuits: what post-selecting on the fixed output parities alone buys, beside the checks."""
    measured = [c for c in cases if c.mode == "measured"]
    if measured:
        print("\nmeasured circuits, stim: the unprotected circuit post-selected on its fixed output parities "
              "(no ancilla) beside each strategy's checks")
        print(f"{'circuit':<18} {'parities ratio':>18} {'parities PSR':>12}" + "".join(
            f" {s + ' ratio':>18} {s + ' PSR':>12}" for s in strategies))
        for case in measured:
            first = runs[case.name, strategies[0]]
            assert first.parities is not None
            base = first.rates[0]
            row = f"{case.name:<18} {first.parities.logical_error_rate / base.logical_error_rate:>18.4f} " \
                  f"{first.parities.post_selection_rate:>12.4f}"
            for strategy in strategies:
                value, error = ratio(runs[case.name, strategy])
                row += f" {value:>10.3f} ± {error:<5.3f} {runs[case.name, strategy].final.post_selection_rate:>12.4f}"
            print(row)


def print_seeds(cases: list[Case], strategies: list[str], seeds: list[int],
                runs: dict[tuple[str, str, int], Run]) -> None:
    print(f"{'circuit':<18} {'strategy':<9}" + "".join(f" {'seed ' + str(s):>10}" for s in seeds)
          + f" {'checks':>9} {'worst/best':>10}")
    largest = (0.0, "")
    for case in cases:
        for strategy in strategies:
            values = [ratio(runs[case.name, strategy, seed])[0] for seed in seeds]
            counts = sorted({runs[case.name, strategy, seed].checks for seed in seeds})
            known = [v for v in values if not math.isnan(v)]
            spread = (max(known) / min(known) if min(known) > 0 else math.inf) if known else math.nan
            if not math.isnan(spread) and spread > largest[0]:
                largest = (spread, f"{case.name} {strategy}")
            checks = "-".join(map(str, (counts[0], counts[-1]))) if len(counts) > 1 else str(counts[0])
            print(f"{case.name:<18} {strategy:<9}" + "".join(f" {v:>10.3f}" for v in values)
                  + f" {checks:>9} {spread:>10.3f}")
    print(f"largest worst/best: {largest[0]:.3f} ({largest[1] or 'none'})")


def parse_checks(text: str) -> int | None:
    """`auto` (None: protect()'s own budget) or a number of checks."""
    if text == "auto":
        return None
    try:
        count = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected 'auto' or a number, got {text!r}") from None
    if count < 0:
        raise argparse.ArgumentTypeError(f"expected 'auto' or a number >= 0, got {count}")
    return count


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shots", type=int, default=100_000)
    parser.add_argument("--checks", type=parse_checks, default=6,
                        help="the most checks to commit, or 'auto' for protect()'s own budget (default 6)")
    parser.add_argument("--strategies", default="plain,rerank")
    parser.add_argument("--circuits", default=None, help="comma-separated names (default: the whole suite)")
    parser.add_argument("--group", default=None,
                        help=f"comma-separated groups of circuits, one of {', '.join(GROUPS)} each (large_state: "
                             "stabilizer mode, 20 to 60 qubits); with --circuits, a circuit must match both")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--seeds", type=int, default=None,
                        help="protect every circuit with this many seeds (--seed, --seed + 1, ...) per strategy "
                             "and print the spread of the ratio between seeds")
    parser.add_argument("--plot", default=None, help="write the LER against post-selection plot here (.png)")
    parser.add_argument("--list", action="store_true", help="print the suite (qubits, gates, mode) and stop")
    args = parser.parse_args()

    strategies = args.strategies.split(",")
    for strategy in strategies:
        if strategy not in STRATEGIES:
            parser.error(f"unknown strategy {strategy!r}; known: {', '.join(STRATEGIES)}")
    cases = suite()
    if args.circuits is not None:
        names = args.circuits.split(",")
        unknown = set(names) - {c.name for c in cases}
        if unknown:
            parser.error(f"unknown circuits: {', '.join(sorted(unknown))}")
        cases = [c for c in cases if c.name in names]
    if args.group is not None:
        groups = args.group.split(",")
        for group in groups:
            if group not in GROUPS:
                parser.error(f"unknown group {group!r}; known: {', '.join(GROUPS)}")
        cases = [c for c in cases if any(GROUPS[g](c) for g in groups)]
    if args.seeds is not None and args.seeds < 1:
        parser.error("--seeds must be at least 1")
    if args.list:
        print(f"{'circuit':<18} {'qubits':>6} {'gates':>6} mode")
        for case in cases:
            print(f"{case.name:<18} {case.qubits:>6} {case.gates:>6} {case.mode}")
        return

    budget = "auto" if args.checks is None else f"at most {args.checks}"
    sampled: dict[str, Rates] = {}
    if args.seeds is not None:
        seeds = [args.seed + i for i in range(args.seeds)]
        seed_runs = {(c.name, s, seed): run(c, s, args.checks, args.shots, seed, False, sampled)
                     for c in cases for s in strategies for seed in seeds}
        print(f"LER ratio = LER(final k) / LER(k=0) per protect() seed, checks {budget}, stim, {args.shots} shots "
              "per point; worst/best = highest ratio / lowest")
        print_seeds(cases, strategies, seeds, seed_runs)
        return
    runs = {(c.name, s): run(c, s, args.checks, args.shots, args.seed, bool(args.plot), sampled)
            for c in cases for s in strategies}
    print(f"LER ratio = LER(final k) / LER(k=0), post-selection rate and k = checks committed ({budget}), "
          f"stim, {args.shots} shots per point")
    print_table(cases, strategies, runs)
    print_parities(cases, strategies, runs)
    if args.plot:
        plot(runs, cases, strategies, args.plot)


def plot(runs: dict[tuple[str, str], Run], cases: list[Case], strategies: list[str], path: str) -> None:
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    columns = 4
    figure = Figure(figsize=(4 * columns, 3.2 * math.ceil(len(cases) / columns)), layout="constrained")
    FigureCanvasAgg(figure)
    grid_ = figure.subplots(math.ceil(len(cases) / columns), columns, squeeze=False)
    for axes, case in zip(grid_.flat, cases, strict=False):
        for strategy in strategies:
            rates = [runs[case.name, strategy].rates[k] for k in sorted(runs[case.name, strategy].rates)]
            axes.errorbar([r.post_selection_rate for r in rates], [r.logical_error_rate for r in rates],
                          xerr=[r.post_selection_error for r in rates], yerr=[r.logical_error_error for r in rates],
                          marker="o", capsize=3, label=strategy)
        axes.set_title(case.name)
        axes.set_xlabel("post-selection rate")
        axes.set_ylabel("post-selected LER")
        axes.invert_xaxis()
        axes.legend(fontsize="small")
    for axes in list(grid_.flat)[len(cases):]:
        axes.set_visible(False)
    figure.savefig(path, dpi=100)


if __name__ == "__main__":
    main()
