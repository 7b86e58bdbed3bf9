"""The evaluation loop (commitment, search, metrics) against stim.

Committed checks are simulated without noise: the ancilla's outcome combined with its virtual Zs'
outcomes must be deterministic and 0. Gamma and the sampled logical error rate are compared with
stim's detector error model and detector sampler of the same noisy circuit.
"""

import math
import multiprocessing
import queue
import random

import pytest
import stim
import stim_oracle as oracle
from _internal_r import CheckPicker, NoiseModel, PyMetric

MODES = ("none", "stabilizer", "measured")
ALL_LETTERS = [1, 2, 3]
SUPPORT_MISSING = "Please first set the check's support"
ABSENT = "required value is absent"


def prepare(rng, qubits, ngates):
    """A random Clifford preparation on the given qubits, as a stim circuit."""
    local = oracle.random_circuit(rng, len(qubits), ngates)
    return oracle.to_stim([(name, [qubits[q] for q in operands]) for name, operands in local])


class InputStates:
    """What a picker may assume about the input of its data qubits, and random states that satisfy it.

    none and measured: nothing; any data state. stabilizer: a random frame F and a subset S of the
    data qubits; the states are F applied to |0> on S and to a random state elsewhere, and the texts
    are F Z_q F† for q in S plus one redundant product. The texts carry no sign, so every element of
    the group must have sign + as a letter string: F is a CNOT circuit followed by H or H, S on some
    qubits, which keeps one letter type per qubit across the group.
    """

    def __init__(self, rng, mode, ndata):
        self.rng, self.mode, self.ndata = rng, mode, ndata
        self.texts = None
        if mode == "stabilizer":
            self.frame = stim.Circuit()
            for _ in range(3 * ndata):
                self.frame.append("CX", rng.sample(range(ndata), 2))
            for q in range(ndata):
                self.frame += stim.Circuit(rng.choice(["", f"H {q}", f"H {q}\nS {q}"]))
            self.stabilized = sorted(rng.sample(range(ndata), rng.randint(1, ndata)))
            images = []
            for q in self.stabilized:
                z = stim.PauliString(ndata)
                z[q] = "Z"
                images.append(z.after(self.frame))
            images.append(images[0] * images[-1])
            assert all(image.sign == 1 for image in images)
            self.texts = ["".join(oracle.LETTERS[image[q]] for q in range(ndata)) for image in images]

    def sample(self):
        if self.mode != "stabilizer":
            return prepare(self.rng, range(self.ndata), 4 * self.ndata)
        free = [q for q in range(self.ndata) if q not in self.stabilized]
        return (prepare(self.rng, free, 3 * len(free)) if free else stim.Circuit()) + self.frame


def random_support(rng, picker, qubits):
    return [wire for q in rng.sample(qubits, min(len(qubits), rng.randint(1, 3))) for wire in picker.get_wires(q)]


def commit_random_check(rng, picker, support_qubits, ancilla, search):
    """Commits a check on a random support, by the search or by random coordinates."""
    picker.set_support(random_support(rng, picker, support_qubits), ALL_LETTERS, seed=rng.getrandbits(64))
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.gamma(), ancilla)
    if search:
        found = picker.find_good_checks()
        if found is not None:
            return found[0]
    return picker.commit_check_bv([rng.random() < 0.5 for _ in range(picker.get_dimension())])


