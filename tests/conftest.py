import os
import sys

import pytest
from memory_bound import bounded_address_space

# The test build puts `_internal_testing` (internals exposed for oracle tests) here.
_testing_module_dir = os.environ.get("CHECKPICKER_TESTING_MODULE_DIR")
if _testing_module_dir:
    sys.path.insert(0, _testing_module_dir)


@pytest.fixture(scope="session")
def internal_testing():
    """The testing module; its absence is an error, not a skip, so a broken build cannot hide."""
    import _internal_testing

    return _internal_testing


@pytest.fixture(scope="session")
def fatal_error():
    """The module's dedicated exception type for broken preconditions (not exported by the module)."""
    import _internal_r

    try:
        _internal_r.CheckPicker([("nope", [0])], None, None, None, None, None)
    except BaseException as error:  # noqa: BLE001 - this is how the type is reached
        return type(error)
    raise AssertionError("an unknown gate name was accepted")



@pytest.fixture(scope="module")
def bounded_memory():
    """The address space bounded for a module's tests (see memory_bound); whether it is in force."""
    with bounded_address_space() as bounded:
        yield bounded
