"""`protect(..., progress=True)`: a bar over the rounds that moves within a round too, and nothing at
all without it."""

import io
import pathlib
import re

import pytest
import stim

import checkpicker
from checkpicker import Noise, protect

GHZ = stim.Circuit((pathlib.Path(__file__).resolve().parent.parent / "examples" / "ghz_scrambled.stim").read_text())
NOISE = Noise(depolarizing=2e-3, readout=1e-2)


class Terminal(io.StringIO):
    """Standard error as a terminal, which is where the bar shows."""

    def isatty(self):
        return True


def frames(text):
    """The bar's successive states as it redrew them, without tqdm's padding."""
    return [" ".join(frame.split()) for frame in re.split(r"[\r\n]", text) if frame.strip()]


@pytest.mark.parametrize("options, total, steps_within", [
    # One start: the round's search, named while the count still reads 0.
    ({"checks": 2, "strategy": "plain"}, 2, ["check 1: searching"]),
    # Several starts: every start's rounds are counted, and the steps name the start and the check.
    ({"checks": 1, "strategy": "rerank", "starts": 2}, 2,
     ["start 1/2, check 1: plain's pick to hold it to", "start 1/2, check 1: searching",
      "start 2/2, check 1: searching", "comparing the starts"]),
    # The default budget also samples whether each check is worth its shots.
    ({"strategy": "plain", "max_checks": 1}, 1, ["check 1: searching", "check 1: sampling whether it is worth"]),
])
def test_the_bar_names_each_step_of_a_round(monkeypatch, options, total, steps_within):
    terminal = Terminal()
    monkeypatch.setattr("sys.stderr", terminal)
    protect(GHZ, NOISE, seed=1, progress=True, **options)
    shown = frames(terminal.getvalue())
    assert any(f"0/{total}" in frame for frame in shown)
    assert f"{total}/{total}" in shown[-1]
    position = 0
    for step in steps_within:  # in this order, each while its round is not yet counted
        position = next(index for index in range(position, len(shown)) if step in shown[index])
        done = int(re.search(rf"(\d+)/{total}", shown[position])[1])
        assert done < total or step == "comparing the starts", shown[position]
    assert "searching" not in shown[-1]  # the last step is over


def test_a_search_that_stops_early_still_fills_the_bar(monkeypatch):
    terminal = Terminal()
    monkeypatch.setattr("sys.stderr", terminal)
    noiseless = protect(GHZ, Noise(), checks=3, seed=1, progress=True, strategy="plain")
    assert noiseless.stop_reason is not None and not noiseless.checks
    assert "3/3" in frames(terminal.getvalue())[-1]


def test_without_progress_no_bar_is_made(monkeypatch):
    terminal = Terminal()
    monkeypatch.setattr("sys.stderr", terminal)

    def no_bar(*args, **kwargs):
        raise AssertionError("a bar was made")

    monkeypatch.setattr(checkpicker._progress, "tqdm", no_bar)
    protection = protect(GHZ, NOISE, checks=1, seed=1, strategy="rerank", starts=2)
    assert len(protection.checks) == 1
    assert terminal.getvalue() == ""


def test_the_bar_stays_off_a_stream_that_is_no_terminal(monkeypatch):
    stream = io.StringIO()
    monkeypatch.setattr("sys.stderr", stream)
    protect(GHZ, NOISE, checks=1, seed=1, strategy="plain", progress=True)
    assert stream.getvalue() == ""