@pytest.mark.parametrize("mode", MODES)
def test_committed_checks_are_deterministic_and_zero_on_every_admissible_input(mode):
    rng = random.Random(MODES.index(mode))
    nontrivial = total = 0
    for _ in range(40):
        ndata, nchecks = rng.randint(3, 8), rng.randint(2, 3)
        nqubits = ndata + nchecks
        circuit = oracle.random_circuit(rng, ndata, rng.randint(10, 40))
        measured = sorted(rng.sample(range(ndata), rng.randint(1, ndata))) if mode == "measured" else None
        inputs = InputStates(rng, mode, ndata)
        picker = CheckPicker(circuit, nqubits, measured, inputs.texts, None, None)
        ancillas = list(range(ndata, nqubits))
        for step, ancilla in enumerate(ancillas):
            before = len(picker.get_circuit())
            # Earlier ancillas may carry the support too.
            picker = commit_random_check(rng, picker, list(range(ancilla)), ancilla, search=step % 2 == 1)
            # Beyond the ancilla's two H and its phase fix, the check put gadget gates in.
            nontrivial += len(picker.get_circuit()) - before > 4
            total += 1
        checks = list(zip(ancillas, picker.get_virtual_zs(), strict=True))
        final = picker.get_circuit()
        unitary = oracle.to_stim(final)
        for ancilla, vzs in checks:
            if mode == "measured":
                assert set(vzs) <= set(measured) | set(ancillas[: ancillas.index(ancilla) + 1]), (final, vzs)
            else:
                assert vzs == []
            observable = oracle.check_observable(nqubits, ancilla, vzs)
            if mode != "stabilizer":
                # Carried back to the input: +Z on ancillas only, so any data state gives outcome 0.
                at_input = observable.before(unitary)
                assert at_input.sign == 1 and all(at_input[q] == 0 for q in range(ndata)), (final, ancilla, vzs)
                assert all(at_input[q] in (0, 3) for q in ancillas), (final, ancilla, vzs)
        for _ in range(3):
            simulator = stim.TableauSimulator()
            simulator.set_num_qubits(nqubits)
            simulator.do(inputs.sample() + unitary)
            for ancilla, vzs in checks:
                expectation = simulator.peek_observable_expectation(oracle.check_observable(nqubits, ancilla, vzs))
                assert expectation == 1, (final, ancilla, vzs)
    assert nontrivial > total / 2


# ----------------------------------------------------------------------------------------------
# Gamma against stim's detector error model


class GammaCase:
    """A picker with committed checks and the logical observables it protects, in stim's terms.

    measured: a mirror circuit U U† on |0...0>, some data qubits measured (and every committed
    ancilla, as commitment adds it). stabilizer: a random circuit on |0...0> with Z of some data
    qubits as stabilizer texts (and Z of every committed ancilla, as commitment adds it).
    """

    def __init__(self, rng, mode, ncommitted=None):
        self.mode = mode
        ndata = rng.randint(3, 6)
        ncommitted = rng.randint(1, 2) if ncommitted is None else ncommitted
        # Idle qubits for the next check's ancilla and one after it.
        self.nqubits = ndata + ncommitted + 2
        self.ancilla = ndata + ncommitted
        self.stabilized, self.measured = [], []
        if mode == "measured":
            half = oracle.random_circuit(rng, ndata, rng.randint(8, 20))
            circuit = half + oracle.inverse(half)
            self.measured = sorted(rng.sample(range(ndata), rng.randint(1, ndata)))
            picker = CheckPicker(circuit, self.nqubits, self.measured, None, None, None)
        else:
            circuit = oracle.random_circuit(rng, ndata, rng.randint(10, 30))
            self.stabilized = sorted(rng.sample(range(ndata), rng.randint(1, ndata)))
            picker = CheckPicker(circuit, self.nqubits, None, ["_" * q + "Z" for q in self.stabilized], None, None)
        self.committed = list(range(ndata, self.ancilla))
        for ancilla in self.committed:
            picker = commit_random_check(rng, picker, list(range(ancilla)), ancilla, search=False)
        self.picker = picker

    def logicals(self):
        if self.mode == "measured":
            return {"measured": self.measured + self.committed}
        return {"stabilizers": [self.z(q) for q in self.stabilized + self.committed]}

    def z(self, qubit):
        pauli = stim.PauliString(self.nqubits)
        pauli[qubit] = "Z"
        return pauli

    def stim_gamma(self, circuit, checks, noise):
        errors = []
        for kind, value in noise:
            if kind == "uniform":
                errors += oracle.uniform_depolarizing_errors(circuit, value)
            else:
                errors += oracle.readout_errors(circuit, self.nqubits, value)
        return oracle.gamma(oracle.noisy_circuit(circuit, self.nqubits, errors, checks, **self.logicals()))


def noise_models(noise):
    return [NoiseModel.uniform_depolarizing(v) if kind == "uniform" else NoiseModel.readout(v) for kind, v in noise]


