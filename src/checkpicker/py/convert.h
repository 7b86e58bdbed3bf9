// The conversion rules between Python values and the system's values, one small converter per
// kind; compound kinds are composed from the simple ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "checkpicker/py/exceptions.h"

namespace checkpicker::python {

// FromPython<T>::convert(object) returns the value or throws PythonErrorSet with the Python
// exception set. A null object stands for an omitted optional argument.
template <class T>
struct FromPython;

// ToPython<T>::convert(value) returns a new reference or throws PythonErrorSet.
template <class T>
struct ToPython;

template <class T>
T from_python(PyObject *object) {
    return FromPython<T>::convert(object);
}

template <class T>
Owned to_python(T &&value) {
    return ToPython<std::decay_t<T>>::convert(std::forward<T>(value));
}

[[noreturn]] void raise_wrong_type(const char *expected, PyObject *object);

template <>
struct FromPython<uint64_t> {
    static uint64_t convert(PyObject *object);
};
template <>
struct FromPython<int32_t> {
    static int32_t convert(PyObject *object);
};
template <>
struct FromPython<uint8_t> {
    static uint8_t convert(PyObject *object);
};
template <>
struct FromPython<double> {
    static double convert(PyObject *object);
};
template <>
struct FromPython<bool> {
    static bool convert(PyObject *object);
};
template <>
struct FromPython<std::string> {
    static std::string convert(PyObject *object);
};

template <class T>
struct FromPython<std::optional<T>> {
    static std::optional<T> convert(PyObject *object) {
        if (object == nullptr || object == Py_None) {
            return std::nullopt;
        }
        return from_python<T>(object);
    }
};

// Any object of the sequence protocol except a str, taken item by item in iteration order.
void require_sequence(PyObject *object);

// The length an object reports through __len__, when its type has one (a caller's exception in it
// propagates); none otherwise.
std::optional<uint64_t> reported_length(PyObject *object);

// Raises MemoryError unless `length` items of `item_bytes` bytes (of one bit when `item_bytes` is 0)
// could be held on this machine.
void require_holdable_length(uint64_t length, uint64_t item_bytes);

template <class T>
std::vector<T> sequence_from_python(PyObject *object) {
    require_sequence(object);
    const uint64_t length = reported_length(object).value_or(0);
    // A length that no machine could hold, as the object reports it, is refused before the first
    // item: item by item, a range of 2^62 would convert for minutes before memory ran out.
    require_holdable_length(length, std::is_same_v<T, bool> ? 0 : sizeof(T));
    std::vector<T> items;
    // Only a hint, which may lie: a reservation no larger than a modest list's.
    constexpr uint64_t largest_reservation = uint64_t{1} << 16;
    items.reserve(std::min(length, largest_reservation));
    Owned iterator = check(PyObject_GetIter(object));
    while (Owned item{PyIter_Next(iterator.get())}) {
        items.push_back(from_python<T>(item.get()));
    }
    if (PyErr_Occurred()) {
        throw PythonErrorSet{};
    }
    return items;
}

template <class T>
struct FromPython<std::vector<T>> {
    static std::vector<T> convert(PyObject *object) { return sequence_from_python<T>(object); }
};

// A sequence of bytes also comes as bytes or bytearray, taken as they are.
template <>
struct FromPython<std::vector<uint8_t>> {
    static std::vector<uint8_t> convert(PyObject *object);
};

// A tuple (or subclass) of exactly two items; a list is refused.
std::pair<PyObject *, PyObject *> pair_items(PyObject *object);

template <class A, class B>
struct FromPython<std::pair<A, B>> {
    static std::pair<A, B> convert(PyObject *object) {
        auto [first_item, second_item] = pair_items(object);
        A first = from_python<A>(first_item);
        return {std::move(first), from_python<B>(second_item)};
    }
};

// The items of a dict, in the dict's order.
template <class K, class V>
struct PythonDict {
    std::vector<std::pair<K, V>> items;
};

// A dict (or subclass), as a new list of its (key, value) tuples that keeps them alive while the
// items are converted.
Owned dict_items(PyObject *object);

template <class K, class V>
struct FromPython<PythonDict<K, V>> {
    static PythonDict<K, V> convert(PyObject *object) {
        Owned items = dict_items(object);
        PythonDict<K, V> dict;
        dict.items.reserve(static_cast<size_t>(PyList_GET_SIZE(items.get())));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
            PyObject *item = PyList_GET_ITEM(items.get(), i);
            K key = from_python<K>(PyTuple_GET_ITEM(item, 0));
            dict.items.emplace_back(std::move(key), from_python<V>(PyTuple_GET_ITEM(item, 1)));
        }
        return dict;
    }
};

template <>
struct ToPython<uint64_t> {
    static Owned convert(uint64_t value) { return check(PyLong_FromUnsignedLongLong(value)); }
};
template <>
struct ToPython<int64_t> {
    static Owned convert(int64_t value) { return check(PyLong_FromLongLong(value)); }
};
template <>
struct ToPython<uint8_t> {
    static Owned convert(uint8_t value) { return check(PyLong_FromLong(value)); }
};
template <>
struct ToPython<double> {
    static Owned convert(double value) { return check(PyFloat_FromDouble(value)); }
};
template <>
struct ToPython<bool> {
    static Owned convert(bool value) { return Owned::borrowed(value ? Py_True : Py_False); }
};
template <>
struct ToPython<std::string> {
    static Owned convert(const std::string &value) {
        return check(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
    }
};
template <>
struct ToPython<std::nullopt_t> {
    static Owned convert(std::nullopt_t) { return Owned::borrowed(Py_None); }
};

template <class T>
struct ToPython<std::optional<T>> {
    template <class Value>
    static Owned convert(Value &&value) {
        if (!value) {
            return Owned::borrowed(Py_None);
        }
        return to_python(*std::forward<Value>(value));
    }
};

template <class T>
struct ToPython<std::vector<T>> {
    template <class Items>
    static Owned convert(Items &&items) {
        Owned list = check(PyList_New(static_cast<Py_ssize_t>(items.size())));
        Py_ssize_t index = 0;
        for (auto &&item : items) {
            Owned converted = std::is_rvalue_reference_v<Items &&> ? to_python(std::move(item)) : to_python(item);
            PyList_SET_ITEM(list.get(), index++, converted.release());
        }
        return list;
    }
};

// Bit vectors hold proxies rather than bools.
template <>
struct ToPython<std::vector<bool>> {
    static Owned convert(const std::vector<bool> &bits) {
        Owned list = check(PyList_New(static_cast<Py_ssize_t>(bits.size())));
        for (size_t i = 0; i < bits.size(); ++i) {
            PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i),
                            Owned::borrowed(bits[i] ? Py_True : Py_False).release());
        }
        return list;
    }
};

template <class... T>
struct ToPython<std::tuple<T...>> {
    template <class Tuple>
    static Owned convert(Tuple &&values) {
        return std::apply(
            [](auto &&...items) {
                Owned converted[] = {to_python(std::forward<decltype(items)>(items))...};
                Owned tuple = check(PyTuple_New(sizeof...(T)));
                for (size_t i = 0; i < sizeof...(T); ++i) {
                    PyTuple_SET_ITEM(tuple.get(), i, converted[i].release());
                }
                return tuple;
            },
            std::forward<Tuple>(values));
    }
};

template <class A, class B>
struct ToPython<std::pair<A, B>> {
    template <class Pair>
    static Owned convert(Pair &&pair) {
        return to_python(std::tuple<A, B>(std::forward<Pair>(pair)));
    }
};

}  // namespace checkpicker::python
