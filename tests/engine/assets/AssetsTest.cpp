/*
 * Checks how assets are found and read from two sources, a folder of built-in files and a mounted
 * zip package, on the calling thread and in the background. Each test writes its own files into a
 * temporary folder, points the static Assets state at them and compares both the bytes returned
 * and the lines logged. Background requests take two steps: a worker does the reading and queues a
 * completion, and draining the main-thread dispatcher then marks the request done. The threaded
 * tests therefore first wait for the worker, with Shutdown or WaitForBackgroundWork, and then
 * drain before they look at results.
 */
#include "engine/assets/Assets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "engine/assets/TestPackage.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"

namespace {

using engine::Assets;
using engine::LogLevel;
using engine::MainThreadDispatcher;
using engine::TextAsset;
using testing_assets::TempFolder;

// The standard fixes the output of mt19937 for a given seed, so the same size and seed give the
// same bytes on every run. Keeping the low eight bits lets every byte value occur, NUL included.
std::string PseudoRandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The explicit length is needed because the text contains a NUL, where a plain C string would end.
// The escapes and letters make 12 bytes; 13 takes in the literal's closing NUL as well, so the
// data also ends in one.
const std::string kLanguage("lang\0table\x01\xFF", 13);
// 307200 bytes of noise, which hardly compresses, so the entry stays large inside the zip too.
const std::string kBig = PseudoRandomBytes(300 * 1024, 7);

class AssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The dispatcher, the mounted package and the built-in root are shared by the whole
        // process, so each test resets them before it starts.
        MainThreadDispatcher::Get().Clear();
        Assets::UnmountPackage();
        Assets::SetBuiltinRoot(folder.path / "builtin");
    }
    void TearDown() override {
        // The order matters: Shutdown lets the worker finish, and that may still queue
        // completions. Clearing the dispatcher last drops those, so they cannot run in the next
        // test.
        Assets::Shutdown();
        Assets::UnmountPackage();
        MainThreadDispatcher::Get().Clear();
    }

    // Holds three entries that are easy to get wrong: bytes with NULs inside, an empty file and a
    // large one.
    std::filesystem::path GoodPackage() {
        return folder.Zip("good.zip", {{"Assets/AssetsPackage/Bin/Language.bytes", kLanguage},
                                       {"Assets/AssetsPackage/Bin/Empty.bytes", ""},
                                       {"Assets/AssetsPackage/Big.bytes", kBig}});
    }

    // Turns a missing asset into a visible text, so a failed load shows up as a mismatch instead
    // of a null dereference.
    static std::string TextOf(const std::shared_ptr<TextAsset>& asset) {
        return asset ? std::string(asset->Text()) : std::string("<null>");
    }

    TempFolder folder;
    engine::LogCapture log;
};

// The cases that run work on another thread; the thread-sanitizer run picks them by this suffix.
class AssetWorkerThreads : public AssetsTest {};

