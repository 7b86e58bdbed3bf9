// Entangling layers for the oracle tests: stim checks that a layered circuit acts like the circuit it
// came from.
#include <optional>
#include <tuple>
#include <vector>

#include "checkpicker/circuit/layers.h"
#include "checkpicker/py/method.h"
#include "testing_module.h"

namespace checkpicker::python::testing {

namespace {

using BlockTuple = std::tuple<std::optional<uint64_t>, CircuitList, std::vector<std::pair<uint64_t, bool>>>;

// The blocks of the layered circuit, each as (layer type or None, gates, (origin gate, swapped) per gate).
PyObject *layered_circuit(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    // Exposed to Python as a static function; arguments are bound by these names in this order.
    static const Signature signature{"layered_circuit", {"circuit", "nqubits", "known_layers"}};
    return static_method(signature, args, nargs, kwnames,
                         [](CircuitList list, uint64_t nqubits, std::vector<std::vector<Edge>> known_layers) {
                             CliffordCircuit circuit = CliffordCircuit::from_vec(list);
                             // nqubits is set after from_vec, so the caller's count is what the
                             // circuit uses.
                             circuit.nqubits = nqubits;
                             KnownLayers types;
                             // Each known layer becomes one entry of KnownLayers, built from its
                             // edges in the order given.
                             for (const std::vector<Edge> &type : known_layers) {
                                 types.emplace_back(type.begin(), type.end());
                             }
                             std::vector<BlockTuple> blocks;
                             // The circuit is moved in; each block yields a layer type, its gates,
                             // and one origin per gate.
                             for (const LayerBlock &block : get_layered_circuit(std::move(circuit), types)) {
                                 // Origins are flattened into (gate, swapped) pairs so that they
                                 // convert to Python tuples.
                                 std::vector<std::pair<uint64_t, bool>> origins;
                                 for (const GateOrigin &origin : block.origins) {
                                     origins.emplace_back(origin.gate, origin.swapped);
                                 }
                                 // A block with no layer type crosses as None, because the tuple
                                 // holds an optional.
                                 blocks.emplace_back(block.layer_type, block.circuit.to_vec(), std::move(origins));
                             }
                             return blocks;
                         });
}

// The vectorcall-with-keywords convention matches layered_circuit's (self, args, nargs, kwnames)
// signature.
constexpr int fastcall = METH_FASTCALL | METH_KEYWORDS;

}  // namespace

// The all-null entry ends the table; the testing module takes it as layer_functions.
PyMethodDef layer_functions[] = {
    {"layered_circuit", as_method(layered_circuit), fastcall,
     "layered_circuit(circuit, nqubits, known_layers)\n--\n\nThe blocks of the layered circuit: (layer type or "
     "None, gates, (origin gate, swapped) per gate)."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace checkpicker::python::testing
