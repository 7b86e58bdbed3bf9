// The Python class PyMetric: a figure of merit, built only by its static methods.
#include "checkpicker/py/classes.h"
#include "checkpicker/py/method.h"

namespace checkpicker::python {

namespace {

// The Signature is a function-local static, built on the first call and reused afterwards. The
// lambda has no parameters, so ArgumentTypes is an empty tuple and no argument is converted.
PyObject *gamma(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"gamma", {}};
    return static_method(signature, args, nargs, kwnames, [] { return Metric(Gamma{}); });
}

PyObject *balanced_gamma(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"balanced_gamma", {}};
    return static_method(signature, args, nargs, kwnames, [] { return Metric(BalancedGamma{}); });
}

PyObject *logical_error_rate(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"logical_error_rate", {"nshots"}};
    // nshots converts through FromPython<uint64_t>. If that fails, convert_argument adds a note
    // naming argument 'nshots'.
    return static_method(signature, args, nargs, kwnames,
                         [](uint64_t nshots) { return Metric(LogicalErrorRate{nshots}); });
}

// METH_STATIC gives callables with no bound self, which is why each entry point ignores its first
// parameter.
constexpr int static_fastcall = METH_FASTCALL | METH_KEYWORDS | METH_STATIC;

// Each docstring starts with a signature line ended by "\n--\n\n", which CPython turns into
// __text_signature__. The all-null entry ends the table.
PyMethodDef methods[] = {
    {"gamma", as_method(gamma), static_fastcall, "gamma()\n--\n\n"},
    {"balanced_gamma", as_method(balanced_gamma), static_fastcall, "balanced_gamma()\n--\n\n"},
    {"logical_error_rate", as_method(logical_error_rate), static_fastcall, "logical_error_rate(nshots)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_doc, const_cast<char *>("")},
    {Py_tp_dealloc, reinterpret_cast<void *>(dealloc_instance<Metric>)},
    {Py_tp_methods, methods},
    {0, nullptr},
};

// DISALLOW_INSTANTIATION means PyMetric() cannot be called from Python, so objects come only from
// make_instance. The basic size holds the borrow count and the Metric in place.
PyType_Spec spec = {
    "_internal_r.PyMetric",
    sizeof(Instance<Metric>),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    slots,
};

}  // namespace

PyTypeObject *PythonClass<Metric>::type() {
    static PyTypeObject *cache = nullptr;
    return cached_class(cache, spec);
}

}  // namespace checkpicker::python
