// Hashing of small tuples of integers for the unordered containers keyed by wires and qubit pairs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace checkpicker {

// Combines two words: the first spread by the golden-ratio multiplier (wrapping on purpose), so that
// (a, b) and (b, a) land apart.
inline size_t hash_mix(uint64_t a, uint64_t b) { return a * 0x9E3779B97F4A7C15ull ^ b; }

}  // namespace checkpicker
