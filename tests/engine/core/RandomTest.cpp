/*
 * Checks that one global seed fixes the numbers each named stream gives, that a missing seed is
 * chosen once and then kept, and which texts parse as a seed. The seed is shared by the whole
 * process, so tests that change it use a fixture that restores it. The parsing cases leave the
 * global seed alone and need no fixture.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::uint64_t> Draws(engine::RandomStream& stream, int count) {
    std::vector<std::uint64_t> out;
    for (int i = 0; i < count; ++i) out.push_back(stream());
    return out;
}

// Puts the harness's seed for this test back afterwards.
class RandomTest : public ::testing::Test {
  protected:
    void TearDown() override { engine::Random::SetSeed(saved); }
    // Read while the fixture is built, before the test body can call SetSeed or ResetForTests.
    std::uint64_t saved = engine::Random::Seed();
};

}  // namespace

TEST_F(RandomTest, TheSameSeedRepeatsEveryStreamAndStreamsDoNotShiftEachOther) {
    engine::Random::SetSeed(7);
    engine::RandomStream offers("offers");
    engine::RandomStream ads("ads");
    const std::vector<std::uint64_t> alone = Draws(offers, 5);

    engine::Random::SetSeed(7);
    for (int i = 0; i < 3; ++i) ads();  // another consumer draws in between
    EXPECT_EQ(Draws(offers, 5), alone) << "a held stream starts over when the seed is set again";

    // Name and seed decide the draws, not the object: a second stream called "offers" must give
    // the same five numbers.
    engine::RandomStream offersAgain("offers");
    engine::Random::SetSeed(7);
    EXPECT_EQ(Draws(offersAgain, 5), alone);
    EXPECT_NE(engine::Random::StreamSeed("offers"), engine::Random::StreamSeed("ads"));

    engine::Random::SetSeed(8);
    EXPECT_NE(Draws(offers, 5), alone) << "a neighbouring seed gives other draws";
}

TEST_F(RandomTest, WithoutASeedOneIsTakenFromTheClockAndKept) {
    engine::Random::ResetForTests();
    EXPECT_FALSE(engine::Random::SeedWasSet());
    const std::uint64_t chosen = engine::Random::Seed();
    EXPECT_TRUE(engine::Random::SeedWasSet());
    EXPECT_EQ(engine::Random::Seed(), chosen);
}

TEST(RandomSeedText, OnlyAWholeNumberIn64BitsIsASeed) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> seed;
    };
    // 18446744073709551615 is the largest 64-bit value; one more must give nullopt instead of
    // wrapping to 0.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"18446744073709551615", 18446744073709551615ULL},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"", std::nullopt},
        {"12x", std::nullopt},
        {" 1", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Random::ParseSeed(c.text), c.seed) << "'" << c.text << "'";
}
