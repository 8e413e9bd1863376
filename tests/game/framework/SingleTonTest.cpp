/*
 * Checks a holder for one plain object: creation on the first read, concurrent first reads, and
 * replacement through the setter. Counter counts its constructions, which shows whether a second
 * object was ever made, even one that was thrown away.
 */
#include "game/framework/SingleTon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Counter {
    // Atomic because constructors could run on several threads at once if the holder let them.
    static inline std::atomic<int> constructed{0};
    Counter() { ++constructed; }
    int value = 0;
};

class SingleTonTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        SingleTon<Counter>::SetInstance(nullptr);
        Counter::constructed = 0;
    }
};

}  // namespace

TEST_F(SingleTonTest, TheFirstReadCreatesTheOnlyObject) {
    EXPECT_FALSE(SingleTon<Counter>::HasInstance());
    Counter& first = SingleTon<Counter>::Instance();
    first.value = 7;
    Counter& second = SingleTon<Counter>::Instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.value, 7);
    EXPECT_EQ(Counter::constructed, 1);
}

TEST_F(SingleTonTest, ConcurrentFirstReadsShareOneObject) {
    std::vector<std::thread> threads;
    std::vector<Counter*> seen(8, nullptr);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &SingleTon<Counter>::Instance(); });
    for (auto& t : threads) t.join();
    // Eight equal pointers collapse into one set element.
    EXPECT_EQ(std::set<Counter*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(Counter::constructed, 1);
}

TEST_F(SingleTonTest, TheSetterReplacesTheHeldObjectAndNullStartsAfresh) {
    auto replacement = std::make_unique<Counter>();
    replacement->value = 42;
    // Taken before the move, which leaves the unique_ptr null.
    Counter* raw = replacement.get();
    SingleTon<Counter>::SetInstance(std::move(replacement));
    EXPECT_EQ(&SingleTon<Counter>::Instance(), raw);
    EXPECT_EQ(SingleTon<Counter>::Instance().value, 42);

    SingleTon<Counter>::SetInstance(nullptr);
    EXPECT_FALSE(SingleTon<Counter>::HasInstance());
    EXPECT_EQ(SingleTon<Counter>::Instance().value, 0);
    // One construction is the replacement above, the other the fresh object made after the null.
    EXPECT_EQ(Counter::constructed, 2);
}
