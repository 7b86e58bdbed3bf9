"""A report a person would rather look at: one self-contained HTML page (and the plot as a PNG).

The page holds the table of checks, a plot of the post-selection rate and the post-selected logical
error rate against the number of checks (0 to all of them, sampled by stim with binomial error
bars) and stim's timeline diagram of the protected circuit, or of the region around its checks when
the circuit is large (`checkpicker._timeline`). Everything is inline: it opens in a browser without
network access, and it fits the window's width but for the timeline, which scrolls sideways.
"""

from __future__ import annotations

import base64
import dataclasses
import html
import io
import pathlib

from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

from checkpicker._output_paths import check_output_path, write_file
from checkpicker._progress import progress_bar
from checkpicker._seeds import derived_seeds
from checkpicker._timeline import timeline
from checkpicker.protection._protection import Protection
from checkpicker.protection._sampling import Rates, sample


@dataclasses.dataclass(frozen=True)
class ReportFiles:
    html: pathlib.Path
    png: pathlib.Path


def write_report(protection: Protection, path: str | pathlib.Path, *, shots: int = 100_000, seed: int | None = None,
                 title: str = "checkpicker report", progress: bool = False) -> ReportFiles:
    """Writes the HTML report to `path` and its plot beside it (same name, `.png`).

    Each number of checks from 0 to all is sampled with `shots` shots by stim; `seed` makes the
    samples reproducible and `progress` shows a bar over the sampling runs. Both paths are checked
    before any sampling (`ValueError` naming the path: a suffix other than .html or .htm, a missing
    directory, ...); a failure to write names the file it was writing (`OSError`).
    """
    if isinstance(shots, bool) or not isinstance(shots, int) or shots < 1:
        raise ValueError(f"shots must be a whole number >= 1, got {shots!r}")
    html_path, png_path = report_paths(path)
    counts = range(len(protection.checks) + 1)
    runs = progress_bar(counts, enabled=progress, desc="sampling", unit="run")
    seeds = derived_seeds(seed, len(counts))
    rates = [sample(protection.noisy_circuit(k), shots, seeds[k]) for k in runs]
    png = _plot(rates)
    write_file(png_path, png, what="report's plot")
    write_file(html_path, _page(protection, rates, png, title), what="report")
    return ReportFiles(html_path, png_path)


def report_paths(path: str | pathlib.Path) -> tuple[pathlib.Path, pathlib.Path]:
    """The report's page and its plot beside it, both checked to be writable."""
    html_path = check_output_path(path, (".html", ".htm"), what="report")
    return html_path, check_output_path(html_path.with_suffix(".png"), what="report's plot")


def _plot(rates: list[Rates]) -> bytes:
    figure = Figure(figsize=(8, 3.4), layout="constrained")
    FigureCanvasAgg(figure)
    checks = list(range(len(rates)))
    for axes, (label, value, error, color) in zip(figure.subplots(1, 2), (
            ("post-selection rate", "post_selection_rate", "post_selection_error", "tab:blue"),
            ("post-selected logical error rate", "logical_error_rate", "logical_error_error", "tab:red")), strict=True):
        axes.errorbar(checks, [getattr(r, value) for r in rates], yerr=[getattr(r, error) for r in rates],
                      marker="o", capsize=4, color=color)
        axes.set_xlabel("number of checks")
        axes.set_ylabel(label)
        axes.set_xticks(checks)
        axes.grid(alpha=0.3)
    figure.suptitle(f"sampled by stim, {rates[0].shots:,} shots per point")
    buffer = io.BytesIO()
    figure.savefig(buffer, format="png", dpi=110)
    return buffer.getvalue()


_STYLE = """
body { font-family: system-ui, sans-serif; margin: 2em auto; max-width: 70em; color: #222; padding: 0 1em;
       overflow-wrap: anywhere; }
h1 { font-size: 1.5em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
table { border-collapse: collapse; font-size: 0.92em; }
th, td { border-bottom: 1px solid #ddd; padding: 0.3em 0.8em; text-align: left; vertical-align: top; }
th { background: #f4f4f4; } td.number { text-align: right; font-variant-numeric: tabular-nums; }
#checks { width: 100%; table-layout: fixed; }
#checks col.narrow { width: 5.5em; } #checks col.energy { width: 7em; } #checks col.vzs { width: 30%; }
#checks .long { max-height: 8em; overflow-y: auto; font-family: monospace; word-spacing: 0.3em; }
.note { color: #666; font-size: 0.9em; }
.ancilla-key { color: #c2410c; font-weight: bold; }
#diagram { overflow-x: auto; border: 1px solid #ddd; padding: 0.5em; background: white; }
#diagram .ancilla { stroke: #c2410c; stroke-width: 3; }
#diagram text.ancilla { fill: #c2410c; stroke: none; font-weight: bold; }
#plot img { max-width: 100%; }
"""