@pytest.mark.parametrize(
    "mode, noise",
    [
        ("measured", [("uniform", 0.02)]),
        ("measured", [("readout", 0.03)]),
        ("measured", [("uniform", 0.01), ("readout", 0.02)]),
        ("stabilizer", [("uniform", 0.02)]),
    ],
)
def test_gamma_of_the_current_circuit_and_of_candidates_matches_stim(mode, noise):
    rng = random.Random(str((mode, noise)))
    values = []
    for _ in range(15):
        case = GammaCase(rng, mode)
        picker = case.picker
        checks = list(zip(case.committed, picker.get_virtual_zs(), strict=True))
        picker.set_evaluation_data(noise_models(noise), PyMetric.gamma(), case.ancilla)
        current = picker.get_current_energy()
        assert current == pytest.approx(case.stim_gamma(picker.get_circuit(), checks, noise), rel=1e-9)

        picker.set_support(random_support(rng, picker, list(range(case.ancilla))), ALL_LETTERS)
        for _ in range(3):
            vec = [rng.random() < 0.5 for _ in range(picker.get_dimension())]
            # The committed circuit is the trial circuit plus the phase fix, which leaves gamma alone.
            trial = picker.commit_check_bv(vec)
            trial_checks = checks + [(case.ancilla, trial.get_virtual_zs()[-1])]
            expected = case.stim_gamma(trial.get_circuit(), trial_checks, noise)
            assert picker.evaluate(vec) == pytest.approx(expected, rel=1e-9)
            values.append(expected)
    # Some candidates must leave errors undetected, and some must catch more than others.
    assert max(values) > 1.01 and len({round(v, 9) for v in values}) > 3


# ----------------------------------------------------------------------------------------------
# Sampled logical error rate against stim's detector sampler


@pytest.mark.parametrize("mode", ["measured", "stabilizer"])
@pytest.mark.parametrize("ncommitted", [0, 1])
def test_sampled_logical_error_rate_matches_stims_post_selected_rate(mode, ncommitted):
    """Without checks every shot is accepted; with them post-selection must count as stim's does."""
    nshots = 200_000
    noise = [("uniform", 0.01)]
    rng = random.Random(7)
    case = GammaCase(rng, mode, ncommitted=0)
    picker = case.picker
    checks = []
    if ncommitted:
        # A searched check, so that post-selection removes a good part of the logical errors.
        picker.set_support(random_support(rng, picker, list(range(case.ancilla))), ALL_LETTERS, seed=1)
        picker.set_evaluation_data(noise_models(noise), PyMetric.gamma(), case.ancilla)
        picker, _ = picker.find_good_checks()
        checks.append((case.ancilla, picker.get_virtual_zs()[-1]))
        case.committed.append(case.ancilla)
    picker.set_evaluation_data(noise_models(noise), PyMetric.logical_error_rate(nshots), case.ancilla + 1)
    ours = picker.get_current_energy()

    circuit = picker.get_circuit()
    errors = oracle.uniform_depolarizing_errors(circuit, noise[0][1])
    noisy = oracle.noisy_circuit(circuit, case.nqubits, errors, checks, **case.logicals())
    theirs, accepted, unselected = oracle.post_selected_logical_error_rate(noisy, nshots, seed=11)
    # Both sides are estimates from about as many accepted shots.
    sigma = math.sqrt(2 * theirs * (1 - theirs) / accepted)
    assert 0.02 < theirs < 0.5
    assert abs(ours - theirs) < 5 * sigma
    if checks:
        assert accepted < 0.95 * nshots
        assert abs(unselected - theirs) > 10 * sigma, "the case must tell post-selected from plain rates"
    else:
        assert accepted == nshots


# ----------------------------------------------------------------------------------------------
# Edge cases of the metrics


@pytest.mark.parametrize(
    "measured, stabilizers, expected_flips",
    [
        # Z0 measured after the final H(0): the readout X behind the H flips it; so do those of
        # qubit 1 (after the CZ) and of the untouched qubit 2 (on its input wire).
        ([0, 1, 2], None, 3),
        # The stabilizers Z0, Z1, Z2 carried forward: Z0 is X0 behind the H, which the readout X
        # there does not flip; Z1 is flipped; the input wire of qubit 2 flips no stabilizer-derived
        # observable.
        (None, ["Z", "_Z", "__Z"], 1),
        (None, None, 0),
    ],
)
def test_gamma_of_readout_errors_follows_the_logical_observables(measured, stabilizers, expected_flips):
    error_rate = 0.1
    picker = CheckPicker([("CZ", [0, 1]), ("H", [0])], 4, measured, stabilizers, None, None)
    picker.set_evaluation_data([NoiseModel.readout(error_rate)], PyMetric.gamma(), 3)
    assert picker.get_current_energy() == pytest.approx((1 / (1 - 2 * error_rate)) ** expected_flips, rel=1e-12)


