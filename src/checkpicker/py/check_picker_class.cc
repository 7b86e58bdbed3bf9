// The Python class CheckPicker.
#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/py/classes.h"
#include "checkpicker/py/method.h"
#include "checkpicker/py/wire_conversion.h"
#include "checkpicker/py/without_gil.h"

namespace checkpicker::python {

namespace {

// tp_new of the class: constructor matches args and kwargs to the signature, converts each to the
// lambda's parameter type, and wraps the CheckPicker that create returns as the new instance.
PyObject *new_check_picker(PyTypeObject *, PyObject *args, PyObject *kwargs) {
    // With no required count given, all six parameters must be supplied, by position or keyword;
    // the static is built once, on first call.
    static const Signature signature{
        "CheckPicker", {"circuit", "nqubits", "measured_qubits", "stabilizer_group", "check_qubits", "virtual_zs"}};
    return constructor(
        args, kwargs, signature,
        [](CircuitList circuit, std::optional<uint64_t> nqubits, std::optional<QubitList> measured_qubits,
           std::optional<std::vector<std::string>> stabilizer_group, std::optional<QubitList> check_qubits,
           std::optional<std::vector<QubitList>> virtual_zs) {
            return CheckPicker::create(circuit, nqubits, std::move(measured_qubits), std::move(stabilizer_group),
                                       std::move(check_qubits), std::move(virtual_zs));
        });
}

// The lambda copy-constructs a CheckPicker from the receiver and returns it by value for
// shared_method to hand back.
PyObject *copy(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"copy", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker) { return CheckPicker(picker); });
}

PyObject *get_circuit(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_circuit", {}};
    // Read-only accessors use shared_method, whose lambda gets a const reference to the held
    // CheckPicker.
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker) { return picker.circuit.to_vec(); });
}

PyObject *get_wires(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_wires", {"qbit_index"}};
    // qbit_index is converted to uint64_t before the lambda runs, so a negative index fails in
    // conversion.
    return shared_method<CheckPicker>(
        self, signature, args, nargs, kwnames,
        [](const CheckPicker &picker, uint64_t qbit_index) { return get_all_wires(picker.circuit, qbit_index); });
}

PyObject *get_virtual_zs(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_virtual_zs", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker) { return picker.virtual_zs; });
}

PyObject *get_dimension(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_dimension", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker) { return picker.get_dimension(); });
}

PyObject *evaluate(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"evaluate", {"vec"}};
    // vec is converted while the GIL is held; only picker.evaluate itself runs without it, so
    // other Python threads can proceed meanwhile.
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames,
                                      [](const CheckPicker &picker, std::vector<bool> vec) {
                                          return without_gil([&] { return picker.evaluate(vec); });
                                      });
}

PyObject *commit_check_bv(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"commit_check_bv", {"vec"}};
    // Unlike evaluate, this call keeps the GIL for its whole duration.
    return shared_method<CheckPicker>(
        self, signature, args, nargs, kwnames,
        [](const CheckPicker &picker, std::vector<bool> vec) { return picker.commit_check_bv(vec); });
}

PyObject *set_support(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    // The count 2 makes only wires and paulis required, so seed may be omitted.
    static const Signature signature{"set_support", {"wires", "paulis", "seed"}, 2};
    // set_support changes the picker, so it goes through exclusive_method, whose lambda gets a
    // non-const reference; nothing is returned.
    return exclusive_method<CheckPicker>(
        self, signature, args, nargs, kwnames,
        [](CheckPicker &picker, std::vector<Wire> wires, std::vector<uint8_t> paulis, std::optional<uint64_t> seed) {
            without_gil([&] { picker.set_support(wires, paulis, seed); });
        });
}

PyObject *find_good_checks(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"find_good_checks", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames, [](const CheckPicker &picker) {
        return without_gil([&] { return picker.find_good_checks(); });
    });
}

PyObject *get_uncovered_paulis(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_uncovered_paulis", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames, [](const CheckPicker &picker) {
        return without_gil([&] { return picker.get_uncovered_paulis(); });
    });
}

PyObject *set_evaluation_data(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    // All three parameters are required.
    static const Signature signature{"set_evaluation_data", {"noise_models", "metric", "ancilla"}};
    return exclusive_method<CheckPicker>(
        self, signature, args, nargs, kwnames,
        [](CheckPicker &picker, std::vector<NoiseModel> noise_models, Metric metric, uint64_t ancilla) {
            // The converted noise models and metric are moved into the picker, with the GIL held.
            picker.set_evaluation_data(std::move(noise_models), std::move(metric), ancilla);
        });
}

