/*
 * Watches the engine's log while a test runs and turns stray error lines into failures of that
 * test. The observer set in the constructor adds to lines only while inTest is true, and mutex
 * guards both. OnTestStart seeds engine::Random and opens that window; OnTestEnd closes it, judges
 * what was gathered and then resets the engine singletons. InstallTestListener hands the listener
 * to GoogleTest, so it has to run before RUN_ALL_TESTS.
 */
#include "harness/TestListener.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"

namespace harness {

TestListener::TestListener(std::optional<std::uint64_t> forcedSeed) : forcedSeed(forcedSeed) {
    engine::Log::SetUncapturedObserver([this](const engine::LogRecord& record) {
        if (record.level == engine::LogLevel::Info) return;
        std::lock_guard lock(mutex);
        if (inTest) lines.push_back(record);
    });
}

TestListener::~TestListener() {
    // The observer holds this, so it has to go before the members it writes to are destroyed.
    engine::Log::SetUncapturedObserver(nullptr);
}

std::uint64_t TestListener::SeedFor(const std::string& suite, const std::string& name) {
    // FNV-1a of the full name: stable across builds and machines, different for each test.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : suite + "." + name) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

void TestListener::OnTestStart(const ::testing::TestInfo& test) {
    seed = forcedSeed ? *forcedSeed : SeedFor(test.test_suite_name(), test.name());
    engine::Random::SetSeed(seed);
    std::lock_guard lock(mutex);
    lines.clear();
    inTest = true;
}

void TestListener::OnTestEnd(const ::testing::TestInfo& test) {
    std::vector<engine::LogRecord> seen;
    {
        std::lock_guard lock(mutex);
        // Closed before the reset at the end of this method, so lines logged by the reset count
        // against no test.
        inTest = false;
        // Taken out under the lock and reported without it: the observer locks the same
        // non-recursive mutex, so a warning logged while reporting would otherwise deadlock.
        seen.swap(lines);
    }
    std::string errors;
    for (const engine::LogRecord& r : seen) {
        if (r.level == engine::LogLevel::Error) {
            errors += "\n  [error] " + r.text;
        } else {
            std::fprintf(stderr, "uncaptured warning: %s\n", r.text.c_str());
        }
    }
    if (!errors.empty()) {
        ADD_FAILURE() << "error lines that no LogCapture of the test expected (capture and check them, or "
                         "fix their cause):"
                      << errors;
    }
    // Checked after ADD_FAILURE, so a test that failed only through its stray error lines gets its
    // seed printed too.
    if (test.result()->Failed()) {
        std::fprintf(stderr, "%s.%s ran with random seed %llu (repeat it with MUSTER_TEST_SEED=%llu)\n",
                     test.test_suite_name(), test.name(), static_cast<unsigned long long>(seed),
                     static_cast<unsigned long long>(seed));
    }
    // Whatever the test created, the next test in this process starts without it.
    engine::ResetRegistry::RunAll();
}

std::vector<engine::LogRecord> TestListener::Uncaptured() const {
    std::lock_guard lock(mutex);
    return lines;
}

bool InstallTestListener(std::string& error) {
    std::optional<std::uint64_t> forced;
    // An empty value counts as unset.
    if (const char* text = std::getenv("MUSTER_TEST_SEED"); text != nullptr && *text != '\0') {
        forced = engine::Random::ParseSeed(text);
        if (!forced) {
            error =
                std::string("MUSTER_TEST_SEED takes a whole number from 0 to 18446744073709551615, got '") +
                text + "'";
            return false;
        }
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestListener(forced));
    return true;
}

}  // namespace harness
