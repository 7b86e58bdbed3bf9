// How failures cross the boundary: C++ exceptions in, Python exceptions out.
#pragma once

#include "checkpicker/py/owned.h"
#include "checkpicker/util/exception_warmup.h"

namespace checkpicker::python {

// Thrown when a Python exception is already set and the call must unwind.
struct PythonErrorSet {};

[[noreturn]] void raise(PyObject *exception_type, const char *message);
// Throws PythonErrorSet when a C API call returned null.
Owned check(PyObject *new_reference);

// The type of the system's fatal errors: derived from BaseException, created once per process.
PyObject *fatal_error_type();

// Sets the Python exception for the C++ exception being handled; for use inside catch (...).
void set_python_error_for_current_exception();

// Attaches a note (PEP 678) to the Python exception that is set.
void add_note_to_python_error(const char *note);

// Runs `body`, turning any C++ exception into the Python exception it stands for.
template <class Body>
PyObject *guarded(Body &&body) noexcept {
    try {
        // A Python thread's first call comes before any memory runs out.
        warm_up_exceptions_on_this_thread();
        return body();
    } catch (...) {
        set_python_error_for_current_exception();
        return nullptr;
    }
}

}  // namespace checkpicker::python
