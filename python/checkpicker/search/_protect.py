"""`protect()`: find, insert and record checks on a circuit, one after another."""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Callable, Sequence
from typing import Any, Literal

import stim
from _internal_r import CheckPicker, NoiseModel, PyMetric

from checkpicker._core import error_generators
from checkpicker._errors import engine_refusals_as_value_errors
from checkpicker._noise import Noise, NoiseLike, noise_models
from checkpicker._paulis import CODES
from checkpicker._progress import Steps, steps
from checkpicker._seeds import check_seed, derived_seeds
from checkpicker.circuits._circuit import Circuit
from checkpicker.circuits._parities import fixed_parities
from checkpicker.circuits._skeleton import skeleton
from checkpicker.circuits._stim import CircuitLike, as_circuit, gate_circuit
from checkpicker.devices import Device
from checkpicker.protection._gadgets import with_check
from checkpicker.protection._protection import Check, Protection, Stage
from checkpicker.protection._rotations import Rotations
from checkpicker.protection._sampling import Rates
from checkpicker.protection._scoring import Scoring
from checkpicker.protection._stim_export import Readout, observable_parities, wire_qubit, with_logical_parities
from checkpicker.search._budget import AUTO_SHOTS, budget, check_count, most_checks, worth_its_shots
from checkpicker.search._device_judge import DeviceJudge
from checkpicker.search._placement import NO_FREE_NEIGHBOUR, Placement, laid_out
from checkpicker.search._rerank import Rerank
from checkpicker.search._round import Candidate, Round, Strategy, plain
from checkpicker.search._strategies import strategy_named
from checkpicker.search._supports import SupportStrategy, every_wire
from checkpicker.search._worth import worth

_METRICS = {"gamma": PyMetric.gamma, "balanced_gamma": PyMetric.balanced_gamma}


