/*
 * Tests the X-then-Z bit layout of string_to_pauli, its counting of one position per UTF-8
 * character, and its rejection of letters beyond the qubit count.
 */
#include "checkpicker/pauli/stabilizer_text.h"

#include <gtest/gtest.h>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

TEST(StringToPauli, ReadsOneCharacterPerQubit) {
    const std::vector<std::tuple<std::string, uint64_t, BitVector>> cases = {
        {"XIZ", 3, {1, 0, 0, 0, 0, 1}},
        {"Y", 2, {1, 0, 1, 0}},
        {"", 2, {0, 0, 0, 0}},
        {"xyz", 3, {0, 0, 0, 0, 0, 0}},
        {"_YI", 3, {0, 1, 0, 0, 1, 0}},
        // A character of several bytes counts as one position.
        {"Z\xC3\xA9X", 3, {0, 0, 1, 1, 0, 0}},
        {"Z\xF0\x9F\x98\x80X", 3, {0, 0, 1, 1, 0, 0}},
        // Non-letters beyond the qubit count are harmless.
        {"ZII", 1, {0, 1}},
    };
    for (const auto &[text, n, expected] : cases) {
        EXPECT_EQ(string_to_pauli(text, n), expected) << text;
    }
}

TEST(StringToPauli, RejectsALetterOnAQubitThatDoesNotExist) {
    try {
        string_to_pauli("IIX", 2);
        FAIL();
    } catch (const FatalError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "Stabilizer text has a letter at position 2 but the circuit has only 2 qubits");
    }
    // With zero qubits, a letter even at position 0 is out of range.
    EXPECT_THROW(string_to_pauli("Z", 0), FatalError);
}

}  // namespace
}  // namespace checkpicker
