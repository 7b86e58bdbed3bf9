// The number of bits set in a word, inline. Without a popcount instruction in the target's baseline
// (x86-64 before its v2 level), std::popcount is a call into the compiler's support library, which
// costs the gate sweep a few percent where it counts a gate's undetected letter pairs.
#pragma once

#include <bit>
#include <cstdint>

namespace checkpicker {

inline unsigned bits_set(uint64_t word) {
#if defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__))
    return static_cast<unsigned>(std::popcount(word));
#else
    word -= (word >> 1) & 0x5555555555555555ull;
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    // The bytes summed by shifts rather than by a multiplication that wraps, which the sanitized
    // build refuses.
    word += word >> 8;
    word += word >> 16;
    word += word >> 32;
    return static_cast<unsigned>(word & 0x7F);
#endif
}

}  // namespace checkpicker