#: What every check's gadget does, as `checkpicker.protection._gadgets` reads it back.
_GADGET = (
    "Each check's ancilla (its row in <span class=ancilla-key>orange</span>, named by its check) starts in |0&gt;; "
    "an H and up to two phase gates (S, S&dagger; or S S) put it in |+&gt;, |&plusmn;i&gt; or |&minus;&gt;, the "
    "state that makes the check read 0 without noise. Right after the gate that starts each letter's wire it "
    "controls a CZ on the letter's data qubit, between H and H for an X letter and between &radic;X and "
    "&radic;X&dagger; for a Y letter; a final H turns it back and it is measured in Z (M) at the end. The "
    "check's detector is the parity of that outcome and its virtual Zs' outcomes.")


def _page(protection: Protection, rates: list[Rates], png: bytes, title: str) -> str:
    drawing = timeline(protection)
    summary = str(protection).splitlines()[0]
    stopped = f"<p>Stopped early: {html.escape(protection.stop_reason)}</p>" if protection.stop_reason else ""
    return f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>{html.escape(title)}</title>
<style>{_STYLE}</style></head>
<body>
<h1>{html.escape(title)}</h1>
<p id="summary">{html.escape(summary)}</p>
{stopped}
<h2>Checks</h2>
{_checks_table(protection)}
<h2>What the checks buy</h2>
<div id="plot"><img alt="post-selection rate and logical error rate against the number of checks"
 src="data:image/png;base64,{base64.b64encode(png).decode()}"></div>
{_rates_table(rates)}
{_readout_note(protection)}
<h2>The protected circuit</h2>
<p class="note" id="gadget">stim's timeline. {_GADGET}</p>
<p class="note" id="shown">{html.escape(drawing.note)}</p>
<div id="diagram">{drawing.svg}</div>
</body></html>
"""


def _readout_note(protection: Protection) -> str:
    if protection.output_parities:
        return (f'<p class="note" id="output-parities">Every number of checks, 0 included, is post-selected on the '
                f"{len(protection.output_parities)} parities of the measured outcomes that are fixed in the noiseless "
                "circuit: the checks are judged by what they catch beyond them.</p>")
    if not protection.handed_on:
        return ""
    return ('<p class="note" id="handed-on">The output is a state handed on to a later computation: its '
            "stabilizers are read without readout noise here, and only the ancillas' readout is noisy; a flip of "
            "the state's final readout belongs to whoever uses it next.</p>")


def _checks_table(protection: Protection) -> str:
    if not protection.checks:
        return '<p class="note">No check was committed.</p>'
    rows = []
    for number, check in enumerate(protection.checks, 1):
        vzs = " ".join(map(str, check.virtual_zs)) or "none"
        rows.append(f"<tr><td class=number>{number}</td><td class=number>{check.ancilla}</td>"
                    f"<td><div class=long>{html.escape(check.pauli)}</div></td><td><div class=long>{vzs}</div></td>"
                    f"<td class=number>{check.energy:.6g}</td></tr>")
    return ('<table id="checks"><colgroup><col class="narrow"><col class="narrow"><col><col class="vzs">'
            '<col class="energy"></colgroup>'
            "<tr><th>check</th><th>ancilla</th><th>letters: Pauli, qubit @ the input gate it follows (-1: the "
            "input)</th><th>virtual Zs</th><th>energy</th></tr>" + "".join(rows) + "</table>")


def _rates_table(rates: list[Rates]) -> str:
    rows = "".join(
        f"<tr><td class=number>{k}</td><td class=number>{r.post_selection_rate:.4f} ± {r.post_selection_error:.1e}</td>"
        f"<td class=number>{r.logical_error_rate:.3e} ± {r.logical_error_error:.1e}</td></tr>"
        for k, r in enumerate(rates))
    return ("<table><tr><th>checks</th><th>post-selection rate</th><th>post-selected logical error rate</th></tr>"
            + rows + "</table>")