PyObject *get_current_energy(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_current_energy", {}};
    return shared_method<CheckPicker>(self, signature, args, nargs, kwnames, [](const CheckPicker &picker) {
        // The energy is computed without the GIL and converted back after it is retaken.
        return without_gil([&] { return picker.get_current_energy(); });
    });
}

// Every method uses the fastcall-with-keywords convention, matching the (self, args, nargs,
// kwnames) signature of the functions above.
constexpr int fastcall = METH_FASTCALL | METH_KEYWORDS;

// Each doc starts with "name($self, ...)\n--\n\n", the text-signature form CPython parses for
// inspect.signature; the part after the blank line is the help text. The all-null entry ends the
// table.
PyMethodDef methods[] = {
    {"copy", as_method(copy), fastcall, "copy($self)\n--\n\nMakes a copy of the CheckPicker"},
    {"evaluate", as_method(evaluate), fastcall,
     "evaluate($self, vec)\n--\n\nEvaluates some check via the F_2^n => G morphism"},
    {"get_circuit", as_method(get_circuit), fastcall,
     "get_circuit($self)\n--\n\nReturns a python compatible description of the current circuit"},
    {"get_wires", as_method(get_wires), fastcall,
     "get_wires($self, qbit_index)\n--\n\nReturns the set of wires corresponding to a global qbit index"},
    {"set_support", as_method(set_support), fastcall,
     "set_support($self, wires, paulis, seed=None)\n--\n\nSets the target set of wires to use as support for the "
     "check.\n\n`seed` is forwarded to the underlying `CheckDecoder` to control the\nmiddle-wire choice in "
     "`find_checks`. Pass `None` for OS-seeded randomness\n(the default behavior); pass `Some(s)` for a reproducible "
     "decoder anchor."},
    {"get_dimension", as_method(get_dimension), fastcall,
     "get_dimension($self)\n--\n\nComputes the dimension of the underlying check group"},
    {"get_virtual_zs", as_method(get_virtual_zs), fastcall,
     "get_virtual_zs($self)\n--\n\nReturns the virtual CZs stored for each of the currentl checks"},
    {"commit_check_bv", as_method(commit_check_bv), fastcall,
     "commit_check_bv($self, vec)\n--\n\nCommits a check specified by its coordinates"},
    {"find_good_checks", as_method(find_good_checks), fastcall,
     "find_good_checks($self)\n--\n\nGenerates a few checks and their costs and commmits the best one."},
    {"get_uncovered_paulis", as_method(get_uncovered_paulis), fastcall,
     "get_uncovered_paulis($self)\n--\n\nReturns all the uncovered single qubit Paulis in the circuit."},
    {"set_evaluation_data", as_method(set_evaluation_data), fastcall,
     "set_evaluation_data($self, noise_models, metric, ancilla)\n--\n\nSets all the data required to evaluate "
     "check's performances\n- Noise models: a list of noise models\n- Metric: the metric used to evaluate the "
     "performance of the check\n- Ancilla: the ancilla qubit that will implement the check"},
    {"get_current_energy", as_method(get_current_energy), fastcall,
     "get_current_energy($self)\n--\n\nReturns the current energy (as given by the chosen Metric)"},
    {nullptr, nullptr, 0, nullptr},
};

// Slots for PyType_FromSpec: the class doc, the constructor, a deallocator instantiated for
// CheckPicker, and the method table; {0, nullptr} ends the list.
PyType_Slot slots[] = {
    {Py_tp_doc,
     const_cast<char *>(
         "CheckPicker(circuit, nqubits, measured_qubits, stabilizer_group, check_qubits, virtual_zs)\n--\n\n")},
    {Py_tp_new, reinterpret_cast<void *>(new_check_picker)},
    {Py_tp_dealloc, reinterpret_cast<void *>(dealloc_instance<CheckPicker>)},
    {Py_tp_methods, methods},
    {0, nullptr},
};

// Each object is an Instance<CheckPicker> of fixed size (itemsize 0). The dotted name sets the
// class's module to _internal_r, and IMMUTABLETYPE stops attributes from being set on the class.
PyType_Spec spec = {
    "_internal_r.CheckPicker", sizeof(Instance<CheckPicker>), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, slots,
};

}  // namespace

// The type is created on first call through cached_class; after a failed creation the cache stays
// null and a later call tries again.
PyTypeObject *PythonClass<CheckPicker>::type() {
    static PyTypeObject *cache = nullptr;
    return cached_class(cache, spec);
}

}  // namespace checkpicker::python
