// SDKManager: starts every outside SDK and online service once per launch, strictly in this order, when
// its object is made (GameConfig makes it from the built-in template "SDKManager"):
//   1 SDK ids, 2 crash reporter, 3 analytics controller, 4 attribution, 5 analytics SDK data collection,
//   6 advertising, 7 remote configuration.
// Then it forwards the app's focus changes to the analytics controller. The services themselves live in
// their own classes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

class SDKManager : public engine::Component {
    MUSTER_COMPONENT(SDKManager)

  public:
    // The folder of crash reports inside the data folder.
    static constexpr const char* kCrashFolder = "crashes";
    // The analytics event that carries a crash report of an earlier run.
    static constexpr const char* kCrashEvent = "crash_report";

    // The steps in the order they ran this launch (diagnostics and tests).
    static inline std::vector<std::string> stepsRun;
    // Step 5 switched the analytics SDK's data collection on.
    static inline bool analyticsCollectionEnabled = false;

    void InitSDKID();
    void InitCrashReporter();
    void InitVelk();
    void InitAttribution();
    void InitAnalyticsSdk();
    void InitAdMediation();
    void InitOnLineConfig();
    // Not part of the start-up.
    void InitPay() {}

    // Reports of earlier crashes: each is logged in one line, handed to the analytics queue and removed.
    static void UploadPendingCrashReports();

    // Makes the type known to templates. Safe to repeat.
    static void RegisterComponent();
    static void ResetForTests();

  protected:
    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override;

  private:
    engine::GameObject* CreateBeside(const std::string& name);
};
