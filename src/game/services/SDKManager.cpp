/*
 * Starts the services one after another inside Awake and notes each step's name before its work
 * begins, so the list shows how far a start-up got. Some services are static classes called
 * directly; others are components on new objects placed beside this one. Old crash reports take a
 * longer path: the handler is enabled early, but reading the reports is posted to the main thread
 * dispatcher, because sending them needs the analytics platform that a later step installs.
 */
#include "game/services/SDKManager.h"

#include <filesystem>

#include "engine/app/Platform.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "game/services/AFManager.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKDebugManager.h"
#include "game/services/SDKID.h"
#include "game/services/VelkController.h"
#include "game/services/VelkDesktopPlatform.h"
#include "sdk/crash/CrashReporter.h"

namespace {

// A report travels as one analytics event; the backtrace is cut to keep the event small.
constexpr size_t kMaxBacktraceChars = 8000;

// Beside the stored settings: the data folder of this player.
std::filesystem::path CrashFolder() {
    // The crash handler and the later upload both get their folder here, so they must see the same
    // settings file. With settings at /data/p1/settings.db the result is /data/p1/crashes.
    const std::filesystem::path settings = engine::StoredSettings::DatabaseFile();
    const std::filesystem::path data =
        settings.empty() ? engine::Platform::PersistentDataPath() : settings.parent_path();
    return data / SDKManager::kCrashFolder;
}

}  // namespace

void SDKManager::RegisterComponent() {
    engine::ComponentRegistry::Register<SDKManager>();
}

void SDKManager::Awake() {
    // Made as a root, it lives for the whole run, not for one scene; under a parent it lives with it.
    engine::GameObject* self = gameObject();
    // This comes before the steps because CreateBeside uses the scene this object is in when it is
    // called.
    if (self->parent() == nullptr && self->scene() != &engine::SceneManager::PersistentScene())
        engine::SceneManager::DontDestroyOnLoad(self);

    // The list is static and outlives the object, so a second Awake would otherwise append to the
    // first one's steps.
    stepsRun.clear();
    InitSDKID();
    InitCrashReporter();
    InitVelk();
    InitAttribution();
    InitAnalyticsSdk();
    InitAdMediation();
    InitOnLineConfig();
}

void SDKManager::OnApplicationFocus(bool hasFocus) {
    // Losing focus sets the mark from which the next return measures the time away, so both
    // directions must be forwarded.
    VelkController::OnFocus(hasFocus);
}

void SDKManager::InitSDKID() {
    stepsRun.push_back("InitSDKID");
    SDKID::InitIDs();
}

void SDKManager::InitCrashReporter() {
    stepsRun.push_back("InitCrashReporter");
    sdk::CrashReporter::SetDebugMode(false);
    sdk::CrashReporter::EnableExceptionHandler(CrashFolder());
    // The function's address is stored, not its result, so the state is asked for at the time of
    // the call.
    SDKDebugManager::crashReporterInitialized = &sdk::CrashReporter::IsInitialized;
    // The analytics queue opens in the next step: the reports go out once this start-up is over.
    engine::MainThreadDispatcher::Get().Post(&SDKManager::UploadPendingCrashReports);
}

void SDKManager::InitVelk() {
    stepsRun.push_back("InitVelk");
    // A platform installed before start-up (a tool or a test) is kept.
    std::shared_ptr<VelkPlatformBase> platform = VelkController::platform;
    if (!platform) platform = VelkDesktopPlatform::Create();
    // Init sends "app_open" before it returns, so the platform must be chosen by now; with a null
    // one the event would be dropped.
    VelkController::Init(platform);
}

void SDKManager::InitAttribution() {
    stepsRun.push_back("InitAttribution");
    CreateBeside("AFManager")->AddComponent<AFManager>();
}

void SDKManager::InitAnalyticsSdk() {
    stepsRun.push_back("InitAnalyticsSdk");
    analyticsCollectionEnabled = true;
}

void SDKManager::InitAdMediation() {
    stepsRun.push_back("InitAdMediation");
    AdsController::Init();
}

void SDKManager::InitOnLineConfig() {
    stepsRun.push_back("InitOnLineConfig");
    CreateBeside("OnLineConfig")->AddComponent<OnLineConfig>();
}

// Under a parent the new object becomes a sibling and shares that parent's lifetime; otherwise it
// is another root in the same scene.
engine::GameObject* SDKManager::CreateBeside(const std::string& name) {
    engine::GameObject* self = gameObject();
    if (self->parent() != nullptr) return engine::GameObject::Create(name, self->parent());
    return engine::GameObject::Create(name, *self->scene());
}

// Static, so the posted call does not depend on this object still existing when it runs.
void SDKManager::UploadPendingCrashReports() {
    const std::filesystem::path folder = CrashFolder();
    for (const sdk::CrashReport& report : sdk::CrashReporter::CollectPending(folder)) {
        engine::Log::Error(sdk::CrashReporter::Summary(report));
        std::string backtrace;
        for (const std::string& frame : report.frames) {
            // The 1 is the line break. At 7990 characters a frame of 9 still fits (8000), while
            // one of 10 ends the loop; later, shorter frames are not tried, so the text has no
            // gaps.
            if (backtrace.size() + frame.size() + 1 > kMaxBacktraceChars) break;
            backtrace += frame + "\n";
        }
        AnalyticsParams params;
        params.Add("reason", report.reason);
        params.Add("crash_time", std::to_string(report.unixTime));
        // Counts all frames, including those cut from the text, so a shortened backtrace can be
        // recognised.
        params.Add("frames", static_cast<int32_t>(report.frames.size()));
        params.Add("backtrace", backtrace);
        AnalyticsController::Event(kCrashEvent, std::move(params));
        // The queue holds it from here on.
        std::error_code error;
        // The error_code form does not throw, so one file that cannot be removed does not stop the
        // remaining reports.
        std::filesystem::remove(report.file, error);
        if (error)
            engine::Log::Warning("[Crash] cannot remove " + report.file.string() + ": " + error.message());
    }
}

MUSTER_REGISTER_RESET("SDKManager", Game, &SDKManager::ResetForTests);

void SDKManager::ResetForTests() {
    stepsRun.clear();
    analyticsCollectionEnabled = false;
}
