/*
 * Checks that LRUCache drops the least recently used key once it is full, first with named
 * scenarios of Set and Get steps, then against a simple list-based model over long pseudo-random
 * runs. A Get that finds its key and a Set of an existing key both make that key the most recent.
 * A Get that misses returns an empty or zero value and inserts nothing. Since Get changes the
 * order, the state to be checked is built up first and looked up only afterwards.
 */
#include "game/framework/LRUCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

std::string Key(int i) {
    return "Model/" + std::to_string(i);
}

// One operation to replay on a cache. The result of a Get step is ignored during the replay; it
// matters only for its effect on the order.
struct Step {
    enum Kind { Set, Get } kind;
    std::string key;
    std::string value;  // for Set
};

// Sets Key(first) .. Key(last), each to the value "v" + its number.
std::vector<Step> SetKeys(int first, int last) {
    std::vector<Step> steps;
    for (int i = first; i <= last; ++i) steps.push_back({Step::Set, Key(i), "v" + std::to_string(i)});
    return steps;
}

// Works on its own copy of the first list and returns it with the second appended, so nested calls
// read in the order in which the steps run.
std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// An evicted key is recognised by an empty result, so a kept key whose stored value is empty could
// not be told apart from it by Get alone.
struct Scenario {
    std::string name;
    int capacity;
    std::vector<Step> steps;
    int expectedCount;
    std::vector<std::string> evicted;                       // Get gives the empty value
    std::vector<std::pair<std::string, std::string>> kept;  // Get gives this value
};

TEST(LRUCache, EvictsTheLeastRecentlyUsedKeyInEveryScenario) {
    // In the second scenario keys 0 to 24 fill all 25 places and the Get moves key 0 to the front.
    // Key 1 is then the oldest, so setting key 25 evicts it and key 0 stays. The missing-key
    // scenario is the counterpart: its Get must not move anything, so key 0 is evicted as usual.
    const std::vector<Scenario> scenarios = {
        {"the 26th key evicts the first",
         25,
         SetKeys(0, 25),
         25,
         {Key(0)},
         {{Key(1), "v1"}, {Key(25), "v25"}}},
        {"a get of the first after 24 more sets keeps it and evicts the second",
         25,
         Then(SetKeys(0, 24), Then({{Step::Get, Key(0), ""}}, SetKeys(25, 25))),
         25,
         {Key(1)},
         {{Key(0), "v0"}, {Key(2), "v2"}, {Key(25), "v25"}}},
        {"setting an existing key evicts nothing",
         25,
         Then(SetKeys(0, 24), {{Step::Set, Key(0), "new"}, {Step::Set, Key(24), "newer"}}),
         25,
         {},
         {{Key(0), "new"}, {Key(1), "v1"}, {Key(24), "newer"}}},
        {"setting an existing key makes it the most recent",
         25,
         Then(SetKeys(0, 24), Then({{Step::Set, Key(0), "new"}}, SetKeys(25, 25))),
         25,
         {Key(1)},
         {{Key(0), "new"}, {Key(25), "v25"}}},
        {"a get of a missing key changes nothing",
         25,
         Then(SetKeys(0, 24), Then({{Step::Get, "Model/none", ""}}, SetKeys(25, 25))),
         25,
         {Key(0), "Model/none"},
         {{Key(1), "v1"}, {Key(25), "v25"}}},
        {"an empty value is stored and counts like any other",
         2,
         {{Step::Set, "a", ""}, {Step::Set, "b", "vb"}, {Step::Set, "c", "vc"}},
         2,
         {"a"},
         {{"b", "vb"}, {"c", "vc"}}},
        {"capacity 1 holds only the last key", 1, SetKeys(0, 2), 1, {Key(0), Key(1)}, {{Key(2), "v2"}}},
        {"capacity 1 replaces its one key in place",
         1,
         {{Step::Set, "a", "1"}, {Step::Get, "a", ""}, {Step::Set, "a", "2"}, {Step::Get, "b", ""}},
         1,
         {"b"},
         {{"a", "2"}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        LRUCache<std::string, std::string> cache(s.capacity);
        for (const Step& step : s.steps) {
            if (step.kind == Step::Set)
                cache.Set(step.key, step.value);
            else
                cache.Get(step.key);
        }
        EXPECT_EQ(cache.Count(), s.expectedCount);
        // Checked before any Get below can change the order.
        for (const auto& key : s.evicted) EXPECT_EQ(cache.Get(key), "") << key;
        for (const auto& [key, value] : s.kept) EXPECT_EQ(cache.Get(key), value) << key;
        EXPECT_EQ(cache.Count(), s.expectedCount);  // lookups never insert
    }
}

TEST(LRUCache, ACapacityBelowOneHoldsOneEntryWithAWarning) {
    // Both values are raised to 1, while the warning still names the capacity that was asked for.
    // The second Set therefore evicts "a", and its lookup gives 0, the empty value for int.
    for (int capacity : {0, -3}) {
        SCOPED_TRACE(capacity);
        engine::LogCapture log;
        LRUCache<std::string, int> cache(capacity);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "capacity " + std::to_string(capacity)));
        EXPECT_EQ(cache.Capacity(), 1);
        cache.Set("a", 1);
        cache.Set("b", 2);
        EXPECT_EQ(cache.Count(), 1);
        EXPECT_EQ(cache.Get("a"), 0);
        EXPECT_EQ(cache.Get("b"), 2);
    }
}

