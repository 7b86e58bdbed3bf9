"""The package's version, as its installed metadata gives it (pyproject.toml holds the one copy)."""

import importlib.metadata

try:
    VERSION = importlib.metadata.version("checkpicker")
except importlib.metadata.PackageNotFoundError:
    # Run from a source tree that was never installed (a sanitized build, say): no release to name.
    VERSION = "0+source"
