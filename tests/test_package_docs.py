"""The examples in the package's docstrings run and print what they say."""

import doctest
import importlib

import pytest

MODULES = ["checkpicker", "checkpicker._noise", "checkpicker.sweeps._noise_data", "checkpicker.search._protect",
           "checkpicker.circuits._stim", "checkpicker.devices"]


@pytest.mark.parametrize("name", MODULES)
def test_docstring_examples(name):
    result = doctest.testmod(importlib.import_module(name))
    assert result.attempted > 0
    assert result.failed == 0
