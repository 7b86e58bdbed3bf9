"""checkpicker: find, insert and score Pauli checks that protect Clifford circuits against noise."""

__version__ = "0.1.0"
