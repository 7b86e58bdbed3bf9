#include "checkpicker/pauli/check_operators.h"

#include <algorithm>

#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

// Bits zeroed between two polls of the call's cancellation: 32 MiB, a few milliseconds.
constexpr uint64_t bits_between_polls = uint64_t{1} << 28;

// `width` zero bits, zeroed a stretch at a time: the row of 2^31 qubits is half a gigabyte, and the
// operating system hands its pages over only as they are first written, for most of a second.
BitVector zero_bits(uint64_t width) {
    BitVector bits;
    bits.reserve(width);
    while (bits.size() < width) {
        poll_cancellation();
        bits.resize(std::min<uint64_t>(width, bits.size() + bits_between_polls));
    }
    return bits;
}

}  // namespace

PauliSet check_observable(uint64_t nqubits, uint64_t ancilla, const std::vector<uint64_t> &virtual_zs) {
    PauliSet observable = PauliSet::new_empty(nqubits, 1);
    observable.set_entry(0, ancilla, false, true);
    for (uint64_t qubit : virtual_zs) {
        observable.set_entry(0, qubit, false, true);
    }
    return observable;
}

std::vector<BitVector> check_operators(uint64_t nqubits, const std::vector<uint64_t> &ancillas,
                                       const std::optional<QubitLists> &virtual_zs) {
    if (ancillas.empty()) {
        return {};
    }
    const uint64_t width = checked_mul(2, nqubits, "check operator bits");
    // All of them, before the first is allocated.
    allocatable_bits(checked_mul(width, ancillas.size(), "check operator bits"), "check operator bits");
    static const std::vector<uint64_t> none;
    std::vector<BitVector> operators;
    operators.reserve(ancillas.size());
    for (uint64_t i = 0; i < ancillas.size(); ++i) {
        const std::vector<uint64_t> &vzs = virtual_zs && i < virtual_zs->size() ? (*virtual_zs)[i] : none;
        // check_observable's letters, written straight into the bits: these lists can hold every
        // measured qubit.
        BitVector bits = zero_bits(width);
        const auto z_on = [&](uint64_t qubit) {
            check_index(qubit, nqubits);
            bits[nqubits + qubit] = true;
        };
        z_on(ancillas[i]);
        for (uint64_t qubit : vzs) z_on(qubit);
        operators.push_back(std::move(bits));
    }
    return operators;
}

std::vector<SparsePauli> get_check_cumulants(const CliffordCircuit &circuit, const std::vector<uint64_t> &ancillas,
                                             const std::optional<QubitLists> &virtual_zs) {
    return PauliPropagator(circuit).get_cumulants_from_paulis(check_operators(circuit.nqubits, ancillas, virtual_zs),
                                                              true);
}

}  // namespace checkpicker
