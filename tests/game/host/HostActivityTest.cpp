/*
 * Checks how the host layer answers the game about network, vibration, permissions, light and
 * advertisements, both on a device and in the development environment. The tests steer it through
 * overrides and hooks in HostEnvironment and one environment variable, then read the results from
 * the current activity and the log. That state is shared by the whole process, so it is reset
 * around each fixture test.
 */
#include "host/HostActivity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "host/HostEnvironment.h"
#include "host/NetworkInterfaces.h"

using engine::LogCapture;
using engine::LogLevel;
using host::HostActivity;
using host::HostEnvironment;
using host::InterfaceInfo;
using host::NetworkInterfaces;

namespace {

class HostActivityTest : public ::testing::Test {
  protected:
    // Resetting on both sides means a test neither inherits an override or variable from earlier
    // code nor leaves one behind.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        HostEnvironment::ResetForTests();
        HostActivity::ResetForTests();
        unsetenv("MUSTER_FORCE_OFFLINE");
    }
    HostActivity& activity() { return HostActivity::currentActivity(); }
};

}  // namespace

TEST(NetworkInterfacesRule, OnlyAnUpNonLoopbackInterfaceWithARoutableAddressCounts) {
    using F = InterfaceInfo::Family;
    struct Case {
        InterfaceInfo info;
        bool usable;
    };
    const std::vector<Case> cases = {
        {{"lo", true, true, F::IPv4, "127.0.0.1"}, false},
        {{"lo", true, true, F::IPv6, "::1"}, false},
        {{"eth0", false, false, F::IPv4, "192.168.1.5"}, false},
        {{"eth0", true, false, F::None, ""}, false},
        {{"eth0", true, false, F::IPv4, "169.254.3.4"}, false},
        {{"eth0", true, false, F::IPv6, "fe80::1"}, false},
        {{"eth0", true, false, F::IPv4, "0.0.0.0"}, false},
        {{"eth0", true, false, F::IPv4, "127.0.0.5"}, false},
        {{"eth0", true, false, F::IPv6, "::"}, false},
        {{"eth0", true, false, F::IPv4, "192.168.1.5"}, true},
        {{"wlan0", true, false, F::IPv6, "2001:db8::7"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkInterfaces::FirstUsable({c.info}).has_value(), c.usable)
            << c.info.name << " " << c.info.address << (c.info.up ? " up" : " down");

    std::vector<InterfaceInfo> machine;
    for (const auto& c : cases) machine.push_back(c.info);
    auto first = NetworkInterfaces::FirstUsable(machine);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->address, "192.168.1.5");
}

TEST_F(HostActivityTest, ConnectivityFollowsTheOverrideThenTheEnvironmentThenTheInterfaces) {
    // The answer depends on the machine running the test, so it is measured here and used as the
    // expected value.
    const bool fromInterfaces = NetworkInterfaces::FirstUsable(NetworkInterfaces::List()).has_value();
    EXPECT_EQ(activity().isNetworkConnected(), fromInterfaces);

    setenv("MUSTER_FORCE_OFFLINE", "1", 1);
    EXPECT_FALSE(activity().isNetworkConnected());
    // The override outranks the variable, which is still set here. Later the override says false
    // with the variable removed, and nullopt clears it, so the interfaces decide again.
    HostEnvironment::SetNetworkOverride(true);
    EXPECT_TRUE(activity().isNetworkConnected());
    HostEnvironment::SetNetworkOverride(false);
    unsetenv("MUSTER_FORCE_OFFLINE");
    EXPECT_FALSE(activity().isNetworkConnected());
    HostEnvironment::SetNetworkOverride(std::nullopt);
    EXPECT_EQ(activity().isNetworkConnected(), fromInterfaces);
}

TEST_F(HostActivityTest, AVibrationIsLoggedAndReachesTheHook) {
    std::vector<int64_t> felt;
    HostEnvironment::SetVibrationHook([&](int64_t ms) { felt.push_back(ms); });
    LogCapture log;
    activity().doVibrator(200);
    // A length of zero is refused with a warning and does not reach the hook, so only the 200 is
    // felt.
    activity().doVibrator(0);
    EXPECT_EQ(felt, (std::vector<int64_t>{200}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Host] vibrate 200 ms"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "doVibrator: no vibration of 0 ms"));
}

TEST_F(HostActivityTest, TheDevelopmentEnvironmentSkipsAllButTheGalleryAndTheAdvertisementFlag) {
    HostEnvironment::SetEditor(true);
    // Set to offline so that the "connected" answer below can only come from the editor mode,
    // which ranks above the override.
    HostEnvironment::SetNetworkOverride(false);
    int vibrations = 0;
    HostEnvironment::SetVibrationHook([&](int64_t) { ++vibrations; });
    LogCapture log;

    EXPECT_TRUE(activity().isNetworkConnected());
    activity().requestPermission("android.permission.CAMERA");
    EXPECT_FALSE(activity().havePermission("android.permission.CAMERA"));
    activity().doVibrator(100);
    activity().cancelVibrator();
    activity().goToSetting();
    activity().refreshGallery("/tmp/shot.png");
    activity().turnLightStaus(true);
    EXPECT_EQ(vibrations, 0);
    EXPECT_FALSE(activity().isLightOn());
    // The skipped calls leave no trace in the log either. This has to be checked before the
    // gallery and advertisement calls, which do log.
    EXPECT_TRUE(log.Records().empty());

    activity().OpenGallery();
    activity().IsPlayingRewardAdOrInsertAd(true);
    EXPECT_TRUE(activity().isPlayingAd());
    EXPECT_TRUE(log.Contains("gallery"));
    EXPECT_TRUE(log.Contains("advertisement on screen: true"));
}

TEST_F(HostActivityTest, OnTheDeviceAPermissionIsGrantedOnceRequestedAndTheAdFlagFollowsTheGame) {
    LogCapture log;
    EXPECT_FALSE(activity().havePermission("android.permission.CAMERA"));
    activity().requestPermission("android.permission.CAMERA");
    EXPECT_TRUE(activity().havePermission("android.permission.CAMERA"));
    // Permissions are kept by name: granting the camera does not grant reading the storage.
    EXPECT_FALSE(activity().havePermission("android.permission.READ_EXTERNAL_STORAGE"));

    activity().IsPlayingRewardAdOrInsertAd(true);
    activity().IsPlayingRewardAdOrInsertAd(false);
    EXPECT_FALSE(activity().isPlayingAd());
    activity().turnLightStaus(true);
    EXPECT_TRUE(activity().isLightOn());
}
