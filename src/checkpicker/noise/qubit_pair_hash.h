// Hashing of qubit pairs and of lists of them, the keys of gate-wise and layered noise channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "checkpicker/util/hash.h"

namespace checkpicker {

using QubitPair = std::pair<uint64_t, uint64_t>;

struct QubitPairHash {
    size_t operator()(const QubitPair &pair) const { return hash_mix(pair.first, pair.second); }
};

struct QubitPairsHash {
    size_t operator()(const std::vector<QubitPair> &pairs) const {
        size_t hash = pairs.size();
        for (const QubitPair &pair : pairs) {
            hash = hash * 0x100000001B3ull ^ QubitPairHash {}(pair);
        }
        return hash;
    }
};

}  // namespace checkpicker
