// VelkDesktopPlatform: the analytics platform of the desktop game, in place of the Android plug-in. Each
// operation logs a "[----打点测试----]" line and hands the event or property to the desktop analytics
// plug-in (src/sdk/analytics), which queues it durably and uploads it to the collector.
#pragma once

#include <memory>
#include <string>

#include "game/services/VelkPlatformBase.h"

class VelkDesktopPlatform : public VelkPlatformBase {
  public:
    // Stored settings: the collector's batch address, and an extra CA bundle for its certificate.
    static constexpr const char* kUrlKey = "ANALYTICS_URL";
    static constexpr const char* kCaFileKey = "NET_CA_FILE";
    static constexpr const char* kDefaultUrl = "https://collector.mustergames.com/v1/batch";

    // Starts the plug-in on the queue beside the open stored settings (main thread). Without an open
    // settings file there is no data folder: the platform then logs each event and queues nothing.
    static std::shared_ptr<VelkDesktopPlatform> Create();

    std::string GetOnlineParamsByKey(const std::string& key) override;
    void OnNewEvent(const std::string& eventId, const std::string& jsonProperties) override;
    void SetUserProperty(const std::string& key, const std::string& value) override;
    void FlushCurrentUserInfo(const std::string& json) override;
    void SetAfSource(const std::string& value) override;
    void SetChannelAB(const std::string& value) override;
    void SetAfCampaign(const std::string& value) override;

  private:
    void Property(const std::string& operation, const std::string& key, const std::string& value);
};