def protect(circuit: CircuitLike, noise: NoiseLike | None = None, checks: int | Literal["auto"] | None = None, *,
            target: Any = None, ancillas: Sequence[int] | None = None, support: SupportStrategy = every_wire,
            seed: int | None = None,
            progress: bool = False, measured: Sequence[int] | None = None,
            stabilizers: Sequence[str] | None = None, metric: str = "gamma", strategy: str | Strategy = "rerank",
            max_checks: int | None = None, shot_price: float = 2.0, handed_on: bool = True,
            output_parities: bool = False, starts: int | None = None) -> Protection:
    """Protects a circuit against noise with Pauli checks.

    Each round lets the engine's decoder propose candidate checks on the support, scores them under
    the noise and commits the one the strategy picks on the next ancilla. By default checks are added
    while each is worth its shots, up to a budget that grows with the circuit; the search stops
    early, and says why in `Protection.stop_reason`, when no candidate lowers the energy of the
    circuit or, with the default budget, when the next check is not worth its shots.

    A circuit with rotations (``RZ``, ``RZZ``, ... at any angle) is searched on its Clifford skeleton:
    each rotation R(a) = exp(-i a/2 A) about a Pauli axis A becomes its Clifford part C (the nearest
    multiple of pi/2 in angle; for a two-qubit rotation the nearest odd one, so that C has the one
    entangling gate whose noise the rotation carries) and a residual rotation R(r) that is left out.
    Every check commutes with the axis of each residual it passes, so it measures deterministically
    in the real circuit. The scores take the Pauli-twirled residual: an error P that meets it leaves
    as P with probability cos²(r) and as P·A with probability sin²(r); the skeleton scores it as P.
    Both are seen by the same checks, so post-selection rates are exact and only the logical rates
    are approximate; `Protection.estimate` measures them exactly with qiskit-aer.

    Parameters
    ----------
    circuit : stim.Circuit, Circuit or list of (name, qubits)
        A unitary circuit. Qubits measured in Z at its end (stim's ``M``) carry the result
        (measured mode: every measured outcome is a logical bit). Without measurements the input
        state is |0...0> (stim's convention) and the images of Z on every data qubit at the output
        are the logical bits (stabilizer mode).
    noise : Noise, NoiseModel or list of NoiseModel, optional
        The noise the checks should catch, e.g. ``Noise(depolarizing=1e-3, readout=1e-2)``. With a
        target it may be left out: the device's calibration gives it (`Device.noise`); given, it wins.
    checks : int, None or "auto"
        None (default; ``"auto"`` means the same): checks are added, up to `max_checks`, while each
        one is worth its shots: it must lower the post-selected logical error rate by more than
        twice its standard error and remove more than `shot_price` times the logical errors that
        discarding as many shots at random would remove (see `checkpicker.search._strategies.worth`), both
        measured by the engine's sampler (200,000 shots). A number: insert that many checks (at most).
        Either way at most three checks per wire of a data qubit are searched for (as many as the
        (wire, letter) labels that checks combine), the search then saying so in `stop_reason`.
    target : qiskit Target, BackendV2 or Device, optional
        A device: the circuit is laid out on its physical qubits (taken as it is when every
        two-qubit gate lies on a coupled pair, else laid out and routed by Qiskit's transpiler), each
        check's ancilla is a free physical qubit, and a check acts only on the data qubits coupled to
        its ancilla, so the protected circuit needs no SWAP. Each round takes the free qubit whose
        check, by the engine's own search on the wires of its neighbours, lowers the energy most.
        Where the noise comes from the device's calibration (`noise` not given, and the device not
        made with uniform noise) and the circuit is Clifford, each check must also lower the logical
        error rate that stim samples under the whole calibration (`Device.noisy_circuit`: each
        qubit's own readout, one-qubit gate and relaxation errors, timed by the device's durations),
        or the search stops there; with the default budget, it must be worth its shots there too.
    ancillas : sequence of int, optional
        The qubits of the checks, in order, none used by the circuit. By default fresh qubits after
        the data qubits. With a target: the free qubits the rounds may choose from.
    support : callable
        Where a check may act: ``support(picker, data_qubits) -> (wires, letters)``; see
        `checkpicker.search._supports`. The default, `every_wire`, is every wire of every data qubit with the
        letters X, Y, Z.
    seed : int, optional
        Makes the decoder's random choices, and so the result, reproducible.
    progress : bool
        Shows a progress bar over the rounds (one per check of each start), which names the step of
        the round under way.
    measured : sequence of int, optional
        Overrides the measured qubits (measured mode).
    stabilizers : sequence of str, optional
        Overrides the input state by unsigned stabilizer texts, one character of I, X, Y, Z per data
        qubit (stabilizer mode); each is taken with sign +1, and so is every product of them read
        letter by letter.
    metric : str
        The energy that ranks candidates: ``"gamma"`` (default) or ``"balanced_gamma"``.
    strategy : str or callable
        How each round picks its check (`checkpicker.search._strategies`). ``"rerank"`` (default) gathers
        the candidates of many supports, letters and seeds and the products of the best of them,
        screens them by sampled rates (on a large support only each search's best by gamma, with a
        short sample), and keeps, of those that leave a
        post-selected logical error rate no higher than plain's circuit after as many rounds, the
        one most worth the shots it discards, by a longer sample. ``"plain"`` (the engine's own
        pick on the whole support) is the fast choice.
    max_checks : int, optional
        The most checks the default budget inserts; by default a tenth of the data qubits (rounded
        up), and at least 4.
    shot_price : float
        How many times better than discarding shots at random a check must catch logical errors
        for the default budget to keep it.
    handed_on : bool
        Stabilizer mode only. True (default): the output is a state handed on to a later
        computation, so its stabilizers are read without readout noise in the exported circuit and
        in every score (the ancillas' readout stays noisy); a flip of the state's final readout
        belongs to whoever uses it next, and no check could see it. False: the stabilizers are read
        with the readout noise, as if they were measured here.
    output_parities : bool
        Measured mode only. Adds a detector for every parity of the measured outcomes that is fixed
        in the noiseless circuit (a basis of them), which rejects shots without an ancilla; the
        search's sampled scores then value a check only for what it catches beyond them.
    starts : int, optional
        How many independent searches, with seeds derived from `seed`, the strategy runs; the one
        whose circuit is worth the most by a fresh sample of the engine's sampler is kept. By default
        3 for ``"rerank"`` on circuits of up to 100,000 gate-qubits (gates times data qubits), else 1
        (and 1 for any other strategy).

    Returns
    -------
    Protection

    Examples
    --------
    >>> import stim
    >>> ghz = stim.Circuit("H 0\\nCX 0 1 1 2 2 3\\nM 0 1 2 3")
    >>> protection = protect(ghz, Noise(depolarizing=1e-2, readout=1e-2), checks=2, seed=7, strategy="plain")
    >>> len(protection.checks)
    2
    >>> protection.circuit.num_detectors
    2
    """
    check_seed(seed)
    device = None if target is None else target if isinstance(target, Device) else Device.from_target(target)
    shape = skeleton(as_circuit(circuit) if device is None else laid_out(circuit, device, target, seed))
    calibrated = noise is None and device is not None and device.uniform is None
    if noise is None:
        if device is None:
            raise TypeError("protect() needs the noise, or a target whose calibration gives it")
        noise = device.noise()
    parsed = shape.circuit
    rotations = Rotations(shape.rotations, len(parsed.gates)) if shape.rotations else None
    auto = checks is None or checks == "auto"
    count = budget(max_checks, parsed) if auto else check_count("checks", checks)
    if not (isinstance(shot_price, (int, float)) and not isinstance(shot_price, bool) and shot_price >= 0):
        raise ValueError(f"shot_price must be a number >= 0, got {shot_price!r}")
    if not callable(support):
        raise TypeError(f"support must be a callable strategy, got {type(support).__name__}")
    chosen = strategy_named(strategy)
    if metric not in _METRICS:
        raise ValueError(f"metric must be one of {', '.join(map(repr, _METRICS))}, got {metric!r}")
    for name, flag in (("handed_on", handed_on), ("output_parities", output_parities)):
        if not isinstance(flag, bool):
            raise TypeError(f"{name} must be True or False, got {flag!r}")
    models = noise_models(noise)
    plan = _plan(parsed, count, ancillas, measured, stabilizers, output_parities, device)
    if output_parities and plan.readout.measured is None:
        raise ValueError("output_parities needs measured qubits; this circuit is read in stabilizer mode")
    if output_parities and rotations is not None:
        raise ValueError("output_parities needs a Clifford circuit: the outcomes of a circuit with rotations "
                         "fix no parity that stim could find")
    # The sampled scores count the logical errors stim counts on the written circuit: where a measured
    # outcome is random, flips of the parities the noiseless circuit fixes. With rotations every
    # measured outcome is a logical bit: an error that flips one changes the output distribution.
    readout = plan.readout if rotations is not None else with_logical_parities(plan.readout, parsed.clifford_gates)
    scoring = Scoring(models, data_readout=readout.measured is not None or not handed_on, parities=readout.parities,
                      observables=observable_parities(readout))
    number_of_starts = _starts(starts, chosen, parsed, plan)
    judge = None
    if device is not None and calibrated and rotations is None:
        judge = DeviceJudge(device, readout, AUTO_SHOTS)

    rounds = len(plan.ancillas)
    with engine_refusals_as_value_errors(), steps(rounds * number_of_starts, enabled=progress, desc="rounds",
                                                  unit="round") as bar:
        searches = []
        for start, start_seed in enumerate(_start_seeds(seed, number_of_starts)):
            where = f"start {start + 1}/{number_of_starts}, " if number_of_starts > 1 else ""
            searches.append(_search(parsed, plan, scoring, _METRICS[metric], rounds, support, chosen, start_seed,
                                    shot_price if auto else None, bar, where, rotations, judge))
            bar.reach(rounds * (start + 1))  # a search that stopped early skips its other rounds
        if number_of_starts > 1:
            bar.step("comparing the starts")
        kept = _most_worth(searches, scoring, _start_price(chosen), seed)
    noise_text = str(noise) if isinstance(noise, Noise) else f"{len(models)} noise models"
    asked = f"at most {count} (auto)" if auto else str(count)
    return Protection(kept.stages, kept.checks, readout, scoring, noise_text, asked, kept.stop_reason, rotations)


