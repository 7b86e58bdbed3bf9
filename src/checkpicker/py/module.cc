// The extension module _internal_r: multi-phase initialisation registering the three classes.
#include "checkpicker/py/classes.h"
#include "checkpicker/util/exception_warmup.h"

namespace checkpicker::python {

namespace {

template <class T>
int add_class(PyObject *module) {
    PyTypeObject *type = PythonClass<T>::type();
    if (type == nullptr) {
        return -1;
    }
    return PyModule_AddType(module, type);
}

int exec_module(PyObject *module) {
    if (!PyModule_Check(module)) {
        PyErr_Format(PyExc_TypeError, "expected a module, got %s", Py_TYPE(module)->tp_name);
        return -1;
    }
    // So that running out of memory later is a MemoryError, not an abort.
    warm_up_exceptions_on_this_thread();
    if (add_class<CheckPicker>(module) < 0 || add_class<Metric>(module) < 0 || add_class<NoiseModel>(module) < 0) {
        return -1;
    }
    return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void *>(exec_module)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_internal_r", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace checkpicker::python

PyMODINIT_FUNC PyInit__internal_r() { return PyModuleDef_Init(&checkpicker::python::module_definition); }
