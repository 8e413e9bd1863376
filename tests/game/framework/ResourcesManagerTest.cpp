/*
 * Checks how ResourcesManager opens the content package and loads assets from it, at once or in
 * the background. Background work has two halves: a worker does the reading and decoding, then the
 * result waits in MainThreadDispatcher until Drain delivers it. Tests step through these halves
 * with Assets::Shutdown, which lets the worker finish, and Drain, which stands for the next frame.
 * Names are resolved under the Assets/AssetsPackage/ prefix, and loads find nothing until the
 * bundle has been opened.
 */
#include "game/framework/ResourcesManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/assets/TestPackage.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"

// An asset whose decoding waits until the test lets it go: it holds the loading worker.
struct HeldAsset {
    // Starts as true, so decoding blocks only when a test sets it to false. It is atomic because
    // the worker reads it while another thread writes it.
    static inline std::atomic<bool> release{true};
};

// The specialization has to be declared before the first load of HeldAsset, which would otherwise
// instantiate the general decoder.
template <>
struct engine::AssetDecoder<HeldAsset> {
    static std::shared_ptr<HeldAsset> Decode(std::vector<uint8_t>&&, const std::string&) {
        while (!HeldAsset::release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::make_shared<HeldAsset>();
    }
    // Returns an empty span, so this type claims no file extensions of its own.
    static std::span<const std::string_view> Extensions() { return {}; }
};

namespace {

using engine::Assets;
using engine::LogLevel;
using engine::MainThreadDispatcher;
using engine::TextAsset;

class ResourcesManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResourcesManager::ResetForTests();
        MainThreadDispatcher::Get().Clear();
        // A decoy at the package root shows that names are looked up under the prefix.
        package = folder.Zip("indata", {{"Assets/AssetsPackage/Bin/Language.bytes", "language-table"},
                                        {"Bin/Language.bytes", "decoy-at-the-root"}});
        ResourcesManager::SetPackageFile(package);
    }
    void TearDown() override {
        // The worker is stopped before the dispatcher is cleared; the other way round, a load
        // still running could post its result into the emptied queue.
        Assets::Shutdown();
        ResourcesManager::ResetForTests();
        MainThreadDispatcher::Get().Clear();
    }

    // Lets background work finish and runs one frame's main-thread work.
    static void NextFrame() {
        // Shutdown serves here as a way to wait. Loads can be started again afterwards, as the
        // tests do after OpenBundle.
        Assets::Shutdown();
        MainThreadDispatcher::Get().Drain();
    }

    // A failed ASSERT in a helper leaves only the helper, so the calling test would go on and fail
    // at its own checks too.
    void OpenBundle() {
        // No callback is needed, since IsBundleLoaded tells when the opening is complete.
        ResourcesManager::GetInstance().LoadAssetBundle(nullptr);
        NextFrame();
        ASSERT_TRUE(ResourcesManager::GetInstance().IsBundleLoaded());
    }

    // Information lines that start with `prefix`, in order.
    std::vector<std::string> InfoLines(const std::string& prefix) const {
        std::vector<std::string> lines;
        // rfind with position 0 can match only at the very start of the text, which makes it a
        // prefix test.
        for (const auto& record : log.Records())
            if (record.level == LogLevel::Info && record.text.rfind(prefix, 0) == 0)
                lines.push_back(record.text);
        return lines;
    }

    testing_assets::TempFolder folder;
    std::filesystem::path package;
    engine::LogCapture log;
};

TEST_F(ResourcesManagerTest, LoadAssetBundleCallsBackInALaterFrameWithThePackageOpen) {
    int calls = 0;
    ResourcesManager::GetInstance().LoadAssetBundle([&] { ++calls; });
    Assets::Shutdown();  // the worker is done; the frame has not run yet
    EXPECT_EQ(calls, 0);
    // The loaded flag is set in the main-thread half, together with the callback, and not when the
    // worker finishes.
    EXPECT_FALSE(ResourcesManager::GetInstance().IsBundleLoaded());

    MainThreadDispatcher::Get().Drain();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ResourcesManager::GetInstance().IsBundleLoaded());
    // The text also proves the prefix: without it the lookup would return "decoy-at-the-root".
    auto table = ResourcesManager::GetInstance().GetResources<TextAsset>("Bin/Language.bytes");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Text(), "language-table");
}

TEST_F(ResourcesManagerTest, AMissingPackageStillCallsBackAndLoadsThenFindNothing) {
    // Replaces the path given in SetUp before the bundle is opened.
    ResourcesManager::SetPackageFile(folder.path / "no-such-indata");
    int calls = 0;
    ResourcesManager::GetInstance().LoadAssetBundle([&] { ++calls; });
    NextFrame();
    // The callback runs even when opening fails, so code that waits for it is not left hanging;
    // the failure shows in the log and in the null loads that follow.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "content package not found"));

    EXPECT_EQ(ResourcesManager::GetInstance().GetResources<TextAsset>("Bin/Language.bytes"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Assets/AssetsPackage/Bin/Language.bytes"));
}

TEST_F(ResourcesManagerTest, LoadingBeforeTheBundleIsOpenYieldsNothingAndLogsTheMiss) {
    EXPECT_EQ(ResourcesManager::GetInstance().GetResources<TextAsset>("Bin/Language.bytes"), nullptr);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "package has no entry Assets/AssetsPackage/Bin/Language.bytes"));
}

