// Small helpers shared by the unit tests.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "checkpicker/pauli/sparse_pauli.h"
#include "checkpicker/util/errors.h"

namespace checkpicker::testing {

inline SparsePauli pauli_of(std::initializer_list<std::pair<Wire, PauliLetter>> entries) {
    SparsePauli pauli;
    for (const auto &[wire, letter] : entries) pauli.update(wire, letter);
    return pauli;
}

// The message of the fatal error the call stops with, or "no error".
inline std::string fatal_message(const std::function<void()> &call) {
    try {
        call();
    } catch (const FatalError &error) {
        return error.what();
    }
    return "no error";
}

}  // namespace checkpicker::testing
