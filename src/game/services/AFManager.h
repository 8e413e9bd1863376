// AFManager: drives the attribution SDK. Starts it with the build's keys, learns from the conversion data
// whether the install was organic (which picks the interstitial intervals), reports the device class as
// user properties and sends the play-time and advertisement-count milestones. A scene singleton on the
// object "AFManager" that the SDK start-up creates; its start steps run when the component is added.
#pragma once

#include <memory>
#include <string>

#include "game/framework/SceneSingleton.h"

class AFManager : public SceneSingleton<AFManager> {
    MUSTER_COMPONENT(AFManager)

  public:
    std::string devKey;
    std::string appID;
    bool isDebug = false;
    bool getConversionData = true;
    int32_t deviceMemory = 0;

    bool IsLowDevice() const { return deviceMemory < 3; }

    void Init(const std::string& _devKey, const std::string& _appID);
    bool CheckKeys();
    void InitAF();
    void CheckAdvice();

    // The conversion listener. The SDK calls it on its own thread; the calls are carried to the main
    // thread (the stored settings and analytics live there) and land here.
    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);

    void CheckUploadOnLineTime();
    void CheckUploadAllAdCount();

    AFManager() = default;
    AFManager(const AFManager& other);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    class ConversionBridge;
    std::shared_ptr<ConversionBridge> bridge;
    bool listening = false;
};
