#include "checkpicker/evaluation/gate_flip_masks.h"

#include <gtest/gtest.h>

#include <bit>

#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/evaluation/gate_sweep.test.h"
#include "checkpicker/evaluation/shot_sampler.h"

namespace checkpicker {
namespace {

bool bit(MaskSpan mask, uint64_t j) { return (mask[j / 64] >> (j % 64)) & 1; }

uint64_t popcount(MaskSpan mask) {
    uint64_t count = 0;
    for (uint64_t word : mask) count += static_cast<uint64_t>(std::popcount(word));
    return count;
}

// The two paths lay the logical observables out in words of their own; what they must share is, per
// generator, its rate, the checks it flips and touches and how many logicals it flips, and the
// sampler's judgement of any shot, which a re-labelling of the logicals leaves alone.
TEST(GateFlipMasks, MatchTheFlipMasksOfEveryWireGeneratorByGenerator) {
    for (const SweepCase &c : sweep_cases) {
        const SweepSetting setting(c);
        const Coverage coverage = setting.coverage(c.noise);
        const FlipMasks fused = coverage.flip_masks();
        const FlipMasks wired = coverage.wire_flip_masks();
        ASSERT_EQ(fused.size(), wired.size()) << c.name;
        uint64_t logical_flips = 0;
        for (size_t g = 0; g < fused.size(); ++g) {
            ASSERT_EQ(fused.rate(g), wired.rate(g)) << c.name << ", generator " << g;
            for (uint64_t check = 0; check < c.nchecks; ++check) {
                ASSERT_EQ(bit(fused.check_flips(g), check), bit(wired.check_flips(g), check)) << c.name << ", " << g;
                ASSERT_EQ(bit(fused.check_touches(g), check), bit(wired.check_touches(g), check))
                    << c.name << ", " << g;
            }
            ASSERT_EQ(popcount(fused.logical_flips(g)), popcount(wired.logical_flips(g))) << c.name << ", " << g;
            logical_flips += popcount(fused.logical_flips(g));
        }
        EXPECT_GT(logical_flips, 0u) << c.name;
        for (uint64_t seed : {1, 2}) {
            EXPECT_EQ(sample_post_selection(fused, 2000, seed), sample_post_selection(wired, 2000, seed))
                << c.name << ", seed " << seed;
        }
    }
}

}  // namespace
}  // namespace checkpicker