def test_without_logical_observables_gamma_is_one_for_every_candidate():
    rng = random.Random(3)
    circuit = oracle.random_circuit(rng, 5, 30)
    picker = CheckPicker(circuit, 7, None, None, None, None)
    picker = commit_random_check(rng, picker, [0, 1, 2], 5, search=True)
    picker.set_support(random_support(rng, picker, [0, 1, 2, 3]), ALL_LETTERS, seed=2)
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.05)], PyMetric.gamma(), 6)
    assert picker.get_current_energy() == 1.0
    for _ in range(5):
        assert picker.evaluate([rng.random() < 0.5 for _ in range(picker.get_dimension())]) == 1.0
    _, energy = picker.find_good_checks()
    assert energy == 1.0


@pytest.mark.parametrize(
    "noise, expected",
    [
        ([], 0.0),  # no generators
        ([NoiseModel.uniform_depolarizing(0.01)], 1.0),  # no checks: every generator has the empty pattern
    ],
)
def test_balanced_gamma_without_generators_or_checks(noise, expected):
    picker = CheckPicker([("CZ", [0, 1]), ("CNOT", [1, 2])], 4, [0, 1, 2], None, None, None)
    picker.set_evaluation_data(noise, PyMetric.balanced_gamma(), 3)
    assert picker.get_current_energy() == expected


def test_logical_error_rate_with_zero_shots(fatal_error):
    picker = CheckPicker([("CZ", [0, 1])], 3, [0, 1], None, None, None)
    picker.set_evaluation_data([], PyMetric.logical_error_rate(0), 2)
    # No generator, no shot: 0 / 0.
    assert math.isnan(picker.get_current_energy())
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.logical_error_rate(0), 2)
    with pytest.raises(fatal_error, match="not positive"):
        picker.get_current_energy()


@pytest.mark.parametrize(
    "noise, nshots, match",
    [
        ([NoiseModel.readout(0.0)], 1000, "not positive"),  # a rate of 0 has no Poisson mean
        ([NoiseModel.uniform_depolarizing(3.5)], 1000, "not finite"),  # a NaN rate
        ([NoiseModel.uniform_depolarizing(0.01)], 2**31, "2\\^31"),
        ([NoiseModel.uniform_depolarizing(0.01)], 2**64 - 1, "2\\^31"),
    ],
)
def test_logical_error_rate_refuses_what_it_cannot_sample(fatal_error, noise, nshots, match):
    picker = CheckPicker([("CZ", [0, 1])], 3, [0, 1], None, None, None)
    picker.set_evaluation_data(noise, PyMetric.logical_error_rate(nshots), 2)
    with pytest.raises(fatal_error, match=match):
        picker.get_current_energy()


def test_logical_error_rate_shots_beyond_64_bits_fail_conversion():
    with pytest.raises(OverflowError):
        PyMetric.logical_error_rate(2**64)


# ----------------------------------------------------------------------------------------------
# The search and the commitment


def two_wire_picker():
    """CZ(0, 1) with Z0 and Z1 measured and a support of qubit 0's wires before and after the CZ.

    With no free labels the decoder's candidates are the admissible anchor pairs, in the order
    (X, X), (X, Y), (Y, X), (Y, Y), (Z, Z) (letter on the input wire first): modulo the measured
    Zs, X and Y before the CZ both equal X after it.
    """
    picker = CheckPicker([("CZ", [0, 1])], 3, [0, 1], None, None, None)
    picker.set_support([(-1, 0), (0, 0)], ALL_LETTERS, seed=5)
    return picker


GADGETS = {1: [("H", [0]), ("CZ", [2, 0]), ("H", [0])], 2: [("SqrtX", [0]), ("CZ", [2, 0]), ("SqrtXd", [0])],
           3: [("CZ", [2, 0])]}
CANDIDATES = [(1, 1), (1, 2), (2, 1), (2, 2), (3, 3)]


def candidate_circuit(letters):
    before, after = letters
    return [("H", [2])] + GADGETS[before] + [("CZ", [0, 1])] + GADGETS[after] + [("H", [2])]


