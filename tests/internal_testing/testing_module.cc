// _internal_testing: internals of the system exposed to the Python tests so that stim can serve as
// their oracle. Built with the unit tests only, never installed.
#include "testing_module.h"

namespace checkpicker::python::testing {

namespace {

int exec_module(PyObject *module) {
    for (PyMethodDef *functions : {pauli_functions, layer_functions}) {
        if (PyModule_AddFunctions(module, functions) < 0) {
            return -1;
        }
    }
    return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void *>(exec_module)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "_internal_testing",
    "Internals of checkpicker, for tests only.",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace checkpicker::python::testing

PyMODINIT_FUNC PyInit__internal_testing() { return PyModuleDef_Init(&checkpicker::python::testing::module_definition); }
