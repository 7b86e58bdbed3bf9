// One owned reference to a Python object, released when the owner goes.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace checkpicker::python {

class Owned {
   public:
    Owned() = default;
    // Takes over a new reference (which may be null).
    explicit Owned(PyObject *object) : object_(object) {}
    static Owned borrowed(PyObject *object) {
        Py_XINCREF(object);
        return Owned(object);
    }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    Owned(Owned &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Owned &operator=(Owned &&other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Owned() { Py_XDECREF(object_); }

    PyObject *get() const { return object_; }
    // Hands the reference to the caller.
    PyObject *release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

   private:
    PyObject *object_ = nullptr;
};

}  // namespace checkpicker::python