def without_phase_fix(circuit):
    return [gate for gate in circuit if not (gate[0] in ("S", "Sd") and gate[1] == [2])]


def candidate_gamma(letters, proba):
    circuit = candidate_circuit(letters)
    # The virtual Zs: the Z part of the ancilla's Z carried forward through the trial circuit.
    forward = oracle.check_observable(3, 2, []).after(oracle.to_stim(circuit))
    vzs = [q for q in range(3) if forward[q] in (2, 3)]
    # stim wants a deterministic detector: where the check's letters multiply to i Z (X then Y), an
    # S right after the ancilla's first H turns its outcome from random to fixed. No error acts
    # before that point, so no error's flips change.
    if oracle.check_observable(3, 2, vzs).before(oracle.to_stim(circuit))[2] in (1, 2):
        circuit.insert(1, ("S", [2]))
    errors = oracle.uniform_depolarizing_errors(circuit, proba)
    return oracle.gamma(oracle.noisy_circuit(circuit, 3, errors, [(2, vzs)], measured=[0, 1]))


@pytest.mark.parametrize("noise", [[], [NoiseModel.gate_wise({(0, 1): []})]])
def test_equal_energies_commit_the_first_candidate(noise):
    picker = two_wire_picker()
    picker.set_evaluation_data(noise, PyMetric.gamma(), 2)
    committed, energy = picker.find_good_checks()
    assert energy == 1.0
    assert without_phase_fix(committed.get_circuit()) == candidate_circuit(CANDIDATES[0])


def test_the_search_commits_the_candidate_of_strictly_smallest_energy():
    proba = 0.02
    energies = [candidate_gamma(letters, proba) for letters in CANDIDATES]
    best = min(range(len(CANDIDATES)), key=energies.__getitem__)
    assert best != 0 and energies.count(energies[best]) == 1
    picker = two_wire_picker()
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(proba)], PyMetric.gamma(), 2)
    committed, energy = picker.find_good_checks()
    assert energy == pytest.approx(energies[best], rel=1e-9)
    assert without_phase_fix(committed.get_circuit()) == candidate_circuit(CANDIDATES[best])


@pytest.mark.parametrize("proba", [3.5, 3.0])  # NaN rates, infinite rates
def test_candidates_of_nan_or_infinite_energy_are_never_committed(proba):
    picker = two_wire_picker()
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(proba)], PyMetric.gamma(), 2)
    assert picker.find_good_checks() is None
    assert picker.get_circuit() == [("CZ", [0, 1])]


def searchable_picker(rng, nqubits=8, ancilla=6):
    circuit = oracle.random_circuit(rng, ancilla, 40)
    picker = CheckPicker(circuit, nqubits, list(range(ancilla)), None, None, None)
    picker.set_support(random_support(rng, picker, list(range(ancilla))), ALL_LETTERS, seed=42)
    return picker


@pytest.mark.parametrize("metric", [PyMetric.balanced_gamma, PyMetric.gamma])
def test_the_same_seed_commits_the_same_check(metric):
    picker = searchable_picker(random.Random(4))
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], metric(), 6)
    first, first_energy = picker.find_good_checks()
    second, second_energy = picker.find_good_checks()
    assert first.get_circuit() == second.get_circuit() and first.get_circuit() != picker.get_circuit()
    assert first.get_virtual_zs() == second.get_virtual_zs()
    assert second_energy == pytest.approx(first_energy, rel=1e-12)


def test_a_committed_picker_starts_without_support_and_evaluation_data(fatal_error):
    picker = searchable_picker(random.Random(5))
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.balanced_gamma(), 6)
    committed, _ = picker.find_good_checks()
    for method in (committed.find_good_checks, committed.get_dimension, lambda: committed.evaluate([])):
        with pytest.raises(fatal_error, match=SUPPORT_MISSING):
            method()
    for method in (committed.get_current_energy, lambda: committed.commit_check_bv([])):
        with pytest.raises(fatal_error, match=ABSENT):
            method()
    # The searched picker keeps both and searches again.
    assert picker.find_good_checks() is not None


