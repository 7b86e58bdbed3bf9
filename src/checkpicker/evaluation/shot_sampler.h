// The sampled post-selection rate and logical error rate of a noisy circuit.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "checkpicker/evaluation/flip_masks.h"

namespace checkpicker {

// What a sampling run counted: every shot, the shots no check rejected, and of those the shots where a
// logical observable flipped. Counts of separate runs add up.
struct PostSelectionCounts {
    uint64_t shots = 0;
    uint64_t accepted = 0;
    uint64_t logical_errors = 0;

    // (accepted / shots, logical errors / accepted): NaN where a count divides by zero.
    std::pair<double, double> rates() const {
        return {static_cast<double>(accepted) / static_cast<double>(shots),
                static_cast<double>(logical_errors) / static_cast<double>(accepted)};
    }
    PostSelectionCounts &operator+=(const PostSelectionCounts &other) {
        shots += other.shots;
        accepted += other.accepted;
        logical_errors += other.logical_errors;
        return *this;
    }
    bool operator==(const PostSelectionCounts &) const = default;
};

// Scatters every generator over `nshots` shots (a Poisson number of distinct shots with mean
// nshots (1 - exp(-2 rate)) / 2) and judges each shot by the exclusive or of its generators' flip
// masks: accepted when no check flips, a logical error when accepted and a logical flips. Returns
// (accepted / nshots, logical errors / accepted). Shots are judged a chunk at a time; memory follows
// the number of generators and, per worker, one chunk and the errors of a bounded window of chunks
// (a worker thread keeps these for its next call). nshots must be below 2^31; every mean must be
// positive and finite (the first generator in order that breaks this is named), and the expected
// number of occurrences must fit in memory at a word each (else SizeOverflow, before any is drawn).
// Without a seed every thread draws from its own OS-seeded generator; with one, each generator's
// draws come from streams of its own derived from the seed, so the result does not depend on the
// number of threads or their scheduling.
PostSelectionCounts sample_post_selection(const FlipMasks &masks, uint64_t nshots,
                                          std::optional<uint64_t> seed = std::nullopt);

}  // namespace checkpicker
