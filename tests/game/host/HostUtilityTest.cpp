/*
 * Tests the static device queries of HostUtility: tablet detection, device id, vibration and
 * descriptive facts. Inputs are injected through HostEnvironment (screen size, editor flag,
 * vibration hook) or through a machine id file written to a temporary folder, and refusals are
 * read from the log. Both classes keep static state, so the fixture resets them before and after
 * each test.
 */
#include "host/HostUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../engine/assets/TestPackage.h"
#include "engine/core/Log.h"
#include "host/HostEnvironment.h"

using engine::LogCapture;
using engine::LogLevel;
using host::HostEnvironment;
using host::HostUtility;

namespace {

class HostUtilityTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        HostEnvironment::ResetForTests();
        HostUtility::ResetForTests();
    }
    testing_assets::TempFolder folder;
};

}  // namespace

TEST_F(HostUtilityTest, TabletIsAScreenCloserToFourByThreeInEitherOrientation) {
    struct Case {
        int width, height;
        bool tablet;
    };
    // The ratio is long side over short side, so 768x1024 and 1024x768 agree. The last two rows
    // close in on the boundary: 1395/900 = 1.55 is a tablet, 1410/900 = 1.567 is not. The midpoint
    // between 4:3 (1.333) and 16:9 (1.778) is 1.556, which lies between them.
    const std::vector<Case> cases = {
        {540, 960, false},  {960, 540, false},  {1080, 1920, false}, {1080, 2400, false},
        {768, 1024, true},  {1024, 768, true},  {1536, 2048, true},  {1600, 2560, false},
        {1200, 1700, true}, {1000, 1000, true}, {900, 1395, true},   {900, 1410, false},
    };
    for (const auto& c : cases) {
        HostEnvironment::SetScreenSize(c.width, c.height);
        EXPECT_EQ(HostUtility::IsTablet(), c.tablet) << c.width << "x" << c.height;
    }
}

TEST_F(HostUtilityTest, TheDefaultScreenIsAPhoneAndAnEmptyOneIsLogged) {
    EXPECT_FALSE(HostUtility::IsTablet());
    // A zero side gives no usable ratio, so the answer falls back to false with a warning.
    HostEnvironment::SetScreenSize(0, 960);
    LogCapture log;
    EXPECT_FALSE(HostUtility::IsTablet());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "IsTablet: no screen size (0x960)"));
}

TEST_F(HostUtilityTest, DeviceIdIsStablePerMachineAndHidesTheMachineId) {
    // The two ids differ in their last digit only, yet must give different device ids.
    const std::string rawA = "4c4c4544004d3510804bb4c04f4d4e31";
    const std::string rawB = "4c4c4544004d3510804bb4c04f4d4e32";
    HostUtility::SetMachineIdFile(folder.Write("machine-id-a", rawA + "\n"));
    const std::string idA = HostUtility::GetDeviceId();
    EXPECT_EQ(HostUtility::GetDeviceId(), idA);
    EXPECT_EQ(idA.size(), 32u);
    // The raw id is also 32 characters long, so the length check alone would not notice it being
    // returned unhashed.
    EXPECT_EQ(idA.find(rawA), std::string::npos);
    EXPECT_NE(idA, rawA);

    HostUtility::SetMachineIdFile(folder.Write("machine-id-b", rawB));
    const std::string idB = HostUtility::GetDeviceId();
    EXPECT_NE(idB, idA);
    // The file's content goes through HashDeviceId, and the id follows the newly set file instead
    // of keeping the earlier result.
    EXPECT_EQ(idB, HostUtility::HashDeviceId(rawB));
}

TEST_F(HostUtilityTest, WithoutAMachineIdTheDeviceIdStillStaysTheSame) {
    // This path is never written, so reading it fails and the fallback id is used; it must still
    // be repeatable and of the usual length.
    HostUtility::SetMachineIdFile(folder.path / "missing");
    LogCapture log;
    const std::string id = HostUtility::GetDeviceId();
    EXPECT_EQ(HostUtility::GetDeviceId(), id);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no machine id"));
}

TEST_F(HostUtilityTest, DoVibratorIsLoggedAndReachesTheHookEvenInTheEditor) {
    // The same flag silences HostActivity::doVibrator, but not this function.
    HostEnvironment::SetEditor(true);
    std::vector<int64_t> felt;
    HostEnvironment::SetVibrationHook([&](int64_t ms) { felt.push_back(ms); });
    LogCapture log;
    HostUtility::DoVibrator(30);
    HostUtility::DoVibrator(-1);
    EXPECT_EQ(felt, (std::vector<int64_t>{30}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Host] vibrate 30 ms"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "DoVibrator: no vibration of -1 ms"));
}

TEST_F(HostUtilityTest, DeviceFactsAreNeverEmpty) {
    const std::vector<std::string> facts = {
        HostUtility::GetDeviceManu(), HostUtility::GetDeviceBoard(),  HostUtility::GetPhoneBrand(),
        HostUtility::GetPhoneModel(), HostUtility::GetBuildVersion(), HostUtility::GetNetwork(),
        HostUtility::GetCountry(),    HostUtility::GetProvider(),
    };
    // The printed index is the position in the list above; fact 5, for example, is GetNetwork.
    for (size_t i = 0; i < facts.size(); ++i) EXPECT_FALSE(facts[i].empty()) << "fact " << i;
    EXPECT_GT(HostUtility::GetSystemMemorySize(), 0);
}