def test_commitments_from_one_picker_are_independent_and_leave_it_unchanged(fatal_error):
    picker = searchable_picker(random.Random(6))
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.balanced_gamma(), 6)
    original = picker.get_circuit()
    energy = picker.get_current_energy()
    vec = [True] * picker.get_dimension()
    first, second = picker.commit_check_bv(vec), picker.commit_check_bv(vec)
    assert first.get_circuit() == second.get_circuit() != original
    assert first.get_virtual_zs() == second.get_virtual_zs()
    assert picker.get_circuit() == original and picker.get_virtual_zs() == []
    assert picker.get_current_energy() == energy
    first.set_support(first.get_wires(0), ALL_LETTERS)
    first.get_dimension()
    with pytest.raises(fatal_error, match=SUPPORT_MISSING):
        second.get_dimension()


def test_evaluate_does_not_change_the_current_energy():
    picker = searchable_picker(random.Random(8))
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.balanced_gamma(), 6)
    energy = picker.get_current_energy()
    picker.evaluate([True] * picker.get_dimension())
    assert picker.get_current_energy() == energy


def test_the_search_needs_evaluation_data_once_there_is_a_candidate(fatal_error):
    picker = two_wire_picker()
    with pytest.raises(fatal_error, match=ABSENT):
        picker.find_good_checks()


def test_an_ancilla_already_in_the_circuit_is_accepted_until_the_check_is_inserted(fatal_error):
    picker = two_wire_picker()
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.gamma(), 2)
    committed = picker.commit_check_bv([True] * picker.get_dimension())
    # The evaluation data of the previous step, reused with the same ancilla.
    committed.set_support([(-1, 1), (0, 1)], ALL_LETTERS, seed=1)
    committed.set_evaluation_data([NoiseModel.uniform_depolarizing(0.01)], PyMetric.gamma(), 2)
    for method in (lambda: committed.evaluate([True]), committed.find_good_checks,
                   lambda: committed.commit_check_bv([True])):
        with pytest.raises(fatal_error, match="^Ancilla 2 is already used in the circuit$"):
            method()


@pytest.mark.parametrize(
    "measured, stabilizers, dimension, vzs",
    [
        # The ancilla joined the measured qubits: X before its final H is its measured Z.
        ([0], None, 1, [3]),
        # The ancilla's Z joined the stabilizer group: the same X is a stabilizer at the input.
        (None, ["Z"], 1, []),
        # Nothing is known: that X is Z of the ancilla at the input, never the identity.
        (None, None, 0, None),
    ],
)
def test_the_committed_ancilla_joins_the_measured_qubits_or_the_stabilizers(measured, stabilizers, dimension, vzs):
    picker = CheckPicker([("CZ", [0, 1]), ("H", [0]), ("CNOT", [1, 2])], 5, measured, stabilizers, None, None)
    picker.set_support([(-1, 0), (0, 0)], [3])
    picker.set_evaluation_data([], PyMetric.gamma(), 3)
    committed = picker.commit_check_bv([True])
    assert len(committed.get_wires(3)) > 1
    committed.set_support([committed.get_wires(3)[-1]], [1])
    assert committed.get_dimension() == dimension
    if dimension:
        committed.set_evaluation_data([], PyMetric.gamma(), 4)
        assert committed.commit_check_bv([True]).get_virtual_zs()[-1] == vzs


# ----------------------------------------------------------------------------------------------
# Metrics in a forked child


def child_metrics(picker, results):
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.02)], PyMetric.gamma(), 6)
    gamma = picker.get_current_energy()
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.02)], PyMetric.logical_error_rate(10_000), 6)
    results.put((gamma, picker.get_current_energy()))


def test_a_forked_child_runs_metrics_after_the_parent_did():
    picker = searchable_picker(random.Random(9))
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.02)], PyMetric.logical_error_rate(10_000), 6)
    picker.get_current_energy()  # the worker pool is running in the parent
    picker.set_evaluation_data([NoiseModel.uniform_depolarizing(0.02)], PyMetric.gamma(), 6)
    gamma = picker.get_current_energy()
    context = multiprocessing.get_context("fork")
    results = context.Queue()
    child = context.Process(target=child_metrics, args=(picker, results))
    child.start()
    try:
        child_gamma, child_rate = results.get(timeout=30)
    except queue.Empty:
        child.kill()
        pytest.fail("the forked child hung or died in a metric")
    finally:
        child.join()
    assert child.exitcode == 0
    assert child_gamma == pytest.approx(gamma, rel=1e-12) and gamma > 1
    assert 0 <= child_rate <= 1
