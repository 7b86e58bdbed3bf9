// The Python class NoiseModel: a noise model description, built only by its static methods.
#include "checkpicker/py/classes.h"
#include "checkpicker/py/method.h"

namespace checkpicker::python {

// A gate-wise term: a tuple ((letter, letter), rate).
template <>
struct FromPython<GateWiseTerm> {
    // The pair conversion takes only a two-item tuple and converts the letters before the rate. A
    // bad letter pair is therefore reported before a bad rate.
    static GateWiseTerm convert(PyObject *object) {
        auto [letters, rate] = from_python<std::pair<LetterPair, double>>(object);
        return {letters, rate};
    }
};

// A layered term: a tuple (Pauli string, rate).
template <>
struct FromPython<LayeredTerm> {
    // Same shape as a gate-wise term, except that the Pauli string must be a Python str and is
    // moved into the term.
    static LayeredTerm convert(PyObject *object) {
        auto [pauli, rate] = from_python<std::pair<std::string, double>>(object);
        return {std::move(pauli), rate};
    }
};

namespace {

// Keys that convert to the same value (distinct Python objects can) keep the later item's value.
template <class Map, class K, class V>
Map to_map(PythonDict<K, V> dict) {
    Map map;
    // dict.items is in the dict's iteration order, so "later" means later in that order. Keys and
    // values are moved out, which is fine because the dict was taken by value and is dropped on
    // return.
    for (auto &[key, value] : dict.items) {
        map.insert_or_assign(std::move(key), std::move(value));
    }
    return map;
}

PyObject *uniform_depolarizing(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"uniform_depolarizing", {"proba"}};
    // proba converts through FromPython<double>. Any C++ exception from from_probability is turned
    // into a Python exception by guarded.
    return static_method(signature, args, nargs, kwnames,
                         [](double proba) { return NoiseModel(UniformDepolarizing::from_probability(proba)); });
}

PyObject *gate_wise(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"gate_wise", {"gate_models"}};
    return static_method(signature, args, nargs, kwnames,
                         [](PythonDict<QubitPair, std::vector<GateWiseTerm>> gate_models) {
                             // gate_models arrives as (QubitPair, list of (letters, rate)) items.
                             // decltype(GateWise::channels) names the member's own map type, so
                             // to_map builds exactly that.
                             return NoiseModel(GateWise{to_map<decltype(GateWise::channels)>(std::move(gate_models))});
                         });
}

PyObject *layered(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"layered", {"layer_models"}};
    return static_method(signature, args, nargs, kwnames,
                         [](PythonDict<std::vector<QubitPair>, std::vector<LayeredTerm>> layer_models) {
                             // A key is a sequence of qubit pairs. Python dict keys must be
                             // hashable, so a caller writes it as a tuple of tuples, e.g. {((0,
                             // 1), (2, 3)): [(pauli, 0.01)]}, which converts to two QubitPairs
                             // mapped to one LayeredTerm.
                             return NoiseModel(Layered{to_map<decltype(Layered::layers)>(std::move(layer_models))});
                         });
}

PyObject *readout(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"readout", {"error_rate"}};
    // The float goes straight into Readout's braced initialisation; nothing else is done with it
    // at this layer.
    return static_method(signature, args, nargs, kwnames,
                         [](double error_rate) { return NoiseModel(Readout{error_rate}); });
}

PyObject *idling(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"idling", {"decay_rate"}};
    // As with readout, decay_rate goes into Idling exactly as converted.
    return static_method(signature, args, nargs, kwnames,
                         [](double decay_rate) { return NoiseModel(Idling{decay_rate}); });
}

// Same flags as PyMetric's table: static, fast-call, with keyword arguments.
constexpr int static_fastcall = METH_FASTCALL | METH_KEYWORDS | METH_STATIC;

// Each docstring begins with the text signature line ended by "\n--\n\n". The rest is the help
// shown to users.
PyMethodDef methods[] = {
    {"uniform_depolarizing", as_method(uniform_depolarizing), static_fastcall,
     "uniform_depolarizing(proba)\n--\n\n"
     "Adds a single-qubit depolarizing channel after each 2-qubit gate in the circuit.\n"
     "The depolarizing probability is specified by the parameter `proba`.\n"
     "The corresponding error probability of each individual Pauli error (X, Y, or Z) is `proba / 3`."},
    {"gate_wise", as_method(gate_wise), static_fastcall,
     "gate_wise(gate_models)\n--\n\n"
     "Adds a custom channel after each 2-qubit gate in the circuit.\n"
     "Channels are specified by a mapping from (qbit1, qbit2) tuples to lists of (pauli_pair, rate) tuples.\n"
     "Edges absent from the mapping fall back to a median-per-Pauli-pair channel inferred from the supplied edges."},
    {"layered", as_method(layered), static_fastcall,
     "layered(layer_models)\n--\n\n"
     "Adds a layer of noise generators in front of each entangling layer in the circuit.\n"
     "Layers are specified by a mapping from lists of (qbit1, qbit2) tuples to lists of (pauli_list, rate) tuples.\n"
     "Any 2-qubit edge not covered by a supplied layer is treated as its own single-edge layer, with noise taken "
     "from edge marginals of the supplied layers (or median-inferred if the edge appears in none)."},
    {"readout", as_method(readout), static_fastcall,
     "readout(error_rate)\n--\n\n"
     "Adds single X error generators on each output qubit of the circuit, with the specified error rate."},
    {"idling", as_method(idling), static_fastcall,
     "idling(decay_rate)\n--\n\n"
     "Adds a single qubit depolarizing channel on each internal wire of the circuit with\n"
     "a strength depending on the wire's duration in an ALAP scheduling.\n"
     "The total error probability is given by `1 - exp(-t / decay_rate)`, where t is the wire's duration."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_doc, const_cast<char *>("The actual python binded interface (can't pybind enums)")},
    {Py_tp_dealloc, reinterpret_cast<void *>(dealloc_instance<NoiseModel>)},
    {Py_tp_methods, methods},
    {0, nullptr},
};

// DISALLOW_INSTANTIATION leaves the static methods as the only Python way to get a NoiseModel.
// IMMUTABLETYPE stops attributes from being set on the class.
PyType_Spec spec = {
    "_internal_r.NoiseModel",
    sizeof(Instance<NoiseModel>),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    slots,
};

}  // namespace

// The function-local cache is passed to cached_class along with spec, so every call site shares
// one class object.
PyTypeObject *PythonClass<NoiseModel>::type() {
    static PyTypeObject *cache = nullptr;
    return cached_class(cache, spec);
}

}  // namespace checkpicker::python
