// The function tables of the test-only module _internal_testing, one per subject.
#pragma once

#include "checkpicker/py/owned.h"

namespace checkpicker::python::testing {

// Pauli sets and Pauli propagation; null-terminated.
extern PyMethodDef pauli_functions[];
// Entangling layers; null-terminated.
extern PyMethodDef layer_functions[];

}  // namespace checkpicker::python::testing