#: Circuits up to this many gate-qubits get several starts of the default strategy.
_MANY_STARTS_UP_TO = 100_000
_DEFAULT_STARTS = 3
_START_SHOTS = 200_000


def _starts(starts: object, strategy: Strategy, circuit: Circuit, plan: _Plan) -> int:
    if starts is not None:
        if isinstance(starts, bool) or not isinstance(starts, int) or starts < 1:
            raise ValueError(f"starts must be None or a whole number >= 1, got {starts!r}")
        return starts
    if not isinstance(strategy, Rerank):
        return 1
    size = len(circuit.gates) * len(plan.data_qubits)
    return _DEFAULT_STARTS if size <= _MANY_STARTS_UP_TO else 1


def _start_seeds(seed: int | None, starts: int) -> list[int | None]:
    """The first start takes the caller's seed itself, so one start reproduces a single search."""
    first: list[int | None] = [seed]
    return first + derived_seeds(seed, starts - 1)


def _start_price(strategy: Strategy) -> float:
    """The shot price that compares the starts: the strategy's own, where it has one."""
    return float(getattr(strategy, "shot_price", Rerank.shot_price))


@dataclasses.dataclass(frozen=True)
class _Search:
    stages: list[Stage]
    checks: list[Check]
    stop_reason: str | None
    # Plain's circuit after as many rounds as were committed, which the strategy's rounds were held
    # to (None for plain itself).
    reference: CheckPicker | None


