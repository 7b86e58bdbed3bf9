// Python objects that own one value of the system, guarded by a per-object borrow flag.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "checkpicker/py/convert.h"

namespace checkpicker::python {

// Specialised for every value type that has a Python class: `type()` returns the class, created on
// first use and cached for the process; `name` is the class name used in messages.
template <class T>
struct PythonClass;

template <class T>
struct Instance {
    PyObject_HEAD
        // Number of readers, or -1 while a call changes the value.
        int64_t borrows;
    alignas(T) unsigned char storage[sizeof(T)];

    T &value() { return *std::launder(reinterpret_cast<T *>(storage)); }
};

template <class T>
Instance<T> *as_instance(PyObject *object) {
    return reinterpret_cast<Instance<T> *>(object);
}

// Wraps a value into a new Python object of its class.
template <class T>
Owned make_instance(T value) {
    PyTypeObject *type = PythonClass<T>::type();
    if (type == nullptr) {
        throw PythonErrorSet{};
    }
    Owned object = check(type->tp_alloc(type, 0));
    Instance<T> *instance = as_instance<T>(object.get());
    instance->borrows = 0;
    new (instance->storage) T(std::move(value));
    return object;
}

template <class T>
void dealloc_instance(PyObject *object) {
    PyTypeObject *type = Py_TYPE(object);
    as_instance<T>(object)->value().~T();
    type->tp_free(object);
    Py_DECREF(type);
}

// Shared access: any number of readers, no writer.
template <class T>
class SharedBorrow {
   public:
    explicit SharedBorrow(PyObject *object) : instance_(as_instance<T>(object)) {
        if (instance_->borrows < 0) {
            PyErr_Format(PyExc_RuntimeError, "cannot read this %s while another call changes it", PythonClass<T>::name);
            throw PythonErrorSet{};
        }
        ++instance_->borrows;
    }
    SharedBorrow(const SharedBorrow &) = delete;
    SharedBorrow &operator=(const SharedBorrow &) = delete;
    ~SharedBorrow() { --instance_->borrows; }
    const T &value() const { return instance_->value(); }

   private:
    Instance<T> *instance_;
};

// Exclusive access: one writer, no reader.
template <class T>
class ExclusiveBorrow {
   public:
    explicit ExclusiveBorrow(PyObject *object) : instance_(as_instance<T>(object)) {
        if (instance_->borrows != 0) {
            PyErr_Format(PyExc_RuntimeError, "cannot change this %s while another call uses it", PythonClass<T>::name);
            throw PythonErrorSet{};
        }
        instance_->borrows = -1;
    }
    ExclusiveBorrow(const ExclusiveBorrow &) = delete;
    ExclusiveBorrow &operator=(const ExclusiveBorrow &) = delete;
    ~ExclusiveBorrow() { instance_->borrows = 0; }
    T &value() const { return instance_->value(); }

   private:
    Instance<T> *instance_;
};

// An argument that must be an instance of T's class: its value is copied out.
template <class T>
    requires requires { PythonClass<T>::type(); }
struct FromPython<T> {
    static T convert(PyObject *object) {
        PyTypeObject *type = PythonClass<T>::type();
        if (type == nullptr) {
            throw PythonErrorSet{};
        }
        if (!PyObject_TypeCheck(object, type)) {
            raise_wrong_type(PythonClass<T>::name, object);
        }
        SharedBorrow<T> borrow(object);
        return borrow.value();
    }
};

template <class T>
    requires requires { PythonClass<T>::type(); }
struct ToPython<T> {
    static Owned convert(T value) { return make_instance(std::move(value)); }
};

}  // namespace checkpicker::python
