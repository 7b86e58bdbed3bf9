// Pauli sets and Pauli propagation for the oracle tests. Signed Paulis cross as text in stim's form:
// a sign then one letter per qubit ("+X_YZ"; "I" is read as "_" too). Wires cross as (g, k), or
// (-1, q) for the input wire of q.
#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "checkpicker/pauli/check_operators.h"
#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/py/method.h"
#include "checkpicker/py/wire_conversion.h"
#include "testing_module.h"

namespace checkpicker::python {

namespace testing {

// A bit vector that crosses as a list of bools (the generic sequence converter cannot read the
// proxies of std::vector<bool>).
struct Bools {
    // Wrapping the bits gives them a type of their own, so that the specialization below handles
    // them instead of the generic sequence converter.
    BitVector bits;
};

}  // namespace testing

template <>
struct ToPython<testing::Bools> {
    static Owned convert(const testing::Bools &value) {
        // Copying into bytes gives plain values to read, rather than vector<bool> proxies.
        std::vector<uint8_t> bytes(value.bits.begin(), value.bits.end());
        Owned list = check(PyList_New(static_cast<Py_ssize_t>(bytes.size())));
        for (size_t i = 0; i < bytes.size(); ++i) {
            // PyList_SET_ITEM steals the reference, so each converted bool is released into the
            // list rather than decremented.
            PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_python(bytes[i] != 0).release());
        }
        return list;
    }
};

namespace testing {

namespace {

// nqubits overrides whatever from_vec derived, so that the tests can add qubits the gate list
// never touches.
CliffordCircuit make_circuit(const CircuitList &list, uint64_t nqubits) {
    CliffordCircuit circuit = CliffordCircuit::from_vec(list);
    circuit.nqubits = nqubits;
    return circuit;
}

// Each text must be exactly a sign followed by nqubits letters; "+X_Z" fits nqubits = 3.
PauliSet load_texts(uint64_t nqubits, const std::vector<std::string> &texts) {
    PauliSet set = PauliSet::new_empty(nqubits, texts.size());
    for (uint64_t op = 0; op < texts.size(); ++op) {
        const std::string &text = texts[op];
        if (text.size() != nqubits + 1 || (text[0] != '+' && text[0] != '-')) {
            raise(PyExc_ValueError, ("expected a sign and " + std::to_string(nqubits) + " letters: " + text).c_str());
        }
        set.set_sign(op, text[0] == '-');
        for (uint64_t q = 0; q < nqubits; ++q) {
            const char letter = text[q + 1];
            // Accepts '_', 'I', 'X', 'Y' and 'Z'; '_' and 'I' both leave both bits clear.
            if (std::string_view("_IXYZ").find(letter) == std::string_view::npos) {
                raise(PyExc_ValueError, ("unknown Pauli letter in " + text).c_str());
            }
            // X and Z bits are passed in that order, so 'Y' sets both.
            set.set_entry(op, q, letter == 'X' || letter == 'Y', letter == 'Z' || letter == 'Y');
        }
    }
    return set;
}

std::vector<std::string> read_texts(const PauliSet &set) {
    std::vector<std::string> texts;
    for (uint64_t op = 0; op < set.noperators(); ++op) {
        std::string text(1, set.get_sign(op) ? '-' : '+');
        for (uint64_t q = 0; q < set.nqubits(); ++q) {
            // Indexes by 2·x + z, with the X bit first as set_entry takes it: (0,0) gives '_',
            // (0,1) gives 'Z', (1,0) gives 'X', and (1,1) gives 'Y'. The output always writes '_',
            // never 'I'.
            text += "_ZXY"[2 * set.get_entry(op, q).first + set.get_entry(op, q).second];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

using CumulantEntries = std::vector<std::pair<Wire, uint8_t>>;

// A cumulant as its entries sorted by time, then by qubit or position, for exact comparison.
std::vector<CumulantEntries> sorted_entries(const std::vector<SparsePauli> &cumulants) {
    std::vector<CumulantEntries> result;
    for (const SparsePauli &cumulant : cumulants) {
        CumulantEntries entries(cumulant.begin(), cumulant.end());
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            const auto key = [](const Wire &w) { return std::make_pair(w.time(), w.position()); };
            return key(a.first) < key(b.first);
        });
        result.push_back(std::move(entries));
    }
    return result;
}

// Moves signed Pauli texts through the circuit and returns them as texts in the same format.
PyObject *conjugate(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"conjugate", {"circuit", "nqubits", "paulis", "backward"}};
    return static_method(signature, args, nargs, kwnames,
                         [](CircuitList list, uint64_t nqubits, std::vector<std::string> paulis, bool backward) {
                             const CliffordCircuit circuit = make_circuit(list, nqubits);
                             PauliSet set = load_texts(nqubits, paulis);
                             // Backward conjugates with the circuit's inverse, and forward
                             // conjugates with the circuit itself.
                             if (backward) {
                                 conjugate_with_circuit_inverse(set, circuit);
                             } else {
                                 conjugate_with_circuit(set, circuit);
                             }
                             return read_texts(set);
                         });
}

// Wires and letters are paired by index, and each propagated operator crosses as a list of bools
// through Bools.
PyObject *propagate_paulis_from_wires(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"propagate_paulis_from_wires", {"circuit", "nqubits", "wires", "letters"}};
    return static_method(
        signature, args, nargs, kwnames,
        [](CircuitList list, uint64_t nqubits, std::vector<Wire> wires, std::vector<uint8_t> letters) {
            const CliffordCircuit circuit = make_circuit(list, nqubits);
            std::vector<Bools> result;
            for (BitVector &bits : PauliPropagator(circuit).propagate_paulis_from_wires(wires, letters)) {
                result.push_back({std::move(bits)});
            }
            return result;
        });
}

// Each Pauli is a bit vector; the cumulants it produces are returned sorted for exact comparison.
PyObject *get_cumulants_from_paulis(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_cumulants_from_paulis", {"circuit", "nqubits", "paulis", "backward"}};
    return static_method(
        signature, args, nargs, kwnames,
        [](CircuitList list, uint64_t nqubits, std::vector<BitVector> paulis, bool backward) {
            const CliffordCircuit circuit = make_circuit(list, nqubits);
            return sorted_entries(PauliPropagator(circuit).get_cumulants_from_paulis(paulis, backward));
        });
}

// virtual_zs is optional, so Python None reaches get_check_cumulants as nullopt.
PyObject *get_check_cumulants(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"get_check_cumulants", {"circuit", "nqubits", "ancillas", "virtual_zs"}};
    return static_method(
        signature, args, nargs, kwnames,
        [](CircuitList list, uint64_t nqubits, std::vector<uint64_t> ancillas, std::optional<QubitLists> virtual_zs) {
            const CliffordCircuit circuit = make_circuit(list, nqubits);
            return sorted_entries(get_check_cumulants(circuit, ancillas, virtual_zs));
        });
}