def _most_worth(searches: list[_Search], scoring: Scoring, shot_price: float, seed: int | None) -> _Search:
    """Of the searches whose final post-selected logical error rate is no higher than that of the
    first one's reference (plain's circuit from the caller's seed), the one whose final circuit is
    worth the most against the unprotected one; the one with the lowest rate when none is. All are
    sampled on one fresh seed."""
    if len(searches) == 1:
        return searches[0]
    sample_seed = derived_seeds(seed, len(searches) + 1)[-1]

    def rates(picker: CheckPicker) -> Rates:
        return scoring.rates(picker, _START_SHOTS, sample_seed)

    before = rates(searches[0].stages[0].picker)
    finals = [rates(search.stages[-1].picker) for search in searches]
    reference = searches[0].reference
    bound = rates(reference).logical_error_rate if reference is not None else math.inf
    passing = [index for index, final in enumerate(finals) if final.logical_error_rate <= bound]
    if not passing:
        return searches[min(range(len(searches)), key=lambda index: finals[index].logical_error_rate)]
    return searches[max(passing, key=lambda index: worth(before, finals[index], shot_price))]


def _search(circuit: Circuit, plan: _Plan, scoring: Scoring, metric: Callable[[], PyMetric], checks: int,
            support: SupportStrategy, strategy: Strategy, seed: int | None, auto_price: float | None,
            bar: Steps, where: str, rotations: Rotations | None, judge: DeviceJudge | None) -> _Search:
    """Commits up to `checks` checks, one per round as the strategy picks it; with `auto_price`,
    only while each is worth its shots; with a `judge`, only while each lowers the logical error rate
    under the device's calibration (and is worth its shots there, with `auto_price`). `bar` counts
    the rounds and names their steps, led by `where`."""
    # The picker holds the ancillas of the rounds so far only: every qubit it holds costs the engine
    # time in every call, and most searches stop long before the checks asked for.
    width = circuit.nqubits
    picker = CheckPicker(circuit.gate_list(), width, plan.engine_measured, plan.engine_stabilizers, None, None)
    _check_rates(circuit, picker, scoring.models)
    stages = [Stage(picker, circuit.clifford_gates)]
    found_checks: list[Check] = []
    is_input = [True] * len(circuit.gates)
    picker.set_evaluation_data(scoring.engine_models, metric(), 0)
    energy = picker.get_current_energy()
    # Plain's own circuit round by round, which other strategies may hold their rounds to.
    reference: Candidate | None = Candidate(picker, energy) if strategy is not plain else None
    held = reference.picker if reference is not None else None
    committed: list[int] = []
    for number, decoder_seed in enumerate(derived_seeds(seed, checks)):
        round_ = Round(number, -1, plan.data_qubits, scoring, metric, support, decoder_seed, energy,
                       rotations=rotations, committed=tuple(committed))
        if plan.placement is not None:
            bar.step(f"{where}check {number + 1}: choosing its ancilla")
            choice = plan.placement.best(picker, round_, committed)
            if choice is None:
                return _Search(stages, found_checks, f"no free qubit coupled to the data holds a check {number + 1} "
                                                     f"that lowers the energy below {energy:.6g}", held)
            round_ = plan.placement.round_on(round_, choice[0])
        else:
            round_ = dataclasses.replace(round_, ancilla=plan.ancillas[number])
        ancilla = round_.ancilla
        if ancilla >= width:
            width = ancilla + 1
            widened = _widened(picker, width, plan, number)
            if reference is not None:
                shared = reference.picker is picker
                reference = dataclasses.replace(
                    reference, picker=widened if shared else _widened(reference.picker, width, plan, number))
            picker = widened
        follows_reference = reference is not None and reference.picker is picker
        if reference is not None:
            bar.step(f"{where}check {number + 1}: plain's pick to hold it to")
            reference = plain(reference.picker, dataclasses.replace(round_, energy=reference.energy))
        bar.step(f"{where}check {number + 1}: searching")
        found = strategy(picker, dataclasses.replace(round_, reference=reference,
                                                     reference_is_engine_pick=follows_reference))
        if found is None:
            return _Search(stages, found_checks,
                           f"no candidate for check {number + 1} lowers the energy below {energy:.6g}", held)
        stage = Stage(found.picker, tuple(found.picker.get_circuit()))
        with_found, is_input_with_found = with_check(found_checks, is_input, stages[-1], stage, ancilla, found.energy)
        if judge is not None:
            bar.step(f"{where}check {number + 1}: sampling it under the device's calibration")
            verdict = judge.verdict((stages[-1].gates, found_checks), (stage.gates, with_found), auto_price,
                                    decoder_seed)
            if not verdict.keep:
                worth_it = "" if auto_price is None else f", or is not worth its shots (shot price {auto_price:g})"
                return _Search(stages, found_checks,
                               f"check {number + 1} does not lower the logical error rate under the device's "
                               f"calibration ({verdict.without.logical_error_rate:.4g} to "
                               f"{verdict.with_it.logical_error_rate:.4g} by stim){worth_it}", held)
        elif auto_price is not None:
            bar.step(f"{where}check {number + 1}: sampling whether it is worth its shots")
            if not worth_its_shots(picker, found.picker, scoring, auto_price, decoder_seed):
                return _Search(stages, found_checks,
                               f"check {number + 1} is not worth its shots (shot price {auto_price:g})", held)
        stages.append(stage)
        found_checks, is_input = with_found, is_input_with_found
        committed.append(ancilla)
        picker, energy = found.picker, found.energy
        held = reference.picker if reference is not None else held
        bar.advance()
    return _Search(stages, found_checks, plan.limit, held)


