/*
 * Holds one process-wide seed and derives each named stream's seed from it by hashing the name.
 * Setting or clearing the seed raises a generation count, and a held stream compares that count on
 * every draw to decide whether to reseed. Seed and count share one mutex.
 */
#include "engine/core/Random.h"

#include <charconv>
#include <chrono>
#include <mutex>
#include <utility>

namespace engine {
namespace {

struct SeedState {
    std::mutex mutex;
    std::optional<std::uint64_t> seed;
    std::uint64_t generation = 1;
};

SeedState& Seeds() {
    static SeedState state;
    return state;
}

// SplitMix64's finaliser: neighbouring seeds and names give unrelated stream seeds.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// FNV-1a: a stream's name as a number, the same on every build.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

}  // namespace

void Random::SetSeed(std::uint64_t seed) {
    std::lock_guard lock(Seeds().mutex);
    Seeds().seed = seed;
    ++Seeds().generation;
}

std::uint64_t Random::Seed() {
    SeedState& s = Seeds();
    std::lock_guard lock(s.mutex);
    // Storing a clock seed leaves the generation alone: no held stream can have been seeded under
    // this generation yet, since seeding goes through here.
    if (!s.seed) {
        const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        s.seed = Mix(static_cast<std::uint64_t>(now));
    }
    return *s.seed;
}

bool Random::SeedWasSet() {
    std::lock_guard lock(Seeds().mutex);
    return Seeds().seed.has_value();
}

std::uint64_t Random::StreamSeed(std::string_view name) {
    return Mix(Seed() ^ Mix(NameHash(name)));
}

std::optional<std::uint64_t> Random::ParseSeed(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Partial matches and overflow both fail: "12x" stops at the x, short of the end, and
    // 18446744073709551616 gives a range error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void Random::ResetForTests() {
    std::lock_guard lock(Seeds().mutex);
    Seeds().seed.reset();
    ++Seeds().generation;
}

std::uint64_t Random::Generation() {
    std::lock_guard lock(Seeds().mutex);
    return Seeds().generation;
}

RandomStream::result_type RandomStream::operator()() {
    const std::uint64_t current = Random::Generation();
    // A fresh stream holds 0, so its first draw seeds it. The count is read before the seed, so a
    // change in between causes another reseed on the next draw.
    if (current != generation) {
        engine.seed(Random::StreamSeed(name));
        generation = current;
    }
    return engine();
}

}  // namespace engine
