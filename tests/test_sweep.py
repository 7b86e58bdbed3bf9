"""Sweeps: the same rows on a Dask cluster as on the process pool, resuming and topping up from the
output file, failed tasks recorded beside it, and bad tasks refused before any work."""

import csv
import dataclasses
import hashlib
import json
import random

import pytest
import stim
from stim_oracle import random_circuit

import checkpicker
from checkpicker import Circuit, Noise, SweepTask, sweep
from checkpicker.sweeps._noise_data import noise_from_data, noise_to_data
from checkpicker.sweeps._sweep import errors_file
from checkpicker.sweeps._tasks import prepare

NOISE = Noise(depolarizing=2e-3, readout=1e-2)


def random_tasks(count, checks=(0, 2), seed=1):
    """Tasks on `count` random measured circuits of 5 to 8 qubits, one per number of checks."""
    rng = random.Random(seed)
    tasks = []
    for index in range(count):
        nqubits = rng.randint(5, 8)
        circuit = Circuit(random_circuit(rng, nqubits, 25), nqubits, measured=list(range(nqubits)))
        tasks += [SweepTask(circuit, NOISE, k, strategy="plain", seed=index, name=f"c{index}",
                            metadata={"qubits": nqubits}) for k in checks]
    return tasks


def read_rows(path):
    """The rows of a stats file as dicts of (strong_id, shots, errors, discards, json_metadata)."""
    with open(path, newline="") as file:
        reader = csv.DictReader(file)
        reader.fieldnames = [name.strip() for name in reader.fieldnames]
        return [{"strong_id": row["strong_id"], "shots": int(row["shots"]), "errors": int(row["errors"]),
                 "discards": int(row["discards"]), "json_metadata": json.loads(row["json_metadata"])}
                for row in reader]


def counts_by_id(rows):
    return {row["strong_id"]: (row["shots"], row["errors"], row["discards"]) for row in rows}


def test_a_dask_cluster_writes_the_rows_of_the_process_pool_and_sinter_reads_them(tmp_path):
    distributed = pytest.importorskip("distributed")
    sinter = pytest.importorskip("sinter")
    tasks = random_tasks(4)
    results = sweep(tasks, shots=3000, out=tmp_path / "pool.csv")
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None,
                                  env={"CHECKPICKER_NUM_THREADS": "1"}) as cluster:
        with distributed.Client(cluster) as client:
            sweep(tasks, shots=3000, out=tmp_path / "dask.csv", executor=client.get_executor())

    pool, dask = read_rows(tmp_path / "pool.csv"), read_rows(tmp_path / "dask.csv")
    assert len(pool) == len(dask) == len(tasks)
    assert counts_by_id(dask) == counts_by_id(pool)
    assert counts_by_id(pool) == {result.strong_id: (result.shots, result.errors, result.discards)
                                  for result in results}
    # Unchecked circuits have no detector to discard a shot; checked ones do, and the noise is felt.
    for row in pool:
        assert (row["discards"] > 0) == (row["json_metadata"]["checks"] > 0)
    assert sum(row["errors"] for row in pool) > 0

    stats = {stat.strong_id: stat for stat in sinter.read_stats_from_csv_files(tmp_path / "pool.csv")}
    assert {key: (stat.shots, stat.errors, stat.discards) for key, stat in stats.items()} == counts_by_id(pool)
    task = tasks[3]
    [result] = [result for result in results if result.task is task]
    assert stats[result.strong_id].json_metadata == {
        "circuit": task.name, "noise": {"depolarizing": 2e-3, "readout": 1e-2}, "checks": task.checks,
        "strategy": "plain", "version": checkpicker.__version__, "qubits": task.metadata["qubits"]}
    assert {stat.decoder for stat in stats.values()} == {"checkpicker-postselection"}