// A plain list kept most recent first: slow, but obviously right.
class ReferenceCache {
  public:
    // The capacity must be at least 1: with 0, Set would call pop_back on an empty list, which is
    // undefined.
    explicit ReferenceCache(size_t capacity) : capacity(capacity) {}
    int Get(int key) {
        auto it = Find(key);
        if (it == entries.end()) return 0;
        // splice relinks the node without copying it, so the iterator stays valid and can still be
        // read on the next line. A miss has returned before this point and leaves the order alone.
        entries.splice(entries.begin(), entries, it);
        return it->second;
    }
    void Set(int key, int value) {
        auto it = Find(key);
        if (it != entries.end()) {
            it->second = value;
            entries.splice(entries.begin(), entries, it);
            return;
        }
        // Reached only for a new key. Making room before the insert keeps the list from ever
        // growing past the capacity.
        if (entries.size() >= capacity) entries.pop_back();
        entries.emplace_front(key, value);
    }
    int Count() const { return static_cast<int>(entries.size()); }

  private:
    std::list<std::pair<int, int>>::iterator Find(int key) {
        return std::find_if(entries.begin(), entries.end(), [key](const auto& e) { return e.first == key; });
    }
    size_t capacity;
    std::list<std::pair<int, int>> entries;
};

TEST(LRUCache, AgreesWithAPlainListOverLongMixedSequences) {
    for (int capacity : {1, 2, 3, 7}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        std::mt19937 random(static_cast<unsigned>(capacity) * 7919u);
        // Draws from 2 * capacity + 1 keys, for example 7 keys for 3 places, so hits, misses and
        // evictions all keep occurring. The seed depends only on the capacity, so a failing
        // operation number can be reproduced.
        std::uniform_int_distribution<int> keys(0, capacity * 2);
        LRUCache<int, int> cache(capacity);
        ReferenceCache reference(static_cast<size_t>(capacity));
        for (int i = 0; i < 3000; ++i) {
            const int key = keys(random);
            if (random() % 2 == 0) {
                // Stored values start at 1, so a 0 from Get can only mean a miss.
                cache.Set(key, i + 1);
                reference.Set(key, i + 1);
            } else {
                // Both caches get the same lookup, which also keeps their orders in step; skipping
                // it on one side would make later evictions differ.
                ASSERT_EQ(cache.Get(key), reference.Get(key)) << "operation " << i << ", key " << key;
            }
            ASSERT_EQ(cache.Count(), reference.Count()) << "operation " << i;
        }
    }
}

}  // namespace
