// The glue every Python-visible function goes through: match the arguments, convert them in
// signature order (naming the argument in a note on failure), take the object's borrow, run the
// body and convert its result. No C++ exception leaves these functions.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "checkpicker/py/arguments.h"
#include "checkpicker/py/instance.h"

namespace checkpicker::python {

template <class Callable>
struct ParameterTypes : ParameterTypes<decltype(&Callable::operator())> {};
template <class Class, class Result, class... Parameters>
struct ParameterTypes<Result (Class::*)(Parameters...) const> {
    using type = std::tuple<std::decay_t<Parameters>...>;
};

template <size_t skipped, class Tuple, class = std::make_index_sequence<std::tuple_size_v<Tuple> - skipped>>
struct DropLeading;
template <size_t skipped, class Tuple, size_t... I>
struct DropLeading<skipped, Tuple, std::index_sequence<I...>> {
    using type = std::tuple<std::tuple_element_t<I + skipped, Tuple>...>;
};

// The parameter types of a body, less the leading ones that receive the object's value.
template <class Body, size_t skipped>
using ArgumentTypes = typename DropLeading<skipped, typename ParameterTypes<Body>::type>::type;

template <class T>
T convert_argument(const Signature &signature, PyObject *const *slots, size_t index) {
    try {
        return from_python<T>(slots[index]);
    } catch (const PythonErrorSet &) {
        std::string note = std::string("argument '") + signature.parameter(index) + "'";
        add_note_to_python_error(note.c_str());
        throw;
    }
}

template <class Arguments, class Body, size_t... I, class... Leading>
Owned call_with_indices([[maybe_unused]] const Signature &signature, [[maybe_unused]] PyObject *const *slots,
                        const Body &body, std::index_sequence<I...>, Leading &&...leading) {
    // Braced initialisation converts the arguments in signature order.
    Arguments converted{convert_argument<std::tuple_element_t<I, Arguments>>(signature, slots, I)...};
    using Result = decltype(body(std::forward<Leading>(leading)..., std::move(std::get<I>(converted))...));
    if constexpr (std::is_void_v<Result>) {
        body(std::forward<Leading>(leading)..., std::move(std::get<I>(converted))...);
        return Owned::borrowed(Py_None);
    } else {
        return to_python(body(std::forward<Leading>(leading)..., std::move(std::get<I>(converted))...));
    }
}

// Converts every argument and calls the body with the leading values first.
template <class Arguments, class Body, class... Leading>
Owned call_body(const Signature &signature, PyObject *const *slots, const Body &body, Leading &&...leading) {
    return call_with_indices<Arguments>(signature, slots, body,
                                        std::make_index_sequence<std::tuple_size_v<Arguments>>{},
                                        std::forward<Leading>(leading)...);
}

// A static method: body(arguments...).
template <class Body>
PyObject *static_method(const Signature &signature, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames,
                        const Body &body) {
    return guarded([&]() -> PyObject * {
        PyObject *slots[max_parameters];
        match_arguments(signature, args, PyVectorcall_NARGS(nargs), kwnames, slots);
        return call_body<ArgumentTypes<Body, 0>>(signature, slots, body).release();
    });
}

// A method that reads the object's value: body(const T &value, arguments...).
template <class T, class Body>
PyObject *shared_method(PyObject *self, const Signature &signature, PyObject *const *args, Py_ssize_t nargs,
                        PyObject *kwnames, const Body &body) {
    return guarded([&]() -> PyObject * {
        PyObject *slots[max_parameters];
        match_arguments(signature, args, PyVectorcall_NARGS(nargs), kwnames, slots);
        SharedBorrow<T> borrow(self);
        return call_body<ArgumentTypes<Body, 1>>(signature, slots, body, borrow.value()).release();
    });
}

// A method that may change the object's value: body(T &value, arguments...).
template <class T, class Body>
PyObject *exclusive_method(PyObject *self, const Signature &signature, PyObject *const *args, Py_ssize_t nargs,
                           PyObject *kwnames, const Body &body) {
    return guarded([&]() -> PyObject * {
        PyObject *slots[max_parameters];
        match_arguments(signature, args, PyVectorcall_NARGS(nargs), kwnames, slots);
        ExclusiveBorrow<T> borrow(self);
        return call_body<ArgumentTypes<Body, 1>>(signature, slots, body, borrow.value()).release();
    });
}

// A class's constructor: body(arguments...) returns the new value.
template <class Body>
PyObject *constructor(PyObject *args, PyObject *kwargs, const Signature &signature, const Body &body) {
    return guarded([&]() -> PyObject * {
        PyObject *slots[max_parameters];
        match_arguments(signature, args, kwargs, slots);
        return call_body<ArgumentTypes<Body, 0>>(signature, slots, body).release();
    });
}

// The function-pointer type a method table wants, for METH_FASTCALL | METH_KEYWORDS functions.
template <class Function>
PyCFunction as_method(Function function) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

}  // namespace checkpicker::python