def test_a_rerun_tops_up_tasks_with_fewer_shots_from_a_fresh_seed_and_skips_full_ones(tmp_path):
    sinter = pytest.importorskip("sinter")
    out = tmp_path / "stats.csv"
    tasks = random_tasks(2)
    first = sweep(tasks, shots=1000, out=out)
    assert [(result.shots_before, result.shots) for result in first] == [(0, 1000)] * 4

    topped = sweep(tasks, shots=2500, out=out)
    assert sorted((result.shots_before, result.shots) for result in topped) == [(1000, 1500)] * 4
    rows = read_rows(out)
    assert len(rows) == 8
    # A top-up samples with a seed of its own: the same shots from the start would repeat the first run.
    fresh = sweep(tasks, shots=1500, out=tmp_path / "fresh.csv")
    assert counts_by_id(rows[4:]) != {result.strong_id: (1500, result.errors, result.discards) for result in fresh}

    for asked in (2500, 700):
        again = sweep(tasks, shots=asked, out=out)
        assert [(result.shots_before, result.shots) for result in again] == [(2500, 0)] * 4
    assert len(read_rows(out)) == 8
    assert {stat.shots for stat in sinter.read_stats_from_csv_files(out)} == {2500}


def test_a_failed_task_writes_no_row_its_error_goes_beside_the_file_and_a_rerun_retries_it(tmp_path):
    out = tmp_path / "stats.csv"
    good = random_tasks(1)
    # Idling noise with a decay time this short gives some wire no probability: protect() refuses.
    bad = SweepTask(good[0].circuit, Noise(idling=0.01), 1, strategy="plain", name="too idle")
    results = {result.task.name if result.task is bad else result.task.checks: result
               for result in sweep([good[0], bad, good[1]], shots=500, out=out)}

    failed = results["too idle"]
    assert "ValueError" in failed.error and "no probability" in failed.error
    assert (failed.shots, results[0].error, results[0].shots, results[2].error, results[2].shots) == (0, None, 500,
                                                                                                     None, 500)
    assert sorted(row["strong_id"] for row in read_rows(out)) == sorted([results[0].strong_id, results[2].strong_id])
    logged = [json.loads(line) for line in errors_file(out).read_text().splitlines()]
    assert [(entry["strong_id"], entry["error"]) for entry in logged] == [(failed.strong_id, failed.error)]
    assert logged[0]["json_metadata"]["circuit"] == "too idle"

    again = sweep([good[0], bad, good[1]], shots=500, out=out)
    assert sorted((result.shots_before, result.shots, result.error is None) for result in again) == [
        (0, 0, False), (500, 0, True), (500, 0, True)]
    assert len(errors_file(out).read_text().splitlines()) == 2
    assert len(read_rows(out)) == 2


def test_a_task_on_file_with_other_metadata_fails_instead_of_writing_a_row_sinter_cannot_add(tmp_path):
    sinter = pytest.importorskip("sinter")
    out = tmp_path / "stats.csv"
    task = random_tasks(1, checks=(1,))[0]
    sweep([task], shots=400, out=out)
    renamed = dataclasses.replace(task, name="renamed")
    [result] = sweep([renamed], shots=800, out=out)
    assert "other metadata" in result.error and '"circuit": "c0"' in result.error
    assert len(read_rows(out)) == 1
    assert [stat.shots for stat in sinter.read_stats_from_csv_files(out)] == [400]


def test_protect_chooses_the_number_of_checks_of_an_auto_task(tmp_path):
    [task] = random_tasks(1, checks=("auto",))
    [result] = sweep([task], shots=500, out=tmp_path / "stats.csv")
    assert result.error is None and 0 <= result.checks_found <= 8
    [row] = read_rows(tmp_path / "stats.csv")
    assert row["json_metadata"]["checks"] == "auto"
    assert (row["discards"] > 0) == (result.checks_found > 0)


