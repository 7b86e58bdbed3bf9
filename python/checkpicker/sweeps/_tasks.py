"""Sweep tasks: one point of a sweep (a circuit, a noise, a number of checks, a support strategy),
the plain data that a worker receives for it, and the stable id and metadata of its output rows."""

from __future__ import annotations

import dataclasses
import hashlib
import json
from collections.abc import Mapping
from typing import Any, Literal

from checkpicker._noise import Noise
from checkpicker._seeds import check_seed, derived_seeds
from checkpicker._version import VERSION
from checkpicker.circuits._circuit import Circuit
from checkpicker.circuits._stim import CircuitLike, as_circuit
from checkpicker.search._budget import check_count
from checkpicker.search._strategies import STRATEGIES
from checkpicker.sweeps._noise_data import noise_to_data

#: The decoder column of the output rows: shots are post-selected on the checks' detectors.
DECODER = "checkpicker-postselection"

#: Metadata keys the sweep writes itself.
RESERVED_METADATA = ("circuit", "noise", "checks", "strategy", "version", "checks_found")

#: The custom count of a row of an unseeded ``checks="auto"`` task: the shots sampled with this many
#: checks found.
CHECKS_FOUND_COUNT = "checks_found={}"

Checks = int | Literal["auto"]


@dataclasses.dataclass(frozen=True, eq=False)
class SweepTask:
    """One point of a sweep: protect `circuit` against `noise` with `checks` checks, then sample it.

    Parameters
    ----------
    circuit : stim.Circuit, Circuit or list of (name, qubits)
        As `protect()` takes it. Workers receive it in list form, as plain data.
    noise : Noise or str
        A `Noise`, or its one-line text form (``"depolarizing=1e-3,readout=1e-2"``).
    checks : int or "auto"
        The number of checks to ask `protect()` for, or ``"auto"`` (`protect()` decides, with its
        default ``max_checks`` and ``shot_price``).
    strategy : str
        How `protect()` picks each check, by name (`checkpicker.search._strategies`): ``"rerank"``
        (`protect()`'s default) or ``"plain"`` (the engine's own pick, much faster).
    metadata : mapping
        Free JSON data written into every output row of the task (beside the circuit name, noise,
        checks, strategy and the package's version, whose keys it may not use).
    seed : int, optional
        Makes the checks and the sample reproducible.
    name : str, optional
        The circuit's name in the output rows (by default the start of its id).
    """

    circuit: CircuitLike
    noise: Noise | str
    checks: Checks
    strategy: str = "rerank"
    metadata: Mapping[str, Any] = dataclasses.field(default_factory=dict)
    seed: int | None = None
    name: str | None = None


@dataclasses.dataclass(frozen=True)
class PreparedTask:
    """A task as data: what its worker receives, and what its output rows carry."""

    task: SweepTask
    circuit: dict[str, Any]
    noise: dict[str, Any]
    strong_id: str
    json_metadata: dict[str, Any]
    seed: int | None

    def row_metadata(self, checks_found: int) -> dict[str, Any]:
        """The metadata of a row sampled with `checks_found` checks.

        A seeded ``checks="auto"`` task finds the same checks on every run, so its rows carry the
        count as ``checks_found`` and every row of its strong id, top-ups included, has one metadata
        (sinter adds up only such rows); an unseeded one records it in `row_custom_counts`."""
        if self.task.checks == "auto" and self.seed is not None:
            return {**self.json_metadata, "checks_found": checks_found}
        return self.json_metadata

    def row_custom_counts(self, checks_found: int, shots: int) -> dict[str, int]:
        """The custom counts of a row: for an unseeded ``checks="auto"`` task, whose runs may find
        different numbers of checks, its shots under the count found (sinter adds them up per key)."""
        if self.task.checks == "auto" and self.seed is None:
            return {CHECKS_FOUND_COUNT.format(checks_found): shots}
        return {}

    def has_metadata(self, metadata: object) -> bool:
        """Whether rows on file with this metadata are this task's, as `row_metadata` writes them."""
        if self.task.checks == "auto" and self.seed is not None and isinstance(metadata, dict):
            found = metadata.get("checks_found")
            return isinstance(found, int) and metadata == self.row_metadata(found)
        return metadata == self.json_metadata

    def work(self, shots: int, shots_before: int) -> dict[str, Any]:
        """The worker's input for sampling `shots` more shots when `shots_before` are on file.

        The shots on file pick the sampling seed, so a top-up never repeats a recorded sample, and
        a run that was stopped before its row was written is repeated exactly."""
        protect_seed, sampling_root = derived_seeds(self.seed, 2)
        sampling_seed = None if sampling_root is None else derived_seeds(sampling_root + shots_before, 1)[0]
        return {"circuit": self.circuit, "noise": self.noise, "checks": self.task.checks,
                "strategy": self.task.strategy, "protect_seed": protect_seed, "sampling_seed": sampling_seed,
                "shots": shots}


