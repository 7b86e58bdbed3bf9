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
