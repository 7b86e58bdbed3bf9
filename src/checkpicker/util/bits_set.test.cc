/*
 * Compares bits_set with std::popcount over edge words, a thousand seeded random words and every
 * run of low ones, printing any word that differs.
 */
#include "checkpicker/util/bits_set.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace checkpicker {
namespace {

TEST(BitsSet, CountsAsTheStandardCountDoes) {
    std::mt19937_64 rng(3);
    std::vector<uint64_t> words = {0,      ~uint64_t{0},         1, uint64_t{1} << 63, 0x5555555555555555ull,
                                   0xFFFF, 0x8000000000000001ull};
    // An AND of two random words sets each bit with probability 1/4.
    for (int i = 0; i < 1000; ++i) words.push_back(rng() & rng());  // sparse and dense words
    for (int i = 0; i < 64; ++i) words.push_back(~uint64_t{0} >> i);
    for (uint64_t word : words) EXPECT_EQ(bits_set(word), static_cast<unsigned>(std::popcount(word))) << word;
}

}  // namespace
}  // namespace checkpicker