def prepare(task: SweepTask, sweep_seed: int | None = None) -> PreparedTask:
    """Checks a task and writes it as data; raises ValueError or TypeError for a bad one.

    A task without a seed of its own gets one derived from `sweep_seed` and its strong id (so that
    it does not depend on the order of the tasks), or none when `sweep_seed` is None too."""
    if not isinstance(task, SweepTask):
        raise TypeError(f"a sweep task must be a SweepTask, got {type(task).__name__}")
    if task.checks != "auto":
        check_count("checks", task.checks)
    if task.strategy not in STRATEGIES:
        raise ValueError(f"unknown strategy {task.strategy!r}; known: {', '.join(STRATEGIES)}")
    check_seed(task.seed)
    if task.name is not None and not isinstance(task.name, str):
        raise TypeError(f"name must be a text, got {type(task.name).__name__}")
    circuit = circuit_to_data(as_circuit(task.circuit))
    noise = noise_to_data(_as_noise(task.noise))
    # The version is part of the identity: rows found by other code are not topped up as if they were ours.
    identity = {"circuit": circuit, "noise": noise, "checks": task.checks, "strategy": task.strategy,
                "version": VERSION}
    strong_id = hashlib.sha256(_canonical_json(identity).encode()).hexdigest()
    metadata = _user_metadata(task.metadata)
    metadata.update(circuit=task.name or strong_id[:12], noise=noise, checks=task.checks, strategy=task.strategy,
                    version=VERSION)
    seed = task.seed
    if seed is None and sweep_seed is not None:
        seed = derived_seeds(sweep_seed ^ int(strong_id[:16], 16), 1)[0]
    return PreparedTask(task, circuit, noise, strong_id, metadata, seed)


def circuit_to_data(circuit: Circuit) -> dict[str, Any]:
    """A circuit in list form as JSON values, a rotation with its angle (its qubit coordinates left out)."""
    return {"gates": [[gate[0], list(gate[1]), *gate[2:]] for gate in circuit.gates], "nqubits": circuit.nqubits,
            "measured": None if circuit.measured is None else list(circuit.measured)}


def circuit_from_data(data: Mapping[str, Any]) -> Circuit:
    return Circuit([tuple(gate) for gate in data["gates"]], data["nqubits"], data["measured"])


def _as_noise(noise: object) -> Noise:
    if isinstance(noise, Noise):
        return noise
    if isinstance(noise, str):
        return Noise.from_text(noise)
    raise TypeError(f"a sweep's noise must be a checkpicker.Noise or its text form, got {type(noise).__name__}")


def _user_metadata(metadata: object) -> dict[str, Any]:
    """The task's metadata as it reads back from JSON (tuples become lists)."""
    if not isinstance(metadata, Mapping):
        raise TypeError(f"metadata must be a mapping, got {type(metadata).__name__}")
    taken = [key for key in RESERVED_METADATA if key in metadata]
    if taken:
        raise ValueError(f"metadata may not set {', '.join(map(repr, taken))}: the sweep writes them")
    try:
        result: dict[str, Any] = json.loads(_canonical_json(dict(metadata)))
    except (TypeError, ValueError) as error:
        raise ValueError(f"metadata must be JSON data (text keys; numbers, texts, lists, mappings): {error}") from None
    return result


def _canonical_json(value: object) -> str:
    return json.dumps(value, sort_keys=True, separators=(",", ":"), allow_nan=False)
