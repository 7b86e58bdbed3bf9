"""The HTML report, rendered by a real headless Chromium: the plot and the diagram are drawn.

Needs Debian's `chromium` and `chromium-driver` (the CI script installs them) and selenium.
"""

import io
import pathlib
import shutil

import numpy as np
import pytest
import stim
from matplotlib import image

from checkpicker import Noise, protect, write_report

webdriver = pytest.importorskip("selenium.webdriver")
if not (shutil.which("chromium") and shutil.which("chromedriver")):
    pytest.skip("needs Debian's chromium and chromium-driver", allow_module_level=True)

GHZ = pathlib.Path(__file__).resolve().parent.parent / "examples" / "ghz_scrambled.stim"


@pytest.fixture(scope="module")
def browser():
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1300,1800",
                     "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    yield driver
    driver.quit()


def pixels(element):
    """The element as the browser drew it: an (height, width, channels) array of floats in [0, 1]."""
    return image.imread(io.BytesIO(element.screenshot_as_png), format="png")


def drawn(picture):
    """Not blank: a real share of the area differs from the background, in more than one colour."""
    ink = np.abs(picture[..., :3] - picture[0, 0, :3]).sum(axis=-1) > 0.1
    return ink.mean() > 0.01 and len(np.unique(picture[..., :3].reshape(-1, 3).round(1), axis=0)) > 2


def test_the_report_draws_its_plot_and_its_diagram(browser, tmp_path):
    protection = protect(stim.Circuit(GHZ.read_text()), Noise(depolarizing=2e-3, readout=1e-2), checks=2, seed=1,
                         strategy="plain")
    files = write_report(protection, tmp_path / "report.html", shots=2_000, seed=1)
    assert files.png.exists()
    browser.get(files.html.as_uri())
    by = webdriver.common.by.By

    plot = browser.find_element(by.CSS_SELECTOR, "#plot img")
    assert browser.execute_script("return arguments[0].complete && arguments[0].naturalWidth", plot) > 100
    assert drawn(pixels(plot))

    diagram = browser.find_element(by.CSS_SELECTOR, "#diagram svg")
    assert diagram.size["width"] > 200 and diagram.size["height"] > 100
    assert drawn(pixels(browser.find_element(by.CSS_SELECTOR, "#diagram")))
    labels = {text.text for text in diagram.find_elements(by.TAG_NAME, "text")}
    assert {f"q{check.ancilla}" for check in protection.checks} <= labels  # the ancillas' lines are drawn
    assert len(browser.find_elements(by.CSS_SELECTOR, "table tr")) == 1 + len(protection.checks) + 1 + 3


def test_a_blank_region_is_not_taken_for_a_drawing(browser, tmp_path):
    """The check that the test above relies on can fail."""
    page = tmp_path / "blank.html"
    page.write_text('<!DOCTYPE html><div id="blank" style="width:300px;height:200px;background:white"></div>')
    browser.get(page.as_uri())
    assert not drawn(pixels(browser.find_element(webdriver.common.by.By.ID, "blank")))


@pytest.mark.parametrize("circuit, options, shown, hidden", [
    (stim.Circuit("H 0\nCX 0 1 1 2"), {}, "#handed-on", "#output-parities"),
    (stim.Circuit("H 0\nCX 0 1 1 2"), {"handed_on": False}, None, "#handed-on"),
    (stim.Circuit("H 0\nCX 0 1 1 2\nM 0 1 2"), {"output_parities": True}, "#output-parities", "#handed-on"),
])
def test_the_report_says_how_the_output_is_read(browser, tmp_path, circuit, options, shown, hidden):
    protection = protect(circuit, Noise(depolarizing=2e-3, readout=1e-2), checks=1, seed=1, strategy="plain",
                         **options)
    files = write_report(protection, tmp_path / "report.html", shots=2_000, seed=1)
    browser.get(files.html.as_uri())
    by = webdriver.common.by.By
    if shown:
        assert browser.find_element(by.CSS_SELECTOR, shown).is_displayed()
    assert not browser.find_elements(by.CSS_SELECTOR, hidden)


def random_circuit(nqubits, ngates, seed):
    """A measured random Clifford circuit: CX, H and S at random."""
    rng = np.random.default_rng(seed)
    lines = []
    for _ in range(ngates):
        if rng.random() < 0.5:
            control, target = rng.choice(nqubits, 2, replace=False)
            lines.append(f"CX {control} {target}")
        else:
            lines.append(f"{rng.choice(['H', 'S'])} {rng.integers(nqubits)}")
    return stim.Circuit("\n".join(lines) + "\nM " + " ".join(map(str, range(nqubits))))


@pytest.fixture(scope="module")
def large_report(tmp_path_factory):
    circuit = random_circuit(100, 4000, seed=3)
    protection = protect(circuit, Noise(depolarizing=1e-3, readout=1e-2), checks=2, seed=1, strategy="plain")
    files = write_report(protection, tmp_path_factory.mktemp("large") / "report.html", shots=1_000, seed=1)
    return protection, files


