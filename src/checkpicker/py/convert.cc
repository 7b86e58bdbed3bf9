/*
 * Converts Python objects to C++ values. Each FromPython specialization either returns a value or
 * leaves a Python exception set and throws PythonErrorSet; raise_wrong_type builds a TypeError
 * naming the object's type. Sequence helpers reject str, read a length only when the type defines
 * one, and turn a length too large to allocate into MemoryError. pair_items and dict_items unpack
 * 2-tuples and dict items.
 */
#include "checkpicker/py/convert.h"

#include <cstring>
#include <limits>
#include <string>

#include "checkpicker/util/checked_size.h"

namespace checkpicker::python {

void raise_wrong_type(const char *expected, PyObject *object) {
    PyErr_Format(PyExc_TypeError, "expected %s, got %s", expected, Py_TYPE(object)->tp_name);
    throw PythonErrorSet{};
}

uint64_t FromPython<uint64_t>::convert(PyObject *object) {
    // PyNumber_Index takes int and any object with __index__, so a float is refused with
    // TypeError.
    Owned index = check(PyNumber_Index(object));
    unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    // The all-ones result is also the valid value 2^64 - 1, so only PyErr_Occurred tells a failure
    // (negative or too large) apart.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        throw PythonErrorSet{};
    }
    return value;
}

int32_t FromPython<int32_t>::convert(PyObject *object) {
    Owned index = check(PyNumber_Index(object));
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (value == -1 && PyErr_Occurred()) {
        throw PythonErrorSet{};
    }
    // overflow marks values beyond long long; the bounds then narrow to int32, so 2^31 raises
    // OverflowError.
    if (overflow != 0 || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        raise(PyExc_OverflowError, "int out of range for a 32-bit signed integer");
    }
    return static_cast<int32_t>(value);
}

uint8_t FromPython<uint8_t>::convert(PyObject *object) {
    // Going through the unsigned path makes negatives fail there, while 256 fails here.
    uint64_t value = from_python<uint64_t>(object);
    if (value > std::numeric_limits<uint8_t>::max()) {
        raise(PyExc_OverflowError, "int out of range for a byte (0..255)");
    }
    return static_cast<uint8_t>(value);
}

double FromPython<double>::convert(PyObject *object) {
    // PyFloat_AsDouble also accepts ints and objects with __float__; since -1.0 is a valid value,
    // PyErr_Occurred decides.
    double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) {
        throw PythonErrorSet{};
    }
    return value;
}

namespace {

bool is_numpy_bool(PyObject *object) {
    const char *name = Py_TYPE(object)->tp_name;
    // numpy bools are recognized by type name, accepting both "numpy.bool" and "numpy.bool_",
    // without importing numpy.
    return std::strcmp(name, "numpy.bool") == 0 || std::strcmp(name, "numpy.bool_") == 0;
}

}  // namespace

bool FromPython<bool>::convert(PyObject *object) {
    // Only Python and numpy bools pass; an int such as 1 is refused.
    if (object == Py_True) return true;
    if (object == Py_False) return false;
    if (is_numpy_bool(object)) {
        int truth = PyObject_IsTrue(object);
        if (truth < 0) {
            throw PythonErrorSet{};
        }
        return truth != 0;
    }
    // raise_wrong_type always throws, so control never leaves the function without a value.
    raise_wrong_type("a bool", object);
}

std::string FromPython<std::string>::convert(PyObject *object) {
    if (!PyUnicode_Check(object)) {
        raise_wrong_type("a str", object);
    }
    Py_ssize_t size = 0;
    // The explicit size keeps embedded NUL characters in the resulting std::string.
    const char *text = PyUnicode_AsUTF8AndSize(object, &size);
    if (text == nullptr) {
        throw PythonErrorSet{};
    }
    return std::string(text, static_cast<size_t>(size));
}

void require_sequence(PyObject *object) {
    // A str is a Python sequence, but it is refused here so that text is not read as a list of
    // characters.
    if (PyUnicode_Check(object) || !PySequence_Check(object)) {
        raise_wrong_type("a sequence (a str is not taken as one)", object);
    }
}

std::optional<uint64_t> reported_length(PyObject *object) {
    // The type slots are tested first because PyObject_Size raises for objects without a length;
    // nullopt leaves unsized sequences to the caller.
    const PySequenceMethods *sequence = Py_TYPE(object)->tp_as_sequence;
    const PyMappingMethods *mapping = Py_TYPE(object)->tp_as_mapping;
    const bool has_length = (sequence != nullptr && sequence->sq_length != nullptr) ||
                            (mapping != nullptr && mapping->mp_length != nullptr);
    if (!has_length) {
        return std::nullopt;
    }
    const Py_ssize_t length = PyObject_Size(object);
    if (length < 0) {
        throw PythonErrorSet{};
    }
    return static_cast<uint64_t>(length);
}

void require_holdable_length(uint64_t length, uint64_t item_bytes) {
    try {
        // An item size of 0 means bit-packed items, so the length is checked as a bit count.
        if (item_bytes == 0) {
            allocatable_bits(length, "sequence items");
        } else {
            allocatable(length, item_bytes, "sequence items");
        }
    } catch (const SizeOverflow &error) {
        // A length too large to hold is reported to Python as MemoryError.
        raise(PyExc_MemoryError, error.what());
    }
}

std::vector<uint8_t> FromPython<std::vector<uint8_t>>::convert(PyObject *object) {
    // bytes and bytearray are copied whole; anything else is read item by item, each limited to
    // 0..255.
    if (PyBytes_Check(object)) {
        auto *data = reinterpret_cast<const uint8_t *>(PyBytes_AS_STRING(object));
        return std::vector<uint8_t>(data, data + PyBytes_GET_SIZE(object));
    }
    if (PyByteArray_Check(object)) {
        auto *data = reinterpret_cast<const uint8_t *>(PyByteArray_AS_STRING(object));
        return std::vector<uint8_t>(data, data + PyByteArray_GET_SIZE(object));
    }
    return sequence_from_python<uint8_t>(object);
}

std::pair<PyObject *, PyObject *> pair_items(PyObject *object) {
    if (!PyTuple_Check(object)) {
        raise_wrong_type("a tuple", object);
    }
    if (PyTuple_GET_SIZE(object) != 2) {
        // For example, a 3-tuple raises ValueError "expected a tuple of 2 items, got 3".
        PyErr_Format(PyExc_ValueError, "expected a tuple of 2 items, got %zd", PyTuple_GET_SIZE(object));
        throw PythonErrorSet{};
    }
    // Both items are borrowed from the tuple.
    return {PyTuple_GET_ITEM(object, 0), PyTuple_GET_ITEM(object, 1)};
}

Owned dict_items(PyObject *object) {
    if (!PyDict_Check(object)) {
        raise_wrong_type("a dict", object);
    }
    // PyDict_Items returns a new list of (key, value) tuples, held by the returned Owned.
    return check(PyDict_Items(object));
}

}  // namespace checkpicker::python
