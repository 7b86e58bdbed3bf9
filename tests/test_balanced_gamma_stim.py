"""Balanced gamma against patterns worked out with stim: for every error, the set of checks whose
observable, carried back by stim to where the error sits, anticommutes with it on some wire."""

import random

import pytest
import stim_oracle as oracle
from _internal_r import CheckPicker, NoiseModel, PyMetric

READOUT = 0.02
# Two-wire errors after every two-qubit gate: a key no gate has makes them every gate's channel.
PAIRS = [(1, 1), (3, 3), (2, 1)]
NOISE = [
    NoiseModel.gate_wise({(10**6, 10**6 + 1): [(pair, 0.01) for pair in PAIRS]}),
    NoiseModel.readout(READOUT),
]


def pair_errors(circuit):
    return [({(g, 0): a, (g, 1): b}, 0.01)
            for g, (name, _) in enumerate(circuit) if name in oracle.TWO_QUBIT for a, b in PAIRS]


def expected_balanced_gamma(circuit, nqubits, checks, touched=any):
    """The count of distinct patterns; `touched` turns the anticommuting wires into a pattern bit."""
    errors = pair_errors(circuit) + oracle.readout_errors(circuit, nqubits, READOUT)
    # carried[check][g + 1]: the check's observable just after gate g (g = -1: at the input),
    # carried back by stim one gate at a time.
    carried = []
    for ancilla, vzs in checks:
        observable = oracle.check_observable(nqubits, ancilla, vzs)
        steps = [observable]
        for gate in reversed(circuit):
            observable = observable.before(oracle.to_stim([gate]))
            steps.append(observable)
        carried.append(steps[::-1])

    def letter_of(check, wire):
        return carried[check][wire[0] + 1][oracle.wire_qubit(circuit, wire)]

    patterns = set()
    for pauli, _ in errors:
        patterns.add(tuple(
            touched([letter_of(check, wire) not in (0, letter) for wire, letter in pauli.items()])
            for check in range(len(checks))
        ))
    return float(len(patterns))


def committed_picker(rng, ndata, ncommitted):
    """A mirror circuit on the data qubits with `ncommitted` checks committed on random supports."""
    half = oracle.random_circuit(rng, ndata, 3 * ndata)
    nqubits = ndata + ncommitted + 1
    picker = CheckPicker(half + oracle.inverse(half), nqubits, list(range(ndata)), None, None, None)
    for ancilla in range(ndata, ndata + ncommitted):
        wires = [w for q in rng.sample(range(ndata), 2) for w in picker.get_wires(q)]
        picker.set_support(wires, [1, 2, 3], rng.getrandbits(64))
        picker.set_evaluation_data([], PyMetric.gamma(), ancilla)
        picker = picker.commit_check_bv([rng.random() < 0.5 for _ in range(picker.get_dimension())])
    return picker, nqubits


def odd(flags):
    return sum(flags) % 2 == 1


@pytest.mark.parametrize("ncommitted", [0, 1, 3])
def test_balanced_gamma_counts_the_distinct_patterns_stim_predicts(ncommitted):
    rng = random.Random(ncommitted)
    counts = set()
    # Cases where patterns by flip parity would count differently: with a few checks there must be
    # some, or the test could not tell "anticommutes somewhere" from "flips".
    telling = 0
    for _ in range(12):
        ndata = rng.randint(2, 5)
        picker, nqubits = committed_picker(rng, ndata, ncommitted)
        ancillas = list(range(ndata, ndata + ncommitted))
        checks = list(zip(ancillas, picker.get_virtual_zs(), strict=True))
        picker.set_evaluation_data(NOISE, PyMetric.balanced_gamma(), nqubits - 1)
        expected = expected_balanced_gamma(picker.get_circuit(), nqubits, checks)
        assert picker.get_current_energy() == expected

        # A candidate on the last ancilla: its trial circuit scored as if committed.
        picker.set_support([w for q in range(ndata) for w in picker.get_wires(q)], [1, 2, 3], rng.getrandbits(64))
        vec = [rng.random() < 0.5 for _ in range(picker.get_dimension())]
        trial = picker.commit_check_bv(vec)
        trial_checks = checks + [(nqubits - 1, trial.get_virtual_zs()[-1])]
        candidate = expected_balanced_gamma(trial.get_circuit(), nqubits, trial_checks)
        assert picker.evaluate(vec) == candidate
        counts.update((expected, candidate))
        telling += candidate != expected_balanced_gamma(trial.get_circuit(), nqubits, trial_checks, touched=odd)
    # The cases must tell patterns apart, not only count one.
    assert len(counts) > 1
    assert ncommitted < 3 or telling > 0
