// The listener every test binary installs (TestMain.cpp): each test runs with a fixed random seed
// of its own, printed when the test fails so the run can be repeated, and a test fails when it
// wrote an error line that no LogCapture of the test was there to expect. Warnings nobody captured
// are named too, without failing the test. After each test every registered singleton is reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace harness {

class TestListener : public ::testing::EmptyTestEventListener {
  public:
    // `forcedSeed`: every test runs with this seed instead of its own (MUSTER_TEST_SEED).
    explicit TestListener(std::optional<std::uint64_t> forcedSeed);
    ~TestListener() override;

    // The seed a test of this full name runs with, unless one is forced.
    static std::uint64_t SeedFor(const std::string& suite, const std::string& name);

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

    // The lines written since the test started that no capture saw (for the listener's own tests).
    std::vector<engine::LogRecord> Uncaptured() const;

  private:
    std::optional<std::uint64_t> forcedSeed;
    std::uint64_t seed = 0;
    mutable std::mutex mutex;
    bool inTest = false;
    std::vector<engine::LogRecord> lines;
};

// Installs the listener (reading MUSTER_TEST_SEED); false with a message on a bad seed.
bool InstallTestListener(std::string& error);

}  // namespace harness
