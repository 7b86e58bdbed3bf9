// The Python class CheckPicker.
#include "src/python_interface/classes.h"
#include "src/python_interface/method.h"
#include "src/python_interface/wire_conversion.h"
#include "src/utils.h"

namespace checkpicker::python {

namespace {

// Backs the type's new slot; the names in the signature follow the order of the lambda's
// parameters, and every parameter except circuit is optional.
PyObject *new_check_picker(PyTypeObject *, PyObject *args, PyObject *kwargs) {
    static const Signature signature{
        "CheckPicker", {"circuit", "nqubits", "measured_qubits", "stabilizer_group", "check_qubits", "virtual_zs"}};
    return constructor(args, kwargs, signature,
                       [](CircuitList circuit, std::optional<uint64_t> nqubits, std::optional<QubitList> measured_qubits,
                          std::optional<std::vector<std::string>> stabilizer_group,
                          std::optional<QubitList> check_qubits, std::optional<std::vector<QubitList>> virtual_zs) {
                           return CheckPicker::create(circuit, nqubits, std::move(measured_qubits),
                                                      std::move(stabilizer_group), std::move(check_qubits),
                                                      std::move(virtual_zs));
                       });
}

// Builds the copy with CheckPicker's copy constructor, so the new Python object holds its own
// picker.
PyObject *copy(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"copy", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker) { return CheckPicker(picker); });
}

PyObject *get_circuit(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_circuit", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker) { return picker.circuit.to_vec(); });
}

// qbit_index is a global qubit index, and get_all_wires resolves it against the picker's current
// circuit.
PyObject *get_wires(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_wires", {"qbit_index"}};
    return shared_method<CheckPicker>(
        self, signature, args, nargs, kwnames,
        [](const CheckPicker &picker, uint64_t qbit_index) { return get_all_wires(picker.circuit, qbit_index); });
}

PyObject *get_virtual_zs(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_virtual_zs", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker) { return picker.virtual_zs; });
}

// All four methods use the vectorcall-with-keywords convention, which matches their (self, args,
// nargs, kwnames) signatures.
constexpr int fastcall = METH_FASTCALL | METH_KEYWORDS;

// The first line of each docstring, "name($self)" followed by "--", is the text signature that
// Python's inspect reads; the all-null entry ends the table.
PyMethodDef methods[] = {
    {"copy", as_method(copy), fastcall, "copy($self)\n--\n\nMakes a copy of the CheckPicker"},
    {"get_circuit", as_method(get_circuit), fastcall,
     "get_circuit($self)\n--\n\nReturns a python compatible description of the current circuit"},
    {"get_wires", as_method(get_wires), fastcall,
     "get_wires($self, qbit_index)\n--\n\nReturns the set of wires corresponding to a global qbit index"},
    {"get_virtual_zs", as_method(get_virtual_zs), fastcall,
     "get_virtual_zs($self)\n--\n\nReturns the virtual CZs stored for each of the currentl checks"},
    {nullptr, nullptr, 0, nullptr},
};

// There is no init slot, so all construction happens in new_check_picker.
PyType_Slot slots[] = {
    {Py_tp_doc,
     const_cast<char *>(
         "CheckPicker(circuit, nqubits, measured_qubits, stabilizer_group, check_qubits, virtual_zs)\n--\n\n")},
    {Py_tp_new, reinterpret_cast<void *>(new_check_picker)},
    {Py_tp_dealloc, reinterpret_cast<void *>(dealloc_instance<CheckPicker>)},
    {Py_tp_methods, methods},
    {0, nullptr},
};

// The basic size is Instance<CheckPicker>, so the picker is stored inside the Python object
// itself; the immutable-type flag stops attributes from being set on the class.
PyType_Spec spec = {
    "_internal_r.CheckPicker",
    sizeof(Instance<CheckPicker>),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    slots,
};

}  // namespace

// The static pointer lets cached_class hand back one type object across calls.
PyTypeObject *PythonClass<CheckPicker>::type() {
    static PyTypeObject *cache = nullptr;
    return cached_class(cache, spec);
}

}  // namespace checkpicker::python
