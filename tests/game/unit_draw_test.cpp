/*
 * Checks that a random draw used to pick one of five slots stays in [0, 1): through belowOne
 * alone, through an engine rigged to round up, and over 2000 seeded engines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "game/unit_draw.h"

namespace velquo::game {
namespace {

// An engine stuck at its largest value: generate_canonical<float> rounds its draw up to 1.
struct Largest {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() { return max(); }
};

TEST(UnitDraw, ADrawThatRoundedUpToOneIsPulledBelowIt) {
    EXPECT_LT(belowOne(1.0f), 1.0f);
    // A draw of exactly 1 would give index 5, one past the last of five slots; just below 1, the
    // product truncates to 4.
    EXPECT_EQ(static_cast<int>(5.0 * belowOne(1.0f)), 4);
    EXPECT_EQ(belowOne(0.5f), 0.5f);
    EXPECT_EQ(belowOne(0.0f), 0.0f);
}

TEST(UnitDraw, StaysBelowOneEvenWhenTheEngineRoundsUp) {
    Largest engine;
    const float u = drawUnit(engine);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(static_cast<int>(5.0 * u), 4);
}

TEST(UnitDraw, CoversEveryEndingPicture) {
    int seen[5] = {};
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        std::mt19937 engine(seed);
        const float u = drawUnit(engine);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        ++seen[static_cast<int>(5.0 * u)];
    }
    // An even spread puts about 400 of the 2000 draws in each slot, so a floor of 300 leaves room
    // for chance.
    for (int k = 0; k < 5; ++k) EXPECT_GT(seen[k], 300) << k;
}

}  // namespace
}  // namespace velquo::game
