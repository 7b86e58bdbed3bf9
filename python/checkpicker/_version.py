"""The package's version, as its installed metadata gives it (pyproject.toml holds the one copy)."""

import importlib.metadata

VERSION = importlib.metadata.version("checkpicker")