def test_the_strong_id_is_the_hash_of_the_task_and_the_version_whatever_form_the_circuit_takes(monkeypatch):
    stim_circuit = stim.Circuit("H 0\nCX 0 1\nS 1\nM 1 0")
    circuit = Circuit([("H", [0]), ("CNOT", [0, 1]), ("S", [1])], 2, measured=[1, 0])
    expected = hashlib.sha256(json.dumps({
        "circuit": {"gates": [["H", [0]], ["CNOT", [0, 1]], ["S", [1]]], "nqubits": 2, "measured": [1, 0]},
        "noise": {"depolarizing": 0.001}, "checks": 2, "strategy": "rerank", "version": checkpicker.__version__},
        sort_keys=True, separators=(",", ":")).encode()).hexdigest()
    for task in (SweepTask(stim_circuit, "depolarizing=1e-3", 2), SweepTask(circuit, Noise(depolarizing=1e-3), 2),
                 SweepTask(circuit, Noise(depolarizing=1e-3), 2, metadata={"a": 1}, seed=5, name="x")):
        assert prepare(task).strong_id == expected
    for other in (SweepTask(circuit, Noise(depolarizing=2e-3), 2), SweepTask(circuit, Noise(depolarizing=1e-3), 3),
                  SweepTask(circuit, Noise(depolarizing=1e-3), 2, strategy="plain"),
                  SweepTask(circuit.gates, Noise(depolarizing=1e-3), 2)):  # the list form measures nothing
        assert prepare(other).strong_id != expected
    # Rows found by another version are kept apart: a top-up never mixes them with ours.
    monkeypatch.setattr("checkpicker.sweeps._tasks.VERSION", "0.0.0")
    assert prepare(SweepTask(circuit, Noise(depolarizing=1e-3), 2)).strong_id != expected


@pytest.mark.parametrize("noise", [
    Noise(),
    Noise(depolarizing=1e-3, readout=2e-2, idling=300.0),
    Noise(gate_wise={(1, 0): [("XZ", 1e-3), ((2, 2), 5e-4)], (0, 2): [("ZZ", 1e-3)]}),
    Noise(layered={((0, 1), (2, 3)): [("XIZI", 1e-3)], ((1, 2),): [("_YY_", 2e-3)]}, readout=1e-3),
])
def test_noise_reads_back_from_its_json_form(noise):
    data = json.loads(json.dumps(noise_to_data(noise)))
    assert noise_from_data(data) == noise
    assert noise_to_data(noise_from_data(data)) == data


def bad_sweeps():
    """(tasks, sweep options, exception type, message pattern): refused before any work."""
    [task] = random_tasks(1, checks=(1,))
    circuit = task.circuit
    return [
        ([SweepTask(circuit, NOISE, -1)], {}, ValueError, "task 0: checks must be a whole number >= 0 or 'auto'"),
        ([SweepTask(circuit, NOISE, "many")], {}, ValueError, "checks must be a whole number >= 0 or 'auto'"),
        ([SweepTask(circuit, NOISE, 1, strategy="greedy")], {}, ValueError, "unknown strategy 'greedy'"),
        ([SweepTask(circuit, NOISE, 1, seed=-1)], {}, ValueError, "seed must be None or a whole number"),
        ([SweepTask(circuit, NOISE, 1, metadata={"checks": 3})], {}, ValueError, "metadata may not set 'checks'"),
        ([SweepTask(circuit, NOISE, 1, metadata={"when": object()})], {}, ValueError, "metadata must be JSON data"),
        ([SweepTask(circuit, NOISE.models(), 1)], {}, TypeError, "a checkpicker.Noise or its text form"),
        ([SweepTask(circuit, "depolarizing=2", 1)], {}, ValueError, "depolarizing must be a probability"),
        ([SweepTask(stim.Circuit("H 0\nM 0\nH 0"), NOISE, 1)], {}, ValueError, "task 0: "),
        ([task, dataclasses.replace(task, name="again")], {}, ValueError, "tasks 0 and 1 are the same task"),
        ([task], {"shots": 0}, ValueError, "shots must be a whole number >= 1"),
        ([task], {"seed": 2**64}, ValueError, "seed must be None or a whole number"),
        ([circuit], {}, TypeError, "a sweep task must be a SweepTask"),
    ]


@pytest.mark.parametrize("case", range(len(bad_sweeps())))
def test_bad_tasks_are_refused_before_the_output_file_is_touched(tmp_path, case):
    tasks, options, error, pattern = bad_sweeps()[case]
    with pytest.raises(error, match=pattern):
        sweep(tasks, **{"shots": 100, "out": tmp_path / "stats.csv", **options})
    assert not (tmp_path / "stats.csv").exists()
