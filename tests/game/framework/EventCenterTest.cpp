/*
 * Checks the static EventCenter, a table that maps enumeration values to an ordered list of
 * callbacks with one fixed parameter list per key. Panels act as listeners and write what they
 * receive into a shared journal, so comparing the journal after a broadcast shows who ran, in what
 * order and with which values. Misuse is checked through the text of the thrown std::logic_error
 * or through the captured log. The table and the journal outlive a single test, so the fixture
 * clears both before and after each one.
 */
#include "game/framework/EventCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/services/AdsEvent.h"
#include "game/services/SDKInitSuccessType.h"
#include "game/services/SDKInitType.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;

// The function-local static is returned by reference, so the handlers append to the same vector
// that the tests compare and clear.
std::vector<std::string>& EventCenterJournal() {
    static std::vector<std::string> journal;
    return journal;
}

struct Panel {
    std::string name;
    explicit Panel(std::string name) : name(std::move(name)) {}
    void SetSDKState(SDKInitSuccessType type) {
        EventCenterJournal().push_back(name + ":" + std::string(EnumMemberName(type)));
    }
    void OnTwo(SDKInitSuccessType type, int n) {
        EventCenterJournal().push_back(name + ":two" + std::string(EnumMemberName(type)) + std::to_string(n));
    }
    void CheckUploadAllAdCount() { EventCenterJournal().push_back(name + ":count"); }
};

// A key of another enumeration with the same number as SDKInitType::InitSuccess.
enum class OtherKey { Zero = 0 };

class EventCenterTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        EventCenter::ResetForTests();
        EventCenterJournal().clear();
    }
};

using Strings = std::vector<std::string>;

// Only std::logic_error is turned into text; an exception of another type passes through and fails
// the test. If nothing is thrown, the placeholder text is returned, and it cannot equal an
// expected message.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(EventCenterTest, MembersRunInOrderOfAdditionUnderTheirOwnKeyOnly) {
    Panel a("a");
    Panel b("b");
    EventCenter::AddListener(SDKInitType::InitSuccess, &b, &Panel::SetSDKState);
    EventCenter::AddListener(SDKInitType::InitSuccess, &a, &Panel::SetSDKState);
    EventCenter::AddListener(OtherKey::Zero, &a, &Panel::CheckUploadAllAdCount);

    // b was added first, so it must run first even though a has the lower name. The listener under
    // OtherKey::Zero must stay silent, which shows that the enumeration type is part of the key.
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::BannerInitSuccess);
    EXPECT_EQ(EventCenterJournal(), (Strings{"b:BannerInitSuccess", "a:BannerInitSuccess"}));

    EventCenterJournal().clear();
    EventCenter::Broadcast(OtherKey::Zero);
    EXPECT_EQ(EventCenterJournal(), Strings{"a:count"});
}

TEST_F(EventCenterTest, AddingAnotherParameterListFailsAndLeavesTheTableUnchanged) {
    Panel a("a");
    EventCenter::AddListener(SDKInitType::InitSuccess, &a, &Panel::OnTwo);
    EXPECT_EQ(ErrorOf([&] { EventCenter::AddListener(SDKInitType::InitSuccess, &a, &Panel::SetSDKState); }),
              "尝试为事件InitSuccess添加不同类型的委托，当前事件所对应委托是Action<SDKInitSuccessType, int>，"
              "要添加的委托类型为Action<SDKInitSuccessType>");
    // The rejected call must not have replaced or joined the existing entry: the count is still 1,
    // and the two-argument broadcast below still reaches OnTwo.
    EXPECT_EQ(EventCenter::ListenerCount(SDKInitType::InitSuccess), 1);
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::AfInitSuccess, 2);
    EXPECT_EQ(EventCenterJournal(), Strings{"a:twoAfInitSuccess2"});
}

