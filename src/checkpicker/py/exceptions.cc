/*
 * Converts failures between C++ exceptions and the Python error indicator. raise sets the
 * indicator and throws PythonErrorSet, and check does the same for a null C API result, so C++
 * code can unwind through ordinary stack frames. At the boundary,
 * set_python_error_for_current_exception rethrows whatever is being handled and turns each kind
 * into a Python exception. add_note_to_python_error adds context to an indicator that is already
 * set.
 */
#include "checkpicker/py/exceptions.h"

#include <new>
#include <stdexcept>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker::python {

void raise(PyObject *exception_type, const char *message) {
    PyErr_SetString(exception_type, message);
    throw PythonErrorSet{};
}

// A null result means the C API has already set the exception, so only unwinding is left.
// Otherwise the new reference is owned and released once.
Owned check(PyObject *new_reference) {
    if (new_reference == nullptr) {
        throw PythonErrorSet{};
    }
    return Owned(new_reference);
}

// Function-local static, so the type is created on the first call and then kept for the process. A
// null from a failed creation is kept too, and every caller here checks for it.
PyObject *fatal_error_type() {
    static PyObject *type = PyErr_NewExceptionWithDoc(
        "_internal_r.FatalError", "A broken precondition inside checkpicker; deliberately not an Exception subclass.",
        PyExc_BaseException, nullptr);
    return type;
}

void set_python_error_for_current_exception() {
    try {
        // Rethrowing the exception being handled lets the clauses below sort it by type. The order
        // matters: std::bad_alloc and std::length_error both derive from std::exception, so they
        // must come before that clause to become MemoryError.
        throw;
    } catch (const PythonErrorSet &) {
        // Already set by the C API.
    } catch (const Cancelled &) {
        // The signal handler's exception, set when the stop check ran it.
        if (!PyErr_Occurred()) {
            PyErr_SetNone(PyExc_KeyboardInterrupt);
        }
    } catch (const FatalError &error) {
        PyObject *type = fatal_error_type();
        const std::string &message = error.message();
        // Invalid UTF-8 in the message becomes replacement characters instead of a decoding error.
        // If decoding still fails, the decoder's own error stays set.
        Owned text(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        if (type != nullptr && text) {
            PyErr_SetObject(type, text.get());
        }
    } catch (const std::bad_alloc &) {
        PyErr_NoMemory();
    } catch (const SizeOverflow &error) {
        PyErr_SetString(PyExc_MemoryError, error.what());
    } catch (const std::length_error &) {
        PyErr_NoMemory();  // a container larger than memory could ever hold
    } catch (const std::exception &error) {
        PyObject *type = fatal_error_type();
        if (type != nullptr) {
            PyErr_SetString(type, error.what());
        }
    } catch (...) {
        PyObject *type = fatal_error_type();
        if (type != nullptr) {
            PyErr_SetString(type, "unknown internal error");
        }
    }
}

void add_note_to_python_error(const char *note) {
    PyObject *type = nullptr;
    PyObject *value = nullptr;
    PyObject *traceback = nullptr;
    // The exception may be stored unnormalised. Normalising makes value an exception instance,
    // which is what add_note is called on.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr) {
        Owned added(PyObject_CallMethod(value, "add_note", "s", note));
        if (!added) {
            PyErr_Clear();  // keep the original error rather than one about its note
        }
    }
    // Hands all three references back to the interpreter, including any that normalising replaced.
    PyErr_Restore(type, value, traceback);
}

}  // namespace checkpicker::python