// Every numbered wire in order, with the letter of every operator on it.
PyObject *get_wire_letters(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    // Outer index w runs over the numbered wires and the inner index runs over operators, so each
    // row lists one letter per input Pauli.
    static const Signature signature{"get_wire_letters", {"circuit", "nqubits", "paulis", "backward"}};
    return static_method(signature, args, nargs, kwnames,
                         [](CircuitList list, uint64_t nqubits, std::vector<BitVector> paulis, bool backward) {
                             const CliffordCircuit circuit = make_circuit(list, nqubits);
                             // The backward flag is passed straight to get_wire_masks.
                             const WireMasks masks = PauliPropagator(circuit).get_wire_masks(paulis, backward);
                             std::vector<std::pair<Wire, std::vector<uint8_t>>> result;
                             for (uint64_t w = 0; w < masks.wires().size(); ++w) {
                                 std::vector<uint8_t> letters;
                                 for (uint64_t op = 0; op < masks.noperators(); ++op) {
                                     letters.push_back(masks.letter(w, op));
                                 }
                                 result.emplace_back(masks.wires().wire_at(w), std::move(letters));
                             }
                             return result;
                         });
}

constexpr int fastcall = METH_FASTCALL | METH_KEYWORDS;

}  // namespace

// Every function uses the vectorcall-with-keywords convention, and the all-null entry ends the
// table that the testing module takes as pauli_functions.
PyMethodDef pauli_functions[] = {
    {"conjugate", as_method(conjugate), fastcall,
     "conjugate(circuit, nqubits, paulis, backward)\n--\n\nSigned Paulis (text) moved through the circuit by a "
     "PauliSet: forward (U P U†) or backward."},
    {"propagate_paulis_from_wires", as_method(propagate_paulis_from_wires), fastcall,
     "propagate_paulis_from_wires(circuit, nqubits, wires, letters)\n--\n\n"},
    {"get_cumulants_from_paulis", as_method(get_cumulants_from_paulis), fastcall,
     "get_cumulants_from_paulis(circuit, nqubits, paulis, backward)\n--\n\nEach cumulant as sorted (wire, letter)."},
    {"get_check_cumulants", as_method(get_check_cumulants), fastcall,
     "get_check_cumulants(circuit, nqubits, ancillas, virtual_zs)\n--\n\nEach cumulant as sorted (wire, letter)."},
    {"get_wire_letters", as_method(get_wire_letters), fastcall,
     "get_wire_letters(circuit, nqubits, paulis, backward)\n--\n\nEvery numbered wire with every operator's letter."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace testing

}  // namespace checkpicker::python
