"""What users import keeps working: the package's public names, whichever module defines them."""

import importlib

import pytest

import checkpicker

# Every name `import checkpicker` has offered users; a name may move between modules, never go.
PUBLIC = ["Check", "CheckLetter", "Circuit", "Device", "Estimate", "Noise", "Protection", "Rates", "SweepTask",
          "TaskResult", "as_circuit", "every_wire", "from_qasm", "from_qiskit", "from_stim", "iter_sweep",
          "noise_models", "protect", "sweep", "to_qasm", "to_qiskit", "to_stim", "write_report"]


def test_every_public_name_is_offered_and_resolves():
    assert set(PUBLIC) <= set(checkpicker.__all__)
    for name in checkpicker.__all__:
        assert getattr(checkpicker, name) is not None, name


@pytest.mark.parametrize("subpackage", ["circuits", "devices", "protection", "search", "sweeps"])
def test_a_subpackage_offers_only_public_names_it_has(subpackage):
    module = importlib.import_module(f"checkpicker.{subpackage}")
    assert module.__all__
    for name in module.__all__:
        assert not name.startswith("_") and hasattr(module, name), name
