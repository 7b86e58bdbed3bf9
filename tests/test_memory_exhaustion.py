"""Running out of memory is a MemoryError at any point, never an abort: in particular the first
exception a thread throws, which needs thread-local memory of the C++ runtime, may come when the
C library can no longer give any."""

import os
import subprocess
import sys

import memory_bound
import pytest

# In a Python thread that has called the module once: every byte malloc can give is taken under a
# bounded address space, then a call throws. Prints the kind of exception that reached Python.
EXHAUSTED_THREAD = r"""
import ctypes, resource, threading
from _internal_r import CheckPicker

libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
libc.malloc.argtypes = [ctypes.c_size_t]
libc.free.argtypes = [ctypes.c_void_p]

def exhaust_malloc():
    # Block addresses go straight into a ready array: Python must not allocate once malloc fails.
    blocks = (ctypes.c_void_p * (1 << 16))()
    count, size = 0, 1 << 30
    while size >= 1 and count < len(blocks):
        blocks[count] = libc.malloc(size)
        if blocks[count]:
            count += 1
        else:
            size //= 2
    return blocks, count

def in_thread(outcome):
    picker = CheckPicker([("H", [0])], None, None, None, None, None)
    picker.get_circuit()
    held = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
    resource.setrlimit(resource.RLIMIT_AS, (held + (64 << 20), resource.RLIM_INFINITY))
    blocks, count = exhaust_malloc()
    try:
        picker.get_dimension()  # no support: throws
    except BaseException as error:
        outcome[0] = type(error).__name__
    for i in range(count):
        libc.free(blocks[i])

outcome = [None]
thread = threading.Thread(target=in_thread, args=(outcome,))
thread.start()
thread.join()
print(outcome[0])
"""


@pytest.mark.skipif(not memory_bound.can_bound(), reason="needs the address space bounded")
def test_the_first_exception_of_a_thread_is_thrown_when_malloc_gives_nothing():
    result = subprocess.run([sys.executable, "-c", EXHAUSTED_THREAD], capture_output=True, text=True,
                            env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), timeout=120)
    assert result.returncode == 0, result.stderr
    # The fatal error itself, or MemoryError where its message could not be allocated.
    assert result.stdout.split() in (["FatalError"], ["MemoryError"])
