// The three Python classes of the module and the values they hold.
#pragma once

#include "checkpicker/checks/check_picker.h"
#include "checkpicker/evaluation/metric.h"
#include "checkpicker/noise/noise_model.h"
#include "checkpicker/py/instance.h"

namespace checkpicker::python {

template <>
struct PythonClass<CheckPicker> {
    static constexpr const char *name = "CheckPicker";
    static PyTypeObject *type();
};

template <>
struct PythonClass<Metric> {
    static constexpr const char *name = "PyMetric";
    static PyTypeObject *type();
};

template <>
struct PythonClass<NoiseModel> {
    static constexpr const char *name = "NoiseModel";
    static PyTypeObject *type();
};

// Creates a class from its spec once; a failed attempt is tried again on the next use.
PyTypeObject *cached_class(PyTypeObject *&cache, PyType_Spec &spec);

}  // namespace checkpicker::python
