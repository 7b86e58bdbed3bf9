/*
 * Matches Python call arguments to a Signature's parameters, for the fastcall form (argument array
 * plus keyword-name tuple) and for the tuple-and-dict form. Each path clears the slots and copies
 * in the positionals, then places each keyword by name, then checks that every required parameter
 * got a value. Any mismatch sets a Python TypeError and throws PythonErrorSet. Slots hold borrowed
 * references.
 */
#include "checkpicker/py/arguments.h"

#include <cstring>

#include "checkpicker/py/exceptions.h"

namespace checkpicker::python {

namespace {

void assign_keyword(const Signature &signature, PyObject *name, PyObject *value, PyObject **slots) {
    if (!PyUnicode_Check(name)) {
        raise(PyExc_TypeError, "keywords must be strings");
    }
    const char *text = PyUnicode_AsUTF8(name);
    if (text == nullptr) {
        throw PythonErrorSet{};  // a name that UTF-8 cannot hold
    }
    for (size_t i = 0; i < signature.count; ++i) {
        if (std::strcmp(signature.parameter(i), text) == 0) {
            // A non-null slot already holds a positional or an earlier keyword, so this second
            // value for the same parameter is rejected.
            if (slots[i] != nullptr) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", signature.function, text);
                throw PythonErrorSet{};
            }
            slots[i] = value;
            return;
        }
    }
    PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%s'", signature.function, text);
    throw PythonErrorSet{};
}

void take_positional(const Signature &signature, PyObject *const *args, size_t nargs, PyObject **slots) {
    const size_t count = signature.count;
    for (size_t i = 0; i < count; ++i) {
        // Clearing first is what lets later steps tell filled parameters from omitted ones.
        slots[i] = nullptr;
    }
    if (nargs > count) {
        PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zu were given", signature.function,
                     count, nargs);
        throw PythonErrorSet{};
    }
    for (size_t i = 0; i < nargs; ++i) {
        slots[i] = args[i];
    }
}

void require_all(const Signature &signature, PyObject **slots) {
    // Only the first `required` slots are checked; omitted later ones stay null.
    for (size_t i = 0; i < signature.required; ++i) {
        if (slots[i] == nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s'", signature.function,
                         signature.parameter(i));
            throw PythonErrorSet{};
        }
    }
}

}  // namespace

void match_arguments(const Signature &signature, PyObject *const *args, size_t nargs, PyObject *kwnames,
                     PyObject **slots) {
    take_positional(signature, args, nargs, slots);
    // In the fastcall convention, keyword values follow the nargs positional values in args, in
    // kwnames order, hence args[nargs + k].
    const Py_ssize_t nkeywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkeywords; ++k) {
        assign_keyword(signature, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], slots);
    }
    require_all(signature, slots);
}

void match_arguments(const Signature &signature, PyObject *args, PyObject *kwargs, PyObject **slots) {
    // For a tuple, PySequence_Fast_ITEMS gives its item array directly.
    take_positional(signature, PySequence_Fast_ITEMS(args), static_cast<size_t>(PyTuple_GET_SIZE(args)), slots);
    Py_ssize_t position = 0;
    PyObject *name = nullptr;
    PyObject *value = nullptr;
    // A null kwargs means no keywords were passed.
    while (kwargs != nullptr && PyDict_Next(kwargs, &position, &name, &value)) {
        assign_keyword(signature, name, value, slots);
    }
    require_all(signature, slots);
}

}  // namespace checkpicker::python