WIDER_THAN_THE_WINDOW = """
const right = element => element.getBoundingClientRect().right;
const outside = [...document.querySelectorAll('body *')].filter(element => element.closest('#diagram') === null);
const wide = outside.filter(element => element.scrollWidth > window.innerWidth || right(element) > window.innerWidth);
const box = document.getElementById('diagram');
return wide.concat(right(box) > window.innerWidth ? [box] : []).map(
    element => element.tagName + '#' + element.id + '.' + element.className);
"""


@pytest.mark.parametrize("window_width", [1300, 700])
def test_a_report_at_100_qubits_is_small_and_fits_the_window_but_for_its_timeline(browser, large_report,
                                                                                 window_width):
    protection, files = large_report
    assert files.html.stat().st_size < 300_000
    browser.set_window_size(window_width, 1800)
    try:
        browser.get(files.html.as_uri())
        width = browser.execute_script("return window.innerWidth")
        assert browser.execute_script("return document.documentElement.scrollWidth") <= width
        assert browser.execute_script(WIDER_THAN_THE_WINDOW) == []
        diagram = browser.find_element(webdriver.common.by.By.ID, "diagram")
        # The timeline alone is wider, and scrolls in its box.
        assert browser.execute_script("return arguments[0].scrollWidth > arguments[0].clientWidth", diagram)
    finally:
        browser.set_window_size(1300, 1800)


def test_a_report_at_100_qubits_draws_the_region_around_the_checks(browser, large_report):
    protection, files = large_report
    browser.get(files.html.as_uri())
    by = webdriver.common.by.By
    diagram = browser.find_element(by.CSS_SELECTOR, "#diagram svg")
    rows = diagram.find_elements(by.CSS_SELECTOR, "#qubit_lines path")
    labels = [text.text for text in diagram.find_elements(by.CSS_SELECTOR, "#qubit_lines text")]
    letter_qubits = {f"q{letter.qubit}" for check in protection.checks for letter in check.letters}
    ancillas = {f"q{check.ancilla}": number for number, check in enumerate(protection.checks, 1)}
    row_labels = [label for label in labels if not label.startswith("check ")]
    assert len(rows) == len(row_labels) < protection.nqubits
    assert set(row_labels) <= letter_qubits | set(ancillas) | {"others"}
    # Fewer gates than the circuit: narrower than stim's drawing of the whole protected circuit.
    whole = stim_width(protection.circuit)
    assert 0 < diagram.size["width"] < whole / 4
    # Each ancilla's row is marked and named by its check.
    marked = [text.text for text in diagram.find_elements(by.CSS_SELECTOR, "#qubit_lines text.ancilla")]
    drawn_ancillas = [label for label in row_labels if label in ancillas]
    assert drawn_ancillas
    assert sorted(marked) == sorted([label for label in drawn_ancillas]
                                    + [f"check {ancillas[label]}" for label in drawn_ancillas])
    for path in diagram.find_elements(by.CSS_SELECTOR, "#qubit_lines path.ancilla"):
        assert path.value_of_css_property("stroke") != "rgb(0, 0, 0)"
    note = browser.find_element(by.ID, "shown").text
    assert f"Left out: the other {protection.nqubits - len(row_labels) + ('others' in row_labels)} qubits" in note
    assert drawn(pixels(browser.find_element(by.ID, "diagram")))


def stim_width(circuit):
    return float(str(circuit.diagram("timeline-svg")).split('viewBox="0 0 ')[1].split()[0])


def test_the_caption_names_every_gate_drawn_on_an_ancilla(browser, tmp_path):
    """The gadget as drawn: H, up to two phase gates, the CZs (dots, no text), H, M; the caption
    names each of these gates."""
    protection = protect(stim.Circuit(GHZ.read_text()), Noise(depolarizing=2e-3, readout=1e-2), checks=3, seed=2,
                         strategy="plain")
    files = write_report(protection, tmp_path / "report.html", shots=1_000, seed=1)
    browser.get(files.html.as_uri())
    by = webdriver.common.by.By
    caption = browser.find_element(by.ID, "gadget").text
    diagram = browser.find_element(by.CSS_SELECTOR, "#diagram svg")
    for check in protection.checks:
        row = diagram.find_element(by.ID, f"qubit_line:{check.ancilla}")
        y = float(row.get_attribute("d").split(",")[1].split()[0])
        on_row = sorted((float(text.get_attribute("x")), text.text) for text in diagram.find_elements(
            by.CSS_SELECTOR, "svg > text") if abs(float(text.get_attribute("y")) - y) < 1)
        gates = [name for _, name in on_row]
        assert gates[0] == "H" and gates[-2:] == ["H", "M"], gates
        assert tuple(gates[1:-2]) in {(), ("S",), ("S†",), ("S", "S")}, gates
        for name in gates:
            assert name in caption