TEST_F(AssetsTest, BuiltinLoadsTryTheExactPathThenEachExtensionAndStayInsideTheFolder) {
    // The files are made to compete: two extensions for one name, an exact name beside an extended
    // one, and a folder beside a file of the same name.
    folder.Write("builtin/pages/Main.json", "main-json");
    folder.Write("builtin/pages/Main.bytes", "main-bytes");
    folder.Write("builtin/sounds/click", "click-exact");
    folder.Write("builtin/sounds/click.txt", "click-txt");
    folder.Write("builtin/tables/Stage.csv", "stage-csv");
    folder.Write("builtin/toast/part.json", "inside-a-folder");
    folder.Write("builtin/toast.json", "toast-json");
    folder.Write("builtin/..notes.txt", "dots-in-a-name");
    const std::filesystem::path secret = folder.Write("secret.txt", "outside");

    struct Case {
        std::string request;
        std::string expectedPath;  // empty: nothing loads
        std::string expectedText;
        std::string expectedLog;
    };
    // The ".." rule looks at whole path parts, so "..notes" loads while "pages/.." is refused
    // although it would lead no further than the root. An absolute path is refused as well, even
    // though that file exists.
    const std::vector<Case> cases = {
        {"pages/Main.json", "pages/Main.json", "main-json", ""},
        {"pages/Main", "pages/Main.bytes", "main-bytes", ""},  // ".bytes" comes before ".json"
        {"sounds/click", "sounds/click", "click-exact", ""},   // the exact path wins
        {"tables/Stage", "tables/Stage.csv", "stage-csv", ""},
        {"toast", "toast.json", "toast-json", ""},  // a folder of that name is not the asset
        {"..notes", "..notes.txt", "dots-in-a-name", ""},
        {"pages/Missing", "", "", "no built-in resource pages/Missing"},
        {"../secret.txt", "", "", "rejected built-in path"},
        {"pages/../../secret.txt", "", "", "rejected built-in path"},
        {"pages/..", "", "", "rejected built-in path"},
        {"..", "", "", "rejected built-in path"},
        {secret.string(), "", "", "rejected built-in path"},
        {"", "", "", "rejected built-in path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("request \"" + c.request + "\"");
        // Cleared for each case, so a line logged by an earlier request cannot satisfy this one.
        log.Clear();
        auto asset = Assets::LoadBuiltin<TextAsset>(c.request);
        if (c.expectedPath.empty()) {
            EXPECT_EQ(asset, nullptr);
            EXPECT_TRUE(log.Contains(c.expectedLog));
        } else {
            ASSERT_NE(asset, nullptr);
            // The asset records the path that was actually opened, extension included, not the
            // name requested.
            EXPECT_EQ(asset->path, c.expectedPath);
            EXPECT_EQ(asset->Text(), c.expectedText);
            // A successful load logs nothing, not even about extensions tried before the one that
            // matched.
            EXPECT_TRUE(log.Records().empty());
        }
    }
    // Raw reads apply the same rule and try no extension.
    EXPECT_FALSE(Assets::ReadBuiltin("../secret.txt").has_value());
    // pages/Main exists only with an extension, so the raw read finds nothing where LoadBuiltin
    // succeeded.
    EXPECT_FALSE(Assets::ReadBuiltin("pages/Main").has_value());
    EXPECT_EQ(Assets::ReadBuiltin("sounds/click.txt"),
              std::vector<uint8_t>({'c', 'l', 'i', 'c', 'k', '-', 't', 'x', 't'}));
}

TEST_F(AssetsTest, MountingAcceptsOnlyAZipFileAndLogsEveryRefusal) {
    const std::filesystem::path good = GoodPackage();
    std::string goodBytes;
    {
        std::ifstream in(good, std::ios::binary);
        // The package's bytes are needed to write the cut-off copy. A zip keeps its directory at
        // the end, so the first half alone still begins like a zip but lacks its index.
        goodBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        std::string name;
        std::filesystem::path file;
        bool mounts;
        std::string expectedLog;
    };
    const std::vector<Case> cases = {
        {"a zip", good, true, ""},
        {"a missing file", folder.path / "absent.zip", false, "content package not found"},
        {"a text file", folder.Write("notes.zip", "this is not a zip at all\n"), false,
         "not a content package"},
        {"an empty file", folder.Write("empty.zip", ""), false, "not a content package"},
        {"a cut-off zip", folder.Write("cut.zip", goodBytes.substr(0, goodBytes.size() / 2)), false,
         "not a content package"},
        {"a folder", folder.path / "builtin", false, "not a file"},
    };
    // The case above holds only the path. The folder has to exist before the loop, or the attempt
    // would count as a missing file instead of as something that is not a file.
    std::filesystem::create_directories(folder.path / "builtin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed mount leaves an earlier package open, so without this the first case would make
        // IsPackageMounted true for all that follow.
        Assets::UnmountPackage();
        log.Clear();
        EXPECT_EQ(Assets::MountPackage(c.file), c.mounts);
        EXPECT_EQ(Assets::IsPackageMounted(), c.mounts);
        if (c.mounts) {
            EXPECT_EQ(log.Count(LogLevel::Error), 0);
        } else {
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.expectedLog));
            EXPECT_TRUE(log.Contains(c.file.string()));
        }
    }
}

