// Random: the process's one seed and the streams drawn from it. Every consumer takes a stream of
// its own, named, so its draws repeat for a given seed and do not shift another consumer's. The
// seed comes from `--seed N`, from the test harness, or else from the clock. Not for secrets or
// identities that must differ between installs.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class Random {
  public:
    // Later streams derive from `seed`; streams already taken keep their draws.
    static void SetSeed(std::uint64_t seed);
    // The seed in force; the first read without SetSeed takes one from the clock.
    static std::uint64_t Seed();
    static bool SeedWasSet();

    // The seed of the stream called `name`: the same for the same (process seed, name).
    static std::uint64_t StreamSeed(std::string_view name);
    static std::mt19937_64 Stream(std::string_view name) { return std::mt19937_64(StreamSeed(name)); }

    // A seed as written on the command line: a whole number from 0 to 2^64-1, nothing else.
    static std::optional<std::uint64_t> ParseSeed(std::string_view text);

    // Back to "no seed yet" (the next read takes one from the clock).
    static void ResetForTests();
    // Counts changes of the seed, so a held stream knows to start over.
    static std::uint64_t Generation();
};

// A named stream that a consumer keeps (a function's static, a member): it starts over from the
// current seed whenever the seed changed since its last draw. Not thread-safe; one user per stream.
class RandomStream {
  public:
    using result_type = std::uint64_t;
    explicit RandomStream(std::string name) : name(std::move(name)) {}

    static constexpr result_type min() { return std::mt19937_64::min(); }
    static constexpr result_type max() { return std::mt19937_64::max(); }
    result_type operator()();

  private:
    std::string name;
    std::mt19937_64 engine;
    std::uint64_t generation = 0;  // 0: not seeded yet (the seed's generations start at 1)
};

}  // namespace engine