TEST_F(ResourcesManagerTest, GetResourcesLoadsUnderThePrefixAndLogsUnlessTestingTheBundle) {
    OpenBundle();
    struct Case {
        bool testAssetBundle;
        std::string name;
        std::string expectedText;  // empty: nothing loads
    };
    const std::vector<Case> cases = {
        {false, "Bin/Language.bytes", "language-table"},
        {true, "Bin/Language.bytes", "language-table"},
        {false, "Bin/Missing.bytes", ""},
        {true, "Bin/Missing.bytes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.testAssetBundle ? " while testing the bundle" : ""));
        // Each case must see only its own lines, otherwise a warning from an earlier case could
        // satisfy the check.
        log.Clear();
        ResourcesManager::testAssetBundle = c.testAssetBundle;
        auto asset = ResourcesManager::GetInstance().GetResources<TextAsset>(c.name);
        if (c.expectedText.empty()) {
            EXPECT_EQ(asset, nullptr);
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "Assets/AssetsPackage/" + c.name));
        } else {
            ASSERT_NE(asset, nullptr);
            EXPECT_EQ(asset->Text(), c.expectedText);
        }
        // The flag silences only the information line: a hit returns the same text and a miss
        // gives the same warning with it on or off.
        const std::vector<std::string> expectedLines =
            c.testAssetBundle
                ? std::vector<std::string>{}
                : std::vector<std::string>{"Android GetResources:Assets/AssetsPackage/" + c.name};
        EXPECT_EQ(InfoLines("Android GetResources:"), expectedLines);
    }
}

TEST_F(ResourcesManagerTest, GetResourcesAsyncCallsBackAfterTheFrameWithTheAssetOrNothing) {
    OpenBundle();
    ResourcesManager::testAssetBundle = true;  // the background load logs regardless
    log.Clear();

    std::vector<std::string> results;
    auto record = [&results](std::shared_ptr<TextAsset> asset) {
        results.push_back(asset ? std::string(asset->Text()) : std::string("<none>"));
    };
    ResourcesManager::GetInstance().GetResourcesAsync<TextAsset>("Bin/Language.bytes", record);
    ResourcesManager::GetInstance().GetResourcesAsync<TextAsset>("Bin/Missing.bytes", record);
    // Both lines are there before any result is delivered, so the request is logged inside the
    // call itself, for the missing entry too.
    EXPECT_EQ(InfoLines("Async GetResources:"),
              (std::vector<std::string>{"Async GetResources:Assets/AssetsPackage/Bin/Language.bytes",
                                        "Async GetResources:Assets/AssetsPackage/Bin/Missing.bytes"}));
    EXPECT_TRUE(InfoLines("Android GetResources:").empty());

    Assets::Shutdown();
    // The worker has finished, yet nothing is delivered before the main thread drains.
    EXPECT_TRUE(results.empty());
    MainThreadDispatcher::Get().Drain();
    // Results arrive in the order of the requests, and a missing asset still gets its callback,
    // with null.
    EXPECT_EQ(results, (std::vector<std::string>{"language-table", "<none>"}));
}

TEST_F(ResourcesManagerTest, AResetDropsABundleOpeningStillInFlight) {
    int calls = 0;
    ResourcesManager::GetInstance().LoadAssetBundle([&] { ++calls; });
    // Leaves the opening half done: the worker has finished, and its completion waits for the main
    // thread. The reset then has to keep Drain from reaching the callback or marking the bundle as
    // loaded.
    Assets::Shutdown();
    ResourcesManager::ResetForTests();
    MainThreadDispatcher::Get().Drain();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(ResourcesManager::GetInstance().IsBundleLoaded());
}

// A read still queued when the reset comes runs on the package it was queued for: the package leaves
// only after it (a board torn down right after it asked for a portrait). The first load holds the worker
// in its decoder until the reset has begun.
TEST_F(ResourcesManagerTest, AResetLetsTheReadsQueuedOnThePackageRunFirst) {
    OpenBundle();
    log.Clear();
    // Must be set before the first load is queued, or the worker could pass through the decoder at
    // once and leave nothing pending at the reset.
    HeldAsset::release = false;
    ResourcesManager::GetInstance().GetResourcesAsync<HeldAsset>("Bin/Language.bytes",
                                                                 [](std::shared_ptr<HeldAsset>) {});
    // Queued behind the held load, so it is still unread when the reset begins.
    ResourcesManager::GetInstance().GetResourcesAsync<TextAsset>("Bin/Language.bytes",
                                                                 [](std::shared_ptr<TextAsset>) {});
    // The release comes from another thread because the reset below can wait for the worker, and
    // the worker waits for this flag. The 50 ms give the reset time to begin first.
    std::thread releasing([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        HeldAsset::release = true;
    });
    ResourcesManager::ResetForTests();
    // A std::thread that is still joinable when destroyed ends the program, so it is joined before
    // the checks.
    releasing.join();
    Assets::Shutdown();
    // Had the package been unmounted before the second read ran, that read would have missed and
    // logged this warning.
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "Assets/AssetsPackage/Bin/Language.bytes"));
    EXPECT_FALSE(Assets::IsPackageMounted());
}

}  // namespace