TEST_F(AssetsTest, AFailedMountKeepsTheOpenPackageAndAGoodOneReplacesIt) {
    // The two packages share no entry, so whichever path loads tells which package is open.
    const auto first = folder.Zip("first.zip", {{"Assets/AssetsPackage/a.txt", "first"}});
    const auto second = folder.Zip("second.zip", {{"Assets/AssetsPackage/b.txt", "second"}});
    ASSERT_TRUE(Assets::MountPackage(first));

    EXPECT_FALSE(Assets::MountPackage(folder.Write("junk.zip", "junk")));
    EXPECT_EQ(TextOf(Assets::LoadFromPackage<TextAsset>("Assets/AssetsPackage/a.txt")), "first");

    ASSERT_TRUE(Assets::MountPackage(second));
    EXPECT_EQ(TextOf(Assets::LoadFromPackage<TextAsset>("Assets/AssetsPackage/b.txt")), "second");
    // The new package replaces the old one and is not layered over it: entries of the first are
    // gone.
    EXPECT_EQ(Assets::LoadFromPackage<TextAsset>("Assets/AssetsPackage/a.txt"), nullptr);

    Assets::UnmountPackage();
    EXPECT_FALSE(Assets::IsPackageMounted());
    EXPECT_EQ(Assets::LoadFromPackage<TextAsset>("Assets/AssetsPackage/b.txt"), nullptr);
}

TEST_F(AssetsTest, PackageEntriesLoadWholeAndMissesYieldNothingWithALogLine) {
    ASSERT_TRUE(Assets::MountPackage(GoodPackage()));

    struct Hit {
        std::string path;
        std::string bytes;
    };
    for (const Hit& hit : {Hit{"Assets/AssetsPackage/Bin/Language.bytes", kLanguage},
                           Hit{"Assets/AssetsPackage/Big.bytes", kBig},
                           Hit{"Assets/AssetsPackage/Bin/Empty.bytes", std::string()}}) {
        SCOPED_TRACE(hit.path);
        auto asset = Assets::LoadFromPackage<TextAsset>(hit.path);
        // This holds for the empty entry too: it gives an asset with no bytes, which is different
        // from a miss.
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->path, hit.path);
        EXPECT_EQ(asset->Text(), hit.bytes);  // byte for byte, NULs and all
    }
    EXPECT_TRUE(log.Records().empty());

    struct Miss {
        std::string path;
        std::string reason;
    };
    // Package paths are matched as written. A folder, a shortened path and a path with ".." in it
    // all miss, even where the last would lead to an existing entry.
    for (const Miss& miss : {Miss{"Assets/AssetsPackage/Bin/Nope.bytes", "not found"},
                             Miss{"Assets/AssetsPackage/Bin", "not a file"},
                             Miss{"Bin/Language.bytes", "not found"},  // only full paths address entries
                             Miss{"Assets/AssetsPackage/../AssetsPackage/Bin/Language.bytes", ""}}) {
        SCOPED_TRACE(miss.path);
        log.Clear();
        EXPECT_EQ(Assets::LoadFromPackage<TextAsset>(miss.path), nullptr);
        // A missing entry is logged as a warning, whereas a refused mount is logged as an error.
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "package has no entry " + miss.path));
        EXPECT_TRUE(log.Contains(miss.reason));
    }
}

TEST_F(AssetsTest, LoadingBeforeAnyPackageIsMountedFindsNothing) {
    EXPECT_EQ(Assets::LoadFromPackage<TextAsset>("Assets/AssetsPackage/Bin/Language.bytes"), nullptr);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "package has no entry Assets/AssetsPackage/Bin/Language.bytes"));
    // The warning is the same as for a missing entry; this reason is what tells the two situations
    // apart.
    EXPECT_TRUE(log.Contains("no package is mounted"));
}