def _widened(picker: CheckPicker, nqubits: int, plan: _Plan, committed: int) -> CheckPicker:
    """The picker's circuit and its `committed` checks on `nqubits` qubits."""
    return CheckPicker(picker.get_circuit(), nqubits, plan.engine_measured, plan.engine_stabilizers,
                       list(plan.ancillas[:committed]), picker.get_virtual_zs())


def _check_rates(circuit: Circuit, picker: CheckPicker, models: list[NoiseModel]) -> None:
    """Every error of the noise on this circuit must have a probability; idling noise, for one, has
    none where a wire idles for longer than ln(4) decay times."""
    for entries, rate in error_generators(picker, models):
        if not 0 <= rate < math.inf:
            wires = ", ".join(f"qubit {wire_qubit(circuit.clifford_gates, wire)} "
                              f"{'at the input' if wire[0] == -1 else f'after gate {wire[0]}'}"
                              for wire, _ in entries)
            raise ValueError(f"the noise gives the error on {wires or 'no wire'} the rate {rate!r}, which is no "
                             "probability (is the idling decay time too short for this circuit?)")


@dataclasses.dataclass(frozen=True)
class _Plan:
    readout: Readout
    # The ancillas, one per round; on a device, those the rounds may choose from.
    ancillas: tuple[int, ...]
    data_qubits: tuple[int, ...]
    engine_measured: list[int] | None
    engine_stabilizers: list[str] | None
    # Why fewer ancillas were planned than checks asked for, if they were.
    limit: str | None = None
    # On a device: which free qubits may hold a check, and on which data qubits.
    placement: Placement | None = None


