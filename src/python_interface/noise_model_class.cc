// The Python class NoiseModel: a noise model description, built only by its static methods.
#include "src/python_interface/classes.h"
#include "src/python_interface/method.h"

namespace checkpicker::python {

namespace {

PyType_Slot slots[] = {
    {Py_tp_doc, const_cast<char *>("The actual python binded interface (can't pybind enums)")},
    {Py_tp_dealloc, reinterpret_cast<void *>(dealloc_instance<NoiseModel>)},
    {0, nullptr},
};

PyType_Spec spec = {
    "_internal_r.NoiseModel",
    sizeof(Instance<NoiseModel>),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    slots,
};

}  // namespace

PyTypeObject *PythonClass<NoiseModel>::type() {
    static PyTypeObject *cache = nullptr;
    return cached_class(cache, spec);
}

}  // namespace checkpicker::python