TEST_F(AssetsTest, TheBuiltContentPackageMounts) {
    // Uses the package in the build folder instead of one made here, so that package must have
    // been built before the test runs.
    EXPECT_TRUE(Assets::MountPackage(MUSTER_BUILD_DIR "/indata"));
}

TEST_F(AssetWorkerThreads, AnAsyncLoadCompletesInsideDrainOnTheMainThread) {
    ASSERT_TRUE(Assets::MountPackage(GoodPackage()));
    auto request = Assets::LoadFromPackageAsync<TextAsset>("Assets/AssetsPackage/Bin/Language.bytes");
    bool continued = false;
    std::thread::id continuedOn;
    request->OnCompleted([&] {
        continued = true;
        continuedOn = std::this_thread::get_id();
    });

    Assets::Shutdown();  // the worker has read and decoded; only the completion is left
    EXPECT_FALSE(request->IsDone());
    EXPECT_FALSE(continued);
    EXPECT_EQ(request->asset, nullptr);
    // One load queues exactly one completion. Until that runs, the request shows neither done nor
    // an asset, although the bytes have been read.
    EXPECT_EQ(MainThreadDispatcher::Get().Pending(), 1u);

    MainThreadDispatcher::Get().Drain();
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(continued);
    // The callback runs on the thread that calls Drain, so it may touch main-thread state without
    // a lock.
    EXPECT_EQ(continuedOn, std::this_thread::get_id());
    EXPECT_EQ(TextOf(request->asset), kLanguage);
}

// The entries differ in length, 5000 to 5007 bytes, and in seed, so a request that received its
// neighbour's bytes would be noticed.
TEST_F(AssetWorkerThreads, SeveralAsyncLoadsEachCompleteWithTheirOwnAsset) {
    std::map<std::string, std::string> entries;
    for (int i = 0; i < 8; ++i)
        entries["Assets/AssetsPackage/Model/" + std::to_string(i) + ".json"] = PseudoRandomBytes(5000 + i, i);
    ASSERT_TRUE(Assets::MountPackage(folder.Zip("models.zip", entries)));

    std::vector<std::pair<std::string, std::shared_ptr<engine::AssetRequest<TextAsset>>>> requests;
    for (const auto& [path, bytes] : entries)
        requests.emplace_back(path, Assets::LoadFromPackageAsync<TextAsset>(path));
    auto missing = Assets::LoadFromPackageAsync<TextAsset>("Assets/AssetsPackage/Model/none.json");

    Assets::Shutdown();
    MainThreadDispatcher::Get().Drain();
    for (const auto& [path, request] : requests) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(TextOf(request->asset), entries[path]);
    }
    // A load that finds nothing still completes, with a null asset. Code waiting for the request
    // therefore does not hang on a missing entry.
    ASSERT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->asset, nullptr);
    EXPECT_TRUE(log.Contains("package has no entry Assets/AssetsPackage/Model/none.json"));

    // Shutdown only parks the worker: the next load brings it back.
    auto later = Assets::LoadFromPackageAsync<TextAsset>(requests.front().first);
    Assets::Shutdown();
    MainThreadDispatcher::Get().Drain();
    EXPECT_EQ(TextOf(later->asset), entries[requests.front().first]);
}

