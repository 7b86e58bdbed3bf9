"""The stats file: rows sinter reads back as written, a partial last line repaired before
appending, other files left alone, and one writer at a time."""

import subprocess
import sys
import textwrap
import warnings

import pytest
import sinter

from checkpicker.sweeps import _csv as sinter_csv

ROWS = [
    dict(shots=1000, errors=3, discards=120, seconds=0.0004, decoder="checkpicker-postselection", strong_id="ab12",
         json_metadata={"circuit": "ghz.stim", "checks": 2, "noise": {"depolarizing": 0.001}}),
    dict(shots=2_000_000_000, errors=0, discards=0, seconds=3.14159, decoder="a,b", strong_id="x" * 64,
         json_metadata={"name": 'quote " and, comma', "unicode": "θ≈1", "nested": [1, [2.5, None]]}),
    dict(shots=7, errors=7, discards=0, seconds=12.5, decoder="d", strong_id="0", json_metadata=None),
    dict(shots=5, errors=1, discards=1, seconds=1234.0, decoder="d", strong_id="1", json_metadata="text"),
    dict(shots=5, errors=1, discards=1, seconds=9.999, decoder="d", strong_id="2", json_metadata=[]),
]


def test_sinter_reads_back_every_row_as_written(tmp_path):
    # Quotes, commas, unicode, nested and empty metadata, and large counts must survive the round trip.
    path = tmp_path / "stats.csv"
    with sinter_csv.open_stats(path) as stats:
        for row in ROWS:
            stats.append(sinter_csv.Row(**row).to_csv_line())
    read = [(stat.strong_id, stat.decoder, stat.shots, stat.errors, stat.discards, stat.json_metadata)
            for stat in sinter.read_stats_from_csv_files(path)]
    written = [(row["strong_id"], row["decoder"], row["shots"], row["errors"], row["discards"], row["json_metadata"])
               for row in ROWS]
    assert sorted(read, key=repr) == sorted(written, key=repr)


def row_line(**changes):
    return sinter_csv.Row(**{**ROWS[0], **changes}).to_csv_line()


FULL = row_line(strong_id="full")
HEADER = sinter.CSV_HEADER


@pytest.mark.parametrize("content, kept_ids, warns", [
    ("", [], False),
    (HEADER[:20], [], False),  # the header cut short
    (f"{HEADER}\n{FULL}\n", ["full"], False),
    (f"{HEADER}\n{FULL}\n{row_line(strong_id='cut')[:40]}", ["full"], True),
    (f"{HEADER}\n{FULL}\n{row_line(strong_id='cut')[:-3]}", ["full"], True),  # cut inside the metadata
    (f"{HEADER}\n{FULL}\n{row_line(strong_id='whole')}", ["full", "whole"], False),  # only its newline missing
])
def test_a_partial_last_line_is_dropped_and_a_row_without_its_newline_kept(tmp_path, content, kept_ids, warns):
    path = tmp_path / "stats.csv"
    path.write_text(content)
    expectation = (pytest.warns(UserWarning, match="dropped a partial last line") if warns
                   else warnings.catch_warnings(action="error"))
    with expectation:
        with sinter_csv.open_stats(path) as stats:
            assert sorted(stats.recorded) == kept_ids
            stats.append(row_line(strong_id="new"))
    text = path.read_text()
    assert text.startswith(HEADER + "\n") and text.endswith("\n")
    assert sorted(stat.strong_id for stat in sinter.read_stats_from_csv_files(path)) == sorted(kept_ids + ["new"])


def test_rows_of_one_strong_id_add_up(tmp_path):
    path = tmp_path / "stats.csv"
    path.write_text("\n".join([HEADER, row_line(shots=300), row_line(shots=500), row_line(strong_id="b")]) + "\n")
    with sinter_csv.open_stats(path) as stats:
        assert {key: recorded.shots for key, recorded in stats.recorded.items()} == {"ab12": 800, "b": 1000}
        assert stats.recorded["ab12"].json_metadata == ROWS[0]["json_metadata"]


@pytest.mark.parametrize("content", ["H 0\nCX 0 1\nM 0 1", "shots,errors\n10,1\n", "no newline at all"])
def test_a_file_that_is_no_sinter_csv_is_refused_and_left_alone(tmp_path, content):
    path = tmp_path / "stats.csv"
    path.write_text(content)
    with pytest.raises(ValueError, match="not a sinter CSV file"):
        with sinter_csv.open_stats(path):
            pass
    assert path.read_text() == content


def test_a_second_process_cannot_open_the_file_while_a_sweep_holds_it(tmp_path):
    path = tmp_path / "stats.csv"
    holder = subprocess.Popen([sys.executable, "-c", textwrap.dedent(f"""
        import sys
        from checkpicker.sweeps import _csv as sinter_csv
        with sinter_csv.open_stats({str(path)!r}):
            print("open", flush=True)
            sys.stdin.read()
        """)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "open\n"
        with pytest.raises(ValueError, match="another process is writing this file"):
            with sinter_csv.open_stats(path):
                pass
    finally:
        holder.communicate("")
    with sinter_csv.open_stats(path) as stats:
        assert stats.recorded == {}
