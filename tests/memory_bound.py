"""A bound on the process's address space, for tests that hand the module sizes which fit 64 bits
but not the machine: under the bound such a size fails at once with MemoryError instead of filling
the machine. Not under AddressSanitizer, which reserves terabytes of address space up front, nor
where /proc does not tell what the process holds."""

import contextlib
import os
import resource

# What the bounded code may take beyond what the process holds: less than the 2^32 bits of a
# stabilizer row of 2^31 qubits, so that such a row is a MemoryError.
HEADROOM = 384 << 20


def held_bytes():
    """The address space the process holds now, or None where /proc does not say."""
    try:
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
    except OSError:
        return None


def can_bound():
    return "asan" not in os.environ.get("LD_PRELOAD", "") and held_bytes() is not None


@contextlib.contextmanager
def bounded_address_space():
    """Yields whether the bound is in force."""
    if not can_bound():
        yield False
        return
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    limit = held_bytes() + HEADROOM
    resource.setrlimit(resource.RLIMIT_AS, (limit if hard == resource.RLIM_INFINITY else min(limit, hard), hard))
    try:
        yield True
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
