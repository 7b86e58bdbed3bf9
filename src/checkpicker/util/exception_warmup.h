// The first exception a thread throws needs memory of that thread's own: the C++ runtime keeps its
// exception state in thread-local storage, which a library loaded at run time (as a Python extension
// is) receives only on first use, and the C library ends the process when it cannot allocate it.
// Throwing once while memory is plentiful lets a later std::bad_alloc be thrown, and caught, when
// memory is exhausted. (The exception objects themselves have the runtime's emergency pool.)
#pragma once

namespace checkpicker {

// Throws and catches one exception on the calling thread, the first time only; later calls cost a
// thread-local read.
void warm_up_exceptions_on_this_thread();

}  // namespace checkpicker
