// Sizes computed from counts a caller chose (qubits, operators, wires, shots). Every sum or product
// that becomes an allocation or a loop bound goes through these helpers, so that a size no machine
// could hold is refused before anything is allocated, with a message that says what was asked for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace checkpicker {

// A size that cannot be represented or held. Python sees it as MemoryError, with this message.
class SizeOverflow : public std::length_error {
   public:
    using std::length_error::length_error;
};

// a + b and a · b; a result past 64 bits is a SizeOverflow naming `what`.
uint64_t checked_add(uint64_t a, uint64_t b, const char *what);
uint64_t checked_mul(uint64_t a, uint64_t b, const char *what);

// The memory this machine has, RAM and swap together: a buffer larger than that can never be
// filled, however the operating system hands out address space.
uint64_t machine_memory_bytes();

// Returns `count` when `count` items of `item_bytes` bytes each could be held, and refuses it with a
// SizeOverflow naming `what` otherwise.
uint64_t allocatable(uint64_t count, uint64_t item_bytes, const char *what);
// The same for `count` bits packed eight to a byte.
uint64_t allocatable_bits(uint64_t count, const char *what);

// Reserves room for `count` items after checking that they could be held.
template <class T>
void reserve_checked(std::vector<T> &items, uint64_t count, const char *what) {
    items.reserve(allocatable(count, sizeof(T), what));
}

}  // namespace checkpicker
