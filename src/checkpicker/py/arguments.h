// Matching positional and keyword arguments to a signature's parameters.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "checkpicker/py/owned.h"

namespace checkpicker::python {

constexpr size_t max_parameters = 8;

struct Signature {
    const char *function;
    std::array<const char *, max_parameters> names{};
    size_t count = 0;
    // Parameters after the first `required` ones may be omitted.
    size_t required = 0;

    // All parameters required unless `required` says fewer.
    Signature(const char *function_name, std::initializer_list<const char *> parameters)
        : Signature(function_name, parameters, parameters.size()) {}
    Signature(const char *function_name, std::initializer_list<const char *> parameters, size_t required_count)
        : function(function_name), count(parameters.size()), required(required_count) {
        size_t i = 0;
        for (const char *name : parameters) {
            names[i++] = name;
        }
    }

    const char *parameter(size_t i) const { return names[i]; }
};

// Fills slots[i] with a borrowed reference to the argument of parameter i, or null for an omitted
// optional one. Raises TypeError (throwing PythonErrorSet) for missing, surplus, unknown or
// repeated arguments.
void match_arguments(const Signature &signature, PyObject *const *args, size_t nargs, PyObject *kwnames,
                     PyObject **slots);
// The same for an argument tuple and keyword dict, as a type's constructor receives them.
void match_arguments(const Signature &signature, PyObject *args, PyObject *kwargs, PyObject **slots);

}  // namespace checkpicker::python
