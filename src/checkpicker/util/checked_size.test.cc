/*
 * Tests the exact refusal messages for sums and products past 64 bits, the boundary at machine
 * memory for items and bits, and that a refused reservation leaves the vector untouched.
 */
#include "checkpicker/util/checked_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace checkpicker {
namespace {

constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();

// The message a refusal carries: what was asked for, then why.
std::string refusal(auto &&attempt) {
    try {
        attempt();
    } catch (const SizeOverflow &error) {
        return error.what();
    }
    // Returns "accepted" when nothing throws, so a wrong acceptance shows up as a mismatched
    // message.
    return "accepted";
}

TEST(CheckedSize, SumsAndProductsPast64BitsAreRefused) {
    EXPECT_EQ(checked_add(largest - 1, 1, "sum"), largest);
    EXPECT_EQ(refusal([] { checked_add(largest, 1, "qubit count"); }),
              "qubit count: 18446744073709551615 + 1 does not fit in 64 bits");
    // 2^32 · (2^32 − 1) = 2^64 − 2^32, which is just short of overflow.
    EXPECT_EQ(checked_mul(uint64_t{1} << 32, (uint64_t{1} << 32) - 1, "product"), largest - (uint64_t{1} << 32) + 1);
    EXPECT_EQ(checked_mul(0, largest, "product"), 0u);
    // Twice 2^63 - 1 fits, which is why a bit count must also be checked against memory.
    EXPECT_EQ(checked_mul(2, (uint64_t{1} << 63) - 1, "bits"), largest - 1);
    EXPECT_EQ(refusal([] { checked_mul(2, uint64_t{1} << 63, "row bits"); }),
              "row bits: 2 * 9223372036854775808 does not fit in 64 bits");
}

TEST(CheckedSize, SizesBeyondTheMachinesMemoryAreRefused) {
    const uint64_t memory = machine_memory_bytes();
    ASSERT_GE(memory, uint64_t{1} << 20);
    EXPECT_EQ(allocatable(memory, 1, "bytes"), memory);
    EXPECT_EQ(allocatable(0, largest, "nothing"), 0u);
    EXPECT_THROW(allocatable(memory + 1, 1, "bytes"), SizeOverflow);
    // 2^61 words of 8 bytes make 2^64 bytes, which wraps to 0, so only the overflow check can
    // catch it.
    EXPECT_THROW(allocatable(largest / 8 + 1, 8, "words"), SizeOverflow);  // the byte count wraps
    EXPECT_EQ(allocatable_bits(8 * memory, "bits"), 8 * memory);
    // 2^64 − 2 bits round up to 2^61 bytes, which the test expects to exceed the machine's memory.
    EXPECT_THROW(allocatable_bits(largest - 1, "bits"), SizeOverflow);
    EXPECT_TRUE(refusal([] {
                    allocatable(uint64_t{1} << 62, 4, "Pauli set words");
                }).starts_with("Pauli set words: 4611686018427387904 items of 4 bytes exceed the "));
}

TEST(CheckedSize, ReservationIsRefusedBeforeAnythingIsAllocated) {
    std::vector<uint64_t> items{1, 2};
    // 2^61 eight-byte items wrap to 0 bytes, so the check throws before reserve runs and the
    // contents stay as they were.
    EXPECT_THROW(reserve_checked(items, uint64_t{1} << 61, "items"), SizeOverflow);
    EXPECT_EQ(items, (std::vector<uint64_t>{1, 2}));
    reserve_checked(items, 100, "items");
    EXPECT_GE(items.capacity(), 100u);
}

}  // namespace
}  // namespace checkpicker
