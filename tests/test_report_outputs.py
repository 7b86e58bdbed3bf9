"""The report's files are checked before any sampling, and its timeline keeps to a window of gates
that holds as many of the checks' letters as any."""

import pathlib
import random

import pytest
import stim

import checkpicker._report
from checkpicker import Noise, protect, write_report
from checkpicker._timeline import MOST_GATES, _window

GHZ = pathlib.Path(__file__).resolve().parent.parent / "examples" / "ghz_scrambled.stim"


@pytest.fixture(scope="module")
def protection():
    return protect(stim.Circuit(GHZ.read_text()), Noise(depolarizing=2e-3, readout=1e-2), checks=1, seed=1,
                   strategy="plain")


@pytest.mark.parametrize("name, message", [
    ("report.png", r"report.png: unknown output format '.png': expected .html or .htm"),
    ("report", r"report: unknown output format '\(no extension\)'"),
    ("missing/report.html", r"missing/report.html: cannot write the report: the directory '.*missing' does not exist"),
    ("a_file/report.html", r"a_file/report.html: cannot write the report: '.*a_file' is not a directory"),
    ("folder.html", r"folder.html: cannot write the report: it is a directory"),
    ("taken.html", r"taken.png: cannot write the report's plot: it is a directory"),
])
def test_a_report_path_that_cannot_be_written_is_refused_before_sampling(monkeypatch, tmp_path, protection, name,
                                                                         message):
    (tmp_path / "a_file").write_text("")
    (tmp_path / "folder.html").mkdir()
    (tmp_path / "taken.png").mkdir()

    def sample(*args, **kwargs):
        raise AssertionError("sampled before the paths were checked")

    monkeypatch.setattr(checkpicker._report, "sample", sample)
    with pytest.raises(ValueError, match=message):
        write_report(protection, tmp_path / name, shots=100)


def test_a_failure_to_write_is_an_os_error_naming_the_file(tmp_path, protection):
    (tmp_path / "report.png").symlink_to("/dev/full")
    with pytest.raises(OSError, match="cannot write the report's plot") as raised:
        write_report(protection, tmp_path / "report.html", shots=100)
    assert raised.value.filename == str(tmp_path / "report.png")


def most_letters_in_any_window(positions, ngates):
    """By brute force: the most letters whose gadgets (the gate before a letter's CZ to the one after)
    fit whole in one window of MOST_GATES gates."""
    return max(sum(start <= position - 1 and position + 1 < start + MOST_GATES for position in positions)
               for start in range(ngates))


@pytest.mark.parametrize("ngates, letters, spread", [
    (300, 5, 1.0),     # all fit
    (5_000, 40, 1.0),  # spread over the whole circuit
    (5_000, 40, 0.2),  # bunched into a fifth of it
    (20_000, 3, 1.0),  # far apart
])
def test_the_window_holds_as_many_letters_as_any(ngates, letters, spread):
    rng = random.Random(ngates * letters)
    for _ in range(5):
        lowest = rng.randrange(1, int(ngates * (1 - spread)) + 1) if spread < 1 else 1
        positions = sorted(rng.sample(range(lowest, min(ngates - 1, lowest + int(ngates * spread))), letters))
        check_window(positions, ngates)


@pytest.mark.parametrize("last, together", [(MOST_GATES - 2, True), (MOST_GATES - 1, False)])
def test_two_gadgets_share_the_window_only_when_both_fit_whole(last, together):
    start, stop = check_window([1, last], MOST_GATES + 50)
    assert (start <= 0 and last + 1 < stop) == together


def check_window(positions, ngates):
    start, stop = _window(positions, ngates)
    assert 0 <= start < stop <= ngates and stop - start <= MOST_GATES
    inside = sum(start <= position - 1 and position + 1 < stop for position in positions)
    assert inside == most_letters_in_any_window(positions, ngates)
    return start, stop