def _plan(circuit: Circuit, checks: int, ancillas: Sequence[int] | None, measured: Sequence[int] | None,
          stabilizers: Sequence[str] | None, output_parities: bool = False, device: Device | None = None) -> _Plan:
    """Where the checks go and what is read at the end, every choice checked before any work."""
    used = {q for _, qubits in circuit.clifford_gates for q in qubits}
    listed = None if ancillas is None else tuple(_qubit_list("ancillas", ancillas))
    placement = None
    if device is None:
        if listed is not None and len(listed) < checks:
            raise ValueError(f"{checks} checks need {checks} ancillas, got {len(listed)}")
        reserved = listed[:checks] if listed is not None else ()
        data_qubits = tuple(q for q in range(circuit.nqubits) if q not in set(reserved))
    else:
        reserved = listed or ()
        # The qubits the circuit leaves alone are the device's free qubits, not data.
        data_qubits = tuple(sorted(used | set(circuit.measured or ()) | set(measured or ())))
    for ancilla in reserved:
        if ancilla in used:
            raise ValueError(f"ancilla {ancilla} is used by a gate of the circuit")
    # Checks past what the circuit can hold would only plan ancillas (a billion of them, asked for)
    # that no round reaches.
    usable = min(checks, most_checks(circuit, len(data_qubits)))
    limit = None if usable == checks else (f"{usable} checks are the most searched for on this circuit: "
                                           f"three letters on each of its {usable // 3} data wires")
    if device is not None:
        placement = Placement.on(device, data_qubits, listed)
        if len(placement.neighbours) < usable:
            usable = len(placement.neighbours)
            limit = f"{usable} free qubits of the device are coupled to a data qubit" if usable else NO_FREE_NEIGHBOUR
        ancillas = reserved = tuple(placement.neighbours)[:usable]
    elif listed is None:
        ancillas = tuple(range(circuit.nqubits, circuit.nqubits + usable))
    else:
        ancillas = reserved[:usable]
    nqubits = max(circuit.nqubits, max(ancillas, default=-1) + 1)
    coords = tuple(sorted(circuit.coords.items()))

    if measured is not None and stabilizers is not None:
        raise ValueError("give measured qubits or stabilizers, not both")
    if stabilizers is None:
        if measured is None:
            measured = circuit.measured
        if measured is not None:
            measured = tuple(_qubit_list("measured", measured))
            for qubit in measured:
                if qubit not in data_qubits:
                    raise ValueError(f"measured qubit {qubit} is not a data qubit of the circuit "
                                     f"(data qubits are 0..{circuit.nqubits - 1}, less the ancillas)")
            parities = fixed_parities(gate_circuit(circuit.gates), measured) if output_parities else ()
            readout = Readout(nqubits, measured, coords=coords, parities=parities)
            return _Plan(readout, ancillas, data_qubits, list(measured), None, limit, placement)
        stabilizers = ["_" * q + "Z" for q in data_qubits]
        preparation = stim.Circuit()
    else:
        stabilizers = _stabilizer_texts(stabilizers, circuit.nqubits, reserved)
        preparation = _preparation(stabilizers, circuit.nqubits)
    paulis = tuple(stim.PauliString(text.replace("_", "I").ljust(nqubits, "I")) for text in stabilizers)
    readout = Readout(nqubits, None, paulis, preparation, coords)
    return _Plan(readout, ancillas, data_qubits, None, list(stabilizers) or None, limit, placement)


def _qubit_list(name: str, qubits: object) -> list[int]:
    if isinstance(qubits, (str, bytes)) or not isinstance(qubits, (Sequence, range)):
        raise TypeError(f"{name} must be a sequence of qubit indices, got {type(qubits).__name__}")
    result = list(qubits)
    for qubit in result:
        if isinstance(qubit, bool) or not isinstance(qubit, int) or qubit < 0:
            raise ValueError(f"{name} must hold qubit indices >= 0, got {qubit!r}")
    if len(set(result)) != len(result):
        raise ValueError(f"{name} lists a qubit twice: {result}")
    return result


def _stabilizer_texts(texts: Sequence[str], ndata: int, ancillas: Sequence[int]) -> list[str]:
    if isinstance(texts, str) or not isinstance(texts, Sequence):
        raise TypeError(f"stabilizers must be a sequence of texts, got {type(texts).__name__}")
    result = []
    for index, text in enumerate(texts):
        if not isinstance(text, str) or set(text) - set(CODES) or len(text) > ndata:
            raise ValueError(f"stabilizer {index} must be a text of at most {ndata} letters I, X, Y, Z, "
                             f"got {text!r}")
        if any(text[q] not in "I_" for q in ancillas if q < len(text)):
            raise ValueError(f"stabilizer {index} acts on an ancilla: {text!r}")
        result.append(text.replace("I", "_"))
    return result


def _preparation(texts: Sequence[str], ndata: int) -> stim.Circuit:
    """Gates that make a state with these stabilizers (each +1) from |0...0>."""
    paulis = [stim.PauliString(text.replace("_", "I").ljust(ndata, "I")) for text in texts]
    try:
        tableau = stim.Tableau.from_stabilizers(paulis, allow_redundant=True, allow_underconstrained=True)
    except ValueError as error:
        raise ValueError(f"the stabilizers describe no state: {error}") from None
    return tableau.to_circuit()

