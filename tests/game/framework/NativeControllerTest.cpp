/*
 * Tests the calls through which the game reaches the host device: vibration, the tablet check, the
 * device id and the memory size. The fixture installs a vibration hook that appends each length to
 * a list, so tests compare what was felt and in which order. Whether a vibration goes out at all
 * depends on a switch in the stored settings, which are reset around each test.
 */
#include "game/framework/NativeController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/storage/StoredSettings.h"
#include "game/framework/DeviceUtils.h"
#include "host/HostEnvironment.h"
#include "host/HostUtility.h"

using engine::StoredSettings;
using host::HostEnvironment;

namespace {

class NativeControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is;
        // TearDown sees to that.
        HostEnvironment::SetVibrationHook([this](int64_t ms) { felt.push_back(ms); });
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        HostEnvironment::ResetForTests();
        StoredSettings::ResetForTests();
    }
    std::vector<int64_t> felt;
};

}  // namespace

TEST_F(NativeControllerTest, EachKindVibratesForItsLength) {
    struct Case {
        int32_t type;
        int32_t milliseconds;
    };
    // Kinds outside 0 to 2 give a length of 0 rather than failing.
    for (const Case& c : std::vector<Case>{{0, 30}, {1, 100}, {2, 500}, {3, 0}, {-1, 0}})
        EXPECT_EQ(NativeController::VibrateMilliseconds(c.type), c.milliseconds) << "type " << c.type;

    // Nothing has been stored for the switch at this point, so a missing setting counts as on.
    NativeController::PlayVibrate(VibrateType::Short);
    NativeController::PlayVibrate(VibrateType::Medium);
    NativeController::PlayVibrate(VibrateType::Long);
    EXPECT_EQ(felt, (std::vector<int64_t>{30, 100, 500}));
}

TEST_F(NativeControllerTest, VibratesOnlyWhileTheStoredSwitchIsOne) {
    // Only exactly 1 means on; 2 and -1 are off, although a plain test for non-zero would accept
    // them.
    for (int stored : {0, 2, -1}) {
        StoredSettings::SetInt(NativeController::kVibratorEnableKey, stored);
        NativeController::PlayVibrate(VibrateType::Long);
    }
    EXPECT_TRUE(felt.empty());
    // The key is spelled out here instead of using the constant, so renaming the stored setting
    // would fail the test.
    StoredSettings::SetInt("VibratorEnable", 1);
    NativeController::PlayVibrate(VibrateType::Long);
    EXPECT_EQ(felt, (std::vector<int64_t>{500}));
}

TEST_F(NativeControllerTest, AnswersTheHostsTabletQuestion) {
    // The screen that counts as a tablet has fewer pixels than the other one, so size in pixels
    // alone does not decide.
    HostEnvironment::SetScreenSize(768, 1024);
    EXPECT_TRUE(NativeController::GetIsTablet());
    HostEnvironment::SetScreenSize(1080, 1920);
    EXPECT_FALSE(NativeController::GetIsTablet());
    EXPECT_EQ(NativeController::GetDeviceId(), host::HostUtility::GetDeviceId());
}

TEST(DeviceUtilsMemory, IsTheFloatGigabytesRoundedUp) {
    struct Case {
        int64_t megabytes;
        int32_t gigabytes;
    };
    // A started gigabyte counts as a whole one: 1025 / 1024 is just over 1 and gives 2, and 7900 /
    // 1024 = 7.71 gives 8. Exact multiples such as 8192 must not be pushed up to the next number.
    const std::vector<Case> cases = {
        {0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {3584, 4}, {7900, 8}, {8192, 8}, {16384, 16}, {15885, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceUtils::GigabytesFromMegabytes(c.megabytes), c.gigabytes) << c.megabytes << " MB";
    EXPECT_EQ(DeviceUtils::GetDeviceMemory(),
              DeviceUtils::GigabytesFromMegabytes(host::HostUtility::GetSystemMemorySize()));
    EXPECT_GE(DeviceUtils::GetDeviceMemory(), 1);
}
