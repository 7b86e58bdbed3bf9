// The Python form of a wire: the tuple (g, k) for the wire after gate g at position k, (-1, q) for
// the input wire of qubit q.
#pragma once

#include <cstdint>

#include "checkpicker/circuit/wire.h"
#include "checkpicker/py/convert.h"

namespace checkpicker::python {

// The first item is a 32-bit signed integer, the second unsigned; nothing else is checked here, so
// a wire past the circuit's end is reported where it is first used.
template <>
struct FromPython<Wire> {
    static Wire convert(PyObject *object) {
        const auto [gate, index] = from_python<std::pair<int32_t, uint64_t>>(object);
        if (gate == -1) {
            return Wire::input(index);
        }
        // Any other negative number sign-extends to a huge gate number, which no circuit has.
        return Wire::after_gate(static_cast<uint64_t>(static_cast<int64_t>(gate)), index);
    }
};

template <>
struct ToPython<Wire> {
    static Owned convert(const Wire &wire) {
        if (wire.is_input()) {
            return to_python(std::pair<int64_t, uint64_t>(-1, wire.input_qubit()));
        }
        return to_python(std::pair<uint64_t, uint64_t>(wire.gate(), wire.position()));
    }
};

}  // namespace checkpicker::python
