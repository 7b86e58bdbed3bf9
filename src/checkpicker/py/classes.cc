/*
 * Keeps one type object per spec in a pointer owned by the caller, filling it through
 * PyType_FromSpec on first use.
 */
#include "checkpicker/py/classes.h"

namespace checkpicker::python {

PyTypeObject *cached_class(PyTypeObject *&cache, PyType_Spec &spec) {
    if (cache == nullptr) {
        cache = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&spec));
    }
    return cache;
}

}  // namespace checkpicker::python
