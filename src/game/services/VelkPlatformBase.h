// VelkPlatformBase: the analytics SDK's platform layer as the game sees it. The base does nothing (and
// has no online parameters); a platform that really delivers derives from it.
#pragma once

#include <string>

class VelkPlatformBase {
  public:
    virtual ~VelkPlatformBase() = default;
    virtual std::string GetOnlineParamsByKey(const std::string& key) {
        (void)key;
        return "";
    }
    virtual void OnNewEvent(const std::string& eventId, const std::string& jsonProperties) {
        (void)eventId;
        (void)jsonProperties;
    }
    virtual void SetUserProperty(const std::string& key, const std::string& value) {
        (void)key;
        (void)value;
    }
    virtual void FlushCurrentUserInfo(const std::string& json) { (void)json; }
    virtual void SetAfSource(const std::string& value) { (void)value; }
    virtual void SetChannelAB(const std::string& value) { (void)value; }
    virtual void SetAfCampaign(const std::string& value) { (void)value; }
};