TEST_F(AssetWorkerThreads, AnAsyncMountCompletesInDrainAndLoadsQueuedBehindItFindTheEntries) {
    // The load is requested while no package is open yet. It succeeds only because background work
    // runs in the order it was queued, with the mount ahead of it. The bad mount comes last, so it
    // could disturb the open package.
    auto mounting = Assets::MountPackageAsync(GoodPackage());
    auto request = Assets::LoadFromPackageAsync<TextAsset>("Assets/AssetsPackage/Bin/Language.bytes");
    auto badMount = Assets::MountPackageAsync(folder.path / "absent.zip");

    Assets::Shutdown();
    // Mounts follow the same rule as loads: the work may be over, but the request is done only
    // after Drain.
    EXPECT_FALSE(mounting->IsDone());
    EXPECT_FALSE(badMount->IsDone());

    MainThreadDispatcher::Get().Drain();
    EXPECT_TRUE(mounting->IsDone());
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(badMount->IsDone());
    EXPECT_EQ(TextOf(request->asset), kLanguage);
    // The failed second mount was logged and left the first package open.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "content package not found"));
    EXPECT_TRUE(Assets::IsPackageMounted());
}

TEST_F(AssetWorkerThreads, ReadsFromSeveralThreadsAtOnceAllGetTheRightBytes) {
    ASSERT_TRUE(Assets::MountPackage(GoodPackage()));
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The counter is
        // shared by reference and has to outlive them, which the joins below ensure.
        readers.emplace_back([&wrong, t] {
            for (int i = 0; i < 20; ++i) {
                // At the same i, neighbouring threads want different entries: thread 0 starts with
                // the big one, thread 1 with the small one. Large and small reads thus overlap in
                // the one open package.
                const bool big = (i + t) % 2 == 0;
                auto bytes = Assets::ReadPackage(big ? "Assets/AssetsPackage/Big.bytes"
                                                     : "Assets/AssetsPackage/Bin/Language.bytes");
                const std::string& expected = big ? kBig : kLanguage;
                // Failures are only counted here and checked once on the main thread after the
                // joins. A missing result counts as wrong, just as differing bytes do.
                if (!bytes || std::string(bytes->begin(), bytes->end()) != expected) ++wrong;
            }
        });
    }
    std::vector<std::shared_ptr<engine::AssetRequest<TextAsset>>> background;
    for (int i = 0; i < 10; ++i)
        background.push_back(Assets::LoadFromPackageAsync<TextAsset>("Assets/AssetsPackage/Big.bytes"));
    // The readers run beside the ten queued loads. They are joined first, so no direct read is
    // still going when Shutdown and Drain finish the background requests.
    for (auto& reader : readers) reader.join();
    Assets::Shutdown();
    MainThreadDispatcher::Get().Drain();

    EXPECT_EQ(wrong.load(), 0);
    for (auto& request : background) EXPECT_EQ(TextOf(request->asset), kBig);
}

}  // namespace

TEST_F(AssetWorkerThreads, WaitingForBackgroundWorkLeavesOnlyTheCompletionsAndKeepsTheWorker) {
    ASSERT_TRUE(Assets::MountPackage(GoodPackage()));
    auto first = Assets::LoadFromPackageAsync<TextAsset>("Assets/AssetsPackage/Bin/Language.bytes");
    auto second = Assets::LoadFromPackageAsync<TextAsset>("Assets/AssetsPackage/Bin/Missing.bytes");
    Assets::WaitForBackgroundWork();
    // The hit and the miss each leave one completion. Waiting ends the background part only; the
    // requests stay unfinished until Drain.
    EXPECT_EQ(MainThreadDispatcher::Get().Pending(), 2u);
    EXPECT_FALSE(first->IsDone());
    MainThreadDispatcher::Get().Drain();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(TextOf(first->asset), kLanguage);
    EXPECT_EQ(second->asset, nullptr);

    // The worker is still there for the next load, and waiting with nothing queued returns at once.
    Assets::WaitForBackgroundWork();
    auto third = Assets::LoadFromPackageAsync<TextAsset>("Assets/AssetsPackage/Bin/Language.bytes");
    Assets::WaitForBackgroundWork();
    MainThreadDispatcher::Get().Drain();
    // A second round of load, wait and drain works without a Shutdown in between.
    EXPECT_EQ(TextOf(third->asset), kLanguage);
}