TEST_F(EventCenterTest, ABroadcastWithoutAnEntryDoesNothingAndOneOfAnotherListFails) {
    EventCenter::Broadcast(AdsEvent::广告次数变化);
    EXPECT_FALSE(EventCenter::HasKey(AdsEvent::广告次数变化));

    Panel a("a");
    EventCenter::AddListener(AdsEvent::广告次数变化, &a, &Panel::CheckUploadAllAdCount);
    const std::string expected = "广播事件错误：事件广告次数变化对应的委托有不同类型";
    // The stored listener takes no arguments, so one int is already a mismatch. The next call
    // repeats this with six arguments of mixed types and expects the same message.
    EXPECT_EQ(ErrorOf([] { EventCenter::Broadcast(AdsEvent::广告次数变化, 1); }), expected);
    EXPECT_EQ(ErrorOf([] { EventCenter::Broadcast(AdsEvent::广告次数变化, 1.0f, 2, 3, 4, 5); }), expected);
    EXPECT_TRUE(EventCenterJournal().empty());
}

TEST_F(EventCenterTest, RemovalTakesTheLastOccurrenceAndTheKeyGoesWithTheLastMember) {
    Panel a("a");
    Panel b("b");
    EventCenter::AddListener(SDKInitType::InitSuccess, &a, &Panel::SetSDKState);
    EventCenter::AddListener(SDKInitType::InitSuccess, &b, &Panel::SetSDKState);
    EventCenter::AddListener(SDKInitType::InitSuccess, &a, &Panel::SetSDKState);

    // A fresh callback bound the same way is the same listener.
    EventCenter::RemoveListener(SDKInitType::InitSuccess, &a, &Panel::SetSDKState);
    // The list was a, b, a. Taking out the last a leaves a, b; taking out the first would have
    // left b, a, and the journal order tells the two apart.
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::RewardInitSuccess);
    EXPECT_EQ(EventCenterJournal(), (Strings{"a:RewardInitSuccess", "b:RewardInitSuccess"}));

    EventCenter::RemoveListener(SDKInitType::InitSuccess, &a, &Panel::SetSDKState);
    EventCenter::RemoveListener(SDKInitType::InitSuccess, &b, &Panel::SetSDKState);
    EXPECT_FALSE(EventCenter::HasKey(SDKInitType::InitSuccess));
}

TEST_F(EventCenterTest, RemovalMisuseIsLoggedOrFailsWithItsMessage) {
    Panel a("a");
    {
        LogCapture log;
        EventCenter::RemoveListener(AdsEvent::广告次数变化, &a, &Panel::CheckUploadAllAdCount);
        EXPECT_TRUE(log.Contains(LogLevel::Info, "移除监听错误：没有事件码广告次数变化"));
    }
    EventCenter::AddListener(SDKInitType::InitSuccess, &a, &Panel::SetSDKState);
    EXPECT_EQ(
        ErrorOf([&] { EventCenter::RemoveListener(SDKInitType::InitSuccess, &a, &Panel::OnTwo); }),
        "移除监听错误：尝试为事件InitSuccess移除不同类型的委托，当前委托类型为Action<SDKInitSuccessType>，"
        "要移除的委托类型为Action<SDKInitSuccessType, int>");
    // A removal that fails on the type leaves the registered listener in place.
    EXPECT_EQ(EventCenter::ListenerCount(SDKInitType::InitSuccess), 1);
}

TEST_F(EventCenterTest, AMemberAddedDuringABroadcastRunsFromTheNextOne) {
    struct Adder {
        Panel late{"late"};
        void OnEvent() {
            EventCenterJournal().push_back("adder");
            EventCenter::AddListener(AdsEvent::广告次数变化, &late, &Panel::CheckUploadAllAdCount);
        }
    } adder;
    EventCenter::AddListener(AdsEvent::广告次数变化, &adder, &Adder::OnEvent);
    EventCenter::Broadcast(AdsEvent::广告次数变化);
    EXPECT_EQ(EventCenterJournal(), Strings{"adder"});
    // The adder has to go before the second broadcast, or it would write "adder" again and
    // register late a second time.
    EventCenter::RemoveListener(AdsEvent::广告次数变化, &adder, &Adder::OnEvent);
    EventCenter::Broadcast(AdsEvent::广告次数变化);
    EXPECT_EQ(EventCenterJournal(), (Strings{"adder", "late:count"}));
}

}  // namespace
