"""The examples in the package's docstrings run and print what they say."""

import doctest
import importlib

import pytest

MODULES = ["checkpicker", "checkpicker.noise", "checkpicker.noise_data", "checkpicker.protect",
           "checkpicker.stim_circuits"]


@pytest.mark.parametrize("name", MODULES)
def test_docstring_examples(name):
    result = doctest.testmod(importlib.import_module(name))
    assert result.attempted > 0
    assert result.failed == 0
