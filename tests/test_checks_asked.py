"""Asking for more checks than a search finds costs nothing: the picker holds the ancillas of the
rounds that are searched, not those of every check asked for, so `checks=1000` commits what `checks=4`
commits, and a billion checks asked of a two-qubit circuit need no more memory than a few. A search
that would go on past what the circuit can hold stops there and says so."""

import pytest
import stim
from _internal_r import CheckPicker
from memory_bound import bounded_address_space

import checkpicker
from checkpicker.search._round import search

NOISE = checkpicker.Noise(depolarizing=1e-3, readout=1e-2)
BELL = "H 0\nCX 0 1\nM 0 1"
GHZ = "H 0\nCX 0 1 1 2 2 3\nM 0 1 2 3"
STABILIZER_MODE = "H 0 1\nCZ 0 1\nS 1\nCX 1 2\nH 2"
# Searches that stop by themselves before four checks (plain finds four on the GHZ state).
SEARCHES = [pytest.param(BELL, "plain", id="bell-plain"), pytest.param(BELL, "rerank", id="bell-rerank"),
            pytest.param(GHZ, "rerank", id="ghz-rerank"),
            pytest.param(STABILIZER_MODE, "plain", id="stabilizers-plain"),
            pytest.param(STABILIZER_MODE, "rerank", id="stabilizers-rerank")]


def described(protection):
    """Everything a search decided, for comparing two of them."""
    return [(check.ancilla, check.letters, check.virtual_zs, check.energy) for check in protection.checks], \
        protection.stop_reason, protection.circuit


@pytest.mark.parametrize("circuit, strategy", SEARCHES)
@pytest.mark.parametrize("first_ancilla", [None, 10], ids=["fresh ancillas", "given ancillas"])
def test_a_thousand_checks_asked_commit_what_four_commit(circuit, strategy, first_ancilla):
    def protect(checks):
        ancillas = None if first_ancilla is None else range(first_ancilla, first_ancilla + checks)
        return checkpicker.protect(stim.Circuit(circuit), NOISE, checks=checks, ancillas=ancillas, seed=5,
                                   strategy=strategy)

    few, many = protect(4), protect(1000)
    assert len(few.checks) < 4, "the search ran to the four checks asked: the comparison shows nothing"
    assert few.stop_reason.startswith("no candidate for check")
    assert described(many) == described(few)


def test_a_billion_checks_asked_of_a_bell_pair_take_no_more_memory_than_four():
    few = checkpicker.protect(stim.Circuit(BELL), NOISE, checks=4, seed=5)
    with bounded_address_space():
        many = checkpicker.protect(stim.Circuit(BELL), NOISE, checks=10**9, seed=5)
    assert described(many) == described(few)


def always_commit(picker, round_):
    """The engine's best candidate on the round's support, whether or not it lowers the energy."""
    wires, letters = round_.support(picker, round_.data_qubits)
    return search(picker, round_, wires, letters, round_.seed)


@pytest.mark.parametrize("circuit", [BELL, "H 0\nCX 0 1 1 2\nS 2\nM 0 1 2"], ids=["bell", "three qubits"])
def test_a_search_that_would_not_stop_stops_at_three_letters_per_data_wire(circuit):
    parsed = stim.Circuit(circuit)
    data = checkpicker.from_stim(parsed)
    # The engine's own wires of each data qubit, input wire included.
    engine = CheckPicker(data.gate_list(), data.nqubits, None, None, None, None)
    wires = sum(len(engine.get_wires(q)) for q in range(data.nqubits))
    protection = checkpicker.protect(parsed, NOISE, checks=1000, strategy=always_commit, seed=2)
    assert len(protection.checks) == 3 * wires
    assert protection.stop_reason == (f"{3 * wires} checks are the most searched for on this circuit: "
                                      f"three letters on each of its {wires} data wires")
    # Asked for no more than that, the same search runs to the end it was asked for.
    assert checkpicker.protect(parsed, NOISE, checks=3 * wires, strategy=always_commit, seed=2).stop_reason is None
